#include "html/onscreen/page_description.h"

#include "core/markup/ascii.h"
#include "html/onscreen/utf16_offsets.h"

#include <cstdio>
#include <vector>

namespace html::onscreen {

using headless::node;
using headless::node_kind;

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            // Written as the script writes it back, so the two descriptions compare equal.
            static constexpr std::string_view short_forms = "\b\f\n\r\t";
            static constexpr std::string_view short_letters = "bfnrt";
            if (std::size_t which = short_forms.find(c); which != std::string_view::npos) {
                out += '\\';
                out += short_letters[which];
                continue;
            }
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

bool mirrored(const node& parent, const node& child)
{
    if (parent.kind() != node_kind::document)
        return true;
    return child.is_element() || child.kind() == node_kind::comment;
}

std::string_view page_text(node_kind kind, std::string_view data)
{
    if (kind == node_kind::comment && data.size() >= 4 && data.starts_with("--") && data.ends_with("--"))
        return data.substr(2, data.size() - 4);
    return data;
}

namespace {

constexpr std::string_view blanks = " \t\r\n\f";

void append_web_picture(std::string& out, std::string_view address)
{
    std::string shown(web_picture_scheme);
    shown += ':';
    shown.append(address.substr(address.find_first_not_of(blanks)));
    append_json_string(out, shown);
}

}

bool shows_web_picture(std::string_view element, std::string_view attribute, std::string_view value)
{
    using headless::equal_ignoring_case;
    const bool picture = equal_ignoring_case(attribute, "background")
        || ((equal_ignoring_case(element, "IMG") || equal_ignoring_case(element, "INPUT"))
            && (equal_ignoring_case(attribute, "src") || equal_ignoring_case(attribute, "lowsrc")));
    if (!picture)
        return false;
    const auto start = value.find_first_not_of(blanks);
    if (start == std::string_view::npos)
        return false;
    value.remove_prefix(start);
    return core::starts_with_ignoring_case(value, "http://") || core::starts_with_ignoring_case(value, "https://");
}

void append_attributes(std::string& out, std::string_view element, std::span<const headless::attribute> attributes)
{
    // A picture hosted outside the service keeps its address apart and its own source empty:
    // the page shows it from that address.
    std::string_view stored;
    for (const auto& attribute : attributes) {
        if (headless::equal_ignoring_case(attribute.name, "quorbis_src_href")
            && shows_web_picture(element, "src", attribute.value))
            stored = attribute.value;
    }
    out += '[';
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (i)
            out += ',';
        const std::string name = headless::to_lower(attributes[i].name);
        append_json_string(out, name);
        out += ',';
        const std::string_view value = attributes[i].value;
        if (shows_web_picture(element, name, value))
            append_web_picture(out, value);
        else if (!stored.empty() && name == "src" && value.find_first_not_of(blanks) == std::string_view::npos)
            append_web_picture(out, stored);
        else
            append_json_string(out, value);
    }
    out += ']';
}

namespace {

// Notes the node and writes its description up to its children; true for an element,
// whose children and closing follow.
bool open_node(std::string& out, page_nodes& nodes, node& n)
{
    nodes.emplace(n.serial(), &n);
    const std::string serial = std::to_string(n.serial());
    if (!n.is_element()) {
        out += n.is_text() ? "[0," : "[1,";
        out += serial;
        out += ',';
        append_json_string(out, page_text(n));
        out += ']';
        return false;
    }
    out += '[';
    append_json_string(out, n.name.str());
    out += ',';
    out += serial;
    out += ',';
    append_attributes(out, n.name.str(), {n.attributes().begin(), n.attributes().size()});
    out += ",[";
    return true;
}

}

// The node and everything inside it, in document order, without recursion: a message may
// nest deeper than the stack.
void describe_node(std::string& out, page_nodes& nodes, node& top)
{
    struct open_element {
        node* n;
        std::size_t next;
    };
    std::vector<open_element> open;
    if (open_node(out, nodes, top))
        open.push_back({&top, 0});
    while (!open.empty()) {
        open_element& element = open.back();
        if (element.next == element.n->children.size()) {
            out += "]]";
            open.pop_back();
            continue;
        }
        if (element.next > 0)
            out += ',';
        node& child = *element.n->children[element.next++];
        if (open_node(out, nodes, child))
            open.push_back({&child, 0});
    }
}

page_description describe_tree(node& root)
{
    page_description page;
    page.nodes.emplace(root.serial(), &root);
    page.json = "[" + std::to_string(root.serial()) + ",[";
    bool first = true;
    for (const auto& child : root.children) {
        if (!mirrored(root, *child))
            continue;
        if (!first)
            page.json += ',';
        first = false;
        describe_node(page.json, page.nodes, *child);
    }
    page.json += "]]";
    return page;
}

std::optional<page_place> page_place_of(const page_description& page, const headless::position& at)
{
    if (!at.container)
        return std::nullopt;
    auto number = [&page](const node* n) -> std::optional<std::uint64_t> {
        auto found = page.nodes.find(n->serial());
        return found == page.nodes.end() || found->second != n ? std::nullopt : std::optional<std::uint64_t>(n->serial());
    };
    const node& c = *at.container;
    if (at.index < c.children.size()) {
        const node& child = *c.children[at.index];
        auto n = number(&child);
        if (!n)
            return std::nullopt;
        if (child.is_text())
            return page_place {0, *n, utf16_units_before(child.data(), at.offset)};
        return page_place {1, *n, 0};
    }
    auto n = number(&c);
    if (!n)
        return std::nullopt;
    return page_place {2, *n, 0};
}

namespace {

// A place among comments, which the page shows as nothing, stands for the user where the
// text beside them is: past them when a text or the container's end follows them, else before
// them when a text or the container's start precedes them; between two elements it stays.
std::size_t outside_comments(const node& container, std::size_t index)
{
    const auto comment = [&container](std::size_t i) { return container.children[i]->kind() == headless::node_kind::comment; };
    std::size_t first = index;
    while (first > 0 && comment(first - 1))
        --first;
    std::size_t after = index;
    while (after < container.children.size() && comment(after))
        ++after;
    if (first == after)
        return index;
    if (after == container.children.size() || container.children[after]->is_text())
        return after;
    if (first == 0 || container.children[first - 1]->is_text())
        return first;
    return index;
}

}

std::optional<headless::position> position_of(const page_description& page, const page_place& at)
{
    auto found = page.nodes.find(at.node);
    if (found == page.nodes.end())
        return std::nullopt;
    node* n = found->second;
    if (at.kind == 2)
        return headless::position {n, n->children.size(), 0};
    if (!n->parent || (at.kind != 0 && at.kind != 1))
        return std::nullopt;
    const std::size_t index = headless::index_in_parent(*n);
    if (at.kind == 1)
        return headless::position {n->parent, outside_comments(*n->parent, index), 0};
    if (!n->is_text())
        return headless::position {n->parent, index, 0};
    return headless::position {n->parent, index, utf8_bytes_before(n->data(), at.offset)};
}

}
