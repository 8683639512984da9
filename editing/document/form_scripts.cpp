/*
 * Writes a web form's scripts and hidden fields into the editing document and reads them back. The
 * validation script is built from the names of the elements that carry "quorbis_required". Each
 * name becomes one test in the script, and a name that is not a plain identifier is written as a
 * quoted key. Each insert first removes any earlier script with the same id, so calling it again
 * leaves a single copy. The hidden-field and radio-group helpers each walk the collection of all
 * elements, which get_all_elements returns fresh on every call.
 */
#include "editing/document/form_scripts.h"

#include "conversion/bodies/text_body.h"
#include "conversion/vocabulary/vocabulary_texts.h"
#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/markup/script_literal.h"
#include "core/util/strings.h"
#include "core/vocab/pull_placeholders.h"

#include <vector>

namespace editing {

using platform::com::failed;
using platform::com::succeeded;

namespace {

// The ids the two scripts are written under; remove_scripts is called with the same id before each
// insert, so a script is replaced rather than doubled.
constexpr std::string_view validation_script_id = "quorbis_validation_script";
constexpr std::string_view redirection_script_id = "quorbis_redirection_script";
// The message resource that is formatted with the field's name to make each alert text.
constexpr unsigned IDS_FIELD_REQUIRED = 240;

// The names of the fields carrying "quorbis_required", in page order.
std::vector<std::string> required_field_names(const html::collection_ptr& all)
{
    std::vector<std::string> names;
    // Document order is kept, so the script tests the fields, and alerts about them, in the order
    // the page shows them.
    for (long i = 0; i < all->length(); ++i) {
        auto e = all->item(i);
        html::value required;
        // An element whose attribute cannot be read, or whose "quorbis_required" is empty, is
        // passed over.
        if (!e || failed(e->get_attribute("quorbis_required", required)) || required.empty())
            continue;
        html::value name;
        // A required element without a name is also left out, since the script could not address
        // it. Example: required fields named "age" and "" give {"age"}.
        if (succeeded(e->get_attribute("name", name)) && !name.to_text().empty())
            names.push_back(name.to_text());
    }
    return names;
}

bool is_script_identifier(std::string_view name)
{
    // Rejects an empty name and a leading digit. Each further character must be an ASCII letter,
    // digit, '_' or '$'. So "first_name" passes, while "2nd" and "e-mail" fail.
    if (name.empty() || core::is_ascii_digit(name.front()))
        return false;
    for (char c : name) {
        if (!core::is_ascii_letter(c) && !core::is_ascii_digit(c) && c != '_' && c != '$')
            return false;
    }
    return true;
}

// The form's field as the script reads it: a name that is an identifier as a member, any
// other (a blank, a hyphen, a quote) as a quoted key, so that no name breaks the script or
// runs as code of its own.
std::string field_reference(const std::string& name)
{
    const std::string form(conversion::wrapper_form_name);
    // Example: "age" gives form.age, while "e-mail" gives form[...] with the name written as a
    // script string literal.
    return is_script_identifier(name) ? form + "." + name : form + "[" + core::script_string_literal(name) + "]";
}

std::string validation_script(const std::vector<std::string>& names)
{
    // Builds one if-block per name. The first field with an empty value shows its alert and
    // returns false; when every field has a value, the function returns true.
    std::string function = "function " + std::string(conversion::validation_function) + "()\n{\n";
    for (const auto& name : names) {
        function += "if (!" + field_reference(name) + ".value.length){\n";
        // The alert text also goes through script_string_literal, so a quote in a field name
        // cannot close the string.
        function += "alert(" + core::script_string_literal(core::format_resource_cstring(IDS_FIELD_REQUIRED, name.c_str()))
            + ");\n";
        function += "return false;\n}\n";
    }
    function += "return true;\n}";
    // The function is wrapped in a script element with the validation id, inside comment markers,
    // and preceded by a non-breaking space.
    return "&nbsp;<script id=\"" + std::string(validation_script_id) + "\" language=javascript>\n<!--\n" + function
        + "\n//  -->\n</script>";
}

bool is_hidden_input_named(const html::element_ptr& e, std::string_view name)
{
    html::value type;
    html::value field;
    // A null element gives false. Both reads must succeed, and the type and the name are each
    // compared to the expected text with case ignored.
    return e && e->has(html::facet::input) && succeeded(e->get(html::facet::input, "type", type))
        && succeeded(e->get(html::facet::input, "name", field)) && !type.to_text().empty()
        && core::equal_ignoring_case(type.to_text(), "hidden") && core::equal_ignoring_case(field.to_text(), name);
}

}

bool insert_form_validation_script(const document_pair& pair)
{
    if (!pair.document)
        return false;
    // Runs before the check for required fields, so a page that no longer has any keeps no stale
    // script.
    remove_scripts(pair, validation_script_id);
    html::collection_ptr all;
    if (!get_all_elements(pair, all) || !all || all->length() == 0)
        return false;
    const auto names = required_field_names(all);
    if (names.empty())
        return false;
    auto body = pair.document->body();
    // The script goes after the body's end; the result is false when there is no body or the
    // insert fails.
    return body && succeeded(body->insert_adjacent_html(html::adjacency::after_end, validation_script(names)));
}

bool insert_redirect_script(const document_pair& pair)
{
    if (!pair.document)
        return false;
    // The old redirect script is dropped first, so repeated calls leave only one copy.
    remove_scripts(pair, redirection_script_id);
    auto body = pair.document->body();
    if (!body)
        return false;
    const std::string script = "&nbsp;<script id=\"" + std::string(redirection_script_id)
        + "\" language=javascript>\n<!-- \nfunction redirectToForm(strURL)\n{\n"
          "   window.open(strURL, 'redirectToForm'); \n}\n//  -->\n</script>";
    if (failed(body->insert_adjacent_html(html::adjacency::after_end, script)))
        return false;
    // The body's onload calls redirectToForm with the placeholder, and that function opens the URL
    // in a window named 'redirectToForm'. If setting onload fails the result is false, even though
    // the script was already written.
    const auto target = core::make_pull_placeholder(conversion::redirector_placeholder);
    return succeeded(body->set_attribute("onload", html::value("javascript:redirectToForm('" + target + "')"), 0));
}

std::string get_hidden_field(const document_pair& pair, std::string_view name)
{
    html::collection_ptr all;
    if (!get_all_elements(pair, all) || !all)
        return {};
    // Returns the first match in document order. A match whose value cannot be read is skipped,
    // and the walk goes on.
    for (long i = 0; i < all->length(); ++i) {
        auto e = all->item(i);
        html::value value;
        if (is_hidden_input_named(e, name) && succeeded(e->get(html::facet::input, "value", value)))
            return value.to_text();
    }
    return {};
}

std::string get_form_id_field(const document_pair& pair) { return get_hidden_field(pair, "KDV-form"); }

void write_hidden_field(const document_pair& pair, const html::collection_ptr& all, std::string_view name,
    std::string_view value)
{
    // Looks the element up in the collection by name, so any element of that name gets its value
    // set, not only a hidden input.
    if (auto found = all->item(name)) {
        (void)found->set_attribute("value", html::value(std::string(value)), 0);
        return;
    }
    // Uses pair.document without checking it; set_form_id_fields checks it before calling.
    auto body = pair.document->body();
    if (!body)
        return;
    // The form's name is typed by the user: written as a value, never as markup.
    const std::string field = "<br><input type=\"hidden\" name=\"" + std::string(name) + "\" value=\""
        + core::escape_attribute_value(value, '"', core::escape_mode::exact) + "\">";
    (void)body->insert_adjacent_html(html::adjacency::before_end, field);
}

void set_form_id_fields(const document_pair& pair, std::string_view form_id, std::string_view user_id)
{
    if (!pair.document)
        return;
    // The first write may rewrite the body: each field looks in the page as it is now.
    for (const auto& [name, value] : {std::pair {"KDV-form", form_id}, std::pair {"KDV-db", user_id}}) {
        html::collection_ptr all;
        // If the elements cannot be fetched, the function returns at once, so a failure before
        // "KDV-form" also leaves "KDV-db" unwritten.
        if (!get_all_elements(pair, all) || !all)
            return;
        write_hidden_field(pair, all, name, value);
    }
}

void uncheck_radio_group(const document_pair& pair, std::string_view name)
{
    html::collection_ptr all;
    if (!get_all_elements(pair, all) || !all)
        return;
    // The walk covers every element, not just those of one form, so a radio of that name anywhere
    // on the page is unchecked.
    for (long i = 0; i < all->length(); ++i) {
        auto e = all->item(i);
        if (!e || !e->has(html::facet::input))
            continue;
        html::value type;
        html::value item_name;
        // An item whose type or name cannot be read is passed over; the walk goes on.
        if (failed(e->get(html::facet::input, "type", type)) || failed(e->get(html::facet::input, "name", item_name)))
            continue;
        // Only inputs of type "radio" whose name matches are set to unchecked; other input types
        // with the same name keep their state.
        if (core::equal_ignoring_case(type.to_text(), "radio") && core::equal_ignoring_case(item_name.to_text(), name))
            (void)e->put(html::facet::input, "checked", html::value(false));
    }
}

}
