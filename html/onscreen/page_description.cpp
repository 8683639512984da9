#include "html/onscreen/page_description.h"

#include "html/onscreen/utf16_offsets.h"

#include <cstdio>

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
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

namespace {

// Whether the page holds the node: the document itself holds only elements and comments
// (its declarations are the skeleton's doctype).
bool mirrored(const node& parent, const node& child)
{
    if (parent.kind != node_kind::document)
        return true;
    return child.is_element() || child.kind == node_kind::comment;
}

std::string_view comment_text(const node& n)
{
    std::string_view data = n.data;
    if (n.kind == node_kind::comment && data.size() >= 4 && data.starts_with("--") && data.ends_with("--"))
        return data.substr(2, data.size() - 4);
    return data;
}

// Numbers the node and writes its description up to its children; true for an element,
// whose children and closing follow.
bool open_node(page_description& page, node& n)
{
    page.numbers.emplace(&n, page.nodes.size());
    page.nodes.push_back(&n);
    std::string& out = page.json;
    if (n.is_text()) {
        append_json_string(out, n.data);
        return false;
    }
    if (!n.is_element()) {
        out += "[\"#c\",";
        append_json_string(out, comment_text(n));
        out += ']';
        return false;
    }
    out += '[';
    append_json_string(out, n.name.str());
    out += ",[";
    bool first = true;
    for (const auto& a : n.attributes) {
        if (!first)
            out += ',';
        first = false;
        append_json_string(out, headless::to_lower(a.name));
        out += ',';
        append_json_string(out, a.value);
    }
    out += "],[";
    return true;
}

// The node and everything inside it, in document order, without recursion: a message may
// nest deeper than the stack.
void describe(page_description& page, node& top)
{
    struct open_element {
        node* n;
        std::size_t next;
    };
    std::vector<open_element> open;
    if (open_node(page, top))
        open.push_back({&top, 0});
    while (!open.empty()) {
        open_element& element = open.back();
        if (element.next == element.n->children.size()) {
            page.json += "]]";
            open.pop_back();
            continue;
        }
        if (element.next > 0)
            page.json += ',';
        node& child = *element.n->children[element.next++];
        if (open_node(page, child))
            open.push_back({&child, 0});
    }
}

}

page_description describe_tree(node& root)
{
    page_description page;
    page.numbers.emplace(&root, 0);
    page.nodes.push_back(&root);
    page.json = "[";
    bool first = true;
    for (const auto& child : root.children) {
        if (!mirrored(root, *child))
            continue;
        if (!first)
            page.json += ',';
        first = false;
        describe(page, *child);
    }
    page.json += ']';
    return page;
}

std::optional<page_place> page_place_of(const page_description& page, const headless::position& at)
{
    if (!at.container)
        return std::nullopt;
    auto number = [&page](const node* n) -> std::optional<std::size_t> {
        auto found = page.numbers.find(n);
        return found == page.numbers.end() ? std::nullopt : std::optional<std::size_t>(found->second);
    };
    const node& c = *at.container;
    if (at.index < c.children.size()) {
        const node& child = *c.children[at.index];
        auto n = number(&child);
        if (!n)
            return std::nullopt;
        if (child.is_text())
            return page_place {0, *n, utf16_units_before(child.data, at.offset)};
        return page_place {1, *n, 0};
    }
    auto n = number(&c);
    if (!n)
        return std::nullopt;
    return page_place {2, *n, 0};
}

std::optional<headless::position> position_of(const page_description& page, const page_place& at)
{
    if (at.node >= page.nodes.size())
        return std::nullopt;
    node* n = page.nodes[at.node];
    if (at.kind == 2)
        return headless::position {n, n->children.size(), 0};
    if (!n->parent || (at.kind != 0 && at.kind != 1))
        return std::nullopt;
    const std::size_t index = headless::index_in_parent(*n);
    if (at.kind == 1 || !n->is_text())
        return headless::position {n->parent, index, 0};
    return headless::position {n->parent, index, utf8_bytes_before(n->data, at.offset)};
}

}
