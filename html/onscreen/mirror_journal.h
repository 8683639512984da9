#pragma once

// The changes of the headless tree as the page repeats them: each primitive of the model
// becomes one operation naming nodes by serial, with offsets in the page's UTF-16 units.
// The operations of one input event, command or undo unit travel together as one batch,
// written as a JSON array for the page's script:
//   ["i", container, before, [descriptions...]]   new nodes before `before` (0: at the end)
//   ["m", container, before, [serials...]]        nodes the page holds, moved there
//   ["r", [serials...]]                           nodes removed
//   ["s", text, units, tail]                      a text split; its tail is a new node
//   ["j", text, next]                             the next text joined to the text's end
//   ["a", element, ["name", "value", ...]]        an element's attributes, all of them
//   ["d", node, units, count, "characters"]       `count` units at `units` replaced
// A batch that touches more than half of the tree is not worth repeating: the page is
// built again instead. Removed nodes stay known, on the page as off it, and follow their
// changes there, so an undo puts the same nodes back by a move instead of building them
// again; once the removed nodes kept off the page outnumber twice the tree the page was
// built with, it is built again, which lets them go. Nodes put back where they were removed
// from, with no change between (a deletion undone in the same batch), leave the batch as it
// was: the page neither removes them nor lays them out again.

#include "html/headless/tree.h"
#include "html/onscreen/page_description.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace html::onscreen {

struct mirror_op {
    enum class kind : char { insert = 'i', move = 'm', remove = 'r', split = 's', join = 'j', attributes = 'a', data = 'd' };
    kind what = kind::insert;
    std::uint64_t target = 0;   // the container, text or element it changes (remove: the page's container, 0 unknown)
    std::uint64_t other = 0;    // insert, move: the node they go before; split: the tail; join: the next text;
                                // remove: the node that came after the removed ones
    std::size_t units = 0;      // split, data: where, in UTF-16 units
    std::size_t count = 0;      // data: how many units are replaced
    std::string text;           // data: what replaces them
    std::vector<std::uint64_t> serials;        // move (from anywhere, off the page included), remove
    std::vector<headless::node_ptr> trees;     // insert: copies of the new nodes, serials kept
    std::vector<headless::attribute> attributes;
    std::string element;                       // attributes: the element's name
};

class mirror_journal final : public headless::journal {
public:
    // The page is being built from the page's description: its nodes are the ones known,
    // kept up to date from now on, and the batch starts empty.
    void restart(page_description& page);
    // The page is to be built again whatever comes.
    void start_over() { whole_ = true; ops_.clear(); }
    // The batch is a rebuild.
    bool whole() const { return whole_; }
    bool empty() const { return ops_.empty(); }
    // The batch so far; the next one starts empty.
    std::vector<mirror_op> take();

    void inserted(headless::node& container, std::size_t index, std::size_t count) override;
    void removing(headless::node& container, std::size_t index, std::size_t count) override;
    void moved(headless::node& from, headless::node& to, std::size_t index, std::size_t count) override;
    void split(headless::node& container, std::size_t index) override;
    void joining(headless::node& container, std::size_t index) override;
    void attributes_set(headless::node& target) override;
    void data_set(headless::node& target, std::string_view before) override;
    void reset() override { start_over(); }

private:
    // Whether the page holds the node.
    bool shown(const headless::node& n) const;
    // The serial of the first sibling from `index` on that the page holds; 0 for none.
    std::uint64_t next_shown(const headless::node& container, std::size_t index) const;
    // Children [index, index + count) of the container leave the page; `from` is the page's
    // container they leave (0: not known) and `next` the node after them there.
    void remove_shown(headless::node& container, std::size_t index, std::size_t count, std::uint64_t from, std::uint64_t next);
    // Whether children [index, index + count) of the container, coming onto the page, are the
    // ones the batch's last change removed from that place: that change is then taken back.
    bool put_back(headless::node& container, std::size_t index, std::size_t count, std::uint64_t before);
    void learn(headless::node& top);
    // Counts nodes the batch touches; past half the tree the batch becomes a rebuild.
    void weigh(std::size_t nodes);

    page_description* page_ = nullptr;
    std::vector<mirror_op> ops_;
    std::size_t weight_ = 0;
    std::size_t built_size_ = 0;   // nodes the page was built with
    std::size_t held_ = 0;         // removed nodes kept off the page since
    bool whole_ = true;
};

// The batch as the page's script takes it.
std::string batch_json(const std::vector<mirror_op>& ops);

// A copy of the node and everything inside it with the same serials.
headless::node_ptr copy_with_serials(const headless::node& n);

// The replaced middle of a text that changed from `before` to `after`, as a data operation's
// units, count and text (whole characters only).
void describe_change(std::string_view before, std::string_view after, mirror_op& op);

}
