#pragma once

// The web view of a preview: a page file shown as a recipient's mail reader shows it, its
// scripts not run and its links going nowhere.

#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace html::onscreen {

// A new view loading the file address, whose page process reads `folder` (where the page's
// pictures are); `loaded` runs once, when the load has ended however it ended.
GtkWidget* make_preview_view(const std::string& url, const std::string& folder, std::function<void()> loaded);

}
