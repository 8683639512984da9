#include "html/onscreen/mirror_twin.h"

#include "html/onscreen/utf16_offsets.h"

#include <stdexcept>

namespace html::onscreen {

using headless::node;
using headless::node_ptr;

mirror_twin::mirror_twin(const node& root) : root_(copy_with_serials(root)) { learn(*root_); }

void mirror_twin::learn(node& top)
{
    std::vector<node*> open {&top};
    while (!open.empty()) {
        node* n = open.back();
        open.pop_back();
        nodes_[n->serial()] = n;
        for (const auto& child : n->children)
            open.push_back(child.get());
    }
}

void mirror_twin::forget(node& top)
{
    std::vector<node*> open {&top};
    while (!open.empty()) {
        node* n = open.back();
        open.pop_back();
        nodes_.erase(n->serial());
        for (const auto& child : n->children)
            open.push_back(child.get());
    }
}

node& mirror_twin::find(std::uint64_t serial) const
{
    auto found = nodes_.find(serial);
    if (found == nodes_.end())
        throw std::out_of_range("no node " + std::to_string(serial));
    return *found->second;
}

node_ptr mirror_twin::detach(node& n)
{
    if (!n.parent)
        throw std::invalid_argument("node " + std::to_string(n.serial()) + " has no parent");
    node* parent = n.parent;
    const std::size_t index = headless::index_in_parent(n);
    node_ptr kept = parent->children[index];
    parent->children.erase(index, 1);
    n.parent = nullptr;
    return kept;
}

void mirror_twin::place(node& container, std::uint64_t before, node_ptr n)
{
    std::size_t index = container.children.size();
    if (before) {
        node& next = find(before);
        if (next.parent != &container)
            throw std::invalid_argument("node " + std::to_string(before) + " is not in " + std::to_string(container.serial()));
        index = headless::index_in_parent(next);
    }
    if (headless::is_ancestor_or_self(n.get(), &container))
        throw std::invalid_argument("a node put into itself");
    n->parent = &container;
    container.children.insert(index, std::move(n));
}

void mirror_twin::apply(const std::vector<mirror_op>& ops)
{
    for (const mirror_op& op : ops) {
        try {
            apply(op);
        } catch (const std::exception& e) {
            skipped_.push_back(std::string(1, static_cast<char>(op.what)) + ": " + e.what());
        }
    }
}

void mirror_twin::apply(const mirror_op& op)
{
    switch (op.what) {
    case mirror_op::kind::insert: {
        node& container = find(op.target);
        for (const node_ptr& tree : op.trees) {
            node_ptr made = copy_with_serials(*tree);
            learn(*made);
            place(container, op.other, std::move(made));
        }
        return;
    }
    case mirror_op::kind::move: {
        node& container = find(op.target);
        for (std::uint64_t serial : op.serials) {
            node& n = find(serial);
            node_ptr moving;
            if (n.parent) {
                moving = detach(n);
            } else if (auto found = held_.find(serial); found != held_.end() && found->second.get() == &n) {
                moving = std::move(found->second);
                held_.erase(found);
            } else {
                throw std::invalid_argument("node " + std::to_string(serial) + " is nowhere");
            }
            place(container, op.other, std::move(moving));
        }
        return;
    }
    case mirror_op::kind::remove:
        for (std::uint64_t serial : op.serials)
            held_[serial] = detach(find(serial));
        return;
    case mirror_op::kind::split: {
        node& text = find(op.target);
        if (!text.is_text() || !text.parent)
            throw std::invalid_argument("split of a node that is no text in a parent");
        const std::size_t at = utf8_bytes_before(text.data(), op.units);
        node_ptr tail = headless::make_text(text.data().substr(at));
        tail->set_serial(op.other);
        text.change_data().resize(at);
        nodes_[tail->serial()] = tail.get();
        node* parent = text.parent;
        tail->parent = parent;
        parent->children.insert(headless::index_in_parent(text) + 1, std::move(tail));
        return;
    }
    case mirror_op::kind::join: {
        node& text = find(op.target);
        node& next = find(op.other);
        if (!text.is_text() || !next.is_text())
            throw std::invalid_argument("join of a node that is no text");
        text.change_data() += next.data();
        forget(next);
        detach(next);
        return;
    }
    case mirror_op::kind::attributes: {
        node& element = find(op.target);
        if (!element.is_element())
            throw std::invalid_argument("attributes of a node that is no element");
        element.change_attributes() = op.attributes;
        return;
    }
    case mirror_op::kind::data: {
        node& n = find(op.target);
        if (n.is_element())
            throw std::invalid_argument("characters of an element");
        std::string shown(page_text(n));
        const std::size_t from = utf8_bytes_before(shown, op.units);
        const std::size_t to = utf8_bytes_before(shown, op.units + op.count);
        if (from > to)
            throw std::out_of_range("a replaced span that ends before it starts");
        shown.replace(from, to - from, op.text);
        // A comment keeps the dashes it was written with around the page's text.
        const bool dashed = page_text(n).size() != n.data().size();
        n.change_data() = dashed ? "--" + shown + "--" : shown;
        return;
    }
    }
}

}
