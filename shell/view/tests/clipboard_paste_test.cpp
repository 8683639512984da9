/*
 * Tests HandlePaste on a headless document whose clipboard object is shared with the test. When
 * the clipboard's HTML format yields a fragment and an importer is given, the importer's scan_tags
 * receives that fragment. A rewritten fragment becomes the clipboard's only format, and it is what
 * gets pasted. With no rewrite, both formats stay as they were and the ordinary paste runs. An
 * empty clipboard pastes nothing, and an empty document pair makes the paste throw a com_error.
 */
#include "editing/tests/document_fixture.h"
#include "platform/com/com_error.h"
#include "shell/view/clipboard_paste.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Records each fragment it is given and returns the preset answer; nullopt plays a failed scan.
class scripted_importer : public FragmentImporter {
public:
    std::optional<std::string> scan_tags(std::string_view fragment) override
    {
        seen.emplace_back(fragment);
        return answer;
    }
    std::optional<std::string> answer;
    std::vector<std::string> seen;
};

struct clipboard_paste : editing::testing::document_fixture {
    clipboard_paste()
    {
        // The fixture's document is replaced by one that pastes from this clipboard through the
        // fixture's queue, so what a test puts on clip is what gets pasted.
        html::headless_ports ports;
        ports.queue = &queue;
        ports.clip = clip;
        doc = html::make_headless_document(host, ports);
    }
    void caret_after_a()
    {
        // The range is collapsed to the start of the body's text and then moved one character,
        // which leaves the caret between "a" and "b".
        load("<p>ab</p>");
        auto range = doc->selection()->create_range();
        range->move_to_element_text(doc->body());
        range->collapse(true);
        range->move_start("character", 1);
        range->select();
    }
    std::shared_ptr<html::clipboard> clip = std::make_shared<html::clipboard>();
};

TEST_F(clipboard_paste, the_importers_fragment_is_the_only_format_and_is_what_pastes)
{
    clip->set(html::html_clipboard_format, html::make_html_format("<img src=\"x.gif\">"));
    clip->set(html::text_clipboard_format, "x");
    scripted_importer importer;
    importer.answer = "<img src=\"x.gif\" quorbis_id=\"picture1\">";
    caret_after_a();
    HandlePaste(pair(), *clip, &importer);
    EXPECT_EQ(importer.seen, std::vector<std::string> {"<img src=\"x.gif\">"});
    // The text format is dropped, so only the rewritten HTML fragment remains on the clipboard.
    EXPECT_FALSE(clip->get(html::text_clipboard_format));
    std::string fragment;
    ASSERT_TRUE(html::extract_fragment(*clip->get(html::html_clipboard_format), fragment));
    EXPECT_EQ(fragment, *importer.answer);
    EXPECT_EQ(body_html(), "<P>a<IMG src=\"x.gif\" quorbis_id=\"picture1\">b</P>");
}

TEST_F(clipboard_paste, without_a_rewrite_the_clipboard_stays_and_the_paste_runs)
{
    struct sample {
        const char* name;
        std::optional<std::string> formatted;
        bool importer;
        std::optional<std::string> answer;
        const char* body;
    };
    // In "two-line header" the HTML format lacks the header a fragment is read from, so the plain
    // text pastes even though the importer has an answer.
    const sample samples[] = {
        {"text only", std::nullopt, true, "<b>no</b>", "<P>aplainb</P>"},
        {"no importer", html::make_html_format("<i>i</i>"), false, std::nullopt, "<P>a<I>i</I>b</P>"},
        {"scan failed", html::make_html_format("<i>i</i>"), true, std::nullopt, "<P>a<I>i</I>b</P>"},
        {"two-line header", std::string("Version:0.9\r\nStartHTML:1\r\n<i>i</i>"), true, "<b>no</b>", "<P>aplainb</P>"},
    };
    for (const sample& s : samples) {
        // Cleared for each sample so that no format left over from the previous one takes part.
        clip->clear();
        if (s.formatted)
            clip->set(html::html_clipboard_format, *s.formatted);
        clip->set(html::text_clipboard_format, "plain");
        scripted_importer importer;
        importer.answer = s.answer;
        caret_after_a();
        HandlePaste(pair(), *clip, s.importer ? &importer : nullptr);
        EXPECT_EQ(body_html(), s.body) << s.name;
        EXPECT_EQ(clip->get(html::text_clipboard_format), std::optional<std::string>("plain")) << s.name;
        EXPECT_EQ(clip->get(html::html_clipboard_format), s.formatted) << s.name;
    }
}

TEST_F(clipboard_paste, an_empty_clipboard_pastes_nothing_and_a_failing_paste_raises)
{
    caret_after_a();
    const std::string before = body_html();
    EXPECT_NO_THROW(HandlePaste(pair(), *clip, nullptr));
    EXPECT_EQ(body_html(), before);
    // A default-constructed pair has no document to paste into.
    EXPECT_THROW(HandlePaste(editing::document_pair {}, *clip, nullptr), platform::com::com_error);
}

}
}
