#pragma once

// The view of the HTML-lite message and the base of the HTML message's view: the editing
// view with the lite body producer and preview, the formatting and colour commands of the
// lite editor, the hover tip over links and the object commands.

#include "shell/view/wizard_view.h"

#include <optional>
#include <string>

namespace shell {

class CHTMLLiteWizardView : public CWizardView {
public:
    CHTMLLiteWizardView(AppContext& context, CTalverinDocManager* manager);

    // The HTML-lite body of the page: the page as the component saves it, through the
    // document manager's scan with the flags, then the HTML-lite conversion (with entities
    // when flag bit 0x20 is set). None without an editing document or when the conversion
    // failed; throws com_error when the page cannot be saved.
    virtual std::optional<std::string> AdjustDictContent(unsigned flags);

protected:
    // The document's ".htm" twin when it has one (the page last edited), else its file.
    void LoadInitialPage() override;
};

// The factories of the second template: the HTML-lite document and its view, over the
// document manager `manager` gives once the application has made it.
void install_lite_document(AppContext& context, std::function<platform::ui::DocManager*()> manager);

}
