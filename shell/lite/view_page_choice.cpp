/*
 * Answers the conversion layer's questions about which page a view should show, taking the answers
 * from the program's document manager. Every manager query reports nothing when no manager is
 * given. initial_page_file asks conversion::view_page_for for a page, keeps it when it is a file
 * that exists, and otherwise falls back to the document's own file or an empty path.
 */
#include "shell/lite/view_page_choice.h"

#include "conversion/bodies/body_error.h"
#include "core/log/trace_log.h"
#include "shell/documents/talverin_doc_manager.h"

#include <filesystem>

namespace shell {

namespace {

bool is_file(const std::string& path)
{
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    // An empty path is refused before the check.
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}

program_view_page_source::program_view_page_source(int edit_mode, const CTalverinDocManager* manager,
    std::string document_path, int document_kind, conversion::body_passes& passes)
    : edit_mode_(edit_mode), manager_(manager), document_path_(std::move(document_path)),
      document_kind_(document_kind), passes_(passes)
{
}

int program_view_page_source::template_index_by_extension(std::string_view extension) const
{
    // Without a manager or an extension there is no template, shown as -1.
    if (!manager_ || extension.empty())
        return -1;
    // Adds the dot the manager's extensions carry. For example, "htm" is looked up as ".htm".
    const int index = manager_->GetTemplateIndexByExtension("." + std::string(extension));
    // Only indexes below 3 count. A match at index 3 or above is reported as -1, the same as no
    // match.
    return index < 3 ? index : -1;
}

bool program_view_page_source::doc_file_exists(int kind) const { return manager_ && manager_->DocFileExists(kind); }

std::string program_view_page_source::doc_file_path(int kind) const
{
    return manager_ ? manager_->GetDocFileName(kind, true) : std::string();
}

std::string initial_page_file(conversion::view_page_source& source, core::file_path& derived)
{
    // Only body_error is caught and traced. Any other exception reaches the caller.
    try {
        auto page = conversion::view_page_for(source);
        // A page is used only when it is a file that is on disk. It is moved into derived so that
        // the caller holds it for as long as the view shows it.
        if (page.kind == conversion::view_page::kind_type::file && is_file(page.file.path())) {
            derived = std::move(page.file);
            return derived.path();
        }
    } catch (const conversion::body_error& error) {
        TRACE_LOG("initial_page_file() -- %s\n", error.what());
    }
    // A stored body without its twin, or none to derive: the document's own content.
    const auto own = source.document_path();
    // Empty tells the view to show its default page.
    return is_file(own) ? own : std::string();
}

}
