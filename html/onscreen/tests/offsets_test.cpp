// Places in texts counted in UTF-8 bytes by the document and in UTF-16 units by the page,
// and places of the document's tree as the page names them.

#include "html/onscreen/page_description.h"
#include "html/onscreen/utf16_offsets.h"

#include <gtest/gtest.h>

namespace html::onscreen {
namespace {

TEST(Offsets, BytesAndUnitsMeetAtEveryCharactersEdge)
{
    struct row {
        const char* name;
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> bytes_units; // edges both ways
    };
    const row rows[] = {
        {"ascii", "ab", {{0, 0}, {1, 1}, {2, 2}}},
        {"e acute", "\xC3\xA9x", {{0, 0}, {2, 1}, {3, 2}}},
        {"euro", "a\xE2\x82\xAC" "b", {{1, 1}, {4, 2}, {5, 3}}},
        {"emoji, a surrogate pair", "\xF0\x9F\x98\x80z", {{0, 0}, {4, 2}, {5, 3}}},
        {"combining mark", "e\xCC\x81!", {{1, 1}, {3, 2}, {4, 3}}},
    };
    for (const auto& r : rows)
        for (auto [bytes, units] : r.bytes_units) {
            EXPECT_EQ(utf16_units_before(r.text, bytes), units) << r.name << " at byte " << bytes;
            EXPECT_EQ(utf8_bytes_before(r.text, units), bytes) << r.name << " at unit " << units;
        }
    // Inside a character: its start. Inside a pair: the character's start. Past the end: the end.
    EXPECT_EQ(utf16_units_before("\xC3\xA9x", 1), 0u);
    EXPECT_EQ(utf8_bytes_before("\xF0\x9F\x98\x80z", 1), 0u);
    EXPECT_EQ(utf8_bytes_before("ab", 9), 2u);
    EXPECT_EQ(utf16_units_before("ab", 9), 2u);
    // A stray byte is one character on the page.
    EXPECT_EQ(utf16_units_before("\xFF" "a", 2), 2u);
    EXPECT_EQ(utf8_bytes_before("\xFF" "a", 1), 1u);
}

// The nodes in document order, the document first.
std::vector<headless::node*> in_order(headless::node& root)
{
    std::vector<headless::node*> out;
    std::vector<headless::node*> open {&root};
    while (!open.empty()) {
        headless::node* n = open.back();
        open.pop_back();
        out.push_back(n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            open.push_back(it->get());
    }
    return out;
}

TEST(Description, NamesNodesBySerialAndPlacesRoundTrip)
{
    auto root = headless::parse_html("<!DOCTYPE html><p id=a title='x\"y'>caf\xC3\xA9\n<b>\xF0\x9F\x98\x80</b><!--note--></p>");
    page_description page = describe_tree(*root);
    const auto n = in_order(*root); // document, doctype, HTML, BODY, P, text, B, text, comment
    ASSERT_EQ(n.size(), 9u);
    auto serial = [&n](std::size_t i) { return std::to_string(n[i]->serial()); };
    EXPECT_EQ(page.json,
        "[" + serial(0) + ",[[\"HTML\"," + serial(2) + ",[],[[\"BODY\"," + serial(3) + ",[],[[\"P\"," + serial(4)
            + ",[\"id\",\"a\",\"title\",\"x\\\"y\"],[[0," + serial(5) + ",\"caf\xC3\xA9\\n\"],[\"B\"," + serial(6)
            + ",[],[[0," + serial(7) + ",\"\xF0\x9F\x98\x80\"]]],[1," + serial(8) + ",\"note\"]]]]]]]]]");
    EXPECT_EQ(page.nodes.size(), 8u) << "the doctype is the skeleton's, not a node of the page";
    headless::node* p = n[4];
    headless::node* emoji = n[7];
    struct row {
        const char* name;
        headless::position at;
        page_place place;
    };
    const row rows[] = {
        {"inside a text, after the accent", {p, 0, 5}, {0, n[5]->serial(), 4}},
        {"after the surrogate pair", {emoji->parent, 0, 4}, {0, emoji->serial(), 2}},
        {"before an element", {p, 1, 0}, {1, n[6]->serial(), 0}},
        {"at a container's end", {p, 3, 0}, {2, p->serial(), 0}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(page_place_of(page, r.at), r.place) << r.name;
        auto back = position_of(page, r.place);
        ASSERT_TRUE(back) << r.name;
        EXPECT_EQ(*back, r.at) << r.name;
    }
    EXPECT_FALSE(position_of(page, {0, n[8]->serial() + 1000, 0})) << "a serial the page does not hold";
    EXPECT_FALSE(position_of(page, {7, n[5]->serial(), 0})) << "no such kind of place";
    EXPECT_FALSE(page_place_of(page, {root.get(), 0, 0})) << "before the doctype, which the page does not hold";
}

// The page shows no comment, so its caret among comments stands where the user sees it:
// typed text then goes beside the text next to the comments, not between them and what they
// enclose (the markers around a picture, say).
TEST(Description, APlaceAmongCommentsIsTakenToTheTextBesideThem)
{
    auto root = headless::parse_html("<p><img><!--end--> B</p><p><img><!--end--><!--x--></p>"
                                     "<p><img><!--end--><!--start--><img></p><p><!--start--><img></p>"
                                     "<p>A<!--start--><img></p><p>A<img></p>");
    page_description page = describe_tree(*root);
    std::vector<headless::node*> paragraphs;
    for (auto* node : in_order(*root))
        if (node->is_element() && node->name.str() == "P")
            paragraphs.push_back(node);
    ASSERT_EQ(paragraphs.size(), 6u);
    struct row {
        const char* name;
        std::size_t paragraph;
        std::size_t reported; // the child the page's place stands before
        std::size_t taken;    // the child index the document's caret gets
    };
    const row rows[] = {
        {"after a picture, a text follows the end marker", 0, 1, 2},
        {"after a picture, the paragraph ends after the comments", 1, 1, 3},
        {"between the comments, the paragraph ends", 1, 2, 3},
        {"between two pictures' comments", 2, 1, 1},
        {"between two pictures, inside the second one's", 2, 3, 3},
        {"before a picture, the paragraph starts before its marker", 3, 1, 0},
        {"before a picture, a text precedes its marker", 4, 2, 1},
        {"no comment near", 5, 1, 1},
    };
    for (const auto& r : rows) {
        headless::node* p = paragraphs[r.paragraph];
        auto at = position_of(page, {1, p->children[r.reported]->serial(), 0});
        ASSERT_TRUE(at) << r.name;
        EXPECT_EQ(*at, (headless::position {p, r.taken, 0})) << r.name;
    }
}

TEST(Description, ATreeDeeperThanTheStackIsDescribedWhole)
{
    constexpr int depth = 200000;
    std::string markup;
    for (int i = 0; i < depth; ++i)
        markup += "<div>";
    auto root = headless::parse_html(markup + "deep");
    page_description page = describe_tree(*root);
    EXPECT_EQ(page.nodes.size(), depth + 4u); // document, HTML, BODY, the DIVs, the text
    EXPECT_NE(page.json.find(",\"deep\"]]]"), std::string::npos);
    EXPECT_TRUE(page.json.ends_with(std::string(2 * (depth + 2), ']') + "]]"));
}

}
}
