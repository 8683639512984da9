/*
 * Tests resolve_locations, which derives the data, config, temp and resources folders from an
 * environment map, the executable's path and an optional password home, along with
 * resolve_config_folder and ensure_private_folder. The installation fixture gives a temporary root
 * holding share/talverin, so an executable at <root>/bin/talverin is expected to find its
 * resources at <root>/share/talverin.
 */
#include "platform/env/locations.h"
#include "platform/testing/temporary_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::env::environment;
using platform::env::location_error;
using platform::env::resolve_locations;
using platform::env::resolve_config_folder;

namespace {

// A fake installation: <root>/bin/talverin beside <root>/share/talverin.
struct installation {
    // Only the share folder is made and bin/talverin never exists, so the tests expect resolution
    // to work from the executable's path alone.
    installation() { std::filesystem::create_directories(root.file("share/talverin")); }
    std::string executable() const { return root.file("bin/talverin"); }
    platform::testing::temporary_folder root;
};

}

TEST(Locations, FollowTheEnvironmentTable)
{
    installation install;
    struct row {
        environment env;
        std::optional<std::string> password_home;
        std::string data, config, temp;
    };
    // Row two drops the trailing slash of XDG_CONFIG_HOME, so /c/ gives /c/holvane/talverin. In
    // row three a relative XDG_DATA_HOME, an empty XDG_CONFIG_HOME and a relative TMPDIR each fall
    // back to the HOME or /tmp default. Rows four and five use the password home when HOME is
    // missing or relative.
    const row rows[] = {
        {{{"HOME", "/h"}}, std::nullopt, "/h/.local/share/talverin", "/h/.config/holvane/talverin", "/tmp"},
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c/"}, {"TMPDIR", "/t"}}, std::nullopt,
            "/d/talverin", "/c/holvane/talverin", "/t"},
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", "rel/d"}, {"XDG_CONFIG_HOME", ""}, {"TMPDIR", "t"}}, std::nullopt,
            "/h/.local/share/talverin", "/h/.config/holvane/talverin", "/tmp"},
        {{}, std::string("/pw"), "/pw/.local/share/talverin", "/pw/.config/holvane/talverin", "/tmp"},
        {{{"HOME", "relative"}}, std::string("/pw"), "/pw/.local/share/talverin", "/pw/.config/holvane/talverin",
            "/tmp"},
    };
    for (const auto& r : rows) {
        auto found = resolve_locations(r.env, install.executable(), r.password_home);
        EXPECT_EQ(found.data, r.data);
        EXPECT_EQ(found.config, r.config);
        EXPECT_EQ(found.temp, r.temp);
        EXPECT_EQ(found.resources, install.root.file("share/talverin"));
        // A library loaded by another program finds the same store without any resources folder.
        EXPECT_EQ(resolve_config_folder(r.env, r.password_home), r.config);
    }
    // With no HOME, no XDG_CONFIG_HOME and no password home, the config folder has no base to
    // build on.
    EXPECT_THROW(resolve_config_folder({}, std::nullopt), location_error);
}

TEST(Locations, FailWithoutAnyHomeOrResources)
{
    installation install;
    EXPECT_THROW(resolve_locations({}, install.executable(), std::nullopt), location_error);
    // With every XDG folder given, no home is needed.
    EXPECT_NO_THROW(resolve_locations({{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}, install.executable(),
        std::nullopt));

    // bare has no share/talverin, so resolution fails on the resources folder even though HOME is
    // given, and the error must name the path it looked for.
    platform::testing::temporary_folder bare;
    try {
        resolve_locations({{"HOME", "/h"}}, bare.file("bin/talverin"), std::nullopt);
        FAIL() << "no resources folder accepted";
    } catch (const location_error& e) {
        EXPECT_NE(std::string(e.what()).find(bare.file("share/talverin")), std::string::npos);
    }
}

TEST(Locations, AnotherProgramOfTheSuiteFindsItsOwnResources)
{
    installation install;
    // The fourth argument names the program whose share folder is wanted; the call throws until
    // share/kestrom exists and then returns that folder.
    EXPECT_THROW(resolve_locations({{"HOME", "/h"}}, install.root.file("bin/kestrom"), std::nullopt, "kestrom"),
        location_error);
    std::filesystem::create_directories(install.root.file("share/kestrom"));
    EXPECT_EQ(resolve_locations({{"HOME", "/h"}}, install.root.file("bin/kestrom"), std::nullopt, "kestrom").resources,
        install.root.file("share/kestrom"));
}

TEST(Locations, PrivateFoldersAreMadeWithParentsAndMode0700)
{
    platform::testing::temporary_folder root;
    auto path = root.file("a/b/c");
    ASSERT_TRUE(platform::env::ensure_private_folder(path));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder that already exists still counts as success.
    EXPECT_TRUE(platform::env::ensure_private_folder(path));
    std::filesystem::path file = root.file("file");
    { std::ofstream(file) << "x"; }
    // A folder cannot be made below a regular file, so this call fails.
    EXPECT_FALSE(platform::env::ensure_private_folder(root.file("file/below")));
}
