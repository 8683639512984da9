if(TALVERIN_SANITIZE)
  set(_talverin_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_talverin_san})
  add_link_options(${_talverin_san})
  # The web engine's script library, built without type information, would release its own
  # shared pointers through our instrumented copy of this library function, whose type check
  # cannot read a type there: our binaries keep that copy to themselves.
  add_link_options(-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/sanitizer_exports.map)
  # The libraries with export lists of their own (Dunvell, Plenmar) are linked with that list
  # too, which only lld takes beside theirs.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    find_program(TALVERIN_LLD ld.lld)
    if(TALVERIN_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endif()

option(TALVERIN_TSAN "Build with ThreadSanitizer" OFF)
if(TALVERIN_TSAN)
  if(TALVERIN_SANITIZE)
    message(FATAL_ERROR "TALVERIN_TSAN and TALVERIN_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzz builds instrument the libraries too, so the fuzzer sees the coverage of the code it feeds.
if(TALVERIN_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TALVERIN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TALVERIN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()
