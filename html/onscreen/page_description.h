#pragma once

// The headless tree as the page's script builds it, node for node, by DOM calls: a JSON
// array [serial of the document, [its element and comment children...]], each
//   text:     [0, serial, "its characters"]
//   comment:  [1, serial, "its text"]      (declarations inside the page are comments there)
//   element:  ["TAG", serial, ["name", "value", ...], [children...]]
// The page knows each node by the headless node's serial (never reused), so changes can
// name the nodes they touch. Places travel as [kind, serial, offset]: kind 0 inside a text
// (UTF-16 units), 1 before a node, 2 at the end of a container.

#include "html/headless/tree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace html::onscreen {

// The nodes the page holds, by serial: the document and everything inside it that the page
// shows.
using page_nodes = std::unordered_map<std::uint64_t, headless::node*>;

struct page_description {
    std::string json;
    page_nodes nodes;
};

page_description describe_tree(headless::node& root);
// Appends the description of a node and everything inside it, noting each node.
void describe_node(std::string& out, page_nodes& nodes, headless::node& top);
// Whether the page holds the child: the document itself holds only elements and comments
// (its declarations are the skeleton's doctype).
bool mirrored(const headless::node& parent, const headless::node& child);
// The characters the page holds for a text or a comment (a comment without its dashes).
std::string_view page_text(headless::node_kind kind, std::string_view data);
inline std::string_view page_text(const headless::node& n) { return page_text(n.kind(), n.data()); }
// The scheme of the addresses through which the page asks the document for a picture on
// the web: the page itself loads nothing from the network.
inline constexpr std::string_view web_picture_scheme = "talverin-web";
// Whether the page shows the attribute's value through that scheme: a web address as a
// picture's source (IMG, an image INPUT) or as any element's background picture.
bool shows_web_picture(std::string_view element, std::string_view attribute, std::string_view value);
// Appends an element's attributes as the description lists them: ["name", "value", ...],
// with the web pictures' addresses in the scheme above.
void append_attributes(std::string& out, std::string_view element, std::span<const headless::attribute> attributes);

struct page_place {
    int kind = 0;
    std::uint64_t node = 0; // its serial
    std::size_t offset = 0;
    bool operator==(const page_place&) const = default;
};

// Where a place of the document lies on the page; none for a place the page does not hold
// (inside a node it skips).
std::optional<page_place> page_place_of(const page_description& page, const headless::position& at);
// The document's place for a place the page reported; none for one that names no node of
// this description. A place among comments, which show nothing, is taken past them to a
// text or the container's end after them, else before them to a text or the container's start.
std::optional<headless::position> position_of(const page_description& page, const page_place& at);

// The text as a JSON string literal.
void append_json_string(std::string& out, std::string_view text);

}
