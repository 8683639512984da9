// Bytes up to the first NUL are a page loaded into a headless document; the bytes after it
// choose edits through the document interface and the editing document's key and
// marked-object operations. After each edit the tree and the pointers
// must hold together; at the end the written page must read back to itself.
#include "fuzz/document_edits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace html;
using namespace fuzz_edits;

namespace {

void check(document& doc)
{
    std::string why = check_headless_document(doc);
    require(why.empty(), "html_document: " + why);
}

void load_and_check_fixed_point(document& doc, manual_ui_queue& queue, const std::string& page)
{
    doc.load_bytes(page, true);
    queue.run_pending();
    check(doc);
    std::string again = doc.html();
    if (again != page) {
        std::size_t at = 0;
        while (at < again.size() && at < page.size() && again[at] == page[at])
            ++at;
        std::size_t from = at > 60 ? at - 60 : 0;
        require(false, "html_document: a written page does not read back to itself at byte " + std::to_string(at) + ":\n  wrote: "
            + page.substr(from, 120) + "\n  reads: " + again.substr(from, 120));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_document f(data, size);
    f.load();
    auto& doc = f.doc;
    auto& queue = f.queue;
    auto& in = f.edits;
    check(*doc);
    std::string fresh = doc->html();
    load_and_check_fixed_point(*doc, queue, fresh);

    auto& m = doc->markup();
    std::vector<pointer_ptr> pointers {m.create_pointer(), m.create_pointer(), m.create_pointer()};
    for (int steps = 0; !in.done() && steps < 64; ++steps) {
        const unsigned op = edit_document(*doc, pointers, in);
        if (std::getenv("HTML_DOCUMENT_TRACE"))
            std::fprintf(stderr, "op %u\n", op);
        check(*doc);
    }
    std::string once = doc->html();
    doc->load_bytes(once, true);
    queue.run_pending();
    check(*doc);
    load_and_check_fixed_point(*doc, queue, doc->html());
    return 0;
}
