#pragma once

#include "platform/ui/doc_manager.h"
#include "shell/documents/message_view.h"

#include <optional>
#include <string>

namespace shell::testing {

// The editing view as the message document sees it: a page held as text.
class FakeMessageView final : public platform::ui::View, public MessageView {
public:
    static constexpr std::string_view start_page = "<html><body></body></html>";
    std::optional<std::string> page = std::string("<html><body><p>new message</p></body></html>");
    std::string shown;
    int start_pages = 0;
    bool form_mode = false;
    bool secure = false;
    // The page's hidden inputs "KDV-form" and "KDV-db".
    std::string form_name_in_page;
    std::string database_in_page;
    bool submit = true;
    int redirect_updates = 0;
    shell::broadcast_form form;
    // The editor holds a page but cannot give it (its reading failed).
    bool page_unreadable = false;

    bool has_page() const override { return page.has_value(); }
    bool write_page_text(unsigned, const page_output& output) override
    {
        if (page && !page_unreadable)
            output.write(*page);
        return page.has_value() && !page_unreadable;
    }
    void show_page(std::string html) override
    {
        shown = html;
        page = std::move(html);
    }
    void navigate_to_start_page() override
    {
        ++start_pages;
        page = std::string(start_page);
    }
    bool form_creation_mode() const override { return form_mode; }
    void set_form_creation_mode(bool on) override { form_mode = on; }
    void set_secure_submission(bool on) override { secure = on; }
    // As the editing view: with no saved page, a page that shows nothing is unchanged.
    bool is_page_unchanged(const shell::stored_page& saved_page) override
    {
        return page && (saved_page.is(*page) || (saved_page.empty() && *page == start_page));
    }
    std::string form_field(std::string_view name) override
    {
        return name == "KDV-form" ? form_name_in_page : name == "KDV-db" ? database_in_page : "";
    }
    void set_form_registration(const std::string& form_name, const std::string& database) override
    {
        form_name_in_page = form_name;
        database_in_page = database;
    }
    bool has_submit_input() override { return submit; }
    const shell::broadcast_form& broadcast_form() const override { return form; }
    void set_broadcast_form(shell::broadcast_form given) override { form = std::move(given); }
    void UpdateRedirectScript() override { ++redirect_updates; }
};

}
