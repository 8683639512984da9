// The node tree's own containers, beside plain models of what they must hold.

#include "html/headless/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace html::headless {
namespace {

TEST(child_list, edits_anywhere_keep_the_order_an_array_would)
{
    std::mt19937 random(11);
    child_list list;
    std::vector<node_ptr> model;
    auto same = [&] {
        ASSERT_EQ(list.size(), model.size());
        ASSERT_EQ(list.empty(), model.empty());
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(list[i], model[i]) << "child " << i;
        std::size_t i = 0;
        for (const node_ptr& n : list)
            ASSERT_EQ(n, model[i++]);
        ASSERT_TRUE(std::equal(list.rbegin(), list.rend(), model.rbegin(), model.rend()));
    };
    for (int step = 0; step < 3000; ++step) {
        const std::size_t at = model.empty() ? 0 : random() % (model.size() + 1);
        switch (random() % 6) {
        case 0:
        case 1: { // a run of insertions, as a paste or a builder makes
            std::vector<node_ptr> added(random() % 4);
            for (auto& n : added)
                n = make_text(std::to_string(step));
            list.insert(at, added.begin(), added.end());
            model.insert(model.begin() + static_cast<long>(at), added.begin(), added.end());
            break;
        }
        case 2:
            list.push_back(make_text("tail"));
            model.push_back(list.back());
            break;
        case 3: // cut to size, as the reader does when it closes an element
            list.shrink_to_fit();
            break;
        default: { // removals, often of many children at one place
            const std::size_t count = at < model.size() ? random() % (model.size() - at + 1) % 5 : 0;
            list.erase(at, count);
            model.erase(model.begin() + static_cast<long>(at), model.begin() + static_cast<long>(at + count));
        }
        }
        same();
    }
    const auto slice = list.slice(1, model.size() > 3 ? 2 : 0);
    EXPECT_TRUE(std::equal(slice.begin(), slice.end(), model.begin() + 1));
    const auto all = list.take_all();
    EXPECT_EQ(all, model);
    EXPECT_TRUE(list.empty());
}

TEST(child_list, a_deep_tree_goes_without_recursion_and_children_held_elsewhere_become_roots)
{
    // The node's destructor frees a deep subtree back through its parents' lists; each
    // child leaves its list before it is released.
    node_ptr top = make_element("DIV");
    node* at = top.get();
    for (int i = 0; i < 100000; ++i) {
        node_ptr c = make_element("DIV");
        c->parent = at;
        at->children.push_back(c);
        at->children.push_back(make_text("x"));
        at->children.back()->parent = at;
        at = c.get();
    }
    weak_node_ptr first = top->children[0];
    node_ptr kept = top->children[0]->children[1]; // held elsewhere: it becomes a root
    top.reset();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(kept->data(), "x");
}

TEST(node_ptr, references_count_and_a_weak_one_keeps_the_block_but_not_the_node)
{
    node_ptr n = make_element("B");
    node* const address = n.get();
    {
        node_ptr copy = n;
        node_ptr taken = std::move(copy);
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(n.use_count(), 2);
        EXPECT_EQ(address->shared_from_this().use_count(), 3);
    }
    EXPECT_EQ(n.use_count(), 1);
    weak_node_ptr weak = n;
    EXPECT_EQ(weak.lock(), n);
    n.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(weak.lock(), nullptr);
    // While the weak reference is left the block is not handed out again; after it, the
    // pool gives the last freed block first.
    std::vector<node_ptr> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(make_text("t"));
        EXPECT_NE(made.back().get(), address);
    }
    weak.reset();
    EXPECT_EQ(make_element("I").get(), address);
}

// A node's name says its kind, and a node holds an element's attributes or another node's
// characters in one slot: each reads the other as empty and refuses to change it.
TEST(node, the_kind_comes_with_the_name_and_the_slot_holds_what_the_kind_has)
{
    const struct {
        const char* what;
        node_ptr made;
        node_kind kind;
        std::string_view name;
    } cases[] = {
        {"element", make_element("P"), node_kind::element, "P"},
        {"element of an unknown name", make_element("X-CARD"), node_kind::element, "X-CARD"},
        {"text", make_text("words"), node_kind::text, ""},
        {"comment", make_comment(node_text("-- note --")), node_kind::comment, "!"},
        {"declaration", make_declaration(node_text("<!DOCTYPE html>")), node_kind::declaration, ""},
        {"document", make_document(), node_kind::document, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node& n = *c.made;
        if (n.is_element())
            n.change_attributes() = std::vector<attribute>(1, {"class", "lead", false});
        const std::string data(n.data());
        for (const node_ptr& copy : {clone_shell(n), clone_tree(n)}) {
            EXPECT_EQ(copy->kind(), c.kind);
            EXPECT_EQ(std::string_view(copy->name), c.name);
            EXPECT_EQ(copy->data(), data);
            EXPECT_EQ(copy->attributes().size(), n.attributes().size());
        }
        EXPECT_EQ(n.kind(), c.kind);
        if (n.is_element()) {
            EXPECT_TRUE(n.data().empty());
            EXPECT_THROW(n.change_data() = "x", std::logic_error);
            ASSERT_NE(n.find("CLASS"), nullptr);
            EXPECT_EQ(n.find("CLASS")->value, "lead");
        } else {
            EXPECT_TRUE(n.attributes().empty());
            EXPECT_EQ(n.find("class"), nullptr);
            EXPECT_THROW(n.change_attributes() = std::vector<attribute>(1, {"id", "a", false}), std::logic_error);
        }
        EXPECT_EQ(n.data(), data) << "a refused change leaves the node as it was";
    }
    EXPECT_THROW(make_element(node_name(node_kind::text)), std::logic_error);
}

// The serial and the place hint share a word: neither may spill into the other, and a place
// past the hints' range is simply not hinted.
TEST(node, the_index_hint_never_touches_the_serial)
{
    node_ptr parent = make_element("DIV");
    for (int i = 0; i < 6; ++i) {
        parent->children.push_back(make_text(std::to_string(i)));
        parent->children.back()->parent = parent.get();
    }
    node& child = *parent->children[4];
    const std::uint64_t serial = child.serial();
    for (std::size_t hint : {std::size_t {0}, std::size_t {4}, std::size_t {node::last_hint}, std::size_t {node::last_hint + 1},
             std::size_t {1} << 40, SIZE_MAX}) {
        SCOPED_TRACE(hint);
        set_hint(child, hint);
        EXPECT_EQ(child.serial(), serial);
        EXPECT_EQ(index_in_parent(child), 4u);
        EXPECT_EQ(child.index_hint(), 4u) << "the search notes the place found";
    }
    child.set_serial(node::last_serial);
    EXPECT_EQ(child.serial(), node::last_serial);
    EXPECT_EQ(child.index_hint(), 4u);
    EXPECT_THROW(child.set_serial(node::last_serial + 1), std::out_of_range);
    EXPECT_EQ(child.serial(), node::last_serial);
    EXPECT_EQ(index_in_parent(child), 4u);
}

TEST(node, serials_are_never_given_twice_making_fails_once_they_are_used_up)
{
    std::atomic<std::uint64_t> last_given {node::last_serial - 1};
    EXPECT_EQ(take_serial(last_given), node::last_serial);
    EXPECT_THROW(take_serial(last_given), std::overflow_error);
    EXPECT_THROW(take_serial(last_given), std::overflow_error) << "and every time after";
    EXPECT_LT(make_text("a")->serial(), make_text("b")->serial());
}

#include "html/headless/named_references.inc"

// Every named reference reads as its number does; near misses stay as written.
TEST(node_text, edits_hold_the_characters_a_string_would)
{
    // Random appends (pieces of itself among them), assignments of its own parts, and
    // cuts, beside a std::string.
    std::mt19937 random(5);
    node_text text;
    std::string model;
    for (int step = 0; step < 4000; ++step) {
        switch (random() % 6) {
        case 0:
        case 1: {
            const std::string piece(random() % 40, static_cast<char>('a' + step % 26));
            text += piece;
            model += piece;
            break;
        }
        case 2: { // a piece of itself, which may move when the room grows
            const std::size_t at = model.empty() ? 0 : random() % model.size();
            const std::string_view own = std::string_view(text).substr(at, random() % 30);
            model += std::string(own);
            text += own;
            break;
        }
        case 3: {
            const std::size_t at = model.empty() ? 0 : random() % model.size();
            model = model.substr(at, random() % 50);
            text = std::string_view(text).substr(at, model.size());
            break;
        }
        case 4: {
            const std::size_t size = random() % (model.size() + 8);
            model.resize(size);
            text.resize(size);
            break;
        }
        default:
            if (random() % 8 == 0) {
                model.clear();
                text = node_text(); // moved in
            }
        }
        ASSERT_EQ(text.view(), model) << "step " << step;
        ASSERT_EQ(text.empty(), model.empty());
    }
    const node_text copy = text;
    EXPECT_EQ(copy, text);
    EXPECT_EQ(static_cast<std::string>(copy), model);
}

TEST(node_text, a_copy_keeps_its_characters_when_the_text_it_shares_with_changes)
{
    // Each edit, on a text with room to spare and on one without, made to either of the two.
    struct edit {
        const char* name;
        void (*apply)(node_text&);
        std::string_view after;
    };
    using namespace std::literals;
    const edit edits[] = {
        {"append", [](node_text& t) { t += "!"; }, "caption!"},
        {"assign", [](node_text& t) { t = std::string_view("other"); }, "other"},
        {"assign own part", [](node_text& t) { t = std::string_view(t).substr(1, 3); }, "apt"},
        {"cut", [](node_text& t) { t.resize(3); }, "cap"},
        {"lengthen", [](node_text& t) { t.resize(9); }, "caption\0\0"sv},
        {"clear", [](node_text& t) { t.clear(); }, ""},
    };
    for (const edit& e : edits) {
        for (const bool spare_room : {false, true}) {
            for (const bool edit_copy : {false, true}) {
                node_text text(spare_room ? "captio" : "caption");
                if (spare_room)
                    text += "n";
                node_text copy = text;
                node_text& edited = edit_copy ? copy : text;
                const node_text& kept = edit_copy ? text : copy;
                e.apply(edited);
                EXPECT_EQ(kept, "caption") << e.name;
                EXPECT_EQ(edited.view(), e.after) << e.name;
            }
        }
    }
}

// Texts of many sizes fill chunk after chunk; each text's copies, cut prefixes and attribute
// values keep their characters while the others go in any order, also from several threads at
// once (a chunk freed while one of its texts lives would fail here, under the address checker
// at once).
TEST(node_text, texts_keep_their_characters_while_the_chunks_they_share_fill_and_empty)
{
    const std::size_t sizes[] = {1, 13, 100, text_chunks::longest - 1, text_chunks::longest, text_chunks::longest + 1};
    auto run = [&](unsigned seed) {
        std::mt19937 random(seed);
        struct kept {
            std::string model;
            node_text text;
            std::string full;
            short_text value;
        };
        std::vector<kept> all;
        for (int i = 0; i < 2000; ++i) {
            std::string model(sizes[random() % std::size(sizes)], '\0');
            for (char& c : model)
                c = static_cast<char>('a' + random() % 26);
            node_text text(model);
            all.push_back({model, text, model, short_text(model)});
            if (random() % 3 == 0) { // the original goes, a shorter copy stays
                const std::size_t cut = random() % model.size() + 1;
                all.back().text.resize(cut);
                all.back().model.resize(cut);
            }
        }
        std::shuffle(all.begin(), all.end(), random);
        while (!all.empty()) {
            for (std::size_t i = 0; i < all.size(); i += 7) {
                ASSERT_EQ(all[i].text.view(), all[i].model);
                ASSERT_EQ(all[i].value.view(), all[i].full);
            }
            all.resize(all.size() * 2 / 3);
        }
    };
    run(1);
    std::vector<std::thread> threads;
    for (unsigned seed = 2; seed < 6; ++seed)
        threads.emplace_back(run, seed);
    for (std::thread& t : threads)
        t.join();
}

TEST(short_text, holds_any_length_in_place_or_in_a_block_through_copies_and_moves)
{
    // Lengths about the in-place room, each assigned over each, from copies, moves and a
    // part of the text itself.
    const std::size_t sizes[] = {0, 1, 11, 12, 13, 40};
    for (const std::size_t first : sizes) {
        for (const std::size_t second : sizes) {
            const std::string a(first, 'a'), b = std::string(second, 'b') + std::string(first % 3, 'c');
            short_text text = a;
            ASSERT_EQ(text.view(), a);
            short_text copy = text;
            text = b;
            EXPECT_EQ(text, b) << first << " then " << second;
            EXPECT_EQ(copy, a);
            short_text moved = std::move(copy);
            EXPECT_TRUE(copy.empty());
            EXPECT_EQ(moved, a);
            moved = std::move(text);
            EXPECT_EQ(moved, b);
            moved = moved.view().substr(b.empty() ? 0 : 1);
            EXPECT_EQ(moved, b.empty() ? b : b.substr(1));
            copy = moved;
            EXPECT_EQ(copy.str(), moved.str());
        }
    }
}

TEST(references, every_name_reads_as_its_number_and_near_misses_stay_text)
{
    for (const named_reference& r : named_references) {
        const std::string name(r.name);
        EXPECT_EQ(decode_references("&" + name + ";", false), decode_references("&#" + std::to_string(r.code) + ";", false))
            << name;
    }
    const std::pair<std::string, std::string> cases[] = {
        {"&thetasym;", "\xCF\x91"},     // the longest name
        {"&nbs;", "&nbs;"},             // a prefix of a name
        {"&nbspx;", "&nbspx;"},         // a name with more after it
        {"&thetasyms;", "&thetasyms;"}, // longer than any name
        {"&NBSP;", "&NBSP;"},           // case counts
        {"&Alpha;&alpha;", "\xCE\x91\xCE\xB1"},
        {"&;&#;&", "&;&#;&"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(decode_references(in, false), out) << in;
}

}
}
