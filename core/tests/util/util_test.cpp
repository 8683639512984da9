#include "../files/files_fixture.h"
#include "core/util/folders.h"
#include "core/util/dll_version.h"
#include "platform/com/com_error.h"
#include "platform/library/library_table.h"
#include "core/util/messages.h"
#include "core/util/strings.h"
#include "platform/strings/string_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TEST(Strings, FormatNeverCutsAndResourceFormatsUseTheStringTable)
{
    std::string long_text(5000, 'x');
    EXPECT_EQ(core::format_string("<%s>%d", long_text.c_str(), 7), "<" + long_text + ">7");
    EXPECT_EQ(core::format_cstring("%05.1f|%-3s|", 2.25, "a"), "002.2|a  |");

    auto saved = core::current_program_environment();
    auto environment = saved;
    environment.strings = std::make_shared<platform::strings::string_table>(
        platform::strings::string_table::parse("3099 \"File size: %s\"\n", "strings.txt"));
    core::install_program_environment(environment);
    EXPECT_EQ(core::format_resource_cstring(3099, "1 Mb"), "File size: 1 Mb");
    EXPECT_EQ(core::load_string_resource(3099), "File size: %s");
    EXPECT_EQ(core::load_string_resource(1), "");
    EXPECT_EQ(core::format_resource_cstring(1, "ignored"), "");
    core::install_program_environment(saved);
}

TEST(Strings, FormatTextArgumentsFillsStringsAndCharactersAndKeepsPercentSigns)
{
    EXPECT_EQ(core::format_text_arguments("Field %s is %c 100%% %d%s", {"'Center'", "x"}), "Field 'Center' is x 100% %d");
}

TEST(Strings, FindStartsAtTheGivenIndex)
{
    struct row {
        const char* text;
        const char* what;
        int start;
        int found;
    } rows[] = {
        {"abcabc", "bc", 0, 1},
        {"abcabc", "bc", 2, 4},
        {"abcabc", "bc", 5, -1},
        {"abc", "", 3, -1},
        {"abc", "", 1, 1},
        {"abc", "c", -1, -1},
        {"", "a", 0, -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(core::cstring_find(r.text, r.what, r.start), r.found) << r.text << " " << r.what << " " << r.start;
}

TEST(Strings, VersionAndControlsVersionAreFixed)
{
    EXPECT_EQ(core::GetProgramVersionString(), PROJECT_VERSION);
    EXPECT_EQ(core::get_comctl32_version(), 600);
}

TEST(DllVersion, AsksTheLibrarysVersionEntry)
{
    platform::library::library_table libraries;
    auto versioned = std::make_shared<platform::library::module>();
    std::uint32_t size_seen = 0;
    versioned->add<platform::com::hresult(core::dll_version_info&)>("DllGetVersion", [&](core::dll_version_info& info) {
        size_seen = info.size;
        info.major = 5;
        info.minor = 82;
        return platform::com::S_OK;
    });
    auto failing = std::make_shared<platform::library::module>();
    failing->add<platform::com::hresult(core::dll_version_info&)>("DllGetVersion",
        [](core::dll_version_info&) { return platform::com::E_FAIL; });
    auto plain = std::make_shared<platform::library::module>();
    plain->add<int()>("Other", [] { return 1; });
    libraries.add("versioned.dll", versioned);
    libraries.add("failing", failing);
    libraries.add("plain", plain);

    core::dll_version_info info;
    info.major = 9;
    EXPECT_TRUE(core::get_dll_version(libraries, "VERSIONED", info));
    EXPECT_EQ(size_seen, 20u);
    EXPECT_EQ(info.major, 5u);
    EXPECT_EQ(info.minor, 82u);
    EXPECT_FALSE(core::get_dll_version(libraries, "failing", info));
    EXPECT_FALSE(core::get_dll_version(libraries, "plain", info));
    EXPECT_FALSE(core::get_dll_version(libraries, "missing", info));
}

TEST(Strings, UrlsSplitIntoServiceServerObjectAndPort)
{
    struct row {
        const char* url;
        bool parsed;
        const char* service;
        const char* server;
        const char* object;
        int port;
    } rows[] = {
        {"http://www.example.com/forms/validate.asp?id=3", true, "http", "www.example.com", "/forms/validate.asp?id=3", 80},
        {"HTTPS://host:8443", true, "https", "host", "/", 8443},
        {"ftp://user:secret@ftp.example.com/in/", true, "ftp", "ftp.example.com", "/in/", 21},
        {"http://host?q=1", true, "http", "host", "/?q=1", 80},
        {"file:///home/u/a.htm", true, "file", "", "/home/u/a.htm", 0},
        {"http://host:99999/", false, "http", "", "/", 80},
        {"www.example.com/page", false, "", "", "", 0},
        {"mailto:someone@example.com", false, "", "", "", 0},
        {"", false, "", "", "", 0},
    };
    for (const auto& r : rows) {
        auto parts = core::url_parts_init(r.url);
        EXPECT_EQ(parts.url, r.url);
        EXPECT_EQ(parts.parsed, r.parsed) << r.url;
        if (!r.parsed)
            continue;
        EXPECT_EQ(parts.service, r.service) << r.url;
        EXPECT_EQ(parts.server, r.server) << r.url;
        EXPECT_EQ(parts.object, r.object) << r.url;
        EXPECT_EQ(parts.port, r.port) << r.url;
    }
    auto with_user = core::url_parts_init("ftp://user:secret@ftp.example.com/in/");
    EXPECT_EQ(with_user.user, "user");
    EXPECT_EQ(with_user.password, "secret");
}

class Folders : public ProgramFolders { };

TEST_F(Folders, DeleteFilesInFolderKeepsSubfoldersAndLinkTargets)
{
    auto folder = root.file("job");
    ::mkdir(folder.c_str(), 0700);
    write_file(folder + "/plain.txt", "p");
    write_file(folder + "/read-only.txt", "r");
    ::chmod((folder + "/read-only.txt").c_str(), 0400);
    write_file(folder + "/.hidden", "h");
    ::mkdir((folder + "/sub").c_str(), 0700);
    write_file(folder + "/sub/inner.txt", "i");
    write_file(root.file("outside.txt"), "o");
    ::symlink(root.file("outside.txt").c_str(), (folder + "/link").c_str());
    ::chmod(root.file("outside.txt").c_str(), 0400);

    EXPECT_TRUE(core::DeleteFilesInFolder(folder));
    for (const char* gone : {"plain.txt", "read-only.txt", ".hidden", "link"})
        EXPECT_FALSE(present(folder + "/" + gone)) << gone;
    EXPECT_EQ(read_file(folder + "/sub/inner.txt"), "i");
    EXPECT_EQ(read_file(root.file("outside.txt")), "o");
    struct stat info {};
    ASSERT_EQ(::stat(root.file("outside.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0400u);

    EXPECT_TRUE(core::DeleteFilesInFolder(folder));
    EXPECT_FALSE(core::DeleteFilesInFolder(root.file("missing")));
}

TEST_F(Folders, DeleteFilesInFolderReportsAFileItCannotDelete)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: permissions do not stop deletions";
    auto folder = root.file("locked");
    ::mkdir(folder.c_str(), 0700);
    write_file(folder + "/a.txt", "a");
    ::chmod(folder.c_str(), 0500);
    EXPECT_FALSE(core::DeleteFilesInFolder(folder));
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(present(folder + "/a.txt"));
}

TEST_F(Folders, ALockedOrUnwritableFileIsFound)
{
    auto folder = root.file("parts");
    ::mkdir(folder.c_str(), 0700);
    write_file(folder + "/a.txt", "a");
    ::mkdir((folder + "/sub").c_str(), 0700);
    EXPECT_FALSE(core::FolderHasLockedFile(folder));

    int holder = ::open((folder + "/a.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(core::FolderHasLockedFile(folder));
    ::close(holder);
    EXPECT_FALSE(core::FolderHasLockedFile(folder));

    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a read-only file still opens for writing";
    ::chmod((folder + "/a.txt").c_str(), 0400);
    EXPECT_TRUE(core::FolderHasLockedFile(folder));
}

TEST_F(Folders, ReadFileToStringStopsAtTheFirstZeroAndGivesNothingForAMissingFile)
{
    write_file(root.file("body.txt"), std::string("text\0rest", 9));
    EXPECT_EQ(core::ReadFileToString(root.file("body.txt")), "text");
    write_file(root.file("big.txt"), std::string(200000, 'b'));
    EXPECT_EQ(core::ReadFileToString(root.file("big.txt")).size(), 200000u);
    EXPECT_EQ(core::ReadFileToString(root.file("missing.txt")), "");
    EXPECT_EQ(core::ReadFileToString(root.path()), "");

    std::string path;
    EXPECT_TRUE(core::GetModuleRelativePath("bookmark.bmp", path));
    EXPECT_EQ(path, root.file("data/bookmark.bmp"));
    // On a first run the data folder is not there yet: a file to be written there gets it.
    ::rmdir(root.file("data").c_str());
    EXPECT_TRUE(core::GetModuleRelativePath("greetings.htm", path));
    std::ofstream file(path);
    file << "page";
    EXPECT_TRUE(file.good()) << path;
}
