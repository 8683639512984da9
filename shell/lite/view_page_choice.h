#pragma once

// The page a message view shows first, chosen by the document's kind over the document
// manager's stored bodies and the program's page passes.

#include "conversion/bodies/page_head.h"

#include <string>

namespace shell {

class CTalverinDocManager;

// The view's page choice as the program answers it: the edit mode, the view's document and
// the document manager (none: nothing is chosen).
class program_view_page_source final : public conversion::view_page_source {
public:
    program_view_page_source(int edit_mode, const CTalverinDocManager* manager, std::string document_path,
        int document_kind, conversion::body_passes& passes);

    int edit_mode() const override { return edit_mode_; }
    bool has_document_manager() const override { return manager_ != nullptr; }
    std::string document_path() const override { return document_path_; }
    int document_kind() const override { return document_kind_; }
    // The manager's extensions carry their dot, the path's extension does not.
    int template_index_by_extension(std::string_view extension) const override;
    bool doc_file_exists(int kind) const override;
    std::string doc_file_path(int kind) const override;
    std::string working_extension() const override { return "htm"; }
    conversion::body_passes& passes() override { return passes_; }

private:
    int edit_mode_;
    const CTalverinDocManager* manager_;
    std::string document_path_;
    int document_kind_;
    conversion::body_passes& passes_;
};

// The file the view loads: the chosen page when it exists (a derived body is kept in
// `derived` while the view shows it), else the document's own file; empty when neither
// exists (the view shows its default page). A body that cannot be derived is traced and the
// document's own file is shown.
std::string initial_page_file(conversion::view_page_source& source, core::file_path& derived);

}
