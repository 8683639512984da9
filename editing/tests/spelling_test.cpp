/*
 * Tests the spell check of an HTML body in three layers. hidden_tags swaps tags, comments, scripts
 * and closed pull placeholders for numbered marker words, then puts them back byte for byte.
 * run_spell_check walks the words through a speller and asks about each unknown one in
 * CSpellDialog, writing changes back into the document. The integrated and registered engines run
 * it with real dictionary files and a list of the user's words. run_fixture queues one scripted
 * answer per expected question and records what each question saw. engine_fixture adds a temporary
 * folder and a log of failures, and dialog_fixture opens the two dialogs alone.
 */
#include "editing/tests/document_fixture.h"

#include "core/testing/encoded_text.h"
#include "editing/spelling/speller_engines.h"
#include "editing/spelling/spelling_setup_dialog.h"
#include "editing/spelling/tag_markers.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/test_services.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/scripted_host.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace editing::testing {
namespace {

using namespace platform::ui;
using platform::testing::read_file;
using platform::testing::temporary_folder;
using platform::testing::write_file;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;

const DialogTemplates& program_templates()
{
    // Loaded once per process into a function-local static and shared by every dialog test.
    static const auto loaded = DialogTemplates::load(platform::testing::share_folder() + "/talverin/dialogs.txt");
    return loaded;
}

// A stem; tests append .aff and .dic to name the two dictionary files.
const std::string tiny_dictionary = std::string(SPELL_TEST_DATA) + "/tiny_utf8";

// --- hiding -----------------------------------------------------------------------------

std::string hidden(std::string_view body, bool spaced = false)
{
    // Marker words are chosen from the body itself, so they differ from any text already in it.
    hidden_tags tags(choose_marker_words(body), spaced);
    return tags.hide_tags(body);
}

TEST(TagMarkers, HideTagsBehindNumberedMarkers)
{
    // Each pair is a body and its text with tags hidden. Hidden parts become '#', the prefix word,
    // the part's index from 0, the suffix word and '#'. A lone '>' is text. A quoted '>' stays
    // inside its tag. A comment, or a script or style with its content, is one part. A script
    // never closed hides the rest. A trailing '<' is text.
    const std::pair<std::string, std::string> cases[] = {
        {"a<b>c</b>d", "a#b1u2j0h50c1n9j7k0jd#c#b1u2j0h51c1n9j7k0jd#d"},
        {"x > y <i>z", "x > y #b1u2j0h50c1n9j7k0jd#z"},
        {"<a title=\"1>2\">t</a>", "#b1u2j0h50c1n9j7k0jd#t#b1u2j0h51c1n9j7k0jd#"},
        {"p<!-- c <b> -->q", "p#b1u2j0h50c1n9j7k0jd#q"},
        {"<script>if (a<b) w = \"</p>\";</script>ok<style>p>q{}</style>", "#b1u2j0h50c1n9j7k0jd#ok#b1u2j0h51c1n9j7k0jd#"},
        {"tail <script>never closed", "tail #b1u2j0h50c1n9j7k0jd#"},
        {"plain & text <", "plain & text <"},
        // The file a pull placeholder names is no word to check; an open one is text.
        {"see [pull name=http-example.org-page.html] and [Pull Name=x y].",
            "see #b1u2j0h50c1n9j7k0jd# and #b1u2j0h51c1n9j7k0jd#."},
        {"<b>[pull name=a]</b>", "#b1u2j0h50c1n9j7k0jd##b1u2j0h51c1n9j7k0jd##b1u2j0h52c1n9j7k0jd#"},
        {"[pull name=open\nend] [pull name=", "[pull name=open\nend] [pull name="},
    };
    for (const auto& [body, text] : cases)
        EXPECT_EQ(hidden(body), text) << body;
    // Spaced mode puts a space on each side of the marker.
    EXPECT_EQ(hidden("a<br>b", true), "a #b1u2j0h50c1n9j7k0jd# b");
}

TEST(TagMarkers, PutBackGivesTheBodyByteForByte)
{
    std::string many;
    for (int i = 0; i < 1200; ++i)
        many += "w" + std::to_string(i) + "<span id=\"s" + std::to_string(i) + "\">";
    const std::string bodies[] = {
        "",
        "no tags at all",
        "<!--quorbis_object_start pullfile3--><a href=\"x.zip\">get</a><!--quorbis_object_end-->",
        "<img alt=\"a > b\" src='q>r.gif'> stray > here",
        "<SCRIPT>var s = '<b>';</SCRIPT>&nbsp;&amp;&#233; caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87",
        "#hash# #b1u2j0h5# and b1u2j0h5 c1n9j7k0jd text",
        "x#<b>#y  <i> z",
        "a [pull name=f.txt] b [pull name=g",
        "<!DOCTYPE x><?php echo 1 ?><!-- unclosed",
        many,
    };
    // Every body must come back unchanged in both modes, including non-ASCII bytes, text that
    // resembles markers and an unclosed comment.
    for (bool spaced : {false, true}) {
        for (const auto& body : bodies) {
            hidden_tags tags(choose_marker_words(body), spaced);
            const auto text = tags.hide_tags(body);
            EXPECT_EQ(tags.put_back(text), body) << body.substr(0, 80) << (spaced ? " spaced" : "");
        }
    }
    hidden_tags tags(choose_marker_words(many), false);
    const auto text = tags.hide_tags(many);
    // 1200 tags give 1200 parts, and the last is numbered 1199 without being cut short.
    EXPECT_EQ(tags.parts().size(), 1200u);
    EXPECT_NE(text.find("w1199#b1u2j0h51199c1n9j7k0jd#"), std::string::npos);
}

TEST(TagMarkers, MarkerWordsTheBodyHoldsAreNotUsed)
{
    // A body that holds neither marker word gets the default, empty marker_words.
    EXPECT_EQ(choose_marker_words("plain"), marker_words {});
    const auto words = choose_marker_words("b1u2j0h5 and b1u2j0h5q1");
    // The body holds the default prefix and its q1 variant, so the chosen words move on to q2.
    EXPECT_EQ(words.prefix, "b1u2j0h5q2");
    EXPECT_EQ(words.suffix, "c1n9j7k0jdq2");
    const std::string body = "b1u2j0h5<b>x</b>";
    hidden_tags tags(choose_marker_words(body), false);
    const auto text = tags.hide_tags(body);
    // Here only the default prefix is present, so the q1 words are used and the body's own word is
    // left alone.
    EXPECT_EQ(text, "b1u2j0h5#b1u2j0h5q10c1n9j7k0jdq1#x#b1u2j0h5q11c1n9j7k0jdq1#");
    EXPECT_EQ(tags.put_back(text), body);
}

TEST(TagMarkers, MalformedAndUnlistedMarkersAreRemovedAlone)
{
    hidden_tags tags(marker_words {}, false);
    // Two tags give two listed parts, index 0 and 1; the cases below use them.
    ASSERT_EQ(tags.hide_tags("<b><i>"), "#b1u2j0h50c1n9j7k0jd##b1u2j0h51c1n9j7k0jd#");
    // A listed index puts its tag back. A non-numeric index, an index past the list, a marker
    // without digits and an index too large for a number are removed with nothing put in their
    // place. A prefix and suffix too far apart are left as text.
    const std::pair<std::string, std::string> cases[] = {
        {"a#b1u2j0h51c1n9j7k0jd#b", "a<i>b"},
        {"a#b1u2j0h5x1c1n9j7k0jd#b", "ab"},
        {"a#b1u2j0h59c1n9j7k0jd#b", "ab"},
        {"a b1u2j0h5c1n9j7k0jd b", "a  b"},
        {"a#b1u2j0h599999999999999999999c1n9j7k0jd#b", "ab"},
        {"b1u2j0h5 is far from its pair, over twenty characters: c1n9j7k0jd", "b1u2j0h5 is far from its pair, over twenty characters: c1n9j7k0jd"},
    };
    for (const auto& [text, page] : cases)
        EXPECT_EQ(tags.put_back(text), page) << text;
    // The length counts both '#', the prefix, the two digits and the suffix: 1 + 8 + 2 + 10 + 1 =
    // 22.
    EXPECT_EQ(tags.marker_length_at("x#b1u2j0h510c1n9j7k0jd#y", 1), 22u);
    // Without digits there is no marker at that place, so the length is 0.
    EXPECT_EQ(tags.marker_length_at("x#b1u2j0h5c1n9j7k0jd#y", 1), 0u);

    hidden_tags spaced(marker_words {}, true);
    ASSERT_EQ(spaced.hide_tags("<b>"), " #b1u2j0h50c1n9j7k0jd# ");
    // In spaced mode the spaces added around a marker are taken away with it, and a marker without
    // them is also accepted.
    EXPECT_EQ(spaced.put_back("x #b1u2j0h50c1n9j7k0jd# y"), "x<b>y");
    EXPECT_EQ(spaced.put_back("x#b1u2j0h50c1n9j7k0jd#y"), "x<b>y");
}

// --- the run ----------------------------------------------------------------------------

// A speller that knows a fixed set of words and suggests from a table.
class fake_speller final : public word_speller {
public:
    // Takes the set of words it accepts; add extends that set for the rest of the run.
    explicit fake_speller(std::set<std::string> known) : known_(std::move(known)) { }
    bool check(std::string_view word) override
    {
        // Every word the run asks about is logged, in order, for tests that check what was and was
        // not looked up.
        checked.emplace_back(word);
        return known_.count(std::string(word)) != 0;
    }
    std::vector<std::string> suggest(std::string_view word) override
    {
        auto found = suggestions.find(std::string(word));
        // Words without a table entry get no suggestions.
        return found == suggestions.end() ? std::vector<std::string> {} : found->second;
    }
    void ignore(std::string_view word) override { ignored.emplace_back(word); }
    void add(std::string_view word) override
    {
        added.emplace_back(word);
        known_.emplace(word);
    }
    const platform::spell::word_characters& word_chars() const override { return chars_; }

    std::map<std::string, std::vector<std::string>> suggestions;
    std::vector<std::string> checked, ignored, added;

private:
    std::set<std::string> known_;
    platform::spell::word_characters chars_ {"0123456789"};
};

struct run_fixture : document_fixture {
    platform::testing::test_services services;
    ScriptedHost host {services.services.strings};
    spell_dialog_place place;
    // Each answer pushes to all three of these together, so their indexes match the order of
    // questions.
    std::vector<std::string> asked;     // the questioned words, in order
    std::vector<std::string> pages;     // the body as each question found it
    std::vector<int> cursors;           // the wait cursor while each question was open

    spell_run_setup setup(bool spaced = false)
    {
        // The predicate decides which entity references count as known; here only non-breaking
        // space and ampersand.
        return {host, program_templates(), place, [](std::string_view reference) { return reference == "&nbsp;" || reference == "&amp;"; },
            spaced};
    }
    // The next question answered by a script that may type or pick first.
    void answer(int button, std::function<void(DialogDriver&)> first = {})
    {
        // Each call queues one expected dialog, taken in the order queued. host.pending counts the
        // ones never opened.
        host.expect_dialog(CSpellDialog::IDD, [this, button, first](DialogDriver& d) {
            asked.push_back(d.current().GetDlgItemText(CSpellDialog::IDC_WORD));
            // Recorded before the script runs, so each page shows the body with every earlier
            // answer applied and this one not yet.
            pages.push_back(body_html());
            cursors.push_back(host.wait_cursor_count());
            if (first)
                first(d);
            if (button == IDCANCEL)
                d.cancel();
            else
                d.click(button);
        });
    }
    void change_to(const std::string& text, int button = CSpellDialog::IDC_CHANGE)
    {
        // Types the replacement into the change-to box before pressing the button.
        answer(button, [text](DialogDriver& d) { d.type(CSpellDialog::IDC_CHANGE_TO, text); });
    }
};

TEST_F(run_fixture, IgnoreAsksAgainAndIgnoreAllDoesNot)
{
    load("<html><body><p>teh cat teh dgo teh</p></body></html>");
    fake_speller speller({"cat"});
    answer(CSpellDialog::IDC_IGNORE);
    // The first Ignore skips one occurrence, so "teh" is asked again; Ignore All then passes it to
    // the speller and silences the third.
    answer(CSpellDialog::IDC_IGNORE_ALL);
    answer(CSpellDialog::IDC_IGNORE);
    const auto before = doc->html();
    auto result = run_spell_check(pair(), speller, setup());
    EXPECT_EQ(asked, (std::vector<std::string> {"teh", "teh", "dgo"}));
    EXPECT_EQ(speller.ignored, std::vector<std::string> {"teh"});
    EXPECT_EQ(result.dialogs, 3);
    EXPECT_EQ(result.write_backs, 0);
    EXPECT_EQ(doc->html(), before);
    // No wait cursor was shown while a question was open, and none is left afterwards.
    EXPECT_EQ(cursors, (std::vector<int> {0, 0, 0}));
    EXPECT_EQ(host.wait_cursor_count(), 0);
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(run_fixture, ChangesShowInThePageWithTagsAndCommentsInPlace)
{
    load("<html><body><p>The <b title=\"x>y\">qiuck</b> brwn fox <!--quorbis_object_start picture1-->jmps "
         "over<!--quorbis_object_end--> b1u2j0h5 now</p></body></html>");
    const auto original = body_html();
    fake_speller speller({"The", "fox", "over", "now", "b1u2j0h5"});
    // The replacements are a longer word, a shorter one and text holding markup characters.
    change_to("quick-witted");
    change_to("br");
    change_to("a<b> & c");
    auto result = run_spell_check(pair(), speller, setup());
    EXPECT_EQ(asked, (std::vector<std::string> {"qiuck", "brwn", "jmps"}));
    auto expected = original;
    expected.replace(expected.find("qiuck"), 5, "quick-witted");
    // The tag with the quoted '>' stays where it was after the first change.
    EXPECT_EQ(pages[1], expected);
    expected.replace(expected.find("brwn"), 4, "br");
    EXPECT_EQ(pages[2], expected);
    // The replacement is written as text, so its markup characters are escaped in the page.
    expected.replace(expected.find("jmps"), 4, "a&lt;b&gt; &amp; c");
    EXPECT_EQ(body_html(), expected);
    // Each Change writes back once.
    EXPECT_EQ(result.write_backs, 3);
    // The replacement is never checked again; the words after it are.
    EXPECT_EQ(std::count(speller.checked.begin(), speller.checked.end(), "quick"), 0);
    // Checking went on to the last word after the changes.
    EXPECT_EQ(speller.checked.back(), "now");
}

TEST_F(run_fixture, AfterAChangeTheNextKeyTypedReplacesNothing)
{
    load("<html><body><p id=\"a\">We meet teh members</p><p>at eight</p></body></html>");
    fake_speller speller({"We", "meet", "members", "at", "eight"});
    change_to("the");
    // The user's caret stands at the end of the text when the check starts.
    auto caret = get_selection_text_range(pair());
    ASSERT_TRUE(caret && html::succeeded(caret->move_to_element_text(by_id("a"))));
    ASSERT_TRUE(html::succeeded(caret->collapse(false)) && html::succeeded(caret->select()));
    run_spell_check(pair(), speller, setup());
    // The caret stands at the page's start, as after the page was first shown.
    auto range = get_selection_text_range(pair());
    ASSERT_TRUE(range);
    std::string selected;
    ASSERT_TRUE(html::succeeded(range->text(selected)));
    EXPECT_EQ(selected, "");
    // Pasting at the collapsed range shows where the caret ended up.
    ASSERT_TRUE(html::succeeded(range->paste_html("X")));
    const auto body = body_html();
    EXPECT_NE(body.find("We meet the members</P>"), std::string::npos) << body;
    EXPECT_NE(body.find("at eight</P>"), std::string::npos) << body;
    // The X lands before the first paragraph's text.
    EXPECT_LT(body.find('X'), body.find("We meet")) << body;
}

TEST_F(run_fixture, ChangeAllChangesLaterOccurrencesWithOneWriteBack)
{
    load("<html><body>teh <i>a</i> teh <i>b</i> teh, <u>teh</u> wrd teh</body></html>");
    fake_speller speller({"a", "b", "i", "u"});
    // No text is typed, so Change All uses the first suggestion that the dialog puts in the
    // change-to box.
    speller.suggestions["teh"] = {"the", "tea"};
    answer(CSpellDialog::IDC_CHANGE_ALL);
    answer(CSpellDialog::IDC_IGNORE);
    auto result = run_spell_check(pair(), speller, setup());
    EXPECT_EQ(asked, (std::vector<std::string> {"teh", "wrd"}));
    // When "wrd" is asked, the occurrences before it are already changed but the one after it is
    // not.
    EXPECT_EQ(pages[1], "the <I>a</I> the <I>b</I> the, <U>the</U> wrd teh");
    EXPECT_EQ(body_html(), "the <I>a</I> the <I>b</I> the, <U>the</U> wrd the");
    EXPECT_EQ(result.dialogs, 2);
    // One write-back covers the occurrences up to the next question and a second covers the one
    // after it.
    EXPECT_EQ(result.write_backs, 2);
}

TEST_F(run_fixture, WordsPastSixtyFourKilobytesChangeInTheirPlace)
{
    std::string filler;
    // Filler over 70000 bytes puts the misspelt word past the first 64 kilobytes of the body.
    while (filler.size() < 70000)
        filler += "ok <b>ok</b> ";
    load("<html><body>" + filler + "wrng ok</body></html>");
    fake_speller speller({"ok"});
    change_to("wrong");
    run_spell_check(pair(), speller, setup());
    EXPECT_EQ(asked, std::vector<std::string> {"wrng"});
    const auto body = body_html();
    EXPECT_EQ(body.substr(body.size() - 8), "wrong ok");
    // The body grows by exactly the new tail: "wrong ok" is 8 bytes against the filler.
    EXPECT_EQ(body.size(), filler.size() + 8);
}

TEST_F(run_fixture, CancelOnTheFirstWordLeavesThePageAsItWas)
{
    load("<html><body><p>one <b>twwo</b> thre&nbsp;four</p><!-- note --></body></html>");
    fake_speller speller({"one", "four"});
    const auto before = doc->html();
    answer(IDCANCEL);
    // Cancel on the first question stops the run, so "thre" is never asked.
    auto result = run_spell_check(pair(), speller, setup());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.write_backs, 0);
    EXPECT_EQ(asked, std::vector<std::string> {"twwo"});
    // The whole document, comment included, is unchanged.
    EXPECT_EQ(doc->html(), before);
}

TEST_F(run_fixture, EntityNamesAndMarkerWordsAreNeverAsked)
{
    load("<html><body>a&nbsp;b &amp; <b>x</b> c#d</body></html>");
    fake_speller speller({});
    for (int i = 0; i < 5; ++i)
        answer(CSpellDialog::IDC_IGNORE);
    run_spell_check(pair(), speller, setup());
    // The entity names are not asked, and '#' splits "c#d" into two words.
    EXPECT_EQ(asked, (std::vector<std::string> {"a", "b", "x", "c", "d"}));
}

TEST_F(run_fixture, SpacedMarkersGiveTheSameWordsAndPage)
{
    load("<html><body>teh<b>x</b>teh</body></html>");
    fake_speller speller({"x"});
    // Change All with "the" answers the first "teh" and also changes the one after the tag.
    answer(CSpellDialog::IDC_CHANGE_ALL, [](DialogDriver& d) { d.type(CSpellDialog::IDC_CHANGE_TO, "the"); });
    run_spell_check(pair(), speller, setup(true));
    // The spaces that spaced markers add do not stay in the page.
    EXPECT_EQ(body_html(), "the<B>x</B>the");
}

// --- the engines ------------------------------------------------------------------------

struct engine_fixture : run_fixture {
    temporary_folder folder;
    std::vector<std::pair<std::string, std::uint32_t>> failures;

    speller_services services_for_engine()
    {
        // Unlike run_fixture, only the non-breaking space counts as a known entity here.
        return {host, program_templates(), place, [](std::string_view reference) { return reference == "&nbsp;"; }};
    }
    // Dictionary failures go to the callback, which logs them in failures for the test to read.
    CVSSpellChk integrated(platform::spell::dictionary_files files, std::string user_dictionary)
    {
        return CVSSpellChk(services_for_engine(), std::move(files), std::move(user_dictionary),
            [this](const std::string& message, std::uint32_t error) { failures.emplace_back(message, error); });
    }
};

TEST_F(engine_fixture, AddKeepsTheWordForTheNextRun)
{
    const auto user_dictionary = folder.file("user.dic");
    load("<html><body>The cat met Kestrom.</body></html>");
    answer(CSpellDialog::IDC_ADD);
    answer(CSpellDialog::IDC_IGNORE_ALL);
    auto first = integrated({tiny_dictionary + ".aff", tiny_dictionary + ".dic"}, user_dictionary);
    // The dictionary files exist, so the engine is ready before any check.
    ASSERT_TRUE(first.IsReady());
    first.Check(pair());
    EXPECT_EQ(asked, (std::vector<std::string> {"met", "Kestrom"}));
    // Add wrote the word to the user's list, one word per line.
    EXPECT_EQ(read_file(user_dictionary), "met\n");
    // Ignore All lasted for that run only; the added word stays.
    answer(CSpellDialog::IDC_IGNORE);
    // A new engine reads the list again, so "met" is known from the file.
    auto second = integrated({tiny_dictionary + ".aff", tiny_dictionary + ".dic"}, user_dictionary);
    second.Check(pair());
    EXPECT_EQ(asked, (std::vector<std::string> {"met", "Kestrom", "Kestrom"}));
}

TEST_F(engine_fixture, AddThatCannotKeepTheWordSaysSo)
{
    const auto user_dictionary = folder.file("user.dic");
    load("<html><body>The cat met Kestrom.</body></html>");
    // While the first word is asked, the list's file gives way to a folder of that name.
    answer(CSpellDialog::IDC_ADD, [&](DialogDriver&) {
        std::filesystem::remove(user_dictionary);
        std::filesystem::create_directory(user_dictionary);
    });
    // Each failed Add warns with the path and the system's reason; messages are expected in order
    // between the dialogs.
    host.expect_message("\"met\" is accepted until this check ends but is not kept for the next: " + user_dictionary
            + " cannot be opened: Is a directory.",
        MB_OK | MB_ICONEXCLAMATION, IDOK);
    answer(CSpellDialog::IDC_ADD);
    host.expect_message("\"Kestrom\" is accepted until this check ends but is not kept for the next: " + user_dictionary
            + " cannot be opened: Is a directory.",
        MB_OK | MB_ICONEXCLAMATION, IDOK);
    auto speller = integrated({tiny_dictionary + ".aff", tiny_dictionary + ".dic"}, user_dictionary);
    speller.Check(pair());
    // "met" is not asked again in this check although it was not saved.
    EXPECT_EQ(asked, (std::vector<std::string> {"met", "Kestrom"}));
    EXPECT_EQ(host.pending(), 0u);
}

// A list the Windows program wrote (its code page, perhaps with UTF-8 words added since, or
// UTF-16 or UTF-8 with a mark when saved so) keeps every word, and is rewritten in UTF-8
// before a word is added to it.
TEST_F(engine_fixture, AListFromWindowsKeepsItsWordsAndTurnsUtf8WhenAWordIsAdded)
{
    const std::string words = "Gr\xC3\xBC\xC3\x9F" "ex\r\nZo\xC3\xABy\r\nplainxq\r\n"; // Grüßex, Zoëy, plainxq
    const struct {
        const char* name;
        std::string bytes;
    } lists[] = {
        {"UTF-8", words},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + words},
        {"UTF-16LE with its mark", "\xFF\xFE" + core::testing::encoded_text(words, "UTF-16LE")},
        {"UTF-16BE with its mark", "\xFE\xFF" + core::testing::encoded_text(words, "UTF-16BE")},
        {"Windows-1252", core::testing::encoded_text(words, "WINDOWS-1252")},
        {"Windows-1252 with UTF-8 words added since",
            core::testing::encoded_text("Gr\xC3\xBC\xC3\x9F" "ex\r\n", "WINDOWS-1252") + "Zo\xC3\xABy\r\nplainxq\r\n"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        // The same file is overwritten for each encoding.
        const auto user_dictionary = folder.file("user.dic");
        write_file(user_dictionary, list.bytes);
        load("<html><body>The cat Gr\xC3\xBC\xC3\x9F" "ex met Zo\xC3\xABy plainxq.</body></html>");
        // asked is cleared and the page reloaded so each encoding starts from the same state.
        asked.clear();
        answer(CSpellDialog::IDC_ADD);
        auto speller = integrated({tiny_dictionary + ".aff", tiny_dictionary + ".dic"}, user_dictionary);
        speller.Check(pair());
        // The three words in the list are accepted whatever the encoding; only "met" is asked.
        EXPECT_EQ(asked, std::vector<std::string> {"met"});
        // After the Add the file holds the old words, now in UTF-8, followed by the new one.
        EXPECT_EQ(read_file(user_dictionary), words + "met\n");
        EXPECT_EQ(host.pending(), 0u);
    }
}

TEST_F(engine_fixture, IntegratedSpellerReportsItsMissingAndBrokenFiles)
{
    auto missing = integrated({folder.file("gone.aff"), folder.file("gone.dic")}, folder.file("user.dic"));
    EXPECT_FALSE(missing.IsReady());
    ASSERT_EQ(failures.size(), 1u);
    // A missing affix file is reported once through the callback, naming that file.
    EXPECT_EQ(failures[0].first, "Missing dictionary: " + folder.file("gone.aff"));

    load("<html><body>teh</body></html>");
    write_file(folder.file("broken.aff"), "SET UTF-8\n");
    write_file(folder.file("broken.dic"), "not a count\n");
    auto broken = integrated({folder.file("broken.aff"), folder.file("broken.dic")}, folder.file("user.dic"));
    // The files exist, so the engine reports ready; the broken contents only show once Check runs.
    EXPECT_TRUE(broken.IsReady());
    host.expect_message("Failed to initialize spell checking library", MB_OK | MB_ICONEXCLAMATION, IDOK);
    broken.Check(pair());

    // The user's list cannot be made where a file stands in for its folder.
    write_file(folder.file("plain"), "x");
    // The user's list is asked for inside a regular file, which cannot be a folder.
    auto no_list = integrated({tiny_dictionary + ".aff", tiny_dictionary + ".dic"}, folder.file("plain/user.dic"));
    host.expect_message("Failed to initialize spell checker Dictionaries", MB_OK | MB_ICONEXCLAMATION, IDOK);
    no_list.Check(pair());
    // None of the failures opened a question.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(engine_fixture, RegisteredSpellerChecksInTheLanguagesItHas)
{
    std::filesystem::copy_file(tiny_dictionary + ".aff", folder.file("en_GB.aff"));
    std::filesystem::copy_file(tiny_dictionary + ".dic", folder.file("en_GB.dic"));
    // The fixture lists 1031 as German; only English (United Kingdom) files are present, so this
    // engine is not ready.
    CCSSpell german(services_for_engine(), {folder.path()}, folder.file("user.dic"), 1031);
    EXPECT_FALSE(german.IsReady());

    load("<html><body>teh<b>cat</b> dgo</body></html>");
    CCSSpell british(services_for_engine(), {folder.path()}, folder.file("user.dic"), 2057);
    ASSERT_TRUE(british.IsReady());
    // Change is pressed without typing, so each word takes the dictionary's first suggestion.
    answer(CSpellDialog::IDC_CHANGE);
    answer(CSpellDialog::IDC_CHANGE);
    british.Check(pair());
    EXPECT_EQ(asked, (std::vector<std::string> {"teh", "dgo"}));
    // The tag is kept between the changed word and the known one.
    EXPECT_EQ(body_html(), "the<B>cat</B> dog");
}

TEST_F(engine_fixture, RegisteredSpellerSaysWhyItCannotCheck)
{
    load("<html><body>teh</body></html>");
    write_file(folder.file("plain"), "x");
    std::filesystem::copy_file(tiny_dictionary + ".aff", folder.file("en_GB.aff"));
    std::filesystem::copy_file(tiny_dictionary + ".dic", folder.file("en_GB.dic"));
    // The files are found by language, so the engine is ready; the list's path only fails once
    // Check runs.
    CCSSpell no_list(services_for_engine(), {folder.path()}, folder.file("plain/user.dic"), 2057);
    ASSERT_TRUE(no_list.IsReady());
    // The message names the list's path and the system's reason.
    host.expect_message("Spelling cannot be checked: the list of your words " + folder.file("plain/user.dic")
            + " cannot be opened: Not a directory.",
        MB_OK | MB_ICONEXCLAMATION, IDOK);
    no_list.Check(pair());

    write_file(folder.file("fr_FR.aff"), "SET UTF-8\n");
    write_file(folder.file("fr_FR.dic"), "not a count\n");
    // 1036 picks the fr_FR files written above, whose dictionary does not start with its word
    // count.
    CCSSpell broken(services_for_engine(), {folder.path()}, folder.file("user.dic"), 1036);
    ASSERT_TRUE(broken.IsReady());
    host.expect_message("Spelling cannot be checked: the dictionary cannot be used (" + folder.file("fr_FR.dic")
            + " does not start with its word count).",
        MB_OK | MB_ICONEXCLAMATION, IDOK);
    broken.Check(pair());
    // Neither failure led to a question.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(host.pending(), 0u);
}

// --- the dialogs ------------------------------------------------------------------------

struct dialog_fixture : ::testing::Test {
    platform::testing::test_services services;
    ScriptedHost host {services.services.strings};
    spell_dialog_place place;

    // Queues the script, opens the dialog modally for "wrod" with the given suggestions and
    // returns the button that closed it. When change_to is given, the dialog's final change-to
    // text is copied out.
    int run(std::vector<std::string> suggestions, std::function<void(DialogDriver&)> script, std::string* change_to = nullptr)
    {
        host.expect_dialog(CSpellDialog::IDD, std::move(script));
        CSpellDialog dialog(program_templates(), host, place);
        dialog.word = "wrod";
        dialog.suggestions = std::move(suggestions);
        const int answer = dialog.DoModal();
        if (change_to)
            *change_to = dialog.change_to;
        return answer;
    }
};

TEST_F(dialog_fixture, SuggestionsFillTheListAndChangeTo)
{
    std::string change_to;
    EXPECT_EQ(run({"word", "wood"},
                  [](DialogDriver& d) {
                      auto& dialog = d.current();
                      EXPECT_EQ(dialog.GetDlgItemText(CSpellDialog::IDC_WORD), "wrod");
                      EXPECT_EQ(dialog.item(CSpellDialog::IDC_SUGGESTIONS).items, (std::vector<std::string> {"word", "wood"}));
                      // The first suggestion is selected when the dialog opens and its text fills
                      // the change-to box.
                      EXPECT_EQ(dialog.get_cur_sel(CSpellDialog::IDC_SUGGESTIONS), 0);
                      EXPECT_EQ(dialog.GetDlgItemText(CSpellDialog::IDC_CHANGE_TO), "word");
                      d.select(CSpellDialog::IDC_SUGGESTIONS, "wood");
                      EXPECT_EQ(dialog.GetDlgItemText(CSpellDialog::IDC_CHANGE_TO), "wood");
                      d.click(CSpellDialog::IDC_CHANGE_ALL);
                  },
                  &change_to),
        CSpellDialog::IDC_CHANGE_ALL);
    EXPECT_EQ(change_to, "wood");

    EXPECT_EQ(run({},
                  [](DialogDriver& d) {
                      EXPECT_TRUE(d.current().item(CSpellDialog::IDC_SUGGESTIONS).items.empty());
                      EXPECT_EQ(d.current().GetDlgItemText(CSpellDialog::IDC_CHANGE_TO), "");
                      // Enter with no suggestions closes as Change with empty change-to text.
                      d.enter();
                  },
                  &change_to),
        CSpellDialog::IDC_CHANGE);
    EXPECT_EQ(change_to, "");
}

TEST_F(dialog_fixture, DoubleClickChangesToTheEditsText)
{
    std::string change_to;
    EXPECT_EQ(run({"word", "wood"},
                  [](DialogDriver& d) {
                      d.type(CSpellDialog::IDC_CHANGE_TO, "typed");
                      // Double-clicking a suggestion replaces what was typed and closes as Change.
                      d.double_click(CSpellDialog::IDC_SUGGESTIONS, "wood");
                  },
                  &change_to),
        CSpellDialog::IDC_CHANGE);
    EXPECT_EQ(change_to, "wood");
    for (int button : {CSpellDialog::IDC_IGNORE, CSpellDialog::IDC_IGNORE_ALL, CSpellDialog::IDC_ADD})
        EXPECT_EQ(run({"word"}, [button](DialogDriver& d) { d.click(button); }), button);
    EXPECT_EQ(run({"word"}, [](DialogDriver& d) { d.cancel(); }), IDCANCEL);
}

TEST_F(dialog_fixture, AMovedDialogReopensThere)
{
    run({}, [](DialogDriver& d) {
        // The first opening has no stored rectangle, so the dialog takes its default position.
        EXPECT_FALSE(d.current().window_rect());
        d.move(40, 60);
        d.click(CSpellDialog::IDC_IGNORE);
    });
    // Moving the dialog stored its rectangle in place, which the fixture shares between runs.
    ASSERT_TRUE(place.rect);
    EXPECT_EQ(place.rect->left, 40);
    run({}, [](DialogDriver& d) {
        ASSERT_TRUE(d.current().window_rect());
        // The second opening reuses the stored position.
        EXPECT_EQ(d.current().window_rect()->top, 60);
        d.click(CSpellDialog::IDC_IGNORE);
    });
}

struct setup_fixture : dialog_fixture {
    // Set to 0 when the integrated choice is made and 1 for the registered one; the dialog writes
    // the choice back here.
    int spell_checker = 0;
    // The language id handed to the dialog and written back on OK.
    int lcid = 1033;
    std::vector<platform::spell::catalogued_dictionary> languages {
        {"de_DE", 1031, "German (Germany)", {}},
        {"en_GB", 2057, "English (United Kingdom)", {}},
    };
    int run_setup(std::function<void(DialogDriver&)> script)
    {
        host.expect_dialog(CSpellingSetupDialog::IDD, std::move(script));
        // The dialog is given spell_checker and lcid and the tests read them back after DoModal.
        CSpellingSetupDialog dialog(program_templates(), host, languages, spell_checker, lcid);
        return dialog.DoModal();
    }
};

TEST_F(setup_fixture, ListsTheLanguagesAndStoresTheChoice)
{
    lcid = 2057;
    run_setup([](DialogDriver& d) {
        auto& dialog = d.current();
        EXPECT_EQ(dialog.item(CSpellingSetupDialog::IDC_LANGUAGES).items,
            (std::vector<std::string> {"German (Germany)", "English (United Kingdom)"}));
        // 2057 is the second language listed, so index 1 is selected.
        EXPECT_EQ(dialog.get_cur_sel(CSpellingSetupDialog::IDC_LANGUAGES), 1);
        EXPECT_TRUE(dialog.IsDlgButtonChecked(CSpellingSetupDialog::IDC_INTEGRATED));
        // The language list stays disabled while the integrated choice is checked.
        EXPECT_FALSE(dialog.item(CSpellingSetupDialog::IDC_LANGUAGES).enabled);
        d.click(CSpellingSetupDialog::IDC_REGISTERED);
        EXPECT_TRUE(dialog.item(CSpellingSetupDialog::IDC_LANGUAGES).enabled);
        d.select(CSpellingSetupDialog::IDC_LANGUAGES, "German (Germany)");
        d.ok();
    });
    EXPECT_EQ(spell_checker, 1);
    // OK stores the registered choice and the German language's id.
    EXPECT_EQ(lcid, 1031);

    lcid = 1049; // not installed: the first is selected
    run_setup([](DialogDriver& d) {
        // An id not in the list selects the first language, and the registered choice made before
        // is checked.
        EXPECT_EQ(d.current().get_cur_sel(CSpellingSetupDialog::IDC_LANGUAGES), 0);
        EXPECT_TRUE(d.current().IsDlgButtonChecked(CSpellingSetupDialog::IDC_REGISTERED));
        d.cancel();
    });
    // Cancel leaves the stored language as it was.
    EXPECT_EQ(lcid, 1049);
}

TEST_F(setup_fixture, WithoutLanguagesOnlyIntegratedCanBeChosen)
{
    languages.clear();
    spell_checker = 1;
    lcid = 1036;
    EXPECT_EQ(run_setup([](DialogDriver& d) {
        EXPECT_FALSE(d.current().item(CSpellingSetupDialog::IDC_REGISTERED).enabled);
        // With no languages, no row is selected.
        EXPECT_EQ(d.current().get_cur_sel(CSpellingSetupDialog::IDC_LANGUAGES), -1);
        d.click(CSpellingSetupDialog::IDC_INTEGRATED);
        EXPECT_FALSE(d.current().item(CSpellingSetupDialog::IDC_LANGUAGES).enabled);
        d.ok();
    }),
        IDOK);
    EXPECT_EQ(spell_checker, 0);
    // OK with the integrated choice stores 0 and keeps the language id unchanged.
    EXPECT_EQ(lcid, 1036);
}

}
}
