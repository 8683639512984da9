// Any values through the form-field markup builders. The input's first byte gives the flags
// (checked, required, the button type, multiple), the rest splits at NUL bytes into a name,
// a value and a text. Each builder's markup, put into a page of the headless document, adds
// exactly one element of its tag whose attributes read back as the values, and its text as
// the text where the page reads text back as it is (no tab, line break, no-break space,
// leading, trailing or doubled blank). A drop-down adds one SELECT and one OPTION per choice. Values a page cannot
// carry (invalid UTF-8, control bytes but tab and line feed) are skipped.
#include "core/util/utf8.h"
#include "editing/dialogs/form_field_markup.h"
#include "html/contract/recording_host.h"
#include "html/headless/headless_document.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "form_field_markup: %s\n", what);
        std::abort();
    }
}

bool page_can_carry(const std::string& text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            return false;
    }
    return core::sanitize_utf8(text) == text;
}

// Text the page reads back exactly as typed: its text reading folds white space and gives a
// no-break space as a blank.
bool text_kept_as_typed(const std::string& text)
{
    return text.find_first_of("\t\n") == std::string::npos && text.find("  ") == std::string::npos
        && text.find("\xC2\xA0") == std::string::npos && !text.starts_with(' ') && !text.ends_with(' ');
}

struct page {
    page()
    {
        ports.queue = &queue;
        doc = html::make_headless_document(host, ports);
        doc->load_bytes("<html><body><p id=\"before\">x</p></body></html>");
        queue.run_pending();
    }
    // The elements the markup adds to the body, in page order.
    std::vector<html::element_ptr> add(const std::string& markup)
    {
        const auto body = doc->body();
        const long before = body->all()->length();
        require(body->insert_adjacent_html(html::adjacency::before_end, markup) == html::S_OK, "the markup goes in");
        const auto all = body->all();
        std::vector<html::element_ptr> added;
        for (long i = before; i < all->length(); ++i)
            added.push_back(all->item(i));
        return added;
    }

    html::manual_ui_queue queue;
    html::contract::recording_host host;
    html::headless_ports ports;
    std::unique_ptr<html::document> doc;
};

std::string attribute(const html::element_ptr& element, std::string_view name)
{
    html::value read;
    require(element->get_attribute(name, read) == html::S_OK, "the attribute is there");
    return read.to_text();
}

html::element_ptr one(page& p, const std::string& markup, std::string_view tag)
{
    const auto added = p.add(markup);
    require(added.size() == 1, "the markup adds one element");
    require(added.front()->tag_name() == tag, "the element has the builder's tag");
    return added.front();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    std::vector<std::string> values(3);
    std::size_t field = 0;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0 && field + 1 < values.size())
            ++field;
        else
            values[field] += static_cast<char>(data[i]);
    }
    const auto& name = values[0];
    const auto& value = values[1];
    const auto& text = values[2];
    for (const auto& v : values)
        if (!page_can_carry(v))
            return 0;

    page p;
    auto button = one(p, editing::make_button_markup(static_cast<int>(flags % 3), value, name), "INPUT");
    require(attribute(button, "value") == value && attribute(button, "name") == name, "a button keeps its values");

    auto check = one(p, editing::make_check_box_markup(flags & 4, name, value), "INPUT");
    require(attribute(check, "name") == name && attribute(check, "value") == value, "a check box keeps its values");
    auto radio = one(p, editing::make_radio_button_markup(flags & 8, name, value), "INPUT");
    html::value checked;
    radio->get(html::facet::input, "checked", checked);
    require((checked.to_int32() != 0) == ((flags & 8) != 0), "a radio button keeps its checked state");

    auto hidden = one(p, editing::make_hidden_field_markup(name, value), "INPUT");
    require(attribute(hidden, "name") == name && attribute(hidden, "value") == value, "a hidden field keeps its values");

    auto box = one(p, editing::make_text_box_markup(name, 20, value, flags & 16), "INPUT");
    require(attribute(box, "value") == value, "a text box keeps its value");
    html::value required;
    require((box->get_attribute("quorbis_required", required) == html::S_OK) == ((flags & 16) != 0),
        "a text box is required exactly when asked");

    auto label = one(p, editing::make_label_markup(name, text), "LABEL");
    require(attribute(label, "name") == name, "a label keeps its name");
    auto area = one(p, editing::make_text_area_markup(3, name, 30, flags & 16, text), "TEXTAREA");
    if (text_kept_as_typed(text)) {
        std::string shown;
        label->inner_text(shown);
        require(shown == text, "a label keeps its text");
        html::value typed;
        area->get(html::facet::textarea, "value", typed);
        require(typed.to_text() == text, "a text area keeps its text");
    }

    const std::vector<editing::select_choice> choices {{text, true, value}, {name, false, ""}};
    const auto added = p.add(editing::make_select_markup(name, flags & 32, "10px", "", choices));
    require(added.size() == 3 && added[0]->tag_name() == "SELECT", "a drop-down adds a SELECT and its options");
    require(attribute(added[0], "name") == name, "a drop-down keeps its name");
    require(added[1]->tag_name() == "OPTION" && added[2]->tag_name() == "OPTION", "each choice is one OPTION");
    if (!value.empty())
        require(attribute(added[1], "value") == value, "a choice keeps its value");
    return 0;
}
