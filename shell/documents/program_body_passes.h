#pragma once

// The message-body transforms' passes as the program runs them: the off-screen page
// loader's text and alignment passes and page text, and the open message's pull files and
// click-tos by number or placeholder name, and as the texts the pictures showing them stand for.

#include "conversion/bodies/body_passes.h"
#include "editing/site/page_loader.h"
#include "objects/object_records.h"

#include <functional>
#include <optional>

namespace shell {

class ProgramBodyPasses final : public conversion::body_passes, private conversion::object_text_lookup {
public:
    // The objects the pages' marks name, asked for at each use: the open message's may change
    // or be gone between conversions (null then).
    using object_source = std::function<const object_maps*()>;

    // Without page services every page pass fails (traced); without objects none is known.
    ProgramBodyPasses(std::optional<editing::page_services> page_services, object_source objects = {})
        : page_services_(std::move(page_services)), objects_(std::move(objects))
    {
    }

    bool reparse_html_text_pass(std::string& text) override;
    bool reparse_html_alignment_pass(std::string& text, bool flag) override;
    std::optional<std::string> get_page_text(const std::string& path) override;
    std::optional<std::string> find_pull_name(int kind, int number) const override;
    std::optional<std::string> find_pull_name_by_placeholder(std::string_view placeholder) const override;
    std::optional<std::string> pull_folder() const override { return std::nullopt; }
    const conversion::object_text_lookup* object_texts() const override { return objects() ? this : nullptr; }

private:
    const object_maps* objects() const { return objects_ ? objects_() : nullptr; }
    // A pull file's name with its picture's text; a click-to's target.
    std::optional<pull_file> find_pull_file(int number) const override;
    std::optional<std::string> find_clickto_text(int number) const override;

    std::optional<editing::page_services> page_services_;
    object_source objects_;
};

}
