/*
 * Titles the editor's document from the picture path and decides at close whether the map must be
 * written first. The write is left to the first attached view, whose write_map clears the modified
 * flag only when it succeeds.
 */
#include "imagemap/kestrom_doc.h"

#include "imagemap/kestrom_view.h"

namespace imagemap {

using namespace platform::ui;

std::string picture_title(const std::string& picture_path)
{
    // Either separator counts, so "C:\maps/logo.gif" gives "logo.gif"; a path ending in a
    // separator gives an empty title.
    const auto slash = picture_path.find_last_of("/\\");
    return slash == std::string::npos ? picture_path : picture_path.substr(slash + 1);
}

CKestromDoc::CKestromDoc(KestromContext& context) : Document(&context.host), context_(context) { }

bool CKestromDoc::OnNewDocument()
{
    SetTitle(picture_title(context_.settings.picture_path));
    return true;
}

CKestromView* CKestromDoc::view() const
{
    return views().empty() ? nullptr : dynamic_cast<CKestromView*>(views().front());
}

bool CKestromDoc::SaveModified()
{
    if (!IsModified())
        return true;
    switch (context_.host.message_box(IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: {
        // The flag clears only once the map is written, so a refused close asks again.
        auto* shown = view();
        return shown && shown->write_map() == CKestromView::save_outcome::written;
    }
    case IDNO:
        SetModifiedFlag(false);
        return true;
    default:
        return false;
    }
}

}
