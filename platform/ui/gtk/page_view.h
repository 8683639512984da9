#pragma once

// Pages shown in the screen's own windows (the previews). The web engine lives in the module
// of the on-screen HTML view, which gives the screen the widget that shows a page when it is
// loaded; without it a page goes to the desktop's browser.

#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace platform::ui::gtk {

// A new widget showing the page at the file address, which reads the files of `folder`;
// `loaded` runs once, when the load has ended however it ended. Null when none can be made.
using page_view_maker = GtkWidget* (*)(const std::string& url, const std::string& folder, std::function<void()> loaded);

void set_page_view_maker(page_view_maker maker);

}
