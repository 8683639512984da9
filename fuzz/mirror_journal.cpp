// Bytes up to the first NUL are a page loaded into a headless document; the bytes after it
// choose edits, undos and redos. The journal of each one, as one batch, is applied by the
// applier's twin to a copy of the tree taken when the page was last built: the copy must
// be the document's tree again, node for node with the same serials, no change of the
// batch may be skipped, the page's list of nodes must be the tree's, and the document must
// hold together.
#include "fuzz/document_edits.h"
#include "html/headless/state.h"
#include "html/onscreen/mirror_journal.h"
#include "html/onscreen/mirror_twin.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace html;
using namespace fuzz_edits;

namespace {

std::set<std::uint64_t> serials_of(const onscreen::page_nodes& nodes)
{
    std::set<std::uint64_t> out;
    for (const auto& entry : nodes)
        out.insert(entry.first);
    return out;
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
        require(serials_of(page.nodes) == serials_of(expected.nodes), "mirror_journal: the page's nodes are not the tree's");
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
