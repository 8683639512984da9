/*
 * Holds a preview's page, folder and title, with each subclass building its page in its
 * constructor: the text page, the titled HTML page, or that page with the default font applied
 * first. show writes the page to a private temporary ".html" file and asks the host to show it,
 * and how the host answers decides what happens to the file. make_preview_window and preview_area
 * fix the screen and the area the page is shown in.
 */
#include "shell/view/preview/shown_preview.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/page_charset.h"
#include "core/url/file_url.h"
#include "core/util/strings.h"
#include "platform/strings/string_table.h"
#include "shell/temporary_paths.h"

#include <stdexcept>

namespace shell {

special_preview::special_preview(std::string page, std::string folder, std::string title)
    : page_(std::move(page)), folder_(std::move(folder)), title_(std::move(title))
{
}

preview_window make_preview_window(platform::ui::UiHost& host, TemporaryPaths& temporary_paths,
    std::optional<platform::ui::rect> view_area)
{
    // A host without a UI queue uses the default screen.
    const auto* queue = host.ui_queue();
    return {host, temporary_paths, queue ? queue->screen() : platform::ui::default_screen, view_area};
}

platform::ui::rect preview_area(const preview_window& window)
{
    // The view's area is used only when it has a positive width and height.
    if (window.view_area && window.view_area->width() > 0 && window.view_area->height() > 0)
        return *window.view_area;
    const auto& screen = window.screen;
    // On a screen of 0,0,1600,1200, side is 600 and edge is 450, which gives the rect
    // 600,450,1000,750.
    const int side = screen.width() * 3 / 8;
    const int edge = screen.height() * 3 / 8;
    return {screen.left + side, screen.top + edge, screen.right - side, screen.bottom - edge};
}

void special_preview::show(const preview_window& window) const
{
    // An empty folder means standard_folder_path(0).
    const auto folder = folder_.empty() ? core::standard_folder_path(0) : folder_;
    auto file = core::create_private_temp_file(folder, "html", true);
    // A UTF-8 page that names no charset would be read in a Western one: the byte-order mark
    // says what it is.
    if (file.path().empty() || !core::write_file_bytes(file.path(), std::string(core::utf8_mark_for_undeclared(page_)) + page_))
        throw std::runtime_error("The preview could not be written into " + folder + ".");

    const auto area = preview_area(window);
    const auto features = window.host.strings().text(IDS_PREVIEW_FEATURES);
    TRACE_LOG("special_preview::show() -- %s: %s\n", file.c_str(),
        core::format_string(features.c_str(), area.width(), area.height()).c_str());
    const platform::ui::PageWindow page {file.path(), core::make_file_url(file.path()), title_, area, true, true};
    // When the page is handed over, the file is kept and registered with temporary_paths, so it
    // outlives `file` and goes at exit. When no viewer could show it, the user is told in a
    // message box.
    switch (window.host.show_page(page)) {
    case platform::ui::page_shown::closed:
        break;
    case platform::ui::page_shown::handed_over:
        file.keep();
        window.temporary_paths.add(file.path());
        break;
    case platform::ui::page_shown::failed:
        window.host.message_box(IDS_NO_PAGE_VIEWER, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
        break;
    }
}

// The title is used both inside the page and as the window title, so it is passed on as a copy,
// never moved.
special_text_preview::special_text_preview(std::string_view text, std::string title, const preview_font& font)
    : special_preview(text_preview_page(text, title, font), {}, title)
{
}

special_html_preview::special_html_preview(std::string_view html, std::string folder, std::string title)
    : special_preview(set_page_title(html, title), std::move(folder), title)
{
}

// The default font goes in before the page is titled by special_html_preview.
special_litehtml_preview::special_litehtml_preview(std::string_view html, std::string folder, std::string title,
    const preview_font& font, const std::vector<int>& sizes)
    : special_html_preview(apply_default_font(html, font, sizes), std::move(folder), std::move(title))
{
}

}
