#pragma once

// The headless tree as the page's script builds it, node for node, by DOM calls: a JSON
// array of the document's element and comment children, each
//   text:     "its characters"
//   comment:  ["#c", "its text"]        (declarations inside the page are comments there)
//   element:  ["TAG", ["name", "value", ...], [children...]]
// Nodes are numbered in document order as the script meets them: 0 is the document.
// Places travel as [kind, node number, offset]: kind 0 inside a text (UTF-16 units), 1
// before a node, 2 at the end of a container.

#include "html/headless/tree.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace html::onscreen {

struct page_description {
    std::string json;
    std::vector<headless::node*> nodes;                  // by number
    std::unordered_map<const headless::node*, std::size_t> numbers;
};

page_description describe_tree(headless::node& root);

struct page_place {
    int kind = 0;
    std::size_t node = 0;
    std::size_t offset = 0;
    bool operator==(const page_place&) const = default;
};

// Where a place of the document lies on the page; none for a place the page does not hold
// (inside a node it skips).
std::optional<page_place> page_place_of(const page_description& page, const headless::position& at);
// The document's place for a place the page reported; none for one that names no node of
// this description.
std::optional<headless::position> position_of(const page_description& page, const page_place& at);

// The text as a JSON string literal.
void append_json_string(std::string& out, std::string_view text);

}
