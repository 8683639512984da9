/*
 * Tests register_server and unregister_server against a file_store in a temporary folder. They
 * check the exact text written, the removal down to the root keys, and that re-registration
 * replaces the class key whole while other classes survive. They also check that a damaged store
 * or a failed write is reported as a failure with the file left as it was.
 */
#include "mailclient/registration.h"
#include "platform/registry/file_store.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <gtest/gtest.h>

using platform::com::failed;
using platform::com::S_OK;
using platform::registry::hive;
using platform::testing::read_file;
using platform::testing::write_file;

namespace {

// The keys of the registration script and the type library for a library at
// /opt/mail/lib/libplenmar.so, as the store writes them.
constexpr const char* registered = R"(talverin-registry 1
[Software\Classes\CLSID\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}]
""=sz:"Connect Class"
[Software\Classes\CLSID\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}\InprocServer32]
""=sz:"/opt/mail/lib/libplenmar.so"
"ThreadingModel"=sz:"Apartment"
[Software\Classes\CLSID\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}\ProgID]
""=sz:"Plenmar.Connect.1"
[Software\Classes\CLSID\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}\Programmable]
[Software\Classes\CLSID\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}\TypeLib]
""=sz:"{567BA359-21DE-4B52-B799-5298EFE4725F}"
[Software\Classes\CLSID\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}\VersionIndependentProgID]
""=sz:"Plenmar.Connect"
[Software\Classes\Plenmar.Connect]
""=sz:"Connect Class"
[Software\Classes\Plenmar.Connect\CLSID]
""=sz:"{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}"
[Software\Classes\Plenmar.Connect\CurVer]
""=sz:"Plenmar.Connect.1"
[Software\Classes\Plenmar.Connect.1]
""=sz:"Connect Class"
[Software\Classes\Plenmar.Connect.1\CLSID]
""=sz:"{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}"
[Software\Classes\TypeLib\{567BA359-21DE-4B52-B799-5298EFE4725F}\1.0]
""=sz:"Plenmar 1.0 Type Library"
[Software\Classes\TypeLib\{567BA359-21DE-4B52-B799-5298EFE4725F}\1.0\0\linux]
""=sz:"/opt/mail/lib/libplenmar.so"
[Software\Classes\TypeLib\{567BA359-21DE-4B52-B799-5298EFE4725F}\1.0\FLAGS]
""=sz:"0"
[Software\Classes\TypeLib\{567BA359-21DE-4B52-B799-5298EFE4725F}\1.0\HELPDIR]
""=sz:"/opt/mail/lib"
)";

// The path the expected text above was written for; its folder becomes HELPDIR.
constexpr const char* library = "/opt/mail/lib/libplenmar.so";
constexpr const char* class_key = "Software\\Classes\\CLSID\\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}";

// Each test gets a fresh store file in its own temporary folder.
struct store_fixture : ::testing::Test {
    platform::testing::temporary_folder folder;
    std::string file = folder.file("registry.txt");
};

}

TEST_F(store_fixture, registration_writes_exactly_the_scripts_keys_and_unregistration_keeps_only_the_roots)
{
    {
        // The store lives in an inner scope so it is closed before the file is read back.
        platform::registry::file_store store(file);
        ASSERT_EQ(plenmar::register_server(store, library), S_OK);
    }
    EXPECT_EQ(read_file(file), registered);
    {
        platform::registry::file_store store(file);
        ASSERT_EQ(plenmar::unregister_server(store), S_OK);
        // Unregistering a store with nothing left still answers S_OK.
        EXPECT_EQ(plenmar::unregister_server(store), S_OK); // nothing left to take out
    }
    // The CLSID and TypeLib roots stay because the table marks them no_remove.
    EXPECT_EQ(read_file(file), "talverin-registry 1\n[Software\\Classes\\CLSID]\n[Software\\Classes\\TypeLib]\n");
}

TEST_F(store_fixture, registration_replaces_the_class_key_whole_and_keeps_others_classes)
{
    platform::registry::file_store store(file);
    // Plants a LocalServer32 subkey the table does not name, plus an unrelated class, before
    // registering.
    ASSERT_EQ(store.write(hive::current_user, std::string(class_key) + "\\LocalServer32", "", std::string("/old")),
        platform::registry::status::ok);
    ASSERT_EQ(store.write(hive::current_user, "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-0000000000AA}", "",
                  std::string("Other Class")),
        platform::registry::status::ok);
    ASSERT_EQ(plenmar::register_server(store, library), S_OK);
    // The class key was replaced whole, so the foreign subkey is gone.
    EXPECT_FALSE(store.key_exists(hive::current_user, std::string(class_key) + "\\LocalServer32"));
    // Registering again from another path overwrites InprocServer32 with the new path.
    ASSERT_EQ(plenmar::register_server(store, "/usr/lib/other/libplenmar.so"), S_OK);
    EXPECT_EQ(store.read(hive::current_user, std::string(class_key) + "\\InprocServer32", "").data,
        platform::registry::value(std::string("/usr/lib/other/libplenmar.so")));
    ASSERT_EQ(plenmar::unregister_server(store), S_OK);
    EXPECT_FALSE(store.key_exists(hive::current_user, class_key));
    // Unregistration takes out only this class and leaves the unrelated class in place.
    EXPECT_TRUE(store.key_exists(hive::current_user, "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-0000000000AA}"));
}

TEST_F(store_fixture, an_unusable_store_is_a_failure_and_keeps_its_file)
{
    // A line that is not a value line under a key makes the file unusable. Both registration and
    // unregistration then fail without writing.
    const std::string damaged = "talverin-registry 1\n[Software\\Keep]\nnot a value line\n";
    write_file(file, damaged);
    platform::registry::file_store store(file);
    EXPECT_TRUE(failed(plenmar::register_server(store, library)));
    EXPECT_TRUE(failed(plenmar::unregister_server(store)));
    EXPECT_EQ(read_file(file), damaged);
}

TEST_F(store_fixture, a_failed_write_is_a_failure_and_writes_nothing)
{
    write_file(file, "talverin-registry 1\n[Software\\Keep]\n\"v\"=dword:1\n");
    const auto before = read_file(file);
    platform::registry::file_store store(file);
    // The hook's false return makes the store's final step fail. The registration must report
    // failure, and the file must keep its earlier contents.
    store.set_before_rename_hook([] { return false; });
    EXPECT_TRUE(failed(plenmar::register_server(store, library)));
    EXPECT_EQ(read_file(file), before);
}
