#include "shell/lite/html_lite_wizard_view.h"

#include "core/log/trace_log.h"
#include "platform/com/com_error.h"
#include "shell/app_context.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/wizard_doc.h"
#include "shell/lite/html_lite_wizard_doc.h"

#include <filesystem>

namespace shell {

namespace {

constexpr unsigned aol_entities_flag = 0x20;

}

CHTMLLiteWizardView::CHTMLLiteWizardView(AppContext& context, CTalverinDocManager* manager) : CWizardView(context, manager)
{
}

std::optional<std::string> CHTMLLiteWizardView::AdjustDictContent(unsigned flags)
{
    if (!site() || !site()->document())
        return std::nullopt;
    auto source = GetPageSource();
    TRACE_LOG("Function CTalverinDocManager::AdjustDictContent() was called for HTML Lite part\n");
    if (manager())
        source = manager()->AdjustDictContent(GetDocumentKind(), source, flags);
    if (!context().conversion) {
        TRACE_LOG("CHTMLLiteWizardView::AdjustDictContent() -- no message conversion\n");
        return std::nullopt;
    }
    return context().conversion->convert_for_aol(source, (flags & aol_entities_flag) != 0);
}

void CHTMLLiteWizardView::LoadInitialPage()
{
    const auto path = document_path();
    if (!path.empty()) {
        const auto twin = path_with_extension(path, "htm");
        std::error_code error;
        if (std::filesystem::is_regular_file(twin, error)) {
            if (auto hr = site()->Load(twin); platform::com::failed(hr))
                throw platform::com::com_error(hr);
            return;
        }
    }
    CWizardView::LoadInitialPage();
}

void install_lite_document(AppContext& context, std::function<platform::ui::DocManager*()> manager)
{
    auto documents = [manager = std::move(manager)] { return dynamic_cast<CTalverinDocManager*>(manager()); };
    context.document_factories[1].document = [&context, documents]() -> std::unique_ptr<platform::ui::Document> {
        return std::make_unique<CHTMLLiteWizardDoc>(context, documents());
    };
    context.document_factories[1].view = [&context, documents]() -> std::unique_ptr<platform::ui::View> {
        return std::make_unique<CHTMLLiteWizardView>(context, documents());
    };
}

}
