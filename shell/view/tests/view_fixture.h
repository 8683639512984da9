/*
 * Supplies shared scaffolding for the wizard view tests: a frame that records what the view asks
 * of it, a table of text encodings with a helper that turns UTF-8 text into file bytes, and a
 * fixture that builds headless documents. The fixture sends the document factory and the clipboard
 * through its own manual page queue, so page work runs only when a test calls run_pending. Tests
 * call open first, which wires document, view and frame together and runs the initial update.
 * load, caret_at_end_of, by_id and body_html then act on the view's current HTML document.
 */
#pragma once

#include "core/markup/page_charset.h"
#include "html/headless/headless_document.h"
#include "html/ui_queue.h"
#include "shell/documents/tests/doc_manager_fixture.h"
#include "shell/documents/wizard_doc.h"
#include "shell/lite/html_lite_wizard_doc.h"
#include "shell/view/view_frame.h"
#include "shell/view/wizard_view.h"

#include <filesystem>

namespace shell::testing {

// A frame that writes down what the view asks of it.
class recording_frame final : public ViewFrame {
public:
    // Each override appends its argument or bumps a counter here, so tests can assert on the calls
    // in order; routed holds the command ids passed to OnCmdMsg.
    std::vector<int> routed;
    std::vector<platform::ui::message> translated;
    std::vector<std::string> status;
    int fonts = 0;
    int closes = 0;
    // Returned by PreTranslateMessage after the message is recorded; true tells the view the frame
    // took the message.
    bool handles_accelerators = true;

    // Fixed window id reported by frame_window; the download tests expect it as the notify window
    // at the end of each recorded request.
    platform::ui::window_id window = 77;

    platform::ui::window_id frame_window() const override { return window; }
    bool OnCmdMsg(int id) override
    {
        routed.push_back(id);
        return true;
    }
    bool PreTranslateMessage(const platform::ui::message& msg) override
    {
        translated.push_back(msg);
        return handles_accelerators;
    }
    void SetMessageText(const std::string& text) override { status.push_back(text); }
    void ApplyFontCommand(CWizardView&) override { ++fonts; }
    void CloseFrame() override { ++closes; }
    // Empty until a test sets area, so the preview test can check both an absent and a given view
    // rectangle.
    std::optional<platform::ui::rect> view_area() const override { return area; }
    std::optional<platform::ui::rect> area;
};

using lite_document = CHTMLLiteWizardDoc;

// The encodings in which Windows programs write text and pages.
struct windows_encoding {
    const char* name;
    // Charset name handed to core::encode_utf8_text.
    const char* charset;
    // Bytes written ahead of the encoded text; empty for the entries that have none.
    std::string_view mark;
};
// The round-trip test runs every entry in turn; the first two share one charset and differ only in
// their leading bytes.
inline constexpr windows_encoding windows_encodings[] = {
    {"UTF-8", "UTF-8", ""},
    {"UTF-8 with its mark", "UTF-8", "\xEF\xBB\xBF"},
    {"UTF-16LE with its mark", "UTF-16LE", "\xFF\xFE"},
    {"UTF-16BE with its mark", "UTF-16BE", "\xFE\xFF"},
    {"Windows-1252", "WINDOWS-1252", ""},
};

// UTF-8 text as a file in the encoding.
inline std::string windows_file(std::string_view utf8, const windows_encoding& encoding)
{
    std::string bytes;
    // The callback for characters the charset lacks returns false for all of them, so the
    // EXPECT_TRUE below flags any test text that does not fit the charset.
    const auto lacking = [](char32_t, std::size_t, std::string&) { return false; };
    EXPECT_TRUE(core::encode_utf8_text(utf8, encoding.charset, bytes, lacking)) << encoding.name;
    // The mark is placed before the encoded bytes, so it sits at the very start of the file.
    return std::string(encoding.mark) + bytes;
}

// A started application whose views edit headless documents on a manual queue.
struct view_fixture : doc_manager_fixture, ::testing::Test {
    // Points the host at the fixture's queue and replaces the document factory, so each view gets
    // a headless document on pages that shares clip.
    view_fixture()
    {
        host.set_ui_queue(&queue);
        context.services.document_factory = [this](html::document_host& document_host) -> std::unique_ptr<html::document> {
            // Tests clear factory_works to make editor creation fail and exercise the reporting
            // and frame-closing path.
            if (!factory_works)
                return nullptr;
            html::headless_ports ports;
            ports.queue = &pages;
            ports.clip = clip;
            return html::make_headless_document(document_host, ports);
        };
        context.services.clipboard = clip;
    }

    // A document of the kind with its view and frame, the view's initial update run.
    template <class Doc = CWizardDoc, class View = CWizardView>
    std::unique_ptr<Doc> open(const std::string& path = {})
    {
        // Order matters: the view gets its document and frame before OnInitialUpdate, and
        // pages.run_pending then drains the page work the update queued.
        auto document = std::make_unique<Doc>(context, &manager());
        if (!path.empty())
            EXPECT_TRUE(document->OnOpenDocument(path));
        // Replaces any earlier view, so after each call view belongs to the newest document;
        // earlier documents keep no view from the fixture.
        view = std::make_unique<View>(context, &manager());
        view->SetDocument(document.get());
        view->SetFrame(&frame);
        document->AddView(*view);
        view->OnInitialUpdate();
        pages.run_pending();
        return document;
    }
    // Each helper below fetches the view's document pair afresh, so it follows a reload such as
    // load or LoadBlankPage.
    editing::document_pair pair() { return view->GetHTMLDocument(); }
    html::element_ptr by_id(std::string_view id) { return pair().document->all()->item(id); }
    void load(const std::string& page)
    {
        // Every load writes the same page.htm in the test folder, overwriting the page before it.
        auto file = folder() + "/page.htm";
        write(file, page);
        ASSERT_EQ(view->site()->Load(file), html::S_OK);
        pages.run_pending();
    }
    void caret_at_end_of(std::string_view id)
    {
        // collapse(false) collapses the range to its end, so the caret sits after the element's
        // last character and typed or pasted text lands there.
        auto range = pair().document->selection()->create_range();
        ASSERT_EQ(range->move_to_element_text(by_id(id)), html::S_OK);
        range->collapse(false);
        range->select();
    }
    std::string body_html()
    {
        std::string out;
        pair().document->body()->inner_html(out);
        return out;
    }

    // Manual queue for the documents' page work; nothing queued runs until run_pending is called.
    html::manual_ui_queue pages;
    // One clipboard shared by the host services and every headless document, so cut and paste in
    // the tests meet.
    std::shared_ptr<html::clipboard> clip = std::make_shared<html::clipboard>();
    bool factory_works = true;
    recording_frame frame;
    // Owned by the fixture rather than by the document; loops reset it to drop the view between
    // rounds while the round's documents still exist.
    std::unique_ptr<CWizardView> view;
};

}
