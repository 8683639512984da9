#pragma once

// The document of the HTML-lite message: the body part edited on its own in the HTML-lite
// frame. A save writes the edited page into the ".htm" twin and the HTML-lite body the page
// makes into the document's file, both or neither.

#include "shell/documents/wizard_doc.h"

namespace shell {

class CHTMLLiteWizardView;

class CHTMLLiteWizardDoc final : public CWizardDoc {
public:
    using CWizardDoc::CWizardDoc;

    unsigned GetBodyPartNameId() const override { return 3092; } // "HTML-lite body part"
    int DocumentKind() const override { return 1; }
    // The edited page into the ".htm" twin, the lite body into the file, and the objects
    // the body refers to recorded for the kind. Without a view, without an editing document,
    // or when a file cannot be written, the user is told and neither file changes.
    bool Serialize(const std::string& path) override;

private:
    CHTMLLiteWizardView* FindLiteView() const;
};

}
