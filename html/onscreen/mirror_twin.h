#pragma once

// The page script's applier, done again on a copy of the headless tree: a batch of the
// journal applied to the copy must give the document's tree again. It checks the journal
// without a web engine.

#include "html/onscreen/mirror_journal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace html::onscreen {

class mirror_twin {
public:
    // A copy of the tree with its serials, as the page is built from it.
    explicit mirror_twin(const headless::node& root);

    // Applies the batch in order, as the script does: an operation that names a node the
    // copy lacks, or a place it cannot hold, is skipped and noted, and the rest go on.
    void apply(const std::vector<mirror_op>& ops);
    // What was skipped, one line an operation.
    const std::vector<std::string>& skipped() const { return skipped_; }
    headless::node& root() { return *root_; }

private:
    void apply(const mirror_op& op);
    headless::node& find(std::uint64_t serial) const;
    void learn(headless::node& top);
    void forget(headless::node& top);
    // Takes the node out of its parent.
    headless::node_ptr detach(headless::node& n);
    // Puts the node before `before` in the container (at its end for 0).
    void place(headless::node& container, std::uint64_t before, headless::node_ptr n);

    headless::node_ptr root_;
    std::unordered_map<std::uint64_t, headless::node*> nodes_;
    // Removed nodes, kept as the page keeps them, for a move to put back.
    std::unordered_map<std::uint64_t, headless::node_ptr> held_;
    std::vector<std::string> skipped_;
};

}
