// Runs the built program as a user would, with a home of its own.
#include "program_run.h"

#include "core/files/file_path.h"
#include "core/markup/ascii.h"
#include "platform/registry/registry_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/stat.h>

using platform::testing::read_file;

// With the Logging dword set to 1 in the store before the start, the run must leave a log in which
// the operating-system line comes before the program's own start line, and which names the data
// folder. Both lines are searched with their leading space so that neither can match inside
// another word.
TEST_F(ProgramRun, TracesTheOsLineThenItsOwnLineWhenLoggingIsOn)
{
    // seed_store creates the store's folders first, then writes this text: a header line, one key
    // section, then a dword value under it. The program reads it at start as its settings.
    seed_store("talverin-registry 1\n[Software\\Holvane\\Talverin\\Settings]\n\"Logging\"=dword:1\n");
    auto result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    auto text = read_file(log());
    auto os = text.find(" OS: Linux ");
    auto own = text.find(" main() -- Talverin ");
    ASSERT_NE(os, std::string::npos) << text;
    ASSERT_NE(own, std::string::npos) << text;
    // Comparing the two found positions, not just their presence, is what holds the order of the
    // two lines.
    EXPECT_LT(os, own);
    // The data folder is the talverin folder under home's data, because run points XDG_DATA_HOME
    // at home's data folder.
    EXPECT_NE(text.find("data folder: " + home.file("data/talverin")), std::string::npos) << text;
}

// With no Logging value in the store, the log file must not appear at all.
TEST_F(ProgramRun, WritesNoLogWithoutTheSetting)
{
    auto result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(std::filesystem::exists(log()));

    // The debugger output alone shows the trace on stderr, still without a log file.
    extra_environment = {"TALVERIN_DEBUG_OUTPUT=1"};
    // extra_environment is appended by run to every later run's environment, so this run differs
    // from the first only by the debugger-output variable.
    result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    // The trace line is read from standard error, which run captures into result.errors.
    EXPECT_NE(result.errors.find("InitInstance() return TRUE\n"), std::string::npos) << result.errors;
    EXPECT_FALSE(std::filesystem::exists(log()));
}

// The copied program sits in home's bin folder, so the share folder it looks for is the sibling
// share/talverin under home. Without it the start must end with status 1 and the error text must
// name that path.
TEST_F(ProgramRun, EndsWithStatusOneNamingWhatIsMissing)
{
    // A copy of the program with no share folder beside it.
    std::filesystem::create_directories(home.file("bin"));
    auto lonely = home.file("bin/talverin");
    std::filesystem::copy_file(TALVERIN_PROGRAM, lonely);
    auto result = run(lonely);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(home.file("share/talverin")), std::string::npos) << result.errors;

    // A share folder whose string table is broken.
    std::filesystem::create_directories(home.file("share/talverin/talverin"));
    std::ofstream(home.file("share/talverin/talverin/strings.txt")) << "1 \"a\"\n1 \"b\"\n";
    result = run(lonely);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(home.file("share/talverin/talverin/strings.txt") + ":2: duplicate id 1"),
        std::string::npos)
        << result.errors;
}

// A run from an empty home must write a store that the same registry text parser reads back. In it
// the Configurations key must have a Default subkey and exactly one value, Active Config, holding
// the text Default.
TEST_F(ProgramRun, AFreshHomeGetsTheDefaultConfigurationInItsOwnKey)
{
    auto result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    auto parsed = platform::registry::parse_registry_text(read_file(store()), store());
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const std::string configurations = "Software\\Holvane\\Talverin\\Configurations";
    EXPECT_TRUE(parsed.tree.has_key(configurations + "\\Default"));
    auto values = parsed.tree.value_names(configurations);
    // Comparing the whole list of value names means any further value under Configurations fails
    // the test, not just a missing one.
    EXPECT_EQ(values.data, (std::vector<std::string> {"Active Config"}));
    // The ASSERT stops the test before the dereference below when the value is missing.
    ASSERT_NE(parsed.tree.find(configurations, "Active Config"), nullptr);
    EXPECT_EQ(*parsed.tree.find(configurations, "Active Config"), platform::registry::value(std::string("Default")));
}

// Each cause makes the store unusable in its own way. The program must still exit with status 0,
// print one line naming the store and the reason, and leave the store's entry and bytes exactly as
// they were.
TEST_F(ProgramRun, AnUnusableStoreIsReportedOnceAndLeftAsItWas)
{
    struct cause {
        const char* name;
        std::function<void(const std::string& path)> make;
        // The expected line is built as the fixed prefix, then the store's path, then this reason,
        // so each reason starts with a colon.
        std::string reason; // after the store's path
    };
    // text turns fixed content into a maker that writes that content in binary mode to the path it
    // is given.
    auto text = [](std::string content) {
        return [content](const std::string& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    std::string deep = "talverin-registry 1\n[";
    for (int i = 0; i <= 512; ++i)
        deep += i ? "\\k" : "k";
    deep += "]\n";
    const std::vector<cause> causes {
        {"line cut inside a value name",
            text("talverin-registry 1\n[Software\\Holvane\\Talverin\\Configurations]\n\"Active Con"),
            ":3: unterminated quoted text"},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); },
            ": is a folder, not a file"},
        {"named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
            ": is a named pipe, not a file"},
        {"link to a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
            ": is a device, not a file"},
        {"key deeper than the limit", text(deep), ":2: key path deeper than the limit of 512 levels"},
        {"unreadable", [](const std::string& path) {
             // The unreadable case writes a valid header and then removes all permission bits, so
             // opening the store fails with permission denied.
             std::ofstream(path) << "talverin-registry 1\n";
             ::chmod(path.c_str(), 0);
         }, ": cannot be read: Permission denied"},
    };
    // folder is the store's parent; it is listed after each run to hold that nothing else was left
    // beside the store.
    const auto folder = std::filesystem::path(store()).parent_path();
    for (const auto& [name, make, reason] : causes) {
        SCOPED_TRACE(name);
        if (std::string(name) == "unreadable" && ::geteuid() == 0)
            continue; // the superuser reads any file
        // Each cause starts from an empty config tree, so the folder, pipe or link made for the
        // previous cause does not carry over.
        std::filesystem::remove_all(home.file("config"));
        std::filesystem::create_directories(folder);
        make(store());
        // lstat, not stat, records the entry itself. For the link case that is the link, not
        // /dev/zero. The mode, inode and modification nanoseconds compared after the run show the
        // entry was neither replaced nor rewritten.
        struct stat before {};
        ASSERT_EQ(::lstat(store().c_str(), &before), 0);
        // Bytes are read only from a regular file. is_regular_file follows the link, so /dev/zero
        // is skipped, as are the folder and the pipe; reading the pipe would wait for a writer.
        auto bytes = std::filesystem::is_regular_file(store()) ? read_file(store()) : std::string();

        auto result = run(TALVERIN_PROGRAM);
        EXPECT_EQ(result.status, 0) << result.errors;
        const std::string said = "The settings cannot be read: " + store() + reason + "\n";
        auto first = result.errors.find(said);
        EXPECT_NE(first, std::string::npos) << result.errors;
        // The second search starts one past the first match, so any repeat of the message, with
        // any reason, fails the test.
        EXPECT_EQ(result.errors.find("The settings cannot be read", first + 1), std::string::npos) << result.errors;

        struct stat after {};
        ASSERT_EQ(::lstat(store().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (std::filesystem::is_regular_file(store())) {
            EXPECT_EQ(read_file(store()), bytes);
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // The folder must hold only registry.txt, so a lock file or temporary left by a failed
        // write would show here.
        EXPECT_EQ(names, std::vector<std::string> {"registry.txt"}); // no lock, no temporary
        std::filesystem::permissions(store(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    }
}

// The store is a relative link into home's dotfiles. The program must write its settings through
// the link into the target, keep the DocCharset value that was already there, add the
// configuration, and leave the store a link.
TEST_F(ProgramRun, ASymlinkedStoreIsWrittenThroughToItsTargetAndStaysALink)
{
    std::filesystem::create_directories(home.file("dotfiles"));
    std::ofstream(home.file("dotfiles/registry.txt")) << "talverin-registry 1\n[Software\\Holvane\\Talverin\\Settings]\n"
                                                          "\"DocCharset\"=sz:\"utf-8\"\n";
    std::filesystem::create_directories(std::filesystem::path(store()).parent_path());
    // The link's target is resolved from the link's own folder, config/holvane/talverin. Three
    // levels up is home's root, so the link points at dotfiles/registry.txt.
    std::filesystem::create_symlink("../../../dotfiles/registry.txt", store());
    auto result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(store()));
    // The second argument is only the name the parser uses in its error text.
    auto parsed = platform::registry::parse_registry_text(read_file(home.file("dotfiles/registry.txt")), "dotfiles");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_NE(parsed.tree.find("Software\\Holvane\\Talverin\\Configurations", "Active Config"), nullptr);
    EXPECT_EQ(*parsed.tree.find("Software\\Holvane\\Talverin\\Settings", "DocCharset"),
        platform::registry::value(std::string("utf-8")));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.file("dotfiles")))
        names.push_back(entry.path().filename().string());
    // Only the target may be in dotfiles, so a temporary or backup written beside it would fail
    // the test.
    EXPECT_EQ(names, std::vector<std::string> {"registry.txt"});
}

// The string table is made a folder, and then an empty file. Each time the start must end with
// status 1 and print exactly one line naming the table. Comparing the whole error text also rules
// out any other output.
TEST_F(ProgramRun, AStringTableThatIsAFolderOrLacksTheNeededTextsEndsTheStartNamingTheFile)
{
    std::filesystem::create_directories(home.file("bin"));
    auto program = home.file("bin/talverin");
    std::filesystem::copy_file(TALVERIN_PROGRAM, program);
    auto table = home.file("share/talverin/talverin/strings.txt");
    // create_directories on the table's own path makes the table a folder, with its parents
    // created too.
    std::filesystem::create_directories(table);
    auto result = run(program);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "talverin: " + table + ": cannot read the string table: it is a folder, not a file\n");

    // remove deletes the now-empty folder so that an empty regular file can take its place; that
    // file reads but lacks string 100.
    std::filesystem::remove(table);
    std::ofstream(table) << "";
    result = run(program);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "talverin: " + table + ": the string table has no text for string 100\n");
    EXPECT_FALSE(std::filesystem::exists(store())); // nothing started, nothing saved
}

// The second run must leave the store byte for byte as the first run left it. So everything the
// program settles on, it writes on its first start.
TEST_F(ProgramRun, AFreshStoreSettlesOnTheFirstStart)
{
    auto result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    auto first = read_file(store());
    result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(read_file(store()), first);
}

// A text message with CRLF line ends and the characters < and & is opened and closed. It must
// produce no error text, keep its bytes, and leave no page of its name in the folder.
TEST_F(ProgramRun, ATextMessageOpensInItsViewAndClosesUnchanged)
{
    // Opening writes nothing into the user's folder, nor over a page of the same name there.
    const std::string message = home.file("notes.quorbis_txt");
    const std::string page = home.file("notes.htm");
    const std::string text = "Dear reader,\r\nx < y & z\r\n";
    std::ofstream(message, std::ios::binary) << text;
    auto result = run(TALVERIN_PROGRAM, {message});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(read_file(message), text);
    EXPECT_FALSE(std::filesystem::exists(page));

    // A page the user already has under that name must keep its exact bytes through a second open
    // of the message.
    const std::string users_page = "<html><body><p>My own page</p></body></html>\n";
    std::ofstream(page, std::ios::binary) << users_page;
    result = run(TALVERIN_PROGRAM, {message});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(read_file(page), users_page);
}

// Each text is saved by the scripted command, then compared with what the save must write. A lone
// LF or lone CR becomes CRLF, and existing CRLF stays. A missing final line end stays missing, and
// blanks and tabs at line ends stay. For example, one\rtwo\r is saved as one\r\ntwo\r\n.
TEST_F(ProgramRun, ASavedTextKeepsItsLastLineEndAndItsBlanks)
{
    const std::string message = home.file("notes.quorbis_txt");
    const struct {
        std::string text, saved;
    } cases[] = {
        {"Dear reader,\r\nx < y & z\r\n", "Dear reader,\r\nx < y & z\r\n"},
        {"one\ntwo\n\n", "one\r\ntwo\r\n\r\n"},
        {"no end", "no end"},
        {"Total: \t 5   \r\n   \r\nend  ", "Total: \t 5   \r\n   \r\nend  "},
        {"one\rtwo\r", "one\r\ntwo\r\n"},
    };
    for (const auto& c : cases) {
        // Writing the message afresh before each case truncates it, so each save starts from its
        // own text only.
        std::ofstream(message, std::ios::binary) << c.text;
        // The third argument becomes the answers the program plays once it waits; the command line
        // here is the only answer.
        auto result = run(TALVERIN_PROGRAM, {message}, "command 57603\n");
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(read_file(message), c.saved);
    }
}

// The file answer after the command names the new path. The copy must hold the same bytes,
// including the text's missing final line end, and the original must stay as it was.
TEST_F(ProgramRun, ATextMessageIsSavedAsUnderANewName)
{
    const std::string message = home.file("notes.quorbis_txt");
    const std::string copy = home.file("copy.quorbis_txt");
    const std::string text = "Dear reader,\r\nx < y & z";
    std::ofstream(message, std::ios::binary) << text;
    // The answers run in order: the command, then the path given to the file chooser it opens.
    auto result = run(TALVERIN_PROGRAM, {message}, "command 57604\nfile " + copy + "\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(read_file(copy), text);
    EXPECT_EQ(read_file(message), text);
}

// A new message, with no file to open, is saved under news.htm. This writes the anchor page and
// the body under a sibling folder named after the anchor's stem with _files added.
TEST_F(ProgramRun, AnHtmlMessageIsSavedAsThenOpensAndSavesAgain)
{
    const std::string anchor = home.file("news.htm");
    const std::string body = home.file("news_files/Message_Files/Message_Body.htm");
    auto result = run(TALVERIN_PROGRAM, {}, "command 57604\nfile " + anchor + "\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The anchor must carry the project name taken from the file's stem.
    EXPECT_NE(read_file(anchor).find("Quorbis Save Results for project 'news'"), std::string::npos);
    const auto page = read_file(body);
    EXPECT_NE(page.find("<BODY"), std::string::npos) << page;

    // The page file is only a Save Results page: opening reads the message from its folder,
    // File Save writes both again.
    std::ofstream(anchor, std::ios::binary) << "stale";
    // The anchor was overwritten with stale text. Finding the Save Results text again proves the
    // save rewrote it, rather than leaving it in place.
    result = run(TALVERIN_PROGRAM, {anchor}, "command 57603\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(read_file(anchor).find("Quorbis Save Results for project 'news'"), std::string::npos);
    const auto saved_again = read_file(body);
    EXPECT_NE(saved_again.find("<BODY"), std::string::npos) << saved_again;
    // The GENERATOR meta tag marks the body as written anew by the view, not copied from the
    // opened file.
    EXPECT_NE(saved_again.find("name=GENERATOR>"), std::string::npos) << "written by the view: " << saved_again;
}

TEST_F(ProgramRun, AFormAndATableAreMadeInANewMessageAndSaved)
{
    // Form Creation mode, a one-line text box, then a 2 x 2 table, one after the other in a
    // new message; the save names the form.
    const std::string anchor = home.file("form.htm");
    // The answers are played in order in a single run. Command lines go to the program, numbered
    // lines answer the dialog of that number, and the file line answers the file chooser. The
    // save's naming dialog is answered before the path is given.
    auto result = run(TALVERIN_PROGRAM, {},
        "command 34003\ncommand 34004\n150 1\ncommand 32867\n159 1\ncommand 57604\n208 type 1096 signup\n208 1\nfile "
            + anchor + "\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // Lowercasing the page lets the searches below match the tags whatever case the writer used.
    const auto page = core::ascii_lowercase(read_file(home.file("form_files/Message_Files/Message_Body.htm")));
    const auto body = page.find("<body");
    const auto form = page.find("<form");
    const auto form_end = page.find("</form>");
    const auto box = page.find("<input name=\"edit1\"");
    const auto table = page.find("<table");
    const auto table_end = page.find("</table>");
    // Each position is checked for npos first, because a missing tag compares greater than every
    // found one and would hide behind the order checks below.
    for (auto at : {body, form, form_end, box, table, table_end})
        ASSERT_NE(at, std::string::npos) << page;
    EXPECT_LT(body, form) << page;
    EXPECT_TRUE(form < box && box < form_end) << "the form wrapper holds the text box: " << page;
    EXPECT_LT(box, table) << "the table follows the text box instead of replacing it: " << page;
    // made runs from the table's opening tag up to, but not including, its closing tag, so the
    // counts below see only the new table.
    const auto made = page.substr(table, table_end - table);
    // Each search starts one past the last match, so each occurrence is counted once. Tags written
    // with attributes, such as <td class, do not match these bare forms.
    const auto count = [&](std::string_view tag) {
        std::size_t n = 0;
        for (auto at = made.find(tag); at != std::string::npos; at = made.find(tag, at + 1))
            ++n;
        return n;
    };
    EXPECT_NE(made.find("<caption>new table</caption>"), std::string::npos) << made;
    // A 2 x 2 table has two rows, each with two cells, so there are two <tr> and four <td>.
    EXPECT_EQ(count("<tr>"), 2u) << made;
    EXPECT_EQ(count("<td>"), 4u) << made;

    // Opened again, the form is in Form Creation mode: a second text box can be put in, and
    // the save writes one wrapper around both.
    result = run(TALVERIN_PROGRAM, {anchor}, "command 34004\n150 1\ncommand 57603\n208 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    const auto again = core::ascii_lowercase(read_file(home.file("form_files/Message_Files/Message_Body.htm")));
    const auto occurrences = [&](std::string_view tag) {
        std::size_t n = 0;
        for (auto at = again.find(tag); at != std::string::npos; at = again.find(tag, at + 1))
            ++n;
        return n;
    };
    // Only one form tag and one wrapper named kdv-form are allowed, holding both boxes. A second
    // save must not wrap the boxes again.
    EXPECT_EQ(occurrences("<form"), 1u) << again;
    EXPECT_EQ(occurrences("name=\"kdv-form\""), 1u) << again;
    EXPECT_EQ(occurrences("<input name=\"edit"), 2u) << again;
    // The form's opening tag must come before the first box, so the boxes stay inside the one
    // wrapper.
    EXPECT_LT(again.find("<form"), again.find("<input name=\"edit")) << again;
    // Opened and closed untouched, it asks nothing.
    result = run(TALVERIN_PROGRAM, {anchor}, "");
    EXPECT_EQ(result.status, 0) << result.errors;
}

// A Submit button set to a secure connection makes the form post over https; the form opened
// and saved again keeps posting so, its recipients' answers never sent in the clear.
TEST_F(ProgramRun, ASecureFormStaysSecureWhenOpenedAndSavedAgain)
{
    const std::string anchor = home.file("secure.htm");
    // form_tag reads the saved body afresh on each call and returns the form's opening tag up to
    // its >. With no form in the page it returns the whole page, so a failure message shows what
    // was written.
    const auto form_tag = [&] {
        const auto page = core::ascii_lowercase(read_file(home.file("secure_files/Message_Files/Message_Body.htm")));
        const auto at = page.find("<form");
        return at == std::string::npos ? page : page.substr(at, page.find('>', at) - at);
    };
    // The form is made, a Submit button is added through its dialog with the secure option ticked,
    // and then the form is named and saved under secure.htm.
    auto result = run(TALVERIN_PROGRAM, {},
        "command 34003\ncommand 34006\n171 click 1109\n171 check 1084\n171 1\ncommand 57604\n208 type 1096 safe\n"
        "208 1\nfile " + anchor + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(form_tag().find("action=\"https://"), std::string::npos) << form_tag();

    // Reopened, given another text box and saved in place, the form's action must still start with
    // https.
    result = run(TALVERIN_PROGRAM, {anchor}, "command 34004\n150 1\ncommand 57603\n208 1\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(form_tag().find("action=\"https://"), std::string::npos) << form_tag();
}

// Each of the three switches must print the usage text on standard output and exit with status 0.
// Each must also report an unknown switch on standard error.
TEST_F(ProgramRun, HelpAndVersionAnswerWithoutStarting)
{
    for (const char* asked : {"--help", "-h", "-bogus"}) {
        auto result = run(TALVERIN_PROGRAM, {asked});
        EXPECT_EQ(result.status, 0) << asked;
        // rfind with a start of 0 matches only at position 0, so this checks that the output
        // begins with the usage line.
        EXPECT_EQ(result.output.rfind("Usage: talverin [file]", 0), 0u) << asked << result.output;
        EXPECT_NE(result.output.find("box \"<first words>\" <button>"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("sheet <id> page <n>"), std::string::npos) << result.output;
        EXPECT_NE(result.errors.find(std::string(asked) + ": unknown switch"), std::string::npos) << result.errors;
    }
    // --version exits with status 0 and prints the version line first.
    auto result = run(TALVERIN_PROGRAM, {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.rfind("Talverin 3.4.0.", 0), 0u) << result.output;
    // No store may exist afterwards, which shows the program answered without starting its
    // settings.
    EXPECT_FALSE(std::filesystem::exists(store())) << "nothing started";
}

TEST_F(ProgramRun, CannotOpenSaysWhy)
{
    // The binary file holds a short header with zero bytes in it, then 2000 bytes of 0x01, so it
    // cannot be read as a page.
    const auto binary = home.file("photo.jpg");
    // The std::string constructor with a length keeps the header's zero bytes, which a plain
    // literal would cut at the first zero.
    std::ofstream(binary, std::ios::binary) << std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) << std::string(2000, '\x01');
    std::filesystem::create_directories(home.file("folder.htm"));
    const std::pair<std::string, std::string> cases[] = {
        {home.file("missing.htm"), "there is no such file"},
        {home.file("folder.htm"), "it is a folder"},
        {binary, "it is not a page: binary content"},
    };
    for (const auto& [path, reason] : cases) {
        // "&Yes" would import: a refused file is never offered.
        auto result = run(TALVERIN_PROGRAM, {path}, "265 6\n");
        // Each refused path ends the start with status 1 and gives its reason twice: on a line of
        // its own and in a message box's text on standard error.
        EXPECT_EQ(result.status, 1) << path;
        EXPECT_NE(result.errors.find("talverin: cannot open \"" + path + "\": " + reason + "\n"), std::string::npos)
            << result.errors;
        EXPECT_NE(result.errors.find(path + " cannot be opened: " + reason), std::string::npos)
            << "told in a message box as well: " << result.errors;
        // No mention of dialog 265 shows that the import answer given for it was never used.
        EXPECT_EQ(result.errors.find("dialog 265"), std::string::npos) << result.errors;
    }
    // Chosen with File, Open: the document says why, and nothing says it again.
    auto result = run(TALVERIN_PROGRAM, {}, "command 57601\nfile " + binary + "\ncommand 57665\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find(binary + " cannot be opened: it is not a page: binary content"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("Cannot open"), std::string::npos) << result.errors;
}

// A page is imported and saved as news.htm, and then the anchor and its _files folder are copied
// to another folder. Opening the copy must fail with status 1, because its files are registered
// only at the first path. The message must point to the job commands.
TEST_F(ProgramRun, ASavedMessagesPageCopiedElsewhereIsNotImported)
{
    const auto page = home.file("page.htm");
    std::ofstream(page) << "<html><body><p>Hello</p></body></html>";
    auto result = run(TALVERIN_PROGRAM, {page}, "265 6\ncommand 57604\nfile " + home.file("news.htm") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    std::filesystem::create_directories(home.file("elsewhere"));
    std::filesystem::copy(home.file("news.htm"), home.file("elsewhere/news.htm"));
    // copy_options::recursive is needed to copy the _files folder's contents and not only the
    // folder.
    std::filesystem::copy(home.file("news_files"), home.file("elsewhere/news_files"),
        std::filesystem::copy_options::recursive);
    result = run(TALVERIN_PROGRAM, {home.file("elsewhere/news.htm")}, "265 6\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("is the Save Results page of a message whose own files are not registered at this path"),
        std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("Job Export and Job Import"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("dialog 265"), std::string::npos) << result.errors;
}

// With no default font chosen, the imported body's style attribute must reach the saved body's
// BODY tag as it was.
TEST_F(ProgramRun, AnImportedPageKeepsItsFontAndTextColourWhileNoDefaultFontIsChosen)
{
    const auto page = home.file("page.htm");
    std::ofstream(page) << "<html><body style=\"font-family: Verdana; color: #333333\"><p>Hello</p></body></html>";
    auto result = run(TALVERIN_PROGRAM, {page}, "265 6\ncommand 57604\nfile " + home.file("news.htm") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto body = read_file(home.file("news_files/Message_Files/Message_Body.htm"));
    EXPECT_NE(body.find("<BODY style=\"font-family: Verdana; color: #333333\">"), std::string::npos) << body;
}

namespace {

// The bytes of every file under a folder, by relative path.
std::map<std::string, std::string> tree_bytes(const std::string& folder)
{
    // Keyed by path relative to the folder and kept sorted by std::map, two snapshots of the same
    // tree compare equal with ==.
    std::map<std::string, std::string> files;
    // A path that does not exist gives an empty map, so nothing before and nothing after compare
    // equal.
    if (!std::filesystem::exists(folder))
        return files;
    // A plain file where a folder was expected gives one entry keyed "." with its bytes, so
    // replacing or changing such a file also shows.
    if (!std::filesystem::is_directory(folder))
        return {{".", read_file(folder)}};
    // Only regular files count, so empty subfolders are left out of the comparison.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = read_file(entry.path().string());
    return files;
}

}

// Each row places something where a Save As to out/x.htm would write, answers the question if one
// comes, and then declines to save on close. Refused rows must leave what was there byte for byte.
TEST_F(ProgramRun, SaveAsAsksBeforeReplacingWhatAnotherMessageLeftAndKeepsItOnNo)
{
    const auto page = home.file("page.htm");
    std::ofstream(page) << "<html><body><p>Our news</p></body></html>";
    const auto target = home.file("out/x.htm");
    const auto folder = home.file("out/x_files");
    // parts is the body-parts file the save would write in the data folder's dictionaries. Its
    // name is the encoded path of out/x, without the extension, with .dndtf added.
    const auto parts = home.file("data/talverin/dictionaries/" + core::encode_path_as_name(home.file("out/x")) + ".dndtf");
    struct row {
        const char* what;
        std::function<void()> make;
        const char* answers;  // after Save As to out/x.htm
        const char* asked;    // what the user was told or asked; empty: nothing
        // saved: whether out/x.htm must exist after the run.
        bool saved;
    } rows[] = {
        {"nothing there", [] {}, "", "", true},
        {"a foreign folder, No", [&] { platform::testing::write_file(folder + "/images/photo.txt", "keep"); },
            "box 33112 no\n", " already exists.\nDo you want to replace it?", false},
        {"a foreign folder, Yes", [&] { platform::testing::write_file(folder + "/images/photo.txt", "keep"); },
            "box 33112 yes\n", " already exists.\nDo you want to replace it?", true},
        {"a plain file in the folder's place", [&] { platform::testing::write_file(folder, "keep"); }, "",
            " is a file where the message's folder goes.", false},
        {"another message's body-parts file", [&] { platform::testing::write_file(parts, "keep"); }, "box 33112 no\n",
            ".dndtf already exists.\nDo you want to replace it?", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts with no out folder and no parts file, so one row's leftovers cannot
        // decide the next.
        std::filesystem::remove_all(home.file("out"));
        std::filesystem::remove(parts);
        std::filesystem::create_directories(home.file("out"));
        r.make();
        // Snapshots are taken after the row's setup and before the run, to compare with when the
        // save is refused.
        const auto folder_before = tree_bytes(folder);
        const auto parts_before = tree_bytes(parts);
        // The page is imported and then Save As is given the target. After the row's own answers,
        // the close's Save changes question is answered No.
        auto result = run(TALVERIN_PROGRAM, {page},
            "265 6\ncommand 57604\nfile " + target + "\n" + r.answers + "box \"Save changes\" no\n");
        EXPECT_EQ(result.status, 0) << result.errors;
        // An empty asked text means nothing may be asked, so no already exists text may appear at
        // all.
        if (*r.asked)
            EXPECT_NE(result.errors.find(r.asked), std::string::npos) << result.errors;
        else
            EXPECT_EQ(result.errors.find("already exists"), std::string::npos) << result.errors;
        EXPECT_EQ(std::filesystem::exists(target), r.saved);
        // A saved row must have written the page's text into the new message's body.
        if (r.saved) {
            EXPECT_NE(read_file(folder + "/Message_Files/Message_Body.htm").find("Our news"), std::string::npos);
        } else {
            EXPECT_EQ(tree_bytes(folder), folder_before) << "kept as it was";
            EXPECT_EQ(tree_bytes(parts), parts_before) << "kept as it was";
        }
    }
}

TEST_F(ProgramRun, SavedMessagesReopenAndCloseUntouchedWithoutAQuestion)
{
    // The templates a fresh home gets, and pages imported and saved by the program.
    ASSERT_EQ(run(TALVERIN_PROGRAM).status, 0);
    std::vector<std::string> messages;
    for (const char* name : {"templ1.htm", "templ2.htm", "templ3.htm"})
        messages.push_back(home.file(std::string("data/talverin/templates/Default/") + name));
    // The example page stays first, and the corpus pages are sorted after it, so each page keeps
    // the same m<i> name from run to run.
    std::vector<std::string> pages {TALVERIN_EXAMPLE_PAGE};
    if (std::filesystem::is_directory(TALVERIN_HTML_CORPUS)) {
        for (const auto& entry : std::filesystem::directory_iterator(TALVERIN_HTML_CORPUS))
            pages.push_back(entry.path().string());
        std::sort(pages.begin() + 1, pages.end());
    } else {
        // Without the corpus the test still runs, on the example page alone, and says so on
        // standard output.
        std::printf("the real pages of %s are absent: only the example page is saved and reopened\n",
            TALVERIN_HTML_CORPUS);
    }
    std::filesystem::create_directories(home.file("saved"));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Messages are numbered by the page's place in the list: m0.htm is the example page.
        const auto message = home.file("saved/m" + std::to_string(i) + ".htm");
        // A page with forms gives them to the service and is saved as a named form.
        auto saved = run(TALVERIN_PROGRAM, {pages[i]},
            "265 6\n274 1202\ncommand 57604\nfile " + message + "\n208 type 1096 form" + std::to_string(i) + "\n208 1\n");
        ASSERT_EQ(saved.status, 0) << pages[i] << saved.errors;
        messages.push_back(message);
    }
    // Every message, the templates and the saved pages, is opened with no answers. The run must
    // end with status 0 and never ask Save changes.
    for (const auto& message : messages) {
        auto result = run(TALVERIN_PROGRAM, {message});
        EXPECT_EQ(result.status, 0) << message << "\n" << result.errors;
        EXPECT_EQ(result.errors.find("Save changes"), std::string::npos) << message << "\n" << result.errors;
    }
}

// The text part of an example template keeps its lines in the message made from it, as its
// recipients are to read them.
TEST_F(ProgramRun, AMessageFromATemplateSavesItsTextBodyLineForLine)
{
    // The first run gives the empty home its default templates.
    ASSERT_EQ(run(TALVERIN_PROGRAM).status, 0);
    const auto target = home.file("news.htm");
    // The first template is opened and saved as news.htm, with the text body ticked in the save
    // panel.
    auto result = run(TALVERIN_PROGRAM, {home.file("data/talverin/templates/Default/templ1.htm")},
        "command 57604\nfile " + target + "\n175 check 1027\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto text = read_file(home.file("news_files/Message_Files/Message_Body.txt"));
    // The text body must begin with the template's first three lines, each ended with CRLF.
    EXPECT_EQ(text.rfind("Spring News\r\n\r\nDear reader,\r\n", 0), 0u) << text;
}

// The store is a link to a file in a folder that does not exist. The write fails with the system's
// No such file or directory text and is reported once. The link stays, and the missing folder is
// not created.
TEST_F(ProgramRun, ASettingsStoreThatCannotBeWrittenIsToldOnce)
{
    std::filesystem::create_directories(std::filesystem::path(store()).parent_path());
    std::filesystem::create_symlink(home.file("gone/registry.txt"), store());
    auto result = run(TALVERIN_PROGRAM);
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string said = "The settings could not be written: " + store() + ": No such file or directory";
    const auto first = result.errors.find(said);
    EXPECT_NE(first, std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("The settings could not be written", first + 1), std::string::npos) << result.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(store()));
    EXPECT_FALSE(std::filesystem::exists(home.file("gone")));
}

TEST_F(ProgramRun, AGreyedCommandStopsTheRunNamingIt)
{
    // What a user could not click: Broadcast in a text message, a form field outside Form
    // Creation mode, a row inserted with the caret in no table. The answers after it are
    // not played.
    const std::string message = home.file("notes.quorbis_txt");
    std::ofstream(message, std::ios::binary) << "Dear reader,\r\n";
    struct case_ {
        std::vector<std::string> arguments;
        std::string answers;
        std::string said;
    };
    // In each case the named command cannot be used where the run reaches it. The run ends with
    // status 1 and names that command. The later answers, the dialog 150 answer and command 57604,
    // never appear in the errors.
    const case_ cases[] = {
        {{message}, "command 33002\ncommand 57604\n", "command 33002 is greyed here, so the run stops"},
        {{}, "command 34004\n150 1\n", "command 34004 is greyed here, so the run stops"},
        {{}, "command 34003\ncommand 32868\ncommand 34004\n150 1\n", "command 32868 is greyed here, so the run stops"},
    };
    for (const auto& c : cases) {
        auto result = run(TALVERIN_PROGRAM, c.arguments, c.answers);
        EXPECT_EQ(result.status, 1) << c.answers << result.errors;
        EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find("dialog 150"), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find("command 57604"), std::string::npos) << result.errors;
    }
}

TEST_F(ProgramRun, FileExitClosesTheProgramAskingFirstAboutChanges)
{
    // An imported page is a new message with changes: Exit asks before it ends the run, and
    // the answers after it are never played.
    const std::string page = home.file("club.htm");
    std::ofstream(page) << "<html><body><p>We meet on Friday.</p></body></html>\n";
    // Exit asks about the imported page's changes, the question is answered No, and the command
    // after it must stay unplayed.
    auto result = run(TALVERIN_PROGRAM, {page}, "265 6\ncommand 57665\nbox \"Save changes\" no\ncommand 57604\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The question names the message by its page's stem, club.
    EXPECT_NE(result.errors.find("Save changes to club?"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("command 57604"), std::string::npos) << result.errors;
}

// A page is imported, saved as club news.htm and exported as a job to a name with non-ASCII UTF-8
// bytes and a space. The job is then imported into a new folder.
TEST_F(ProgramRun, AJobExportedIsImportedIntoTheFolderTheAnswersName)
{
    const std::string page = home.file("club.htm");
    std::ofstream(page) << "<html><body><p>We meet on Friday.</p></body></html>\n";
    const std::string job = home.file("Caf\xC3\xA9 job.gz");
    auto result = run(TALVERIN_PROGRAM, {page},
        "265 6\ncommand 57604\nfile " + home.file("club news.htm") + "\ncommand 33200\nfile " + job + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    ASSERT_TRUE(std::filesystem::exists(job)) << result.errors;

    const std::string destination = home.file("moved here");
    std::filesystem::create_directories(destination);
    // For the import, the first file answer picks the job and the second picks the destination
    // folder.
    result = run(TALVERIN_PROGRAM, {}, "command 33201\nfile " + job + "\nfile " + destination + "\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The imported message's folder takes the job file's stem, not the saved message's name.
    const auto body = read_file(destination + "/Caf\xC3\xA9 job_files/Message_Files/Message_Body.htm");
    EXPECT_NE(body.find("We meet on Friday."), std::string::npos) << result.errors;
}

// The HTML-lite body made in its editor and ticked in the save panel must survive export and
// import, a save after import, and a save after reopening.
TEST_F(ProgramRun, AnImportedJobKeepsItsHtmlLiteBodyAcrossSaves)
{
    const std::string page = home.file("club.htm");
    std::ofstream(page) << "<html><body><p>We meet on Friday.</p></body></html>\n";
    const std::string job = home.file("club.gz");
    auto result = run(TALVERIN_PROGRAM, {page},
        "265 6\ncommand 33070\ncommand 32973\ncommand 33064\n175 check 1026\ncommand 57604\nfile "
            + home.file("club-message.htm") + "\ncommand 33200\nfile " + job + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    // The lite body must exist before the export, so a later absence is laid on the import or the
    // saves.
    ASSERT_TRUE(std::filesystem::exists(home.file("club-message_files/Message_Files/Message_Body-AOL.htm")));

    const std::string destination = home.file("moved");
    std::filesystem::create_directories(destination);
    // The job is imported into moved and saved at once in the same run.
    result = run(TALVERIN_PROGRAM, {}, "command 33201\nfile " + job + "\nfile " + destination + "\ncommand 57603\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    const auto lite = destination + "/club_files/Message_Files/Message_Body-AOL.htm";
    EXPECT_TRUE(std::filesystem::exists(lite)) << result.errors;
    // Reopened from the imported anchor and saved again, the lite body must still be there.
    result = run(TALVERIN_PROGRAM, {destination + "/club.htm"}, "command 57603\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(std::filesystem::exists(lite)) << result.errors;
}

// The HTML-lite and text bodies ticked in the save panel but never made in their editors: the
// save makes them from the page as their editors make them when opened and saved untouched,
// with the objects those editors record for them.
TEST_F(ProgramRun, BodiesTickedButNeverMadeInTheirEditorsAreMadeAsTheEditorsMakeThem)
{
    // The page has a heading, bold text, a picture and a mail-to link. logo.gif holds only a
    // header, enough for a file to be there.
    const auto page = home.file("page.htm");
    std::ofstream(page) << "<html><body><h1>Club news</h1><p>We meet on <b>Friday</b>. <img src=\"logo.gif\" "
                           "alt=\"Logo\"> Write to <a href=\"mailto:club@example.org\">the club</a>.</p></body></html>";
    std::ofstream(home.file("logo.gif"), std::ios::binary) << "GIF89a";
    struct saved_bodies {
        std::string lite, text, manifest;
    };
    // save imports the page, plays the given editing answers, ticks both bodies and saves under
    // the name. It returns the lite body and the text body, and also the part of the objects
    // manifest from <htmllite> on, which is empty when that tag is missing.
    const auto save = [&](const std::string& name, const std::string& editing) {
        auto result = run(TALVERIN_PROGRAM, {page},
            "265 6\n" + editing + "175 check 1026\n175 check 1027\ncommand 57604\nfile " + home.file(name + ".htm") + "\n");
        EXPECT_EQ(result.status, 0) << result.errors;
        const auto parts = home.file(name + "_files/Message_Files/");
        // The manifest sits in the data folder's dictionaries, named by the encoded message path
        // without its extension, with .objects added.
        const auto manifest = read_file(
            home.file("data/talverin/dictionaries/" + core::encode_path_as_name(home.file(name)) + ".objects"));
        const auto bodies_objects = manifest.find("<htmllite>");
        return saved_bodies {read_file(parts + "Message_Body-AOL.htm"), read_file(parts + "Message_Body.txt"),
            bodies_objects == std::string::npos ? std::string() : manifest.substr(bodies_objects)};
    };
    const auto ticked = save("ticked", "");
    for (const auto* body : {&ticked.lite, &ticked.text}) {
        EXPECT_NE(body->find("Club news"), std::string::npos) << *body;
        EXPECT_NE(body->find("Friday"), std::string::npos) << *body;
    }
    // lite_objects stops at </htmllite>, so the picture entry must be one recorded for the lite
    // body.
    const auto lite_objects = ticked.manifest.substr(0, ticked.manifest.find("</htmllite>"));
    EXPECT_NE(lite_objects.find("<pic>\n[pull name=logo.gif]\nlogo.gif\n"), std::string::npos) << ticked.manifest;

    // This save first opens each editor and leaves it untouched. The bodies and the manifest must
    // then match the ticked-only save exactly.
    const auto edited = save("edited", "command 33070\ncommand 33064\ncommand 33071\ncommand 33064\n");
    EXPECT_EQ(ticked.lite, edited.lite);
    EXPECT_EQ(ticked.text, edited.text);
    EXPECT_EQ(ticked.manifest, edited.manifest);
}

TEST_F(ProgramRun, AClickToOfTheHtmlLiteBodyGoesToItsAddressAsAHyperlink)
{
    // A click-to of the page, its HTML-lite body made from the page, where it becomes a hyperlink.
    const auto message = home.file("deal.htm");
    // A click-to with an address and a name is made in a new message. The HTML-lite body is then
    // made and ticked, and the message is saved as deal.htm.
    auto result = run(TALVERIN_PROGRAM, {},
        "command 32774\n140 type 1007 http://example.com/deal\n140 type 1004 Deal\n140 1\ncommand 33070\n"
        "command 33100\ncommand 33064\n175 check 1026\ncommand 57604\nfile " + message + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto lite = read_file(home.file("deal_files/Message_Files/Message_Body-AOL.htm"));
    // In the lite body the click-to appears as a link whose href is the click-to's address.
    EXPECT_NE(lite.find("href=\"http://example.com/deal\""), std::string::npos) << lite;
}

TEST_F(ProgramRun, APageWhoseFormsTheImportGaveToTheServiceIsAFormAtOnce)
{
    // "Modify" hands the page's forms to the service: the first save names the form and
    // writes the service's fields, as a save after reopening does.
    const std::string page = home.file("join.htm");
    std::ofstream(page) << "<html><head><title>Join</title></head><body><p>Join us</p>"
                           "<form action=\"http://example.org/join\"><input name=\"who\"></form></body></html>\n";
    auto result = run(TALVERIN_PROGRAM, {page},
        "265 6\n274 1202\ncommand 57604\nfile " + home.file("join-message.htm") + "\n208 type 1096 signup\n208 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // dialog 208 in the errors shows the first save opened the form-naming dialog.
    EXPECT_NE(result.errors.find("dialog 208"), std::string::npos) << result.errors;
    const auto body = read_file(home.file("join-message_files/Message_Files/Message_Body.htm"));
    // The body is not lowercased here, so the wrapper's name must appear in this exact case.
    EXPECT_NE(body.find("KDV-form"), std::string::npos) << body;
    // The service's field carries the name typed into the naming dialog.
    EXPECT_NE(body.find("value=\"signup\""), std::string::npos) << body;
}

TEST_F(ProgramRun, AMessageUnderALongPathSavesAndReopens)
{
    const auto page = home.file("page.htm");
    std::ofstream(page) << "<html><body><p>Far away</p></body></html>";
    // Two nested folder names of 120 characters each make a long path whose single parts stay
    // within the usual limit for one name.
    const auto folder = home.file(std::string(120, 'f') + "/" + std::string(120, 'g'));
    std::filesystem::create_directories(folder);
    const auto message = folder + "/news.htm";
    auto result = run(TALVERIN_PROGRAM, {page}, "265 6\ncommand 57604\nfile " + message + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    // The message under the long path is reopened and saved in place, and its body must still hold
    // the page's text.
    result = run(TALVERIN_PROGRAM, {message}, "command 57603\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(read_file(folder + "/news_files/Message_Files/Message_Body.htm").find("Far away"), std::string::npos);

    // A single name of 4000 characters is past the limit for one path component, so opening fails
    // with the system's File name too long text and status 1.
    const auto too_long = home.file(std::string(4000, 'x') + ".htm");
    result = run(TALVERIN_PROGRAM, {too_long});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("\": it cannot be read: File name too long"), std::string::npos) << result.errors;
}

TEST_F(ProgramRun, TheHtmlLiteBodyFollowsTheShippedPolicyAndTheImportReportsTagsTheReadersLack)
{
    const auto page = home.file("page.htm");
    // The page holds bold text, a table and a rule. The lite body may keep the text and the bold,
    // but not the table, cell or rule tags.
    std::ofstream(page) << "<html><body><p>Offer <b>today</b></p><table><tr><td>Cell text</td></tr></table>"
                           "<hr><p>Bye</p></body></html>";
    // Imported, its HTML-lite body made in the editor beside it and kept by Save and Exit, then
    // saved with that body ticked in the save panel.
    auto result = run(TALVERIN_PROGRAM, {page},
        "265 6\ncommand 33070\ncommand 33064\n175 check 1026\ncommand 57604\nfile " + home.file("news.htm") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    // The lite body is lowercased, so the searches match whatever case the writer used.
    const auto lite = core::ascii_lowercase(read_file(home.file("news_files/Message_Files/Message_Body-AOL.htm")));
    for (const char* text : {"offer", "<b>today</b>", "cell text", "bye"})
        EXPECT_NE(lite.find(text), std::string::npos) << text << " kept: " << lite;
    for (const char* tag : {"<table", "<td", "<hr"})
        EXPECT_EQ(lite.find(tag), std::string::npos) << tag << " is not for the readers: " << lite;

    // The import's report file must list the table tag it dropped and must not list the bold tag
    // it kept.
    const auto report = core::ascii_lowercase(read_file(home.file("data/talverin/aolincompatible.txt")));
    EXPECT_NE(report.find("<table>"), std::string::npos) << report;
    EXPECT_EQ(report.find("<b>"), std::string::npos) << report;
}

TEST_F(ProgramRun, APictureLinkedToAPullFileNamesThatFileInTheHtmlLiteAndTextBodies)
{
    const auto page = home.file("page.htm");
    // A picture inside a link to a PDF file. Both files are written beside the page so that the
    // import can bring them along.
    std::ofstream(page) << "<html><body><p>Read it: <a href=\"brochure.pdf\"><img src=\"pic.gif\"></a></p></body></html>";
    std::ofstream(home.file("brochure.pdf"), std::ios::binary) << "%PDF-1.4";
    std::ofstream(home.file("pic.gif"), std::ios::binary) << "GIF89a";
    auto result = run(TALVERIN_PROGRAM, {page},
        "265 6\n175 check 1026\n175 check 1027\ncommand 57604\nfile " + home.file("news.htm") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    // The link shows the file's name, not the address of the picture's working copy.
    const auto lite = read_file(home.file("news_files/Message_Files/Message_Body-AOL.htm"));
    // The lite body's link text names the linked file, and the text body adds the pull marker with
    // the file's name after it.
    EXPECT_NE(lite.find("\">Pull File \"brochure.pdf\":</A>"), std::string::npos) << lite;
    const auto text = read_file(home.file("news_files/Message_Files/Message_Body.txt"));
    EXPECT_NE(text.find("Read it: Pull File \"brochure.pdf\": [pull name=brochure.pdf]"), std::string::npos) << text;
}

TEST_F(ProgramRun, APageNamedByARelativePathBringsThePicturesBesideIt)
{
    std::ofstream(home.file("page.htm")) << "<html><body><p><img src=\"logo.gif\" alt=\"Logo\"> Hello</p></body></html>";
    std::ofstream(home.file("logo.gif"), std::ios::binary) << "GIF89a";
    // Started in the page's folder with the page's bare name, as a user types it.
    const auto started_in = std::filesystem::current_path();
    // The spawned program inherits the test's working folder, so the bare name page.htm resolves
    // in home.
    std::filesystem::current_path(home.path());
    auto result = run(TALVERIN_PROGRAM, {"page.htm"}, "265 6\ncommand 57604\nfile news.htm\n");
    // The working folder is restored right after the run and before any ASSERT can return early,
    // so later tests do not start in home.
    std::filesystem::current_path(started_in);
    ASSERT_EQ(result.status, 0) << result.errors;
    // The picture beside the page must be copied into the message's Pull_Files folder, and no
    // Missing file message may appear.
    EXPECT_TRUE(std::filesystem::is_regular_file(home.file("news_files/Pull_Files/logo.gif"))) << result.output;
    EXPECT_EQ(result.errors.find("Missing file"), std::string::npos) << result.errors;
}

TEST_F(ProgramRun, ATemplateThatIsTheOpenMessageIsReadAgainAsANewMessage)
{
    const auto page = home.file("page.htm");
    std::ofstream(page) << "<html><body><p>Template text</p></body></html>";
    const auto message = home.file("offer.htm");
    auto result = run(TALVERIN_PROGRAM, {page}, "265 6\ncommand 57604\nfile " + message + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    // The message becomes the first template; opened and changed, the template is chosen:
    // the changes are asked about (No), and the new message is the template as saved, saved
    // under a name of its own while the template keeps its own.
    result = run(TALVERIN_PROGRAM, {message},
        "command 33013\nsheet 1159 page 3 type 1232 " + message + "\nsheet 1159 ok\n"
        "command 32778\n256 type 1175 mark\n256 1\n"
        "command 34900\nbox \"Save changes\" no\ncommand 57603\nfile " + home.file("copy.htm") + "\n");
    ASSERT_EQ(result.status, 0) << result.errors;
    // The changes question must name the open message, offer, before the template is read again.
    EXPECT_NE(result.errors.find("Save changes to offer?"), std::string::npos) << result.errors;
    const auto copy = read_file(home.file("copy_files/Message_Files/Message_Body.htm"));
    EXPECT_NE(copy.find("Template text"), std::string::npos) << copy;
    // Neither the copy nor the template's own body may hold mark, which shows the answered No
    // dropped the change everywhere.
    EXPECT_EQ(copy.find("mark"), std::string::npos) << "the changes were dropped: " << copy;
    EXPECT_EQ(read_file(home.file("offer_files/Message_Files/Message_Body.htm")).find("mark"), std::string::npos);
}
