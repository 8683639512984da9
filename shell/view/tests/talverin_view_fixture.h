/*
 * Builds a gtest fixture that starts the application with the message document, message view and
 * text document installed. Every document is headless, and its page work waits in the manual queue
 * `pages` until a helper drains it. Tests create or open a message, then reach its document, view
 * and HTML pair through accessors that look up the current document on each call. Caret placement
 * and typing go through the document's selection and input.
 */
#pragma once

#include "html/headless/headless_document.h"
#include "html/ui_queue.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/wizard_doc.h"
#include "shell/documents/testing/recording_conversion.h"
#include "shell/tests/app_fixture.h"
#include "shell/view/talverin_view.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace shell::testing {

// A started application whose first template makes HTML messages shown in their editing
// view, on headless documents run from a manual queue.
struct talverin_view : app_fixture, ::testing::Test {
    talverin_view()
    {
        std::filesystem::create_directories(folder);
        // The host uses the fixture's queue, but documents post page work to pages, so a shown
        // page is applied only when run_pending drains it.
        host.set_ui_queue(&queue);
        // Each document is made headless and shares clip with the services clipboard set below.
        context.services.document_factory = [this](html::document_host& document_host) {
            html::headless_ports ports;
            ports.queue = &pages;
            ports.clip = clip;
            return html::make_headless_document(document_host, ports);
        };
        context.services.clipboard = clip;
        context.conversion = std::make_unique<RecordingConversion>();
        // The lambdas read app->doc_manager() only when called, after start() has run.
        install_message_document(context, [this] { return app->doc_manager(); });
        install_message_view(context, [this] { return app->doc_manager(); });
        install_text_document(context, [this] { return app->doc_manager(); });
        // EXPECT instead of ASSERT: a failed start is recorded and the constructor still
        // completes.
        EXPECT_TRUE(start().runs());
    }

    // After open() or another new_message, these accessors follow the newest document; view()
    // needs that document's view to be a CTalverinView.
    CTalverinDocManager& manager() { return static_cast<CTalverinDocManager&>(*app->doc_manager()); }
    CTalverinDoc& doc() { return *context.current_document; }
    CTalverinView& view() { return *dynamic_cast<CTalverinView*>(doc().view()); }
    editing::document_pair pair() { return view().GetHTMLDocument(); }

    void new_message(const std::string& page)
    {
        // The first drain lets the new document finish before show_page replaces its page; the
        // second applies the shown page so callers see it in pair().
        ASSERT_EQ(manager().on_file_new(), platform::ui::DocManager::Outcome::opened);
        pages.run_pending();
        view().show_page(page);
        pages.run_pending();
    }
    void open(const std::string& anchor)
    {
        ASSERT_EQ(manager().open_document_file(anchor), platform::ui::DocManager::Outcome::opened);
        pages.run_pending();
    }
    std::string body_text()
    {
        std::string text;
        pair().document->body()->inner_text(text);
        return text;
    }
    // Puts the caret that many characters into the text of the element with that id.
    void caret_in_text(std::string_view id, long characters)
    {
        // Example: id "d" holding "abcd" with 2 leaves the caret between b and c. The first
        // collapse moves both ends to the start, move_start steps 2 characters, and the second
        // collapse makes a point there.
        auto range = pair().document->selection()->create_range();
        ASSERT_EQ(range->move_to_element_text(pair().document->all()->item(id)), html::S_OK);
        range->collapse(true);
        range->move_start("character", characters);
        range->collapse(true);
        range->select();
    }
    // Types at the end of the element with that id.
    void type_after(std::string_view id, std::string_view text)
    {
        auto range = pair().document->selection()->create_range();
        ASSERT_EQ(range->move_to_element_text(pair().document->all()->item(id)), html::S_OK);
        // Collapsing to the end puts the caret after the last character; with empty text this only
        // places the caret before an insert command.
        range->collapse(false);
        range->select();
        pair().document->input().type_text(text);
    }

    std::string folder = test.root.path() + "/docs";
    html::manual_ui_queue pages;
    std::shared_ptr<html::clipboard> clip = std::make_shared<html::clipboard>();
};

}
