/*
 * Decides what kind of message object a link in an imported page becomes, and where a file that a
 * page refers to may be found on disk. A mime_table maps lower-case extensions to media types,
 * read from a "type ext ext…" text. classify_link trims the link, drops a leading pull placeholder
 * and splits it with split_link. It then chooses hyperlink, send-friend, mail-to, click-to or pull
 * file, and consults the table only for the last choice. resource_candidates uses the same split
 * to turn a reference with no scheme and no host into up to two paths, and find_resource_file
 * returns the first of them that is a regular file.
 */
#include "conversion/importer/link_classification.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/url/file_url.h"
#include "core/url/mailto.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "platform/files/regular_file.h"

#include <optional>
#include <sys/stat.h>

namespace conversion {

namespace {

// Each byte goes through core::ascii_lower on its own, so schemes and extensions compare without
// regard to case.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = core::ascii_lower(c);
    return out;
}

// Letters, digits, '+', '-' and '.' are the characters a URL scheme name may hold.
bool is_scheme_char(char c)
{
    return core::is_ascii_letter(c) || core::is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

// The name inside a "[pull name=...]" placeholder that begins the text; the text otherwise.
std::string without_pull_placeholder(std::string_view text)
{
    std::string value(text);
    if (core::starts_with_ignoring_case(value, core::pull_placeholder_prefix))
        core::GetPullPlaceholderName(value);
    return value;
}

// Only these four ASCII blanks count as space, so a form feed, a vertical tab or a non-ASCII space
// stays part of a word.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

}

// Each line is cut at its first '#' and split on blanks; the first word becomes the type and each
// later word an extension of it. Example: "Image/PNG png PNG" maps png to image/png, and the
// second "PNG" changes nothing because emplace never overwrites a key, so an extension keeps its
// first type. A line that holds only a type adds nothing.
mime_table mime_table::from_text(std::string_view text)
{
    mime_table table;
    std::size_t from = 0;
    while (from < text.size()) {
        auto end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(from, end - from);
        // When no newline is left, end is text.size(), so from passes the size and the loop ends;
        // the '\r' of a CRLF line counts as a blank and is dropped by the word split.
        from = end + 1;
        if (auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::string type;
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && is_space(line[at]))
                ++at;
            const auto word_start = at;
            while (at < line.size() && !is_space(line[at]))
                ++at;
            if (at == word_start)
                break;
            const std::string word = lower(line.substr(word_start, at - word_start));
            if (type.empty())
                type = word;
            else
                table.types_.emplace(word, type);
        }
    }
    return table;
}

mime_table mime_table::load_standard()
{
    const std::string path = core::standard_folder_file_path(1, "mime-types.txt");
    auto file = platform::files::read_regular_file(path, 1 << 20);
    // For any outcome but read, the table is empty, so type_for_name answers empty and
    // classify_link never returns a pull file.
    if (file.result != platform::files::regular_file::outcome::read) {
        TRACE_LOG("mime_table::load_standard() -- %s cannot be read: every link is a click-to\n", path.c_str());
        return {};
    }
    return from_text(file.bytes);
}

std::string mime_table::type_for_name(std::string_view name) const
{
    // Example: "dir/Report.PDF?x=1" is cut to "dir/Report.PDF", then to "Report.PDF", and "pdf" is
    // looked up; "a.d/file" has no dot after its last slash and yields empty.
    name = name.substr(0, name.find_first_of("?#"));
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    auto found = types_.find(lower(name.substr(dot + 1)));
    return found == types_.end() ? std::string() : found->second;
}

link_parts split_link(std::string_view link)
{
    link_parts parts;
    std::string_view rest = link;
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos && colon > 1 && core::is_ascii_letter(rest[0])) {
        bool scheme = true;
        for (std::size_t i = 0; i < colon && scheme; ++i)
            scheme = is_scheme_char(rest[i]);
        if (scheme) {
            parts.scheme = lower(rest.substr(0, colon));
            rest.remove_prefix(colon + 1);
        }
    }
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/\\");
        parts.host = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    parts.path = std::string(rest);
    return parts;
}

int classify_link(std::string_view href, std::string_view page_name, const mime_table& types)
{
    const std::string value = without_pull_placeholder(trimmed(href));
    if (value.empty())
        return core::hyperlink;
    // The program's own forward-to-a-friend link (pasted, or a message imported again) stays
    // one: as a click-to it would lose its picture from the job and its meaning.
    if (core::equal_ignoring_case(value, core::send_friend_link))
        return core::sendfriend;
    const link_parts parts = split_link(value);
    if (parts.scheme == "mailto" || core::starts_with_ignoring_case(value, "mailto:"))
        return core::mailto;
    if (parts.scheme == "javascript" || parts.scheme == "vbscript")
        return core::hyperlink;
    // Only a link with no host can be a bookmark of this page, and an empty page_name leaves only
    // the leading-'#' test.
    if (parts.host.empty()
        && (value.front() == '#'
            || (!page_name.empty() && core::starts_with_ignoring_case(value, std::string(page_name) + "#"))))
        return core::hyperlink;
    // A relative link with a query has no scheme and still goes on to the type test, as does a
    // file: link.
    if (!parts.scheme.empty() && parts.scheme != "file" && !parts.query.empty())
        return core::clickto;
    return core::starts_with_ignoring_case(types.type_for_name(parts.path), "application/") ? core::pullfile
                                                                                         : core::clickto;
}

namespace {

// The file a local path names: absolute as it is, else joined to the page's folder; "." and
// ".." folded, backslashes read as "/". None for the page's folder itself.
std::optional<std::string> resource_place(std::string value, std::string_view page_folder)
{
    // Backslashes are turned into '/' before anything else is tested, so "\a\b" counts as
    // absolute.
    if (value.empty())
        return std::nullopt;
    for (char& c : value)
        if (c == '\\')
            c = '/';
    // An absolute path ignores page_folder: it is resolved from "/" with its leading slash
    // dropped.
    if (value.front() == '/') {
        core::file_path absolute("/");
        absolute.resolve_relative_path(value.substr(1));
        return absolute.path();
    }
    // A relative path has nothing to be joined to without a page folder.
    if (page_folder.empty())
        return std::nullopt;
    core::file_path joined {std::string(page_folder)};
    joined.resolve_relative_path(value);
    // "." and the like name the page's folder itself, never a file in it.
    if (core::file_path(std::string(page_folder)).path() == joined.path())
        return std::nullopt;
    return joined.path();
}

}

std::vector<std::string> resource_candidates(std::string_view reference, std::string_view page_folder)
{
    std::string_view text = trimmed(reference);
    // The length limit applies to the trimmed text, before the placeholder is removed.
    if (text.empty() || text.size() > max_reference_length)
        return {};
    std::string value = without_pull_placeholder(text);
    if (core::starts_with_ignoring_case(value, "file:"))
        value = core::FileUrlToPath(value);
    const link_parts parts = split_link(value);
    if (!parts.scheme.empty() || !parts.host.empty() || parts.path.empty())
        return {};
    // A place in the page ("#part") or a query is not part of the file's name.
    std::vector<std::string> candidates;
    if (auto place = resource_place(parts.path, page_folder))
        candidates.push_back(std::move(*place));
    // Editors write a name's bytes beyond ASCII and its signs as "%XX" escapes; the file
    // itself bears the name they stand for.
    const std::string unescaped = core::percent_decode(parts.path);
    // The decoded form is added only when decoding changed something and produced no NUL byte (as
    // "%00" would), since a NUL could not pass through a C string to stat.
    if (unescaped != parts.path && unescaped.find('\0') == std::string::npos) {
        if (auto place = resource_place(unescaped, page_folder))
            candidates.push_back(std::move(*place));
    }
    return candidates;
}

std::string find_resource_file(std::string_view reference, std::string_view page_folder)
{
    // The path as written is tried before its decoded form; stat follows symbolic links, and a
    // directory or device is passed over.
    for (const std::string& candidate : resource_candidates(reference, page_folder)) {
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate;
    }
    return {};
}

}
