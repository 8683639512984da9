/*
 * Tests export_job_package and job_package_importer end to end on real files, using the system's
 * unzip and tar to look inside packages. Each test builds a message through package_fixture and
 * exports it. It then imports the package into a destination and compares the result with the
 * source: the package's members, the imported folder, the dictionaries files, the prompts shown
 * and any work folder left behind. The cases cover hard names, re-export, failed exports, renamed
 * packages, bare tars, replacing a document, Windows code-page names and manifests, shipped
 * templates, and removing a folder of imports.
 */
#include "shell/package/tests/package_fixture.h"

#include "platform/process/process.h"
#include "shell/package/job_package_error.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using platform::testing::read_file;
using platform::testing::write_file;
using shell::testing::package_fixture;
using shell::testing::snapshot;

namespace {

// The standard output of a shell script given the arguments as $1, $2 ...
std::string script_output(const std::string& script, const std::vector<std::string>& arguments)
{
    // With sh -c, the word after the script becomes $0, so the arguments start at $1. Passing them
    // this way keeps names with quotes, spaces or leading dashes out of the script's own text.
    std::vector<std::string> all {"-c", script, "sh"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    platform::process::system_runner runner;
    // An empty working folder: every path the scripts use is passed as an argument.
    auto result = runner.run("/bin/sh", all, {});
    EXPECT_EQ(result.exit_code, 0) << script << "\n" << result.output;
    return result.output;
}

std::vector<std::string> sorted_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Sorting lets listings be compared whatever order the tools print them in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The members of the tar inside a package, sorted.
std::vector<std::string> package_members(const std::string& package)
{
    // unzip -p writes the zip's entry to standard output and tar -tf - lists it, so the package is
    // inspected without unpacking anything.
    return sorted_lines(script_output("unzip -p \"$1\" | tar -tf -", {package}));
}

bool has_work_folder(const std::string& folder)
{
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        // A work folder is recognised by the .talverin- prefix on its name.
        if (item.path().filename().string().rfind(".talverin-", 0) == 0)
            return true;
    }
    return false;
}

}

TEST(JobPackage, ExportsOneTarOfTheMessageUnderThePackagesNameAndImportsItBack)
{
    // Names with a space, quotes, non-ASCII UTF-8, a leading dash and glob characters. Each must
    // pass through the shell tools and come back under the same name.
    for (std::string name : {"news", "a b", "it's \"quoted\"", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "-lead", "a[1]*?"}) {
        package_fixture f;
        auto request = f.message("news", f.docs + "/" + name + ".gz");
        auto package = shell::export_job_package(request);
        EXPECT_EQ(package, f.docs + "/" + name + ".gz");
        // unzip -Z1 lists entry names only: the zip holds exactly name.tar.
        EXPECT_EQ(script_output("unzip -Z1 \"$1\"", {package}), name + ".tar\n");
        auto top = name + "_files/";
        // Every folder and file of the message, including the empty Push_Files/empty folder,
        // appears under name_files/, with the two dictionaries files inside it.
        std::vector<std::string> expected {top, top + "Message_Files/", top + "Message_Files/Message_Body.htm",
                top + "Pull_Files/", top + "Pull_Files/logo.gif", top + "Push_Files/", top + "Push_Files/empty/",
                top + "Push_Files/read me.txt", top + name + ".dndtf", top + name + ".objects"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(package_members(package), expected) << name;
        // The export leaves no work folder beside the package.
        EXPECT_FALSE(has_work_folder(f.docs)) << name;

        auto anchor = f.importer.import_job_package(package, f.dest);
        ASSERT_EQ(anchor, f.dest + "/" + name + ".htm") << name;
        EXPECT_EQ(read_file(anchor), "to be deleted");
        // The imported message folder matches the exported one entry for entry.
        EXPECT_EQ(snapshot(f.dest + "/" + name + "_files"), snapshot(request.companion_folder)) << name;
        // The body-parts file and the manifest go to the dictionaries folder under the new
        // document's path, with the exported content.
        EXPECT_EQ(read_file(f.dictionary_file(f.dest + "/" + name, ".dndtf")), "parts of news");
        EXPECT_EQ(read_file(f.dictionary_file(f.dest + "/" + name, ".objects")), read_file(request.manifest_file));
        EXPECT_TRUE(f.prompt.shown.empty()) << name;
        // The import removed its private folder from the destination.
        EXPECT_FALSE(has_work_folder(f.dest)) << name;
        // The document the package left is found by the package's name while it is whole.
        EXPECT_EQ(f.importer.installed_document(package, f.dest), anchor) << name;
        std::filesystem::remove(f.dictionary_file(f.dest + "/" + name, ".dndtf"));
        // Without its body-parts file the document no longer counts as installed, so nothing is
        // reported.
        EXPECT_EQ(f.importer.installed_document(package, f.dest), "") << name;
    }
}

TEST(JobPackage, ReExportingReplacesThePackageWholeAndLeavesAUsersTarAlone)
{
    package_fixture f;
    // The user's own news.tar beside the package must be neither used nor overwritten.
    write_file(f.docs + "/news.tar", "the user's own archive");
    write_file(f.docs + "/news.gz", "an older file of that name");
    // Asked for news.zip, the export writes news.gz over the older file of that name.
    auto request = f.message("news", f.docs + "/news.zip");
    auto package = shell::export_job_package(request);
    EXPECT_EQ(package, f.docs + "/news.gz");
    // A file added between the two exports shows that the second export rebuilt the package rather
    // than keeping the first one.
    write_file(request.companion_folder + "/Pull_Files/second.gif", "GIF89a");
    shell::export_job_package(request);
    // The rebuilt package still holds exactly one entry.
    EXPECT_EQ(script_output("unzip -Z1 \"$1\"", {package}), "news.tar\n");
    auto members = package_members(package);
    EXPECT_NE(std::find(members.begin(), members.end(), "news_files/Pull_Files/second.gif"), members.end());
    EXPECT_EQ(read_file(f.docs + "/news.tar"), "the user's own archive");
}

TEST(JobPackage, AFailedExportLeavesThePackageAndTheMessageAsTheyWere)
{
    package_fixture f;
    auto request = f.message("news", f.docs + "/news.gz");
    // A package file already in place, which a failed export must leave as it is.
    write_file(request.package, "kept");
    auto before = snapshot(f.root.path());

    auto missing = request;
    // Points the manifest at a file that does not exist.
    missing.manifest_file += ".gone";
    try {
        shell::export_job_package(missing);
        ADD_FAILURE() << "exported without a manifest";
    } catch (const shell::job_package_error& error) {
        // The reason is a fixed message and does not name the file.
        EXPECT_STREQ(error.what(), "Some of the objects files don't exist");
    }
    // A FIFO in the message's folder cannot be packed.
    ASSERT_EQ(::mkfifo((request.companion_folder + "/Push_Files/pipe").c_str(), 0600), 0);
    EXPECT_THROW(shell::export_job_package(request), shell::job_package_error);
    ::unlink((request.companion_folder + "/Push_Files/pipe").c_str());
    // Neither failed export wrote anything, and the old package still holds "kept".
    EXPECT_EQ(snapshot(f.root.path()), before);
}

TEST(JobPackage, ANameWithABackslashIsRefusedSayingWhyAndNothingIsWritten)
{
    package_fixture f;
    auto request = f.message("news", f.docs + "/my\\news.gz");
    auto before = snapshot(f.root.path());
    try {
        shell::export_job_package(request);
        ADD_FAILURE() << "exported under a name the import cannot read";
    } catch (const shell::job_package_error& error) {
        // The backslash is refused before anything is written, and the reason names the package
        // file.
        EXPECT_STREQ(error.what(), "The job package's name my\\news.gz holds a backslash, which the import takes for a "
                                   "folder separator: choose a name without one");
    }
    EXPECT_EQ(snapshot(f.root.path()), before);
}

TEST(JobPackage, ImportsAPackageRenamedBeforeExportButNotOneRenamedAfter)
{
    package_fixture f;
    // The message is named news but the package is named backup. The tar inside takes the
    // package's name, so the import places backup.htm and backup_files.
    auto request = f.message("news", f.docs + "/backup.gz");
    auto backup = shell::export_job_package(request);
    EXPECT_EQ(f.importer.import_job_package(backup, f.dest), f.dest + "/backup.htm");
    EXPECT_TRUE(std::filesystem::is_directory(f.dest + "/backup_files/Pull_Files"));

    package_fixture g;
    auto news = shell::export_job_package(g.message("news", g.docs + "/news.gz"));
    // A copy renamed after export still holds news.tar, while the import looks for x.tar. It is
    // refused, the reason names x.tar, and the root is unchanged.
    std::filesystem::copy_file(news, g.docs + "/x.gz");
    auto before = snapshot(g.root.path());
    EXPECT_EQ(g.importer.import_job_package(g.docs + "/x.gz", g.dest), "");
    ASSERT_EQ(g.prompt.shown.size(), 1u);
    EXPECT_EQ(g.prompt.shown[0].rfind("Unexpected error occured during importing\n\n", 0), 0u) << g.prompt.shown[0];
    EXPECT_NE(g.prompt.shown[0].find("x.tar"), std::string::npos);
    EXPECT_EQ(snapshot(g.root.path()), before);
}

TEST(JobPackage, ABareTarImportsWithoutUnzip)
{
    package_fixture f;
    auto request = f.message("news", f.docs + "/news.gz");
    shell::export_job_package(request);
    // Unzips news.tar beside news.gz and makes both read-only. The bare tar must import without
    // writing next to it or changing either file.
    script_output("cd \"$1\" && unzip -qq news.gz && chmod 0444 news.tar news.gz", {f.docs});
    auto before = snapshot(f.docs);
    EXPECT_EQ(f.importer.import_job_package(f.docs + "/news.tar", f.dest), f.dest + "/news.htm");
    EXPECT_EQ(snapshot(f.dest + "/news_files"), snapshot(request.companion_folder));
    // The package's folder is exactly as it was before the import.
    EXPECT_EQ(snapshot(f.docs), before);
}

TEST(JobPackage, ImportOntoADocumentAsksAndReplacesWholeOrNotAtAll)
{
    package_fixture f;
    auto package = shell::export_job_package(f.message("news", f.docs + "/news.gz"));
    // Puts a stale file, an old page and old body parts in place, so a replacement shows in each
    // of them.
    write_file(f.dest + "/news_files/Pull_Files/stale.gif", "old");
    write_file(f.dest + "/news.htm", "old page");
    write_file(f.dictionary_file(f.dest + "/news", ".dndtf"), "old parts");
    auto before = snapshot(f.root.path());

    std::vector<std::string> asked;
    // Records each question and answers No.
    f.importer.confirm_replace = [&](const std::string& place) {
        asked.push_back(place);
        return false;
    };
    EXPECT_EQ(f.importer.import_job_package(package, f.dest), "");
    // Only one question, about the page, even though the message folder and the body-parts file
    // are also there.
    EXPECT_EQ(asked, std::vector<std::string> {f.dest + "/news.htm"}) << "the page covers its whole message";
    EXPECT_TRUE(f.prompt.shown.empty());
    // Answering No keeps everything as it was, and nothing is shown to the user.
    EXPECT_EQ(snapshot(f.root.path()), before);

    f.importer.confirm_replace = [](const std::string&) { return true; };
    EXPECT_EQ(f.importer.import_job_package(package, f.dest), f.dest + "/news.htm");
    // Yes replaces the message folder whole: the stale file is gone and the package's files are
    // present.
    EXPECT_FALSE(std::filesystem::exists(f.dest + "/news_files/Pull_Files/stale.gif"));
    EXPECT_TRUE(std::filesystem::exists(f.dest + "/news_files/Pull_Files/logo.gif"));
    EXPECT_EQ(read_file(f.dictionary_file(f.dest + "/news", ".dndtf")), "parts of news");
    // The body parts are replaced, but the page already there keeps its old content.
    EXPECT_EQ(read_file(f.dest + "/news.htm"), "old page") << "a page already there is not rewritten";
    EXPECT_FALSE(has_work_folder(f.dest));
}

TEST(JobPackage, ImportNamesWhatItWouldReplaceAndRefusesAFileInTheFoldersPlace)
{
    package_fixture f;
    auto package = shell::export_job_package(f.message("news", f.docs + "/news.gz"));
    std::vector<std::string> asked;
    f.importer.confirm_replace = [&](const std::string& place) {
        asked.push_back(place);
        return false;
    };

    // The user's own page of that name, no message: asked about by name, No keeps it.
    write_file(f.dest + "/news.htm", "<html>my own page</html>");
    // The user's page alone is asked about, and No gives an empty result.
    EXPECT_EQ(f.importer.import_job_package(package, f.dest), "");
    EXPECT_EQ(asked, std::vector<std::string> {f.dest + "/news.htm"});
    // Yes imports the message beside it and leaves the page's bytes as they are.
    f.importer.confirm_replace = [](const std::string&) { return true; };
    EXPECT_EQ(f.importer.import_job_package(package, f.dest), f.dest + "/news.htm");
    EXPECT_EQ(read_file(f.dest + "/news.htm"), "<html>my own page</html>");
    EXPECT_TRUE(std::filesystem::exists(f.dest + "/news_files/Pull_Files/logo.gif"));

    // A plain file where the message's folder goes is refused before anything is asked.
    const auto other = f.root.path() + "/other";
    write_file(other + "/news_files", "keep");
    asked.clear();
    f.importer.confirm_replace = [&](const std::string& place) {
        asked.push_back(place);
        return true;
    };
    EXPECT_EQ(f.importer.import_job_package(package, other), "");
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(f.prompt.shown.size(), 1u);
    EXPECT_NE(f.prompt.shown.back().find(other + "/news_files is a file where the message's folder goes"), std::string::npos)
        << f.prompt.shown.back();
    EXPECT_EQ(read_file(other + "/news_files"), "keep");
}

TEST(JobPackage, APackageWhoseBodyPartsFileIsEmptyIsRefused)
{
    package_fixture f;
    auto request = f.message("news", f.docs + "/news.gz");
    // An empty body-parts file, exported as it is.
    write_file(request.body_parts_file, "");
    auto package = shell::export_job_package(request);
    EXPECT_EQ(f.importer.import_job_package(package, f.dest), "");
    ASSERT_EQ(f.prompt.shown.size(), 1u);
    // The refusal names the package's body-parts member.
    EXPECT_NE(f.prompt.shown[0].find("news_files/news.dndtf holds no whole message"), std::string::npos) << f.prompt.shown[0];
    // Nothing of the refused package is placed: neither the folder nor the page.
    EXPECT_FALSE(std::filesystem::exists(f.dest + "/news_files"));
    EXPECT_FALSE(std::filesystem::exists(f.dest + "/news.htm"));
}

// The Windows program names a package's files, and writes its manifest, in the Western
// Windows code page: such names and text are read in it, so that the message holds text.
TEST(JobPackage, NamesAndAManifestInTheWindowsCodePageImportAsText)
{
    package_fixture f;
    auto request = f.message("news", f.docs + "/news.gz");
    // The same name twice: in the single-byte code-page form the package carries, and in the UTF-8
    // form the import must write.
    const std::string windows_name = "\xDC" "bersicht \xDF.txt";
    const std::string name = "\xC3\x9C" "bersicht \xC3\x9F.txt";
    write_file(request.companion_folder + "/Push_Files/" + windows_name, "summary");
    // A folder name that also holds a code-page byte.
    write_file(request.companion_folder + "/Pull_Files/caf\xE9/menu.pdf", "menu");
    // The manifest has CRLF line ends and a Windows path that holds the code-page name.
    write_file(request.manifest_file, "1.0.0.0\r\n<pushfiles>\r\nC:\\Mail\\" + windows_name + "\r\n");
    auto package = shell::export_job_package(request);
    ASSERT_EQ(f.importer.import_job_package(package, f.dest), f.dest + "/news.htm")
        << (f.prompt.shown.empty() ? "" : f.prompt.shown[0]);
    EXPECT_EQ(read_file(f.dest + "/news_files/Push_Files/" + name), "summary");
    EXPECT_EQ(read_file(f.dest + "/news_files/Pull_Files/caf\xC3\xA9/menu.pdf"), "menu");
    // The code-page form of the name is not written alongside the UTF-8 one.
    EXPECT_FALSE(std::filesystem::exists(f.dest + "/news_files/Push_Files/" + windows_name));
    // Only the name is converted: the CRLF line ends and the backslashes stay as they were.
    EXPECT_EQ(read_file(f.dictionary_file(f.dest + "/news", ".objects")), "1.0.0.0\r\n<pushfiles>\r\nC:\\Mail\\" + name + "\r\n");
}

// A message the Windows program exported under a name beyond ASCII has that name in its code
// page in the package: its tar, folder and files. The package imports under the name as text,
// whether its own file was renamed to UTF-8 on the way here or kept its Windows name.
TEST(JobPackage, AMessageTheWindowsProgramNamedInItsCodePageImportsUnderTheNameAsText)
{
    const std::string windows_name = "Fr\xFChjahr";
    const std::string name = "Fr\xC3\xBChjahr";
    // The package file is tried under its UTF-8 name and under its code-page name.
    for (const auto& package_name : {name, windows_name}) {
        package_fixture f;
        // The message itself is named in the code page, so its tar, folder and files carry that
        // form.
        auto request = f.message(windows_name, f.docs + "/" + windows_name + ".gz");
        auto exported = shell::export_job_package(request);
        const auto package = f.home + "/" + package_name + ".gz";
        // Moves the package out of the docs folder under the name being tried.
        std::filesystem::rename(exported, package);
        ASSERT_EQ(f.importer.import_job_package(package, f.dest), f.dest + "/" + name + ".htm")
            << (f.prompt.shown.empty() ? "" : f.prompt.shown[0]);
        EXPECT_EQ(read_file(f.dest + "/" + name + "_files/Message_Files/Message_Body.htm"),
            "<p>body of " + windows_name + "</p>");
        EXPECT_EQ(read_file(f.dictionary_file(f.dest + "/" + name, ".dndtf")), "parts of " + windows_name);
        // No folder under the code-page name is left behind.
        EXPECT_FALSE(std::filesystem::exists(f.dest + "/" + windows_name + "_files"));
    }
}

TEST(JobPackage, EachExampleTemplateImportsFromAReadOnlyCopy)
{
    for (std::string name : {"templ1", "templ2", "templ3"}) {
        package_fixture f;
        const auto copy = f.home + "/read-only";
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(platform::testing::share_folder() + "/talverin/templates/" + name + ".gz",
            copy + "/" + name + ".gz");
        ::chmod((copy + "/" + name + ".gz").c_str(), 0444);
        ::chmod(copy.c_str(), 0555);
        auto before = snapshot(copy);
        auto anchor = f.importer.import_job_package(copy + "/" + name + ".gz", f.dest);
        ::chmod(copy.c_str(), 0755);
        EXPECT_EQ(anchor, f.dest + "/" + name + ".htm") << (f.prompt.shown.empty() ? "" : f.prompt.shown[0]);
        // The read-only copy is exactly as it was.
        EXPECT_EQ(snapshot(copy), before);
        auto body = read_file(f.dest + "/" + name + "_files/Message_Files/Message_Body.htm");
        EXPECT_NE(body.find("<title>Example Template"), std::string::npos) << name;
        // The body-parts file holds the message body text the import placed.
        EXPECT_NE(read_file(f.dictionary_file(f.dest + "/" + name, ".dndtf")).find(body), std::string::npos) << name;
    }
}

// A folder of imported documents goes with the files kept for them in the dictionaries
// folder; those of documents elsewhere stay.
TEST(JobPackage, ARemovedFolderOfImportsTakesItsDictionariesAlong)
{
    package_fixture f;
    const auto folder = f.dest + "/Office";
    std::filesystem::create_directories(folder);
    auto package = shell::export_job_package(f.message("news", f.docs + "/news.gz"));
    // The same package is imported into two folders, giving two documents named news with separate
    // dictionaries files.
    ASSERT_EQ(f.importer.import_job_package(package, folder), folder + "/news.htm");
    ASSERT_EQ(f.importer.import_job_package(package, f.dest), f.dest + "/news.htm");
    // Removes Office together with the dictionaries files of the documents imported into it.
    f.importer.remove_imported_folder(folder);
    EXPECT_FALSE(std::filesystem::exists(folder));
    for (const char* extension : {".dndtf", ".objects"}) {
        EXPECT_FALSE(std::filesystem::exists(f.dictionary_file(folder + "/news", extension))) << extension;
        EXPECT_TRUE(std::filesystem::exists(f.dictionary_file(f.dest + "/news", extension))) << extension;
        // The files kept for the exported source document are untouched as well.
        EXPECT_TRUE(std::filesystem::exists(f.dictionary_file(f.docs + "/news", extension))) << extension;
    }
}
