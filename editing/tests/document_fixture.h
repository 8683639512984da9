/*
 * Gives each editing test a fresh headless document whose UI work goes to a manual queue and whose
 * host calls are recorded. Tests load a page, then reach it through pair(), by_id or body_html.
 */
#pragma once

#include "editing/document/editing_commands.h"
#include "html/contract/document_contract.h"
#include "html/headless/headless_document.h"
#include "platform/testing/test_services.h"
#include "platform/ui/dialog_template.h"

#include <gtest/gtest.h>

namespace editing::testing {

// The program's own dialog templates.
inline const platform::ui::DialogTemplates& program_templates()
{
    // Loaded once on first use and shared by every test in the process.
    static const auto loaded
        = platform::ui::DialogTemplates::load(platform::testing::share_folder() + "/talverin/dialogs.txt");
    return loaded;
}

// A headless document loaded with a page, and its pair.
struct document_fixture : ::testing::Test {
    document_fixture()
    {
        html::headless_ports ports;
        ports.queue = &queue;
        doc = html::make_headless_document(host, ports);
    }
    void load(std::string_view page)
    {
        ASSERT_EQ(doc->load_bytes(page), html::S_OK);
        // Running the queue after loading lets queued work finish before the test looks at the
        // document.
        queue.run_pending();
    }
    document_pair pair() { return document_pair::of(*doc); }
    std::string body_html()
    {
        std::string out;
        doc->body()->inner_html(out);
        return out;
    }
    html::element_ptr by_id(std::string_view id) { return doc->all()->item(id); }

    // Declared before doc, so queue and host outlive the document, which is destroyed first.
    html::manual_ui_queue queue;
    html::contract::recording_host host;
    std::unique_ptr<html::document> doc;
};

}
