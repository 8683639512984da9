/*
 * Saves the HTML-lite document through its editor view. Serialize reads the edited page and the
 * lite body made from it, writes both with write_body_files, and only then records the objects the
 * body refers to. Every failure is reported with report_save_failure and returns false before
 * anything is written.
 */
#include "shell/lite/html_lite_wizard_doc.h"

#include "shell/app_context.h"
#include "shell/documents/page_bodies.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/lite/html_lite_wizard_view.h"

#include <optional>

namespace shell {

namespace {

// The page as the twin keeps it: normalised, XMP sections kept.
constexpr unsigned twin_page_flags = 0x41;

}

// Returns the first view of the lite type, or null when the document has none.
CHTMLLiteWizardView* CHTMLLiteWizardDoc::FindLiteView() const
{
    for (auto* view : views())
        if (auto* lite = dynamic_cast<CHTMLLiteWizardView*>(view))
            return lite;
    return nullptr;
}

bool CHTMLLiteWizardDoc::Serialize(const std::string& path)
{
    auto* view = FindLiteView();
    if (!view) {
        report_save_failure("the HTML-lite body has no editor");
        return false;
    }
    std::string page;
    std::optional<std::string> body;
    // Exceptions from reading the page or making the body are reported instead of propagated, so a
    // failed save never escapes Serialize.
    try {
        page = view->GetPageHTML(twin_page_flags);
        body = view->AdjustDictContent(lite_save_flags);
    } catch (const std::exception& e) {
        report_save_failure(std::string("the page could not be read: ") + e.what());
        return false;
    }
    if (!body) {
        report_save_failure("the HTML-lite body could not be made from the page");
        return false;
    }
    // A false result ends the save before any objects are recorded.
    if (!write_body_files(path, page, *body))
        return false;
    // Without a manager the objects are not recorded, but the save still succeeds.
    if (auto* documents = manager())
        documents->dictionary().CollectReferencedObjects(DocumentKind(), *body, true);
    return true;
}

}
