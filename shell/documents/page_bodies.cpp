#include "shell/documents/page_bodies.h"

#include "conversion/bodies/page_head.h"
#include "core/files/mapped_file.h"
#include "core/url/file_url.h"
#include "objects/shell_text.h"
#include "platform/files/atomic_write.h"
#include "shell/documents/conversion_services.h"
#include "shell/documents/talverin_doc_manager.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace shell {

namespace {

bool is_file(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Whether two files hold the same bytes; false when either cannot be read.
bool same_content(const std::string& first, const std::string& second)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(first, error);
    if (error || std::filesystem::file_size(second, error) != size || error)
        return false;
    if (size == 0)
        return true;
    core::files::mapped_file a;
    core::files::mapped_file b;
    return a.open(first) && b.open(second) && std::ranges::equal(a.bytes(), b.bytes());
}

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

// The body of the kind its editor makes of the page, the objects it refers to recorded for
// the kind. Its editor starts from the page's objects, as the command that opens it gives them.
std::string body_of_page(CTalverinDocManager& manager, ConversionServices& conversion, int kind,
    const std::string& page, const std::string& empty_text)
{
    auto& dictionary = manager.dictionary();
    dictionary.known(kind) = dictionary.known(0);
    if (kind == 1) {
        auto body = lite_body_of_page(&manager, conversion, kind, page, lite_save_flags);
        if (!body)
            throw std::runtime_error("the HTML-lite body could not be made from the page");
        dictionary.CollectReferencedObjects(kind, *body, true);
        return std::move(*body);
    }
    auto text = text_body_of_page(conversion, page);
    dictionary.CollectReferencedObjects(kind, text);
    return text.empty() ? empty_text : text;
}

}

std::optional<std::string> lite_body_of_page(CTalverinDocManager* manager, ConversionServices& conversion, int kind,
    std::string_view page, unsigned flags)
{
    const bool entities = (flags & aol_entities_flag) != 0;
    if (!manager)
        return conversion.convert_for_aol(std::string(page), entities);
    return conversion.convert_for_aol(manager->AdjustDictContent(kind, page, flags), entities);
}

std::string text_body_of_page(ConversionServices& conversion, const std::string& page)
{
    // Read back as the body-parts loader reads a stored text body's page.
    const auto rewritten = conversion::write_text_body_page(page, conversion.page_passes());
    auto text = conversion.get_page_text(core::make_file_url(rewritten.path()));
    if (!text)
        throw std::runtime_error("the text body could not be made from the page");
    return std::move(*text);
}

bool body_follows_page(const CTalverinDocManager& manager, int kind)
{
    const auto file = manager.GetDocFileName(kind, true);
    if (!is_file(file))
        return true;
    const auto twin = replace_extension(file, ".htm");
    return !is_file(twin) || same_content(twin, manager.GetDocFileName(0, true));
}

std::string make_bodies_from_page(CTalverinDocManager& manager, ConversionServices& conversion,
    const std::string& page, std::span<const int> kinds, const std::string& empty_text)
{
    try {
        // Every body is made before any is written: a body that cannot be made writes none.
        std::vector<std::string> bodies;
        for (int kind : kinds)
            bodies.push_back(body_of_page(manager, conversion, kind, page, empty_text));
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (auto problem = write_body_part(manager, kinds[i], page, bodies[i]); !problem.empty())
                return problem;
        }
        return {};
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

}
