#include "conversion/vocabulary/page_forms.h"

#include "conversion/vocabulary/vocabulary_texts.h"
#include "core/markup/ascii.h"
#include "core/markup/copying_callback.h"
#include "core/markup/html_tag.h"

namespace conversion {

namespace {

using hevtools::markup::html::at;
using hevtools::markup::html::el;
using hevtools::markup::html::is;

// Which FORM tags go: reads the version from the GENERATOR declaration as the page goes by.
class wrapper_form_rule {
public:
    bool found() const { return found_; }

    // Whether the start (or empty) tag is a FORM that goes.
    bool drops(const core::markup_tag& tag)
    {
        if (is(tag, el::META) && core::equal_ignoring_case(core::unquoted_attribute_value(tag, at::name), generator_meta_name))
            version_ = read_generator_version(core::unquoted_attribute_value(tag, at::content));
        if (!is(tag, el::FORM))
            return false;
        // Only a page that names an earlier version of ours is an old one; a page that names no
        // version (no GENERATOR, another tool's) holds the user's own forms.
        if ((version_[0] > 0 && version_[0] < 3) || found_) {
            found_ = true;
            return true;
        }
        if (core::equal_ignoring_case(core::unquoted_attribute_value(tag, at::name), wrapper_form_name)) {
            found_ = true;
            return true;
        }
        return false;
    }

private:
    program_version version_ {};
    bool found_ = false;
};

// Reads the page up to the first FORM that goes, copying nothing; keeps that FORM's action.
class form_finder : public hevtools::markup::null_parser_callback {
public:
    bool found() const { return rule_.found(); }
    const std::string& action() const { return action_; }

    bool on_empty_tag(core::markup_tag& tag, std::size_t) override { return !drops(tag); }
    bool on_start_tag(core::markup_tag& tag, std::size_t) override { return !drops(tag); }

private:
    bool drops(const core::markup_tag& tag)
    {
        if (!rule_.drops(tag))
            return false;
        action_ = core::unquoted_attribute_value(tag, at::action);
        return true;
    }

    wrapper_form_rule rule_;
    std::string action_;
};

form_finder find_wrapper(std::string_view page)
{
    form_finder finder;
    core::markup_parser reader(true);
    core::run_markup_parser(finder, page.data(), page.data() + page.size(), hevtools::markup::html::html_dtd(), reader);
    return finder;
}

class form_remover : public hevtools::markup::copying_parser_callback {
public:
    explicit form_remover(std::string& output) : copying_parser_callback(output) { }

    bool found() const { return rule_.found(); }

    bool on_empty_tag(core::markup_tag& tag, std::size_t position) override
    {
        return rule_.drops(tag) || copying_parser_callback::on_empty_tag(tag, position);
    }
    bool on_start_tag(core::markup_tag& tag, std::size_t position) override
    {
        return rule_.drops(tag) || copying_parser_callback::on_start_tag(tag, position);
    }
    bool on_end_tag(core::markup_tag& tag, std::size_t position) override
    {
        if (is(tag, el::FORM) && rule_.found())
            return true;
        return copying_parser_callback::on_end_tag(tag, position);
    }

private:
    wrapper_form_rule rule_;
};

}

std::optional<std::string> page_without_forms(std::string_view page)
{
    // Most pages hold no wrapper: they are only read, never copied.
    if (!find_wrapper(page).found())
        return std::nullopt;
    std::string out;
    out.reserve(page.size());
    form_remover remover(out);
    core::markup_parser parser(true);
    core::run_markup_parser(remover, page.data(), page.data() + page.size(), hevtools::markup::html::html_dtd(), parser);
    return out;
}

bool wrapper_posts_securely(std::string_view page)
{
    const auto finder = find_wrapper(page);
    return finder.found() && core::starts_with_ignoring_case(core::trim_view(finder.action()), "https:");
}

bool read_page_forms(std::string& page)
{
    auto without = page_without_forms(page);
    if (!without)
        return false;
    page = std::move(*without);
    return true;
}

}
