/*
 * Records, as ops a page already showing a headless document tree must repeat, each change to that
 * tree, and writes a batch of them out as JSON. A page_description's nodes map ties each serial to
 * the node shown for it; each change notice checks that map, keeps it current and queues an op,
 * and take() hands the queue over. Each op adds weight, and removed subtrees the page still holds
 * add to held_; past their limits start_over() is called, and every later step checks whole_ and
 * queues nothing while it is set, until restart() binds a page again.
 */
#include "html/onscreen/mirror_journal.h"

#include "html/onscreen/utf16_offsets.h"

#include <algorithm>
#include <utility>

namespace html::onscreen {

using headless::node;
using headless::node_ptr;

namespace {

// Below this many nodes a batch is always repeated: building the page again saves nothing.
constexpr std::size_t smallest_rebuild = 64;

// True for a UTF-8 continuation byte (10xxxxxx); describe_change moves its offsets off these so
// they fall at the start of a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Calls `visit` on the node and everything inside it, without recursion; returns how many.
template <class Visit>
std::size_t each_node(node& top, Visit visit)
{
    std::size_t count = 0;
    std::vector<node*> open {&top};
    while (!open.empty()) {
        node* n = open.back();
        open.pop_back();
        visit(*n);
        ++count;
        // Children are pushed in reverse so they are popped, and visited, in document order: a
        // node, then its first child's subtree, then the next.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            open.push_back(it->get());
    }
    return count;
}

// Writes the serials as a JSON array, e.g. 3 and 7 as [3,7]; an empty list gives [].
void append_serials(std::string& out, const std::vector<std::uint64_t>& serials)
{
    out += '[';
    for (std::size_t i = 0; i < serials.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(serials[i]);
    }
    out += ']';
}

}

// A deep copy that also carries each node's serial, so the page can tie the copy's nodes to the
// originals; both trees are walked in step, which relies on clone_tree giving the copy the same
// children in the same order.
node_ptr copy_with_serials(const node& n)
{
    node_ptr copy = headless::clone_tree(n);
    std::vector<std::pair<const node*, node*>> open {{&n, copy.get()}};
    while (!open.empty()) {
        auto [from, to] = open.back();
        open.pop_back();
        to->set_serial(from->serial());
        for (std::size_t i = 0; i < from->children.size(); ++i)
            open.emplace_back(from->children[i].get(), to->children[i].get());
    }
    return copy;
}

// Finds the smallest changed span: the common prefix, then a common suffix capped at shorter -
// prefix so the two never overlap. E.g. before "abc", after "abXc": prefix 2, suffix 1, so units
// 2, count 0 and text "X", an insertion at 2.
void describe_change(std::string_view before, std::string_view after, mirror_op& op)
{
    std::size_t prefix = 0;
    const std::size_t shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    // A boundary that falls inside a multibyte character is moved back to its first byte, so the
    // span covers whole characters.
    while (prefix > 0 && prefix < before.size() && continuation(before[prefix]))
        --prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && continuation(before[before.size() - suffix]))
        --suffix;
    // Offset and count are measured in before by utf16_units_before, while text stays the UTF-8
    // bytes of after.
    op.units = utf16_units_before(before, prefix);
    op.count = utf16_units_before(before, before.size() - suffix) - op.units;
    op.text = std::string(after.substr(prefix, after.size() - suffix - prefix));
}

// Binds a freshly built page: the queue empties, and built_size_ keeps its node count as the base
// of the held limit in remove_shown.
void mirror_journal::restart(page_description& page)
{
    page_ = &page;
    ops_.clear();
    weight_ = 0;
    built_size_ = page.nodes.size();
    held_ = 0;
    whole_ = false;
}

// Hands over the queued ops and resets the weight; held_ and whole_ are left as they are.
std::vector<mirror_op> mirror_journal::take()
{
    weight_ = 0;
    return std::exchange(ops_, {});
}

// Shown only if the entry for its serial points at this very node, not at some other node with the
// same serial.
bool mirror_journal::shown(const node& n) const
{
    auto found = page_->nodes.find(n.serial());
    return found != page_->nodes.end() && found->second == &n;
}

// The serial of the first shown child at or after index, the node that inserted or moved children
// go before; 0 when none follows, that is at the end.
std::uint64_t mirror_journal::next_shown(const node& container, std::size_t index) const
{
    for (; index < container.children.size(); ++index)
        if (shown(*container.children[index]))
            return container.children[index]->serial();
    return 0;
}

// Maps the node and everything inside it, weighing each; emplace leaves an existing entry for a
// serial unchanged.
void mirror_journal::learn(node& top)
{
    weigh(each_node(top, [this](node& n) { page_->nodes.emplace(n.serial(), &n); }));
}

// Past 64 weighed nodes and more than half the page, the page is built again instead: with 200
// nodes mapped a weight of 101 starts over, with 100 nodes a weight of 65.
void mirror_journal::weigh(std::size_t nodes)
{
    weight_ += nodes;
    if (weight_ > smallest_rebuild && weight_ > page_->nodes.size() / 2)
        start_over();
}

void mirror_journal::inserted(node& container, std::size_t index, std::size_t count)
{
    if (whole_ || !shown(container))
        return;
    // In order, each before the same node: runs of removed nodes the page still holds are
    // moved back, the others built.
    const std::uint64_t before = next_shown(container, index + count);
    // An undo right after a delete inserts exactly what the last remove op took; that op is then
    // dropped and nothing is queued.
    if (put_back(container, index, count, before))
        return;
    mirror_op op;
    // Closes the current op if it holds anything and opens an empty one at the same container and
    // place, so a run that changes kind becomes a new op.
    auto flush = [&] {
        if (!op.trees.empty() || !op.serials.empty())
            ops_.push_back(std::move(op));
        op = mirror_op {};
        op.target = container.serial();
        op.other = before;
    };
    flush();
    for (std::size_t i = index; i < index + count; ++i) {
        node& child = *container.children[i];
        if (!mirrored(container, child))
            continue;
        // A child still mapped was removed earlier and is still held by the page, so it is moved
        // back; any other child is new and is copied.
        const auto kind = shown(child) ? mirror_op::kind::move : mirror_op::kind::insert;
        if (kind != op.what)
            flush();
        op.what = kind;
        if (kind == mirror_op::kind::move) {
            // Back on the page: no longer held off it.
            op.serials.push_back(child.serial());
            held_ -= std::min(held_, each_node(child, [](node&) { }));
            weigh(1);
        } else {
            learn(child);
            if (whole_)
                return; // too big to repeat: not copied
            op.trees.push_back(copy_with_serials(child));
        }
        if (whole_)
            return;
    }
    flush();
}

// Succeeds only when the last queued op removed, from this container and before the same node,
// exactly the mirrored children now inserted, in the same order and still mapped; an extra,
// missing or reordered child leaves the queue as it was.
bool mirror_journal::put_back(node& container, std::size_t index, std::size_t count, std::uint64_t before)
{
    if (ops_.empty())
        return false;
    const mirror_op& last = ops_.back();
    if (last.what != mirror_op::kind::remove || last.target != container.serial() || last.other != before)
        return false;
    std::size_t matched = 0;
    for (std::size_t i = index; i < index + count; ++i) {
        node& child = *container.children[i];
        if (!mirrored(container, child))
            continue;
        if (matched == last.serials.size() || last.serials[matched] != child.serial() || !shown(child))
            return false;
        ++matched;
    }
    if (matched != last.serials.size())
        return false;
    // The page still holds them there: nothing to repeat, nothing more held.
    for (std::size_t i = index; i < index + count; ++i)
        if (mirrored(container, *container.children[i]))
            held_ -= std::min(held_, each_node(*container.children[i], [](node&) { }));
    // Takes back the weight that remove added, one per serial, never going below zero.
    weight_ -= std::min(weight_, last.serials.size());
    ops_.pop_back();
    return true;
}

// Called before the children go, while they can still be read; they stay in the map, so a later
// move or put back can find them.
void mirror_journal::removing(node& container, std::size_t index, std::size_t count)
{
    if (!whole_ && shown(container))
        remove_shown(container, index, count, container.serial(), next_shown(container, index + count));
}

void mirror_journal::remove_shown(node& container, std::size_t index, std::size_t count, std::uint64_t from, std::uint64_t next)
{
    mirror_op op;
    op.what = mirror_op::kind::remove;
    op.target = from;
    op.other = next;
    for (std::size_t i = index; i < index + count && !whole_; ++i) {
        node& child = *container.children[i];
        if (!shown(child))
            continue;
        op.serials.push_back(child.serial());
        held_ += each_node(child, [](node&) { });
        weigh(1);
    }
    // Too much held off the page starts over: with 1000 nodes built, more than 2064 held nodes.
    if (held_ > 2 * built_size_ + smallest_rebuild)
        start_over();
    if (!whole_ && !op.serials.empty())
        ops_.push_back(std::move(op));
}

// The children already sit in to at index. Whether from and to are shown picks the case: neither
// queues nothing, leaving the page gives a remove, arriving goes through inserted, and both give a
// move.
void mirror_journal::moved(node& from, node& to, std::size_t index, std::size_t count)
{
    if (whole_)
        return;
    const bool was_shown = shown(from);
    if (!shown(to)) {
        // Target and next are left 0: batch_json writes a remove as its serials only.
        if (was_shown) // they left the page
            remove_shown(to, index, count, 0, 0);
        return;
    }
    if (!was_shown) { // they came onto the page
        inserted(to, index, count);
        return;
    }
    mirror_op op;
    op.what = mirror_op::kind::move;
    op.target = to.serial();
    op.other = next_shown(to, index + count);
    for (std::size_t i = index; i < index + count; ++i) {
        node& child = *to.children[i];
        // Between the document and an element some nodes change from hidden to shown.
        if (shown(child) != mirrored(to, child)) {
            start_over();
            return;
        }
        if (shown(child))
            op.serials.push_back(child.serial());
    }
    weigh(op.serials.size());
    if (!whole_ && !op.serials.empty())
        ops_.push_back(std::move(op));
}

// Called after the split, with head at index and tail right after it; units is head's whole
// length, the split point, and tail is mapped so later edits to it are repeated.
void mirror_journal::split(node& container, std::size_t index)
{
    node& head = *container.children[index];
    if (whole_ || !shown(head))
        return;
    node& tail = *container.children[index + 1];
    mirror_op op;
    op.what = mirror_op::kind::split;
    op.target = head.serial();
    op.other = tail.serial();
    op.units = utf16_units_before(head.data(), head.data().size());
    page_->nodes.emplace(tail.serial(), &tail);
    weigh(1);
    if (!whole_)
        ops_.push_back(std::move(op));
}

// Called before the join, while both nodes are there; next is unmapped here, so later checks treat
// it as gone from the page.
void mirror_journal::joining(node& container, std::size_t index)
{
    node& head = *container.children[index];
    node& next = *container.children[index + 1];
    if (whole_ || !shown(head) || !shown(next))
        return;
    mirror_op op;
    op.what = mirror_op::kind::join;
    op.target = head.serial();
    op.other = next.serial();
    page_->nodes.erase(next.serial());
    weigh(1);
    if (!whole_)
        ops_.push_back(std::move(op));
}

void mirror_journal::attributes_set(node& target)
{
    if (whole_ || !shown(target) || !target.is_element())
        return;
    mirror_op op;
    op.what = mirror_op::kind::attributes;
    op.target = target.serial();
    // The element's whole attribute set is sent with its name, not just what changed.
    op.attributes = target.attributes();
    op.element = target.name.str();
    weigh(1);
    if (!whole_)
        ops_.push_back(std::move(op));
}

void mirror_journal::data_set(node& target, std::string_view before)
{
    if (whole_ || !shown(target) || target.is_element())
        return;
    mirror_op op;
    op.what = mirror_op::kind::data;
    op.target = target.serial();
    // Both texts go through page_text, so the change is described as the page shows the text.
    describe_change(page_text(target.kind(), before), page_text(target), op);
    weigh(1);
    if (!whole_)
        ops_.push_back(std::move(op));
}

// Each op becomes an array led by its kind's character as a string, then its fields; e.g. a join
// of 5 and 6 gives that character, 5 and 6, and a remove gives its serials only.
std::string batch_json(const std::vector<mirror_op>& ops)
{
    std::string out = "[";
    page_nodes described; // the copies' nodes, not wanted here
    for (const mirror_op& op : ops) {
        if (out.size() > 1)
            out += ',';
        out += "[\"";
        out += static_cast<char>(op.what);
        out += "\",";
        switch (op.what) {
        case mirror_op::kind::insert:
        case mirror_op::kind::move:
            out += std::to_string(op.target) + "," + std::to_string(op.other) + ",";
            if (op.what == mirror_op::kind::move) {
                append_serials(out, op.serials);
                break;
            }
            out += '[';
            for (std::size_t i = 0; i < op.trees.size(); ++i) {
                if (i)
                    out += ',';
                describe_node(out, described, *op.trees[i]);
            }
            out += ']';
            // The described map is emptied after each insert op's trees are written.
            described.clear();
            break;
        case mirror_op::kind::remove:
            append_serials(out, op.serials);
            break;
        case mirror_op::kind::split:
            out += std::to_string(op.target) + "," + std::to_string(op.units) + "," + std::to_string(op.other);
            break;
        case mirror_op::kind::join:
            out += std::to_string(op.target) + "," + std::to_string(op.other);
            break;
        case mirror_op::kind::attributes:
            out += std::to_string(op.target) + ",";
            append_attributes(out, op.element, op.attributes);
            break;
        case mirror_op::kind::data:
            out += std::to_string(op.target) + "," + std::to_string(op.units) + "," + std::to_string(op.count) + ",";
            append_json_string(out, op.text);
            break;
        }
        out += ']';
    }
    out += ']';
    return out;
}

}
