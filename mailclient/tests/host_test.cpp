// The library as a mail client loads it: through the test host, in a process of its own.

#include "mailclient/identities.h"
#include "mailclient/plenmar.h"
#include "platform/com/com_ptr.h"
#include "platform/process/process.h"
#include "platform/registry/file_store.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

using platform::testing::read_file;
using platform::testing::write_file;

namespace {

// Runs the built host in a child process with HOME and XDG_CONFIG_HOME pointed into a temporary
// folder. The tests expect the registration store at the path in store, so nothing outside the
// folder is touched.
struct host_fixture : ::testing::Test {
    platform::testing::temporary_folder folder;
    std::string store = folder.file("config/holvane/talverin/registry.txt");

    platform::process::run_result host(const std::vector<std::string>& arguments)
    {
        platform::process::spawn_options options;
        options.environment = {"XDG_CONFIG_HOME=" + folder.file("config"), "HOME=" + folder.file("home")};
        // started is false when the process could not be launched, and error then says why.
        auto result = platform::process::system_runner().run(PLENMAR_HOST, arguments, options);
        EXPECT_TRUE(result.started) << result.error;
        return result;
    }
};

}

TEST_F(host_fixture, registers_connects_once_and_unregisters)
{
    auto registered = host({"register", PLENMAR_LIBRARY});
    EXPECT_EQ(registered.exit_code, 0) << registered.output;
    EXPECT_NE(registered.output.find("DllRegisterServer 0x00000000"), std::string::npos) << registered.output;
    const auto text = read_file(store);
    // The store's text form: a key in brackets, then its default value as an empty name with an sz
    // string.
    EXPECT_NE(text.find("[Software\\Classes\\CLSID\\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}\\InprocServer32]\n\"\"=sz:\""
                  + std::string(PLENMAR_LIBRARY) + "\""),
        std::string::npos)
        << text;

    auto connected = host({"connect", PLENMAR_LIBRARY});
    EXPECT_EQ(connected.exit_code, 0) << connected.output;
    // The whole output is compared exactly. dlclose comes after DllCanUnloadNow and before the
    // reference line because the library handle's scope ends first. "Release 0" means the add-in
    // object was destroyed.
    EXPECT_EQ(connected.output,
        "dlopen " + std::string(PLENMAR_LIBRARY) + "\n"
            "DllGetClassObject 0x00000000\n"
            "CreateInstance 0x00000000\n"
            "QueryInterface _IDTExtensibility2 0x00000000\n"
            "OnConnection 0x00000000\n"
            "OnStartupComplete 0x00000000\n"
            "OnBeginShutdown 0x00000000\n"
            "OnDisconnection 0x00000000\n"
            "Release 0\n"
            "DllCanUnloadNow 0x00000000\n"
            "dlclose\n"
            "application references 1, add-in instance references 1\n");

    auto unregistered = host({"unregister", PLENMAR_LIBRARY});
    EXPECT_EQ(unregistered.exit_code, 0) << unregistered.output;
    // Only the no_remove parents CLSID and TypeLib remain.
    EXPECT_EQ(read_file(store), "talverin-registry 1\n[Software\\Classes\\CLSID]\n[Software\\Classes\\TypeLib]\n");
}

TEST_F(host_fixture, another_class_is_not_available)
{
    // An unknown class id makes DllGetClassObject fail and the run exit with 1. DllCanUnloadNow is
    // still called and answers S_OK, since no object was made.
    auto result = host({"connect", PLENMAR_LIBRARY, "{00000000-0000-0000-0000-000000000001}"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("DllGetClassObject 0x80040111\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("DllCanUnloadNow 0x00000000\n"), std::string::npos) << result.output;
}

TEST_F(host_fixture, an_unusable_store_fails_the_registration_and_stays_as_it_was)
{
    // The unclosed bracket and stray line make the store unreadable. Registration fails, and the
    // file is byte for byte unchanged.
    const std::string damaged = "talverin-registry 1\n[Software\\Keep\nbroken\n";
    write_file(store, damaged);
    auto result = host({"register", PLENMAR_LIBRARY});
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_EQ(read_file(store), damaged);
}

TEST_F(host_fixture, a_library_path_with_quotes_braces_and_accents_is_stored_verbatim)
{
    // The folder name holds quotes, braces, spaces and non-ASCII bytes, to show the path reaches
    // the store unaltered.
    const std::string odd_folder = folder.file("mail \"client\" {add-ins} \xC3\xA9t\xC3\xA9");
    const std::string copy = odd_folder + "/libplenmar.so";
    std::filesystem::create_directories(odd_folder);
    std::filesystem::copy_file(PLENMAR_LIBRARY, copy);
    auto result = host({"register", copy});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // Values are read back through file_store instead of the text, so the check does not depend on
    // how the file escapes them.
    platform::registry::file_store written(store);
    auto read = [&](const std::string& key) {
        return written.read(platform::registry::hive::current_user, key, "").data;
    };
    EXPECT_EQ(read("Software\\Classes\\CLSID\\{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}\\InprocServer32"),
        platform::registry::value(copy));
    const std::string version = "Software\\Classes\\TypeLib\\{567BA359-21DE-4B52-B799-5298EFE4725F}\\1.0";
    EXPECT_EQ(read(version + "\\0\\linux"), platform::registry::value(copy));
    // HELPDIR gets the folder from the "MODULE_FOLDER" replacement, not the library path.
    EXPECT_EQ(read(version + "\\HELPDIR"), platform::registry::value(odd_folder));
}

TEST(PlenmarLibrary, MayBeUnloadedOnlyWhenNoObjectOrLockLives)
{
    using namespace platform::com;
    // Loads the library into the test process itself to watch DllCanUnloadNow between calls.
    std::unique_ptr<void, int (*)(void*)> library(::dlopen(PLENMAR_LIBRARY, RTLD_NOW | RTLD_LOCAL), ::dlclose);
    ASSERT_TRUE(library) << ::dlerror();
    auto* get_class_object
        = reinterpret_cast<decltype(DllGetClassObject)*>(::dlsym(library.get(), "DllGetClassObject"));
    auto* can_unload_now = reinterpret_cast<decltype(DllCanUnloadNow)*>(::dlsym(library.get(), "DllCanUnloadNow"));
    ASSERT_TRUE(get_class_object && can_unload_now);

    // A null out pointer is refused and leaves no object counted, so unloading is still allowed.
    EXPECT_EQ(get_class_object(plenmar::CLSID_Connect, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(can_unload_now(), S_OK);
    com_ptr<IClassFactory> factory;
    ASSERT_EQ(get_class_object(plenmar::CLSID_Connect, IID_IClassFactory, factory.put()), S_OK);
    EXPECT_EQ(can_unload_now(), S_FALSE);
    com_ptr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.put()), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    factory.reset();
    // The factory is gone, but the object and the lock each keep the library loaded.
    EXPECT_EQ(can_unload_now(), S_FALSE); // the object and the lock
    object.reset();
    EXPECT_EQ(can_unload_now(), S_FALSE); // the lock
    ASSERT_EQ(get_class_object(plenmar::CLSID_Connect, IID_IClassFactory, factory.put()), S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    factory.reset();
    EXPECT_EQ(can_unload_now(), S_OK);
}
