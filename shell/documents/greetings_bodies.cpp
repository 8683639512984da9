#include "shell/documents/greetings_bodies.h"

#include "conversion/bodies/page_head.h"
#include "core/url/file_url.h"
#include "objects/shell_text.h"
#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"
#include "shell/documents/conversion_services.h"
#include "shell/documents/talverin_doc_manager.h"

#include <cstdint>
#include <exception>

namespace shell {

namespace {

// The kind's page and body written where the manager keeps them, its file made when it has
// none yet. Empty when done, else what failed.
std::string write_body_part(CTalverinDocManager& manager, int kind, const std::string& page, const std::string& body)
{
    auto file = manager.GetDocFileName(kind, true);
    if (file.empty()) {
        file = manager.MakeDocFileName(kind);
        if (file.empty() || !manager.SetDocFileName(kind, file))
            return "no body file can be made in " + manager.GetTempFolder();
    }
    const auto twin = replace_extension(file, ".htm");
    if (auto error = platform::files::atomic_replace(twin, page, 0600))
        return "\"" + twin + "\": " + error.message();
    if (auto error = platform::files::atomic_replace(file, body, 0600))
        return "\"" + file + "\": " + error.message();
    return {};
}

}

std::string make_greetings_bodies(CTalverinDocManager& manager, ConversionServices& conversion,
    const std::string& page)
{
    try {
        const auto lite = conversion.convert_for_aol(page, true);
        if (!lite)
            return "the HTML-lite body could not be made from the page";
        // The text body is the text of the page rewritten for it, as the text editor reads it.
        const auto text_page = conversion::write_text_body_page(page, conversion.page_passes());
        const auto text = conversion.get_page_text(core::make_file_url(text_page.path()));
        if (!text)
            return "the text body could not be made from the page";
        if (auto problem = write_body_part(manager, 1, page, *lite); !problem.empty())
            return problem;
        const auto rewritten = platform::files::read_regular_file(text_page.path(), SIZE_MAX);
        if (rewritten.result != platform::files::regular_file::outcome::read)
            return "\"" + text_page.path() + "\" could not be read";
        return write_body_part(manager, 2, rewritten.bytes, *text);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

}
