#pragma once

#include "imagemap/kestrom_context.h"
#include "platform/ui/doc_manager.h"

namespace imagemap {

class CKestromView;

// The editor's document: its title and modified flag; the areas live in the view.
class CKestromDoc final : public platform::ui::Document {
public:
    explicit CKestromDoc(KestromContext& context);

    // The title is the picture's file name.
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string&) override { return false; }
    // Closing: a modified map asks "Do you want to save the changes?". Yes writes it (and
    // without a map path, or when the write fails, the user is told and the document stays
    // open and modified); No drops the changes; Cancel stays. True when it may close.
    bool SaveModified() override;

private:
    CKestromView* view() const;
    KestromContext& context_;
};

// The picture path's file name: what follows its last "/" or "\" (all of it without one).
std::string picture_title(const std::string& picture_path);

}
