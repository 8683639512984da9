/*
 * Tests the form wrapper, which copies a page and wraps its body content in one form element whose
 * start tag takes its action address and options from a registry profile. Away from that form, a
 * copy changes only ampersands inside links and lone non-breaking spaces. The fixture backs the
 * profile with an in-memory store, so a test can write a setting with set() and then call the code
 * under test. The wrapping cases check that feeding a page whole, feeding it in fixed-size pieces,
 * and passing output on as it is made all give the same text.
 */
#include "conversion/form_wrapper/inner_html_cback.h"
#include "html_lite_fixture.h"
#include "tag_collector.h"

#include "platform/testing/memory_store.h"

#include <gtest/gtest.h>

namespace {

using conversion::copy_page_through_form_wrapper;
using conversion::form_wrapper_flags;

// Both the fixture's profile and the profile in AnUnusableStoreReadsAsEmpty use this key, so those
// two setups differ only in their store.
constexpr const char* application_key = "Software\\Holvane\\Talverin";
// This is the start tag expected with nothing stored. Its action is built from the host name
// "forms.test" given to form_settings, and it has no onsubmit attribute. The blank before ">" is
// part of the exact text compared.
const std::string plain_form = "<form method=\"POST\" action=\"http://forms.test/cgi-bin/qbform\" name=\"quorbis_form\" >";

// A store whose every read and write fails.
class unusable_store final : public platform::registry::store {
protected:
    // Returning io_error without calling the callback means no read ever sees a tree. The settings
    // code must then fall back to its defaults, as AnUnusableStoreReadsAsEmpty checks.
    platform::registry::status inspect(const std::function<void(const platform::registry::registry_tree&)>&) override
    {
        return platform::registry::status::io_error;
    }
    // Writes fail the same way, so no setting can be stored through this store.
    platform::registry::status change(const std::function<platform::registry::status(platform::registry::registry_tree&)>&) override
    {
        return platform::registry::status::io_error;
    }
};

class form_wrapper : public ::testing::Test {
protected:
    platform::testing::memory_store store;
    // Members are built in the order they are declared: the store, then the profile over it, then
    // the settings over the profile. Reordering these fields would hand each one an object that is
    // not yet constructed.
    platform::registry::profile profile {store, application_key};
    conversion::form_settings settings {profile, "forms.test"};

    // This writes under the "Broadcast" section. An ASSERT_EQ in a void helper ends only this
    // helper when it fails, not the calling test.
    void set(const std::string& name, const std::string& value)
    {
        ASSERT_EQ(profile.write_string("Broadcast", name, value), platform::registry::status::ok);
    }
    // The default flags turn wrapping on. SecureAndValidationShapeTheWrapper also sets the second
    // and fourth flags, which give a secure action and an onsubmit validation call.
    std::string wrapped(std::string_view page, form_wrapper_flags flags = {false, false, true, false})
    {
        return copy_page_through_form_wrapper(page, flags, settings);
    }
    // Value-initialised flags are all false, so no form is inserted and only the ampersand and
    // space rewrites apply.
    std::string unwrapped(std::string_view page) { return wrapped(page, {}); }
};

TEST_F(form_wrapper, WrapsTheBodyContentOnce)
{
    // Each row pairs a page with its expected copy. Pages that end inside a tag ("</pre:" or "<b")
    // get no closing form tag. A page with a head and no body content is not wrapped at all.
    const struct {
        const char* page;
        std::string result;
    } cases[] = {
        {"<html><body><p>Hi</p></body></html>", "<html><body>" + plain_form + "<p>Hi</p></form></body></html>"},
        {"<html><body>a<p>b<p>c</body></html>", "<html><body>" + plain_form + "a<p>b<p>c</form></body></html>"},
        {"<p>a</p><p>b</p></html>", plain_form + "<p>a</p><p>b</p></form></html>"},
        {"<p>a</p>", plain_form + "<p>a</p></form>"},
        {"<html><body>a", "<html><body>" + plain_form + "a</form>"},
        {"<body><pre>a</pre>b", "<body>" + plain_form + "<pre>a</pre>b</form>"},
        {"<body><pre>a</pre:", "<body>" + plain_form + "<pre>a</pre:"},
        {"<body>a<b", "<body>" + plain_form + "a<b"},
        {"<html><head><title>t</title></head></html>", "<html><head><title>t</title></head></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(wrapped(c.page), c.result);
        // Fed in pieces, as a page scanned piece by piece is, the copy is the same.
        const std::string_view page = c.page;
        // Pieces of 1, 2 and 5 bytes split tags, entities and the insertion point across feed()
        // calls. form_wrapper_copy must therefore hold partial input between calls and still give
        // the whole-page result at finish().
        for (const std::size_t piece : {1, 2, 5}) {
            conversion::form_wrapper_copy copy({false, false, true, false}, settings);
            for (std::size_t at = 0; at < page.size(); at += piece)
                copy.feed(page.substr(at, piece));
            EXPECT_EQ(copy.finish(), c.result) << piece;
        }
        // Passed on as it is made, the copy comes in pieces that join to the same page.
        for (const std::size_t piece : {1, 3}) {
            conversion::form_wrapper_copy copy({false, false, true, false}, settings);
            std::string passed;
            for (std::size_t at = 0; at < page.size(); at += piece) {
                copy.feed(page.substr(at, piece));
                // pass_on hands over what has been made so far. Those pieces, joined with what
                // finish() returns, must equal the whole-page result, so nothing may be handed
                // over twice or held back.
                copy.pass_on([&passed](std::string_view made) { passed += made; });
            }
            EXPECT_EQ(passed + copy.finish(), c.result) << piece;
        }
    }
}

TEST_F(form_wrapper, UnwrappedCopyChangesOnlyAmpersandsInLinksAndLoneSpaces)
{
    // The paragraph's title, the img src and the text's "&amp;" stay as they are. Both attributes
    // of the a tag gain "&amp;", and the single "&nbsp;" between letters becomes a blank.
    const std::string page = "<html><body><p title=\"a&b\">x&nbsp;y &amp; <a href=\"q?a=1&b=2\" title=\"&copy=2\">z</a></p>"
                             "<img src=\"i?a&b\"></body></html>";
    EXPECT_EQ(unwrapped(page), "<html><body><p title=\"a&b\">x y &amp; <a href=\"q?a=1&amp;b=2\" title=\"&amp;copy=2\">z</a></p>"
                               "<img src=\"i?a&b\"></body></html>");
}

TEST_F(form_wrapper, AmpersandsInLinksAreEscapedOnlyOnce)
{
    // These hrefs already hold references ("&amp;", "&#38;", "&#x26;") or look like one
    // ("&copy=2"). Four further passes must leave the first copy unchanged, so the escaping does
    // nothing more after its first pass.
    for (const char* href : {"a?x=1&y=2", "&amp;", "&copy=2", "&#38;", "&#x26;&"}) {
        SCOPED_TRACE(href);
        std::string page = std::string("<body><a href=\"") + href + "\">l</a></body>";
        const auto once = unwrapped(page);
        std::string again = once;
        for (int pass = 0; pass < 4; ++pass)
            again = unwrapped(again);
        EXPECT_EQ(again, once);
    }
}

TEST_F(form_wrapper, LoneNonBreakingSpacesBecomeSpaces)
{
    // A lone "&nbsp;" has a non-blank character on each side. Doubled ones, ones next to a blank,
    // tab or line end, and ones at the start or end of the text are all kept.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"a&nbsp;b", "a b"},
        {"a&nbsp;b&nbsp;c", "a b c"},
        {"a&nbsp;&nbsp;b", "a&nbsp;&nbsp;b"},
        {"a&nbsp;&nbsp;&nbsp;b", "a&nbsp;&nbsp;&nbsp;b"},
        {"a &nbsp;b", "a &nbsp;b"},
        {"a&nbsp; b", "a&nbsp; b"},
        {"a\n&nbsp;b", "a\n&nbsp;b"},
        {"a&nbsp;\tb", "a&nbsp;\tb"},
        {"&nbsp;b", "&nbsp;b"},
        {"a&nbsp;", "a&nbsp;"},
        {"&nbsp;", "&nbsp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string replaced;
        conversion::replace_lone_nbsp(c.text, replaced);
        EXPECT_EQ(replaced, c.result);
        // In the whole copy, the surrounding p tags act like the text's start and end. So
        // "<p>&nbsp;b</p>" keeps its entity, just as replace_lone_nbsp does with "&nbsp;b".
        EXPECT_EQ(unwrapped(std::string("<p>") + c.text + "</p>"), std::string("<p>") + c.result + "</p>");
    }
    EXPECT_EQ(unwrapped(" "), " ");
    // Text inside pre and script is copied without the non-breaking space rule.
    EXPECT_EQ(unwrapped("<pre>a&nbsp;b</pre><script>x&nbsp;y</script>"), "<pre>a&nbsp;b</pre><script>x&nbsp;y</script>");
}

TEST_F(form_wrapper, ActionAddressFromTheSettings)
{
    // With nothing stored, the address is the host name from form_settings with a fixed path. The
    // second argument picks the https scheme.
    EXPECT_EQ(conversion::form_action_url(settings, false), "http://forms.test/cgi-bin/qbform");
    EXPECT_EQ(conversion::form_action_url(settings, true), "https://forms.test/cgi-bin/qbform");
    set("FormActionURL", "");
    EXPECT_EQ(conversion::form_action_url(settings, false), "http://forms.test/cgi-bin/qbform");
    set("FormActionURL", "http://plain.test/f");
    set("FormActionURLSecure", "https://secure.test/f");
    EXPECT_EQ(conversion::form_action_url(settings, false), "http://plain.test/f");
    EXPECT_EQ(conversion::form_action_url(settings, true), "https://secure.test/f");
    // The address falls back to the default here. That shows the int written under lower-case
    // "broadcast" replaced the "Broadcast" string, so section names match regardless of case, and
    // a non-string value reads as missing.
    ASSERT_EQ(profile.write_int("broadcast", "FormActionURL", 7), platform::registry::status::ok);
    EXPECT_EQ(conversion::form_action_url(settings, false), "http://forms.test/cgi-bin/qbform");
}

TEST_F(form_wrapper, SecureAndValidationShapeTheWrapper)
{
    set("FormActionURLSecure", "https://secure.test/f");
    // The secure action comes from FormActionURLSecure, and the fourth flag adds an onsubmit
    // attribute that calls the validation function.
    EXPECT_EQ(wrapped("<body></body>", {false, true, true, true}),
        "<body><form method=\"POST\" action=\"https://secure.test/f\" name=\"quorbis_form\" "
        "onsubmit=\"return(quorbis_form_validation());\" ></form></body>");
}

TEST_F(form_wrapper, AQuoteInTheActionStaysInsideIt)
{
    set("FormActionURL", "http://x/\" onsubmit=\"evil()");
    // The stored address holds a quote followed by text shaped like another attribute.
    const auto page = wrapped("<body></body>");
    const auto tags = vocabulary_testing::tags_of(page);
    ASSERT_EQ(tags.size(), 2u);
    // tags[1] is the form start tag. It has only its three own attributes, so the quote did not
    // end the action value; instead the value appears whole with each quote written as "&quot;".
    EXPECT_EQ(vocabulary_testing::attribute_names(tags[1]), (std::vector<std::string> {"action", "method", "name"}));
    EXPECT_NE(page.find("action=\"http://x/&quot; onsubmit=&quot;evil()\""), std::string::npos);
}

TEST_F(form_wrapper, RegistrationModeIsReadAtEachCall)
{
    EXPECT_FALSE(conversion::is_form_registration_mode(settings));
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"quennet", true}, {"QUENNET", true}, {"Quennet", true}, {"Quennet ", false}, {"", false}, {"other", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        set("FormRegistration", c.value);
        EXPECT_EQ(conversion::is_form_registration_mode(settings), c.on);
    }
}

TEST_F(form_wrapper, AnUnusableStoreReadsAsEmpty)
{
    unusable_store broken;
    platform::registry::profile broken_profile(broken, application_key);
    conversion::form_settings broken_settings {broken_profile, "forms.test"};
    // Because both reads fail, registration mode is off and the action is the default secure
    // address.
    EXPECT_FALSE(conversion::is_form_registration_mode(broken_settings));
    EXPECT_EQ(conversion::form_action_url(broken_settings, true), "https://forms.test/cgi-bin/qbform");
}

TEST_F(form_wrapper, AValueOfAnotherTypeReadsAsMissingAndIsTraced)
{
    ASSERT_EQ(profile.write_int("broadcast", "FormRegistration", 1), platform::registry::status::ok);
    // trace_capture gathers the trace lines written while it exists. The test expects exactly one
    // line, naming the value that has the wrong type.
    html_lite_testing::trace_capture trace;
    EXPECT_FALSE(conversion::is_form_registration_mode(settings));
    const auto lines = trace.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("FormRegistration is not a string"), std::string::npos);
}

TEST_F(form_wrapper, HiddenModeIsKeptForTheCaller)
{
    std::string out;
    // The first flag turns hidden mode on while wrapping stays off. write_form_wrapper(true) opens
    // the form directly, and finish() closes it. So the output is just the start tag and
    // "</form>", even though no page text was given.
    conversion::inner_html_cback wrapper(out, {true, false, false, false}, settings);
    EXPECT_TRUE(wrapper.hidden_mode());
    wrapper.write_form_wrapper(true);
    EXPECT_TRUE(wrapper.in_form());
    wrapper.finish();
    EXPECT_FALSE(wrapper.in_form());
    EXPECT_EQ(out, plain_form + "</form>");
}

}
