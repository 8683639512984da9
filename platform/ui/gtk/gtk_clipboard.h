#pragma once

// The desktop's clipboard: text/html and text/plain (and any other type by its name) put
// there as this program's, served to other programs on request; what another program put
// there is asked for and waited for in the queue's run_until. Another program taking the
// clipboard wakes the queue, so a wait for `owns` sees it at once. The types another
// program offers are asked for once after each change of the clipboard (where the display
// tells of changes), so `has` costs nothing however often it is asked. Stored for the
// others when the screen ends, where a clipboard manager takes it.

#include "platform/clipboard/clipboard.h"

#include <optional>
#include <string>
#include <vector>

typedef struct _GtkClipboard GtkClipboard;
typedef struct _GObject GObject;

namespace platform::ui::gtk {

class gtk_screen;

class gtk_clipboard final : public clipboard::system_clipboard {
public:
    explicit gtk_clipboard(gtk_screen& screen);
    ~gtk_clipboard() override;

    std::optional<std::string> get(std::string_view type) override;
    bool has(std::string_view type) override;
    void set(clipboard::format_map formats) override;
    bool owns() const override;
    void store();

private:
    gtk_screen& screen_;
    GtkClipboard* clipboard_;
    GObject* owner_;
    unsigned long owner_change_ = 0;
    clipboard::format_map held_;
    // What another program offers: its types, and whether they include text, as last asked.
    std::vector<std::string> offered_;
    bool offers_text_ = false;
    unsigned long changes_ = 0; // of the clipboard, as the display told them
    std::optional<unsigned long> offered_at_; // the count of changes the answer is of
    bool changes_told_ = false; // the display tells of each change of the clipboard
};

}
