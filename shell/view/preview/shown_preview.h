#pragma once

// The previews: a page written into a private ".html" file and shown in a window of its own.

#include "platform/ui/ui_host.h"
#include "shell/view/preview/preview_page.h"

#include <optional>
#include <string>
#include <vector>

namespace shell {

class TemporaryPaths;

inline constexpr unsigned IDS_PREVIEW_FEATURES = 20006;
inline constexpr unsigned IDS_NO_PAGE_VIEWER = 20991;

// Where and how a preview shows.
struct preview_window {
    platform::ui::UiHost& host;
    // A file another program reads later is removed at exit.
    TemporaryPaths& temporary_paths;
    // The screen, whose centred quarter a preview takes without a view.
    platform::ui::rect screen;
    // The area of the view that asked, in screen coordinates; the page gets its size.
    std::optional<platform::ui::rect> view_area;
};

class special_preview {
public:
    // `folder`: where the file is written; empty for the program's temporary folder.
    special_preview(std::string page, std::string folder, std::string title);
    virtual ~special_preview() = default;

    const std::string& page() const { return page_; }

    // Writes the page to a new file (mode 0600, a unique name ending ".html") and shows it.
    // A window that closed takes the file with it; a file handed to another program stays
    // until the program ends; a page nobody could show is said in a message and its file
    // removed. Throws std::runtime_error when the file cannot be written.
    void show(const preview_window& window) const;

private:
    std::string page_;
    std::string folder_;
    std::string title_;
};

// The message text (markup already, line breaks as "<br>") in the default font.
class special_text_preview final : public special_preview {
public:
    special_text_preview(std::string_view text, std::string title, const preview_font& font);
};

// A page as it is, under the title.
class special_html_preview : public special_preview {
public:
    special_html_preview(std::string_view html, std::string folder, std::string title);
};

// An HTML-lite page: its body content in the default font, under the title.
class special_litehtml_preview final : public special_html_preview {
public:
    special_litehtml_preview(std::string_view html, std::string folder, std::string title, const preview_font& font,
        const std::vector<int>& sizes);
};

// A preview shown by the host on the screen of its queue (a default screen without one).
preview_window make_preview_window(platform::ui::UiHost& host, TemporaryPaths& temporary_paths,
    std::optional<platform::ui::rect> view_area);

// The page area: the view's, else the centred quarter of the screen.
platform::ui::rect preview_area(const preview_window& window);

}
