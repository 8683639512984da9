/*
 * Tests the spelling layer against small dictionaries in the SPELL_TEST_DATA folder and against
 * files made in temporary folders. The tests cover how next_word splits text into words, how the
 * user word list reads, appends and refuses files, and the engine's checks, suggestions,
 * conversion, composition and apostrophe handling. They also cover open's error messages and the
 * catalogue's choice of folders and tags. The last test compares the words this code questions in
 * a prose file with those the hunspell program lists, and skips itself when Debian's en_US
 * dictionary or the program is absent.
 */
#include "platform/process/process.h"
#include "platform/spell/dictionary_catalogue.h"
#include "platform/spell/next_word.h"
#include "platform/spell/spell_engine.h"
#include "platform/spell/user_word_list.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace ps = platform::spell;
using platform::testing::read_file;
using platform::testing::temporary_folder;
using platform::testing::write_file;

namespace {

// A macro the build defines, naming the folder that holds the tiny dictionaries and prose.txt.
const std::string data = SPELL_TEST_DATA;

// The .aff and .dic pair of that name in the test-data folder.
ps::dictionary_files tiny(const std::string& name) { return {data + "/" + name + ".aff", data + "/" + name + ".dic"}; }

// EXPECT rather than ASSERT records open's error and still returns, so each caller asserts on the
// pointer before using it.
std::unique_ptr<ps::spell_engine> open_engine(const ps::dictionary_files& files)
{
    std::string error;
    auto engine = ps::spell_engine::open(files, error);
    EXPECT_TRUE(engine) << error;
    return engine;
}

// Every word of the text, as next_word reads them one after another.
std::vector<std::string> words_of(std::string_view text, const ps::word_characters& extra = {})
{
    std::vector<std::string> words;
    // Each search starts where the last word ended, as a caller walking through a text would.
    std::size_t at = 0;
    while (auto word = ps::next_word(text, at, extra)) {
        words.emplace_back(text.substr(word->offset, word->length));
        at = word->offset + word->length;
    }
    return words;
}

// The paths Debian's hunspell-en-us package installs.
const ps::dictionary_files debian_en_us {"/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic"};

bool have_debian_en_us() { return std::filesystem::exists(debian_en_us.aff) && std::filesystem::exists(debian_en_us.dic); }

}

TEST(NextWord, ReadsWordsAsTheTableSays)
{
    // Three sets of extra word characters. Since "#" is dropped from any set, the second one acts
    // as "." alone.
    const ps::word_characters digits("0123456789");
    const ps::word_characters hash_and_dot("#.");
    const ps::word_characters dash_and_dot("-.0123456789");
    struct row {
        std::string text;
        const ps::word_characters* extra;
        std::vector<std::string> words;
    };
    const ps::word_characters none;
    // Each row gives a text, its extra characters and the words expected, in order. An apostrophe
    // joins only when a letter follows it, so the quotes around quoted, after dogs and before x
    // fall away while rock'n'roll stays whole. Digits split words unless they are extra
    // characters, and "42" alone then counts because a run needs only a letter or a digit. With
    // "-" and ".", runs of those alone ("-", "--", "...", ".") are no words, but "3-4" and "-x-"
    // are. A stray byte or a cut-off sequence at the end separates words.
    const row rows[] = {
        {"", &none, {}},
        {" \t\n.,;", &none, {}},
        {"don't stop", &none, {"don't", "stop"}},
        {"it\u2019s fine", &none, {"it\u2019s", "fine"}},
        {"'quoted' dogs' ''x", &none, {"quoted", "dogs", "x"}},
        {"rock'n'roll", &none, {"rock'n'roll"}},
        {"abc123def 42", &none, {"abc", "def"}},
        {"abc123def 42", &digits, {"abc123def", "42"}},
        {"one#two##three", &none, {"one", "two", "three"}},
        {"one#two e.g.", &hash_and_dot, {"one", "two", "e.g."}},
        {"well - done -- 3-4 ... -x- .", &dash_and_dot, {"well", "done", "3-4", "-x-"}},
        {"\xE4\xB8\xAD\xE6\x96\x87 \xD0\x96\xD1\x83\xD0\xBA", &none, {"\xE4\xB8\xAD\xE6\x96\x87", "\xD0\x96\xD1\x83\xD0\xBA"}},
        {"cafe\xCC\x81 ok", &none, {"cafe\xCC\x81", "ok"}},
        {"bad\xFF" "bytes\xC3", &none, {"bad", "bytes"}},
        {"last", &none, {"last"}},
        {"<p>word&nbsp;x</p>", &none, {"p", "word", "nbsp", "x", "p"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(words_of(r.text, *r.extra), r.words) << r.text;
}

TEST(NextWord, StaysInBoundsFromAnyOffset)
{
    // The typographic apostrophe's three bytes give starting offsets inside a multibyte sequence,
    // and the loop also starts past the end.
    const std::string text = "ab c\xE2\x80\x99" "d";
    const ps::word_characters none;
    for (std::size_t from = 0; from <= text.size() + 2; ++from) {
        auto word = ps::next_word(text, from, none);
        if (!word)
            continue;
        // Wherever the search starts, a word begins at or after that point, is not empty and ends
        // inside the text.
        EXPECT_GE(word->offset, from);
        EXPECT_GT(word->length, 0u);
        EXPECT_LE(word->offset + word->length, text.size());
    }
    // A start far beyond the text finds nothing.
    EXPECT_EQ(ps::next_word(text, std::size_t(-1) / 2, none), std::nullopt);
}

TEST(UserWordList, SkipsLinesThatHoldNoWordAndAppendsPrivately)
{
    temporary_folder folder;
    const auto path = folder.file("user.dic");
    write_file(path, "Quorbis\r\n\nTalverin\n" + std::string(300, 'x') + "\ntwo words\n\xC3(\nnaïve\ntab\there\n recieve \t\r\nlast");
    auto list = ps::user_word_list::open(path);
    ASSERT_TRUE(list.usable()) << list.error();
    EXPECT_EQ(list.words(), (std::vector<std::string> {"Quorbis", "Talverin", "naïve", "recieve", "last"}));
    // Skipped lines are reported by number, as "line N".
    EXPECT_EQ(list.skipped(), (std::vector<std::string> {"line 2", "line 4", "line 5", "line 6", "line 8"}));

    // The last line had no line end: the new word still gets a line of its own.
    EXPECT_EQ(list.append("Kestrom"), "");
    // A text that holds two words is refused with a message, and nothing is appended for it.
    EXPECT_NE(list.append("two words"), "");
    // Reopening shows the appended word was written to the file, not just kept in memory.
    EXPECT_EQ(ps::user_word_list::open(path).words().back(), "Kestrom");
    EXPECT_TRUE(read_file(path).ends_with("\nlast\nKestrom\n"));

    const auto fresh = folder.file("fresh.dic");
    // Opening a path that does not exist, inside a folder that does, creates the file with mode
    // 0600, readable and writable by its owner alone.
    auto made = ps::user_word_list::open(fresh);
    ASSERT_TRUE(made.usable());
    EXPECT_TRUE(made.words().empty());
    struct stat status {};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(made.append("Dunvell"), "");
    // A new file gets no leading line end.
    EXPECT_EQ(read_file(fresh), "Dunvell\n");
}

TEST(UserWordList, RefusesWhatCannotServeAsTheList)
{
    temporary_folder folder;
    // A parent path that is a plain file, a path that is a folder, a file one byte over
    // max_file_bytes and a missing parent folder must each leave the list unusable and empty.
    write_file(folder.file("plain"), "x");
    std::filesystem::create_directory(folder.file("folder.dic"));
    write_file(folder.file("huge.dic"), std::string(ps::user_word_list::max_file_bytes + 1, 'a'));
    for (const auto* name : {"plain/user.dic", "folder.dic", "huge.dic", "missing/user.dic"}) {
        auto list = ps::user_word_list::open(folder.file(name));
        EXPECT_FALSE(list.usable()) << name;
        EXPECT_TRUE(list.words().empty()) << name;
    }
}

TEST(SpellEngine, QuestionsSuggestsIgnoresAndAdds)
{
    auto engine = open_engine(tiny("tiny_utf8"));
    ASSERT_TRUE(engine);
    // The capitalised "Cat" must pass along with the lower-case words.
    for (const auto* good : {"cat", "cats", "the", "café", "straße", "Cat"})
        EXPECT_TRUE(engine->check(good)) << good;
    for (const auto* bad : {"teh", "thn", "cafe", "Kestrom"})
        EXPECT_FALSE(engine->check(bad)) << bad;
    // Suggestions come in the dictionary's own order, unchanged by the engine.
    EXPECT_EQ(engine->suggest("thn"), (std::vector<std::string> {"then", "the"}));
    EXPECT_EQ(engine->suggest("cafe"), (std::vector<std::string> {"café"}));
    EXPECT_EQ(engine->suggest("foto"), (std::vector<std::string> {"photo"}));
    // The tiny dictionary's WORDCHARS is expected to hold 7.
    EXPECT_TRUE(engine->word_chars().contains('7'));

    // ignore and add take effect at once on the same engine.
    engine->ignore("teh");
    engine->add("Kestrom");
    EXPECT_TRUE(engine->check("teh"));
    EXPECT_TRUE(engine->check("Kestrom"));
    // Ignoring lasts as long as the engine: a new one questions the word again.
    EXPECT_FALSE(open_engine(tiny("tiny_utf8"))->check("teh"));
}

TEST(SpellEngine, ConvertsWordsForADictionaryKeptInLatin1)
{
    auto engine = open_engine(tiny("tiny_latin1"));
    ASSERT_TRUE(engine);
    // encoding() reports the SET name as Hunspell gives it, not the name handed to the converter.
    EXPECT_EQ(engine->encoding(), "ISO8859-1");
    // Accented words are converted to Latin-1 before Hunspell sees them, and cafés checks an
    // affixed form through the conversion.
    EXPECT_TRUE(engine->check("café"));
    EXPECT_TRUE(engine->check("cafés"));
    EXPECT_TRUE(engine->check("straße"));
    EXPECT_FALSE(engine->check("cafe"));
    EXPECT_EQ(engine->suggest("cafe"), (std::vector<std::string> {"café"}));
    // A word Latin-1 cannot hold is passed over, not questioned.
    EXPECT_TRUE(engine->check("\xE2\x82\xAC" "uro"));
    // WORDCHARS is read in Latin-1 and converted, so the byte 0xB7 becomes the code point U+00B7,
    // which then keeps col·lecció as one word.
    EXPECT_TRUE(engine->word_chars().contains(0xB7));
    EXPECT_EQ(words_of("col·lecció x", engine->word_chars()), (std::vector<std::string> {"col·lecció", "x"}));
    // add converts too, so the added word is found again by check.
    engine->add("Zürich");
    EXPECT_TRUE(engine->check("Zürich"));
}

TEST(SpellEngine, AccentsWrittenApartAreTheLettersTheDictionaryKeeps)
{
    // "café" with the accent as a combining mark after the "e".
    const std::string apart = "cafe\xCC\x81";
    // Both dictionaries, in UTF-8 and in Latin-1, must read the decomposed spelling as its
    // composed form.
    for (const auto* name : {"tiny_utf8", "tiny_latin1"}) {
        auto engine = open_engine(tiny(name));
        ASSERT_TRUE(engine);
        EXPECT_TRUE(engine->check(apart)) << name;
        EXPECT_FALSE(engine->check("cafe\xCC\x80")) << name; // a grave accent makes another word
        // Ignored and added words are the same word in either writing.
        engine->ignore("gle\xCC\x81");
        EXPECT_TRUE(engine->check("gl\xC3\xA9")) << name;
        engine->add("Zu\xCC\x88rich");
        EXPECT_TRUE(engine->check("Z\xC3\xBCrich")) << name;
    }
}

TEST(SpellEngine, WordsAddedOrIgnoredWithEitherApostropheStayKnown)
{
    // The dictionary reads the typographic apostrophe as the plain one, as Debian's do.
    const std::string typographic = "\xE2\x80\x99";
    auto engine = open_engine(tiny("tiny_utf8"));
    ASSERT_TRUE(engine);
    // Velby's is added once, since its plain form is the same text; its typographic spelling is
    // then accepted through the dictionary's own reading.
    engine->add("Kestrom" + typographic + "s");
    engine->add("Velby's");
    // ignore stores the plain form, so either spelling of the apostrophe matches.
    engine->ignore("Quarn" + typographic + "s");
    for (const auto* name : {"Kestrom", "Velby", "Quarn"}) {
        EXPECT_TRUE(engine->check(name + typographic + "s")) << name;
        EXPECT_TRUE(engine->check(std::string(name) + "'s")) << name;
    }
}

TEST(SpellEngine, TellsWhyFilesCannotServe)
{
    temporary_folder folder;
    // An empty affix file with a sound word list must fail on the affix file's emptiness.
    write_file(folder.file("empty.aff"), "");
    write_file(folder.file("empty.dic"), "1\nword\n");
    write_file(folder.file("nocount.aff"), "SET UTF-8\n");
    write_file(folder.file("nocount.dic"), "word\nother\n");
    write_file(folder.file("odd.aff"), "SET NO-SUCH-ENCODING\n");
    write_file(folder.file("odd.dic"), "1\nword\n");
    // Each case pairs a file stem with a piece of the expected message; the "missing" files are
    // never written.
    const std::pair<std::string, std::string> cases[] = {
        {"missing", "missing: "},
        {"empty", "is empty"},
        {"nocount", "does not start with its word count"},
        {"odd", "cannot convert"},
    };
    for (const auto& [name, why] : cases) {
        std::string error;
        // open must both return null and say why.
        EXPECT_EQ(ps::spell_engine::open({folder.file(name + ".aff"), folder.file(name + ".dic")}, error), nullptr);
        EXPECT_NE(error.find(why), std::string::npos) << name << ": " << error;
    }
}

TEST(DictionaryCatalogue, ListsReadablePairsOnePerLanguage)
{
    temporary_folder first;
    temporary_folder second;
    // The first folder holds an inexact German tag, an English tag that the second folder also
    // holds, and a tag of no known language; fr_FR has only its word list.
    for (const auto* tag : {"de_DE_frami", "en_GB", "xx_YY"}) {
        write_file(first.file(std::string(tag) + ".aff"), "SET UTF-8\n");
        write_file(first.file(std::string(tag) + ".dic"), "1\nx\n");
    }
    write_file(first.file("fr_FR.dic"), "1\nx\n"); // no affix file
    for (const auto* tag : {"de_DE", "en_GB", "pt_BR"}) {
        write_file(second.file(std::string(tag) + ".aff"), "SET UTF-8\n");
        write_file(second.file(std::string(tag) + ".dic"), "1\nx\n");
    }
    // A folder that does not exist is passed as well and adds nothing.
    const auto catalogue = ps::dictionary_catalogue({first.path(), second.path(), first.file("absent")});
    std::vector<std::string> seen;
    for (const auto& entry : catalogue)
        seen.push_back(entry.display_name + " " + std::to_string(entry.lcid) + " " + entry.tag);
    // en_GB comes from the first folder, de_DE from the second because it names its number
    // exactly, xx_YY and fr_FR are absent, and the order is by display name.
    EXPECT_EQ(seen, (std::vector<std::string> {"English (United Kingdom) 2057 en_GB", "German (Germany) 1031 de_DE",
                        "Portuguese (Brazil) 1046 pt_BR"}));
    EXPECT_EQ(catalogue[0].files.aff, first.file("en_GB.aff"));
    EXPECT_EQ(catalogue[1].files.dic, second.file("de_DE.dic"));
}

TEST(DictionaryCatalogue, LooksInDicpathFirst)
{
    // Empty pieces of DICPATH are dropped, a trailing slash is kept, and the system folder comes
    // last, even with no DICPATH.
    EXPECT_EQ(ps::dictionary_folders({{"DICPATH", "/a::/b/"}}), (std::vector<std::string> {"/a", "/b/", "/usr/share/hunspell"}));
    EXPECT_EQ(ps::dictionary_folders({}), (std::vector<std::string> {"/usr/share/hunspell"}));
    EXPECT_EQ(ps::dictionary_files_of("/b/", "en_US").aff, "/b/en_US.aff");
}

TEST(DebianDictionary, QuestionsTheWordsHunspellQuestions)
{
    if (!have_debian_en_us())
        GTEST_SKIP() << "Debian's en_US dictionary (hunspell-en-us) is not installed";
    auto engine = open_engine(debian_en_us);
    ASSERT_TRUE(engine);
    auto suggestions = engine->suggest("teh");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), "the");

    const std::string prose = data + "/prose.txt";
    std::set<std::string> ours;
    // The prose is split with the dictionary's own word characters.
    for (const auto& word : words_of(read_file(prose), engine->word_chars())) {
        if (!engine->check(word))
            ours.insert(word);
    }
    // This skip comes after the engine's own checks have run, so those checks are still exercised
    // when the program is absent.
    auto program = platform::process::find_program("hunspell");
    if (!program)
        GTEST_SKIP() << "hunspell is not installed";
    platform::process::system_runner runner;
    // With -l, hunspell prints each misspelt word of the file on a line of its own.
    auto peer = runner.run(*program, {"-d", "/usr/share/hunspell/en_US", "-l", prose}, {});
    ASSERT_EQ(peer.exit_code, 0) << peer.output;
    std::set<std::string> theirs;
    std::string_view rest = peer.output;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        // Empty lines are skipped, the same splitting dictionary_folders uses on DICPATH.
        if (end != 0)
            theirs.emplace(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // Compared as sets, so order and repeats do not matter; the prose is expected to hold five
    // questioned words.
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.size(), 5u);
}
