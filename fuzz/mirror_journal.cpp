// Bytes up to the first NUL are a page loaded into a headless document; the bytes after it
// choose edits, undos and redos. The journal of each one, or of a few together, as one
// batch, is applied by the applier's twin to a copy of the tree taken when the page was
// last built: the copy must be the document's tree again, node for node with the same
// serials, no change of the batch may be skipped, every node of the tree must be known to
// the page as itself, and the document must hold together.
#include "fuzz/document_edits.h"
#include "html/headless/state.h"
#include "html/onscreen/mirror_journal.h"
#include "html/onscreen/mirror_twin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace html;
using namespace fuzz_edits;

namespace {

// Every node of the tree is known to the page as itself (the page knows removed ones too).
bool knows_all(const onscreen::page_nodes& page, const onscreen::page_nodes& tree)
{
    for (const auto& [serial, n] : tree) {
        auto found = page.find(serial);
        if (found == page.end() || found->second != n)
            return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_document f(data, size);
    auto& doc = f.doc;
    headless::doc_state& state = *headless::state_of(*doc);
    onscreen::mirror_journal journal;
    state.m.observer = &journal;
    f.load();

    onscreen::page_description page;
    std::unique_ptr<onscreen::mirror_twin> twin;
    auto batch = [&] {
        if (journal.whole()) {
            page = onscreen::describe_tree(*state.m.root);
            journal.restart(page);
            twin = std::make_unique<onscreen::mirror_twin>(*state.m.root);
            return;
        }
        const auto ops = journal.take();
        (void)onscreen::batch_json(ops);
        twin->apply(ops);
        if (!twin->skipped().empty())
            require(false, "mirror_journal: the applier skipped " + twin->skipped().front());
        const auto expected = onscreen::describe_tree(*state.m.root);
        require(onscreen::describe_tree(twin->root()).json == expected.json,
            "mirror_journal: the applied batch does not give the document's tree");
        require(knows_all(page.nodes, expected.nodes), "mirror_journal: a node of the tree is unknown to the page");
    };
    batch();

    auto& m = doc->markup();
    std::vector<pointer_ptr> pointers {m.create_pointer(), m.create_pointer(), m.create_pointer()};
    auto& in = f.edits;
    for (int steps = 0; !in.done() && steps < 64; ++steps) {
        const unsigned choice = in.next();
        if (choice < 40)
            doc->command_target().exec(edit_command_group, 58, 2, nullptr, nullptr); // undo
        else if (choice < 56)
            doc->command_target().exec(edit_command_group, 52, 2, nullptr, nullptr); // redo
        else
            edit_document(*doc, pointers, in);
        f.queue.run_pending();
        // One step in four reaches the page with the next one, as edits made faster than
        // the page follows do (a deletion and its undo in one batch among them).
        if (choice % 4 != 3)
            batch();
        const std::string why = check_headless_document(*doc);
        require(why.empty(), "mirror_journal: " + why);
    }
    // Undone to the start: the page follows every step back.
    for (int undone = 0; undone < 256 && succeeded(doc->command_target().exec(edit_command_group, 58, 2, nullptr, nullptr)); ++undone)
        batch();
    state.m.observer = nullptr;
    return 0;
}
