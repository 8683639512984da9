/*
 * Names of the one class this library registers and serves: its class id, class name, programmatic
 * ids, threading model and the type library it refers to.
 */
#pragma once

#include "platform/com/guid.h"

namespace plenmar {

using platform::com::guid;
using platform::com::guid_of;

inline constexpr const char* class_name = "Connect Class";
inline constexpr guid CLSID_Connect = guid_of("{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}");
inline constexpr const char* prog_id = "Plenmar.Connect.1";
inline constexpr const char* version_independent_prog_id = "Plenmar.Connect";
inline constexpr guid LIBID_PlenmarLib = guid_of("{567BA359-21DE-4B52-B799-5298EFE4725F}");
inline constexpr const char* type_library_help = "Plenmar 1.0 Type Library";
inline constexpr const char* threading_model = "Apartment";

}
