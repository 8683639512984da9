#include "shell/lite/html_lite_wizard_doc.h"

#include "core/log/trace_log.h"
#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"
#include "platform/ui/ui_host.h"
#include "shell/app_context.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/lite/html_lite_wizard_view.h"

#include <limits>
#include <unistd.h>

namespace shell {

namespace {

constexpr unsigned IDS_SAVE_FAILED = 34985; // "The message could not be saved: %1"
// The page as the twin keeps it: normalised, XMP sections kept.
constexpr unsigned twin_page_flags = 0x41;
// The lite body as it is saved: normalised, recorded, known objects first, with entities.
constexpr unsigned lite_save_flags = 0x27;

// What a file held before it is replaced; none when it did not exist.
std::optional<std::string> previous_content(const std::string& path)
{
    auto read = platform::files::read_regular_file(path, std::numeric_limits<std::size_t>::max());
    if (read.result != platform::files::regular_file::outcome::read)
        return std::nullopt;
    return std::move(read.bytes);
}

}

CHTMLLiteWizardView* CHTMLLiteWizardDoc::FindLiteView() const
{
    for (auto* view : views())
        if (auto* lite = dynamic_cast<CHTMLLiteWizardView*>(view))
            return lite;
    return nullptr;
}

void CHTMLLiteWizardDoc::report_save_failure(const std::string& why) const
{
    TRACE_LOG("CHTMLLiteWizardDoc::Serialize() - %s\n", why.c_str());
    context().services.ui.message_box(IDS_SAVE_FAILED, platform::prompts::MB_OK | platform::prompts::MB_ICONERROR, {why});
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
    // Both files or neither: the twin is put back when the body cannot be written.
    const auto twin = path_with_extension(path, "htm");
    const auto twin_before = previous_content(twin);
    if (auto error = platform::files::atomic_write(twin, page, 0644)) {
        report_save_failure("\"" + twin + "\": " + error.message());
        return false;
    }
    if (auto error = platform::files::atomic_write(path, *body, 0644)) {
        report_save_failure("\"" + path + "\": " + error.message());
        if (twin_before ? static_cast<bool>(platform::files::atomic_write(twin, *twin_before, 0644))
                        : ::unlink(twin.c_str()) != 0)
            TRACE_LOG("CHTMLLiteWizardDoc::Serialize() - %s could not be put back\n", twin.c_str());
        return false;
    }
    if (auto* documents = manager())
        documents->dictionary().CollectReferencedObjects(DocumentKind(), *body, true);
    return true;
}

}
