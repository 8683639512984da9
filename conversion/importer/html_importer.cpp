/*
 * Imports an HTML or text page into a message body. The file is read and decoded; scan walks the
 * text by hand, tag by tag. Tags are filtered against a DTD and per-tag rules. Links, pictures,
 * backgrounds, sounds and Flash objects are rewritten with object ids, and their files are
 * resolved, copied into the message folder and recorded in the caller's maps. Output settles in
 * output_, or in pieces_ while links are open, and is handed in chunks to a form_wrapper_copy. The
 * host is asked about forms and missing files; import_page resets the per-page state, and scan
 * resets the per-scan state.
 */
#include "conversion/importer/html_importer.h"

#include "conversion/form_wrapper/inner_html_cback.h"
#include "conversion/objects/object_files.h"
#include "conversion/vocabulary/object_markup.h"
#include "conversion/vocabulary/vocabulary_texts.h"
#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/markup/literal_text.h"
#include "core/markup/page_charset.h"
#include "core/url/file_url.h"
#include "core/url/url_text.h"
#include "core/vocab/markup_snippets.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace conversion {

namespace {

// Pages larger than this are not imported: no message body is that large.
constexpr std::size_t max_page_bytes = std::size_t(256) << 20;

bool named(const core::CHTMLTag& tag, std::string_view name)
{
    // Names are compared without regard to case; end tags carry their "/" as part of the name.
    return core::equal_ignoring_case(tag.GetName(), name);
}

std::string attribute(const core::CHTMLTag& tag, std::string_view name)
{
    // The result is empty when the attribute is absent.
    std::string value;
    tag.GetAttributes().GetValue(name, value);
    return value;
}

std::string without_line_breaks(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

bool is_regular_file(const std::string& path)
{
    struct stat info {};
    // Returns false when stat fails as well as for non-regular files.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name or value holding "<" or ">" is written with entities (which mean the same in a
// value), so no text inside a tag (an object marker among it) reads as markup when the body
// is scanned again.
void escape_angle_brackets(core::CHTMLTag& tag)
{
    auto& attributes = tag.GetAttributes();
    const auto& items = attributes.items();
    const auto holds_brackets = [](const core::CAttribute& a) {
        return a.name.find_first_of("<>") != std::string::npos || a.value.find_first_of("<>") != std::string::npos;
    };
    // Tags with no bracket in any name or value are left untouched.
    if (std::none_of(items.begin(), items.end(), holds_brackets))
        return;
    const auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        return out;
    };
    // The attributes are copied, cleared and re-added in their order, so only their text changes;
    // "a<b" becomes "a&lt;b".
    std::vector<core::CAttribute> kept(items);
    attributes.RemoveAll();
    for (auto& attribute : kept) {
        attribute.name = escaped(attribute.name);
        attribute.value = escaped(attribute.value);
        attributes.Add(std::move(attribute));
    }
}

// A tag as written to the message: markup inside a name or value, as read or as the import
// set it (a reference the user typed), goes as entities, so it cannot forge object markers.
std::string markup_of(core::CHTMLTag& tag)
{
    escape_angle_brackets(tag);
    return tag.GetText();
}

// The comment's text between "<!--" and "-->".
std::string_view comment_body(std::string_view comment)
{
    // The min keeps a string shorter than "<!--" from over-trimming; a comment lacking "-->" keeps
    // its whole tail.
    comment.remove_prefix(std::min<std::size_t>(4, comment.size()));
    if (comment.size() >= 3 && comment.substr(comment.size() - 3) == "-->")
        comment.remove_suffix(3);
    return comment;
}

// How much settled output a page import gathers before handing it on to the form wrapper.
constexpr std::size_t settled_chunk = std::size_t(1) << 18;

// Whether any tag of the text can be a FORM, which asks the form question: a "<" right before
// "form" in any case.
bool holds_form_tag(std::string_view text)
{
    // Every "<" is tested; "<FoRm" matches but "< form" does not, and a "<" at the very end
    // compares against empty text.
    for (auto at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (core::starts_with_ignoring_case(text.substr(at + 1), "form"))
            return true;
    }
    return false;
}

// Ends the host's wait cursor on every way out.
class wait_cursor {
public:
    // The constructor starts the wait and the destructor ends it; copying is deleted, so the end
    // runs exactly once.
    explicit wait_cursor(importer_host& host) : host_(host) { host_.begin_wait(); }
    ~wait_cursor() { host_.end_wait(); }
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;

private:
    importer_host& host_;
};

// The object markers around a managed object's markup, as the generator writes them.
const std::pair<std::string, std::string>& object_markers()
{
    // Built once: the generator's wrapping of a sentinel byte is split at that byte into the text
    // before and after the object.
    static const std::pair<std::string, std::string> markers = [] {
        const std::string wrapped = wrap_object_markup("\x01");
        const auto middle = wrapped.find('\x01');
        return std::pair(wrapped.substr(0, middle), wrapped.substr(middle + 1));
    }();
    return markers;
}

// Sets the object's text-body alternative: the one it carries already when it has one (a
// pasted object of the message keeps its choice), else the one the import found.
void set_text_body_alt(core::CHTMLTag& tag, std::string_view found)
{
    std::string own;
    // The found text is set when the attribute is missing or empty.
    if (!tag.GetAttributes().GetValue(text_body_alt_attribute, own) || own.empty())
        tag.GetAttributes().SetValue(text_body_alt_attribute, found);
}

}

struct quorbis_html_importer::anchor_frame {
    core::CHTMLTag tag;
    // The link's object kind and number; companion_picture reuses both for the link's first IMG.
    int kind = core::hyperlink;
    std::int32_t number = 0;
    std::string bookmark;       // the visible bookmark that stands in for its NAME
    std::size_t slot = 0;       // the piece its start tag goes to once its link is known
    // Set once the first IMG inside the link has been claimed; later IMGs go through picture_pass.
    bool picture_taken = false;
    // Holds the picture of a pull-file or click-to link until close_anchor can record it with the
    // link.
    std::optional<shell::picture_record> companion;
};

std::string decode_import_bytes(std::string bytes)
{
    std::string text;
    // On a successful decode the raw bytes are released early; otherwise the bytes themselves are
    // used as the text.
    if (core::decode_page_text(bytes, nullptr, text))
        std::string().swap(bytes);
    else
        text = std::move(bytes);
    // Without NULs, "%20" is compacted in place. For "a%20b%20c": kept goes 1, 2, then copies "b"
    // to 2, writes a blank at 3, copies "c" to 4, and resizes to 5, giving "a b c".
    if (text.find('\0') == std::string::npos) {
        // Only "%20" to a blank: the text shrinks, so it is rewritten where it stands.
        std::size_t at = text.find("%20");
        std::size_t kept = at;
        while (at != std::string::npos) {
            text[kept++] = ' ';
            const std::size_t next = text.find("%20", at + 3);
            const std::size_t end = next == std::string::npos ? text.size() : next;
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(at + 3), text.begin() + static_cast<std::ptrdiff_t>(end),
                text.begin() + static_cast<std::ptrdiff_t>(kept));
            kept += end - at - 3;
            at = next;
        }
        // kept stays npos when no "%20" was found, and the text is left as it is.
        if (kept != std::string::npos)
            text.resize(kept);
        return text;
    }
    std::string out;
    out.reserve(text.size());
    // With NULs, a new string is built; each NUL becomes that three-byte sequence, and "%20"
    // becomes a blank.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            out += "\xEF\xBF\xBD";
        else if (text.compare(i, 3, "%20") == 0) {
            out += ' ';
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

// The maps, counters, DTD and form settings are held by reference and must outlive the importer.
quorbis_html_importer::quorbis_html_importer(importer_host& host, shell::picture_map& pictures,
    shell::clickto_map& clicktos, shell::pullfile_map& pullfiles, shell::flash_map& flashfiles,
    std::string message_folder, core::object_name_counters& counters, const core::CDTDStrict& dtd,
    const form_settings& forms, importer_settings settings)
    : host_(host)
    , pictures_(pictures)
    , clicktos_(clicktos)
    , pullfiles_(pullfiles)
    , flashfiles_(flashfiles)
    , message_folder_(std::move(message_folder))
    , counters_(counters)
    , dtd_(dtd)
    , forms_(forms)
    , settings_(std::move(settings))
{
}

quorbis_html_importer::~quorbis_html_importer() = default;

void quorbis_html_importer::set_mode_flag(bool keep_forms)
{
    // Settles the form question beforehand. drop_by_rule asks the host only while form_mode_ is
    // -1; keeping forms turns wrapping off, and dropping them turns it on.
    form_mode_ = keep_forms ? 1 : 0;
    wrap_ = form_mode_ == 0 ? 1 : 0;
}

import_result quorbis_html_importer::import(const std::string& source, const std::string& target)
{
    import_result result = import_page(source);
    if (!result.ok)
        return result;
    // On a write failure the body is discarded and the reason names the target, so an ok result
    // always means the file was written.
    if (auto error = platform::files::atomic_write(target, result.body, 0600)) {
        TRACE_LOG("quorbis_html_importer::import() -- %s: %s\n", target.c_str(), error.message().c_str());
        result.ok = false;
        result.reason = "The imported page could not be written to " + target + ": " + error.message() + ".";
        result.body.clear();
    }
    return result;
}

import_result quorbis_html_importer::import_page(const std::string& source)
{
    import_result result;
    // Each page starts out asking about missing files and without a standing yes-to-all.
    ask_ = true;
    yes_to_all_ = false;
    source_path_ = source;
    core::file_path source_file(source);
    page_folder_ = source_file.parent_folder();
    page_name_ = source_file.file_name();
    problems_.clear();

    // The read is capped at max_page_bytes; a missing file and any other failure give different
    // reasons.
    auto file = platform::files::read_regular_file(source, max_page_bytes);
    if (file.result != platform::files::regular_file::outcome::read) {
        const std::string why = file.result == platform::files::regular_file::outcome::missing ? "does not exist"
                                                                                                : file.problem;
        TRACE_LOG("quorbis_html_importer::import() -- %s %s\n", source.c_str(), why.c_str());
        result.reason = "The page " + source + " cannot be imported: it " + why + ".";
        return result;
    }
    std::string text = decode_import_bytes(std::move(file.bytes));
    // A .txt source is turned into HTML first, so page_size measures the converted text.
    if (core::equal_ignoring_case(source_file.extension(), "txt"))
        text = text_to_html(text, settings_.text_style);
    const std::size_t page_size = text.size();

    wait_cursor cursor(host_);
    if (report_.is_open())
        report_.close();
    // The report is opened only when a tag list is configured and loads, and it is truncated for
    // each page.
    if (!settings_.tag_list_path.empty() && tag_dictionary_.Load(settings_.tag_list_path))
        report_.open(settings_.report_path, std::ios::binary | std::ios::trunc);
    // A page import starts a new message, whose numbers start over.
    counters_.reset();

    // The scan's output goes through the form wrapper chunk by chunk as it settles, so the
    // page is never held scanned and wrapped at once. The wrapper is made once the form
    // question, which decides whether it wraps, is answered or cannot come up.
    form_wrapper_flags flags;
    flags.hidden_mode = is_form_registration_mode(forms_);
    std::optional<form_wrapper_copy> body;
    // Builds the wrapper on first use, so flags.wrap takes wrap_ as it stands once the form
    // question has been settled or was never raised.
    const auto hand_on = [&](std::size_t position) {
        if (!body) {
            flags.wrap = wrap_ != 0;
            body.emplace(flags, forms_);
        }
        // Room for the whole body, as large as the part written so far makes it look, made
        // while little is written: growing a body almost done would copy it all.
        const std::size_t written = body->size() + output_.size();
        // Extrapolates the final size from the progress so far. For example, 100000 bytes written
        // at position 50000 of a 200000-byte page expects 400000. The max guards a position of 0.
        body->expect(written * page_size / std::max<std::size_t>(position, 1));
        body->feed(output_);
        // Output held back while the form question was ahead, or while a long link was open,
        // is let go rather than kept as room.
        if (output_.capacity() > 2 * settled_chunk)
            std::string().swap(output_);
        else
            output_.clear();
    };
    scan(text, true, hand_on);
    // The page text is no longer needed once scanned and is freed before the last chunk is handed
    // on.
    std::string().swap(text);
    // The final call with page_size also makes sure body exists, even when scan never handed
    // anything on.
    hand_on(page_size);
    if (report_.is_open())
        report_.close();
    result.body = body->finish();
    TRACE_LOG("quorbis_html_importer::import() -- %s: body of %zu bytes written\n", source.c_str(), result.body.size());
    result.ok = true;
    result.problems = std::move(problems_);
    return result;
}

std::string& quorbis_html_importer::out()
{
    // Output goes to the newest piece while a link is open, and to output_ otherwise.
    return pieces_.empty() ? output_ : pieces_.back();
}

void quorbis_html_importer::append_text(std::string_view run)
{
    // Entities are checked only when a DTD is loaded and the run holds an "&".
    if (dtd_.IsEmpty() || run.find('&') == std::string_view::npos) {
        out() += run;
        return;
    }
    std::string text(run);
    dtd_.ReplaceUnknownEntities(text);
    out() += text;
}

std::string quorbis_html_importer::scan_tags(std::string_view text, bool warn)
{
    output_.clear();
    // No settled callback is passed, so the whole result collects in output_ and is moved out.
    output_.reserve(text.size() + text.size() / 8);
    scan(text, warn, {});
    return std::move(output_);
}

void quorbis_html_importer::scan(std::string_view text, bool warn, const std::function<void(std::size_t)>& settled)
{
    anchors_.clear();
    pieces_.clear();
    in_html_ = false;
    own_output_ = false;
    // When warnings are off the scan starts out already warned, so BODY never triggers the
    // foreign-page warning.
    warned_ = !warn;
    in_object_ = false;
    flash_number_.reset();
    flash_movie_.reset();

    // With a handoff and the form question still open, output is held back until the first FORM is
    // answered, but only if the text holds a FORM tag at all.
    const bool form_question_ahead = settled && form_mode_ == -1 && holds_form_tag(text);
    if (settled) {
        output_.clear();
        output_.reserve(settled_chunk + settled_chunk / 4);
    }
    std::size_t position = 0;
    while (position < text.size()) {
        // Hands on a chunk once it reaches settled_chunk, except while the form question is both
        // open and ahead.
        if (settled && output_.size() >= settled_chunk && (form_mode_ != -1 || !form_question_ahead))
            settled(position);
        if (text[position] != '<') {
            const auto next = std::min(text.find('<', position), text.size());
            append_text(text.substr(position, next - position));
            position = next;
            continue;
        }
        const char after = position + 1 < text.size() ? text[position + 1] : '\0';
        // A "<" followed by something other than a letter, "/", "!" or "?" (or at the end of the
        // text) is written as "&lt;".
        if (!core::is_ascii_letter(after) && after != '/' && after != '!' && after != '?') {
            // "a < b", "x<3": a "<" that opens no tag is text.
            out() += "&lt;";
            ++position;
            continue;
        }
        // An unterminated comment runs to the end of the text.
        if (text.compare(position, 4, "<!--") == 0) {
            const auto close = text.find("-->", position + 4);
            const auto end = close == std::string_view::npos ? text.size() : close + 3;
            handle_comment(text.substr(position, end - position));
            position = end;
            continue;
        }
        // "<b<i>": a name running into another "<" opens no tag; it is text, and that "<" is
        // read afresh (markup inside the run cannot pass as part of a tag's name).
        if (const auto name_end = text.find_first_of(" \t\r\n\f<>", position + 1);
            name_end != std::string_view::npos && text[name_end] == '<') {
            out() += core::escape_text(text.substr(position, name_end - position), core::escape_mode::exact);
            position = name_end;
            continue;
        }
        core::CHTMLTag tag;
        const auto tag_start = position;
        const auto next = tag.Parse(text, position);
        // If Parse makes no progress, one character is skipped so the loop always advances.
        position = next > position ? next : position + 1;
        // Text that parses to a tag without a name is written escaped as text.
        if (tag.GetName().empty()) {
            out() += core::escape_text(text.substr(tag_start, position - tag_start), core::escape_mode::exact);
            continue;
        }
        if (tag.GetName() == "!--") {
            // "<! --x-->" is read as the comment it is written back as, under the comments' rules:
            // it cannot pass an object marker through as a tag.
            handle_comment(tag.GetText());
            continue;
        }
        // handle_tag may move past the tag's content (raw, literal or LISTING elements); the max
        // keeps the position from moving back.
        std::size_t resume = position;
        handle_tag(tag, text, tag_start, resume);
        position = std::max(resume, position);
    }
    // Links still open at the end are closed, which also joins their pieces into output_.
    while (!anchors_.empty())
        close_anchor();
    in_object_ = false;
    flash_number_.reset();
}

void quorbis_html_importer::report(const core::CHTMLTag& tag)
{
    // Only tags not found in the loaded dictionary are reported.
    if (report_.is_open() && !tag_dictionary_.Find(tag))
        report_ << tag.GetText() << "\r\n";
}

void quorbis_html_importer::handle_comment(std::string_view comment)
{
    core::CHTMLTag tag;
    tag.SetName("!--");
    // Every comment is reported, including those that are then dropped.
    report(tag);
    const std::string_view body = comment_body(comment);
    // Comments naming an object marker word and conditional comments starting "[if" are dropped,
    // and so is any comment outside an HTML element.
    if (body.find(object_start_word) != std::string_view::npos || body.find(object_end_word) != std::string_view::npos)
        return;
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && core::starts_with_ignoring_case(body.substr(first), "[if"))
        return;
    if (!in_html_)
        return;
    out() += comment;
}

bool quorbis_html_importer::drop_by_rule(const core::CHTMLTag& tag)
{
    if (named(tag, "FORM") || named(tag, "/FORM")) {
        // Only a FORM start asks the host. A "/FORM" seen while the question is open is kept, and
        // the question stays open.
        if (form_mode_ == -1 && named(tag, "FORM")) {
            const int answer = host_.ask_form_action();
            form_mode_ = answer == IDC_FORM_IGNORE ? 1 : 0;
            wrap_ = form_mode_ == 0 ? 1 : 0;
        }
        // Forms are dropped when the answer was to wrap (mode 0) and kept when it was to ignore
        // (mode 1).
        return form_mode_ == 0;
    }
    // IFRAME start and end tags and DOCTYPE are always dropped.
    return named(tag, "IFRAME") || named(tag, "/IFRAME") || named(tag, "!DOCTYPE");
}

void quorbis_html_importer::copy_raw_element(std::string_view text, std::size_t tag_start, std::size_t& position,
    std::string_view end_name)
{
    // The end tag is searched case-insensitively; without one, or without its ">", the raw element
    // runs to the end of the text.
    const auto end = core::find_ignoring_case(text, end_name, position);
    std::size_t stop = text.size();
    if (end != std::string_view::npos) {
        const auto close = text.find('>', end);
        stop = close == std::string_view::npos ? text.size() : close + 1;
    }
    // The raw text goes as written, but a comment naming an object marker becomes an empty
    // comment: the markers in the message pair up around the objects the import wrote, and a
    // forged one would not. (Dropping it instead could join the text around it into a marker.)
    const std::string_view raw = text.substr(tag_start, stop - tag_start);
    std::size_t copied = 0;
    for (auto open = raw.find("<!--"); open != std::string_view::npos;) {
        const auto close = raw.find("-->", open + 4);
        // A comment with no "-->" ends the search, and the rest is copied as is.
        if (close == std::string_view::npos)
            break; // no marker can follow without a "-->"
        const auto body = raw.substr(open + 4, close - open - 4);
        if (body.find(object_start_word) != std::string_view::npos || body.find(object_end_word) != std::string_view::npos) {
            out() += raw.substr(copied, open - copied);
            // The whole comment, including its delimiters, is replaced, and copying resumes after
            // its "-->".
            out() += "<!-- -->";
            copied = close + 3;
        }
        open = raw.find("<!--", close + 3);
    }
    out() += raw.substr(copied);
    position = stop;
}

// XMP and PLAINTEXT show their content as written: it becomes the text of a PRE, escaped, so
// none of it is read as markup here or by any reader of the message.
void quorbis_html_importer::literal_text_element(core::CHTMLTag& tag, std::string_view text, std::size_t& position)
{
    // The PRE start tag replaces the original; the content is escaped, and position skips past the
    // element's end tag.
    const auto extent = core::find_literal_text_end(text, position, tag.GetName());
    const std::string_view content = text.substr(position, extent.content_end - position);
    tag.SetName("PRE");
    out() += markup_of(tag);
    // Adds the keeper when the content would otherwise lose its leading line end inside a PRE.
    if (core::loses_first_line_end_in_pre(content))
        out() += core::first_line_end_keeper;
    out() += core::escape_text(content, core::escape_mode::exact);
    out() += "</PRE>";
    position = extent.next;
}

void quorbis_html_importer::handle_tag(core::CHTMLTag& tag, std::string_view text, std::size_t tag_start,
    std::size_t& position)
{
    // Reported before any rule, so dropped tags are reported too. The rules below run in order,
    // and the first match decides.
    report(tag);
    if (core::holds_literal_text(tag.GetName())) {
        literal_text_element(tag, text, position);
        return;
    }
    if (named(tag, "LISTING") || named(tag, "/LISTING")) {
        // The PRE of older pages, which readers show as they show PRE; the line end they drop
        // right after its start tag goes here, so every reader of the message sees the same.
        const bool start = named(tag, "LISTING");
        tag.SetName(start ? "PRE" : "/PRE");
        // Skips one CR and then one LF right after the start tag, so "\r\n", "\n" or "\r" is each
        // removed once.
        if (start && position < text.size() && text[position] == '\r')
            ++position;
        if (start && position < text.size() && text[position] == '\n')
            ++position;
    }
    const std::string& name = tag.GetName();
    // These three survive a DTD that does not know them.
    const bool kept_anyway = named(tag, "marquee") || named(tag, "/marquee") || named(tag, "bgsound");
    if (!dtd_.IsEmpty() && !kept_anyway && !dtd_.IsKnownElement(name)) {
        TRACE_LOG("quorbis_html_importer::scan_tags() -- unknown tag %s dropped\n", name.c_str());
        return;
    }
    // Warns once per scan when BODY comes before any META marking the page as this product's own
    // output.
    if (named(tag, "BODY") && !own_output_ && !warned_) {
        warned_ = true;
        host_.warn_foreign_page();
    }
    if (named(tag, "A")) {
        open_anchor(tag);
        return;
    }
    if (named(tag, "/A")) {
        // A stray "/A" with no open link is dropped.
        if (!anchors_.empty())
            close_anchor();
        return;
    }
    if (named(tag, "IMG")) {
        // The first IMG inside an open link becomes its companion picture; every other IMG is
        // handled alone.
        if (!anchors_.empty() && !anchors_.back().picture_taken)
            companion_picture(tag, anchors_.back());
        else
            picture_pass(tag);
        return;
    }
    if (named(tag, "OBJECT")) {
        object_start(tag);
        return;
    }
    if (named(tag, "/OBJECT")) {
        in_object_ = false;
        flash_number_.reset();
        flash_movie_.reset();
        out() += markup_of(tag);
        return;
    }
    if (named(tag, "PARAM") && flash_number_) {
        param_rule(tag);
        return;
    }
    // Any tag with a BACKGROUND value goes through background_pass before the drop rules and sound
    // handling.
    if (tag.GetAttributes().HasValue("BACKGROUND")) {
        background_pass(tag);
        return;
    }
    if (named(tag, "bgsound")) {
        bgsound_pass(tag);
        return;
    }
    if (drop_by_rule(tag))
        return;
    if (named(tag, "SCRIPT") || named(tag, "STYLE")) {
        copy_raw_element(text, tag_start, position, named(tag, "SCRIPT") ? "</script" : "</style");
        return;
    }
    // The HTML start and end tags are not written; they only track whether comments may be kept.
    if (named(tag, "HTML")) {
        in_html_ = true;
        return;
    }
    if (named(tag, "/HTML")) {
        in_html_ = false;
        return;
    }
    if (named(tag, "META"))
        meta_rule(tag);
    out() += markup_of(tag);
}

void quorbis_html_importer::meta_rule(core::CHTMLTag& tag)
{
    auto& attributes = tag.GetAttributes();
    // own_output_ is set when the generator META names this product; it suppresses the BODY
    // warning that follows.
    if (core::equal_ignoring_case(attribute(tag, "NAME"), generator_meta_name)
        && core::starts_with_ignoring_case(attribute(tag, "CONTENT"), product_words))
        own_output_ = true;
    // The body is UTF-8 now, whatever the page was written in.
    if (attributes.Has("charset"))
        attributes.SetValue("charset", "utf-8");
    if (core::equal_ignoring_case(attribute(tag, "http-equiv"), "content-type")) {
        std::string content = attribute(tag, "content");
        const auto at = core::find_ignoring_case(content, "charset=");
        if (at != std::string::npos) {
            // For "text/html; charset=iso-8859-1" no delimiter follows, so the text is replaced to
            // the end, giving "charset=utf-8"; in "charset=x; y" the replacement stops at ";".
            const auto end = content.find_first_of("; \t\"'", at + 8);
            content.replace(at + 8, end == std::string::npos ? std::string::npos : end - at - 8, "utf-8");
            attributes.SetValue("content", content);
        }
    }
}

std::int32_t quorbis_html_importer::next_number(int kind)
{
    return counters_.next(kind);
}

void quorbis_html_importer::set_id(core::CHTMLTag& tag, int kind, std::int32_t number)
{
    tag.GetAttributes().SetValue(quorbis_id_attribute, core::make_object_name(counters_, kind, number));
}

void quorbis_html_importer::open_anchor(core::CHTMLTag& tag)
{
    anchor_frame frame;
    const std::string bookmark = attribute(tag, "name");
    // A NAME is moved out of the tag into a visible bookmark placed before the link; the bookmark
    // picture URL is fetched only once.
    if (!bookmark.empty()) {
        tag.GetAttributes().Remove("name");
        if (!bookmark_picture_)
            bookmark_picture_ = core::bookmark_picture_url();
        frame.bookmark = core::MakeBookmarkAnchor(bookmark, *bookmark_picture_);
    }
    frame.kind = classify_link(attribute(tag, "href"), page_name_, settings_.types);
    frame.number = next_number(frame.kind);
    set_id(tag, frame.kind, frame.number);
    frame.tag = std::move(tag);
    // The start tag waits in its own piece until the link's target is imported at its end;
    // what follows it goes to the next piece.
    frame.slot = pieces_.size();
    pieces_.emplace_back();
    pieces_.emplace_back();
    anchors_.push_back(std::move(frame));
}

void quorbis_html_importer::close_anchor()
{
    anchor_frame frame = std::move(anchors_.back());
    anchors_.pop_back();
    const shell::picture_record* companion = frame.companion ? &*frame.companion : nullptr;
    // Only pull-file and click-to links import their target, at close time, so a companion picture
    // gathered inside can be attached.
    if (frame.kind == core::pullfile || frame.kind == core::clickto) {
        import_resource(frame.tag, "href", frame.kind, frame.number, false, companion);
        const bool recorded = frame.kind == core::clickto ? clicktos_.count(frame.number) != 0
                                                          : pullfiles_.count(frame.number) != 0;
        // Nothing was recorded, for example when the file was not found or the copy failed, so the
        // link falls back to a hyperlink.
        if (!recorded)
            keep_as_written_link(frame);
    }
    set_text_body_alt(frame.tag, companion ? companion->alternate_text.view() : "");
    const auto& [start_marker, end_marker] = object_markers();
    // The reserved slot gets the bookmark, start marker and final tag; the end tag and end marker
    // go to the last piece.
    pieces_[frame.slot] = frame.bookmark + start_marker + markup_of(frame.tag);
    out() += "</A>";
    out() += end_marker;
    // Only when the outermost link closes are all pieces joined into output_.
    if (!anchors_.empty())
        return;
    for (const auto& piece : pieces_)
        output_ += piece;
    pieces_.clear();
}

// A link whose file was not found stays a link as written, a hyperlink object; the picture it
// shows is that link's picture, recorded so that the message keeps it.
void quorbis_html_importer::keep_as_written_link(anchor_frame& frame)
{
    // The old id is matched in quotes, so a number that is a prefix of another is not renamed. The
    // search resumes after each replacement.
    const std::string was = "\"" + core::make_object_name(counters_, frame.kind, frame.number) + "\"";
    frame.kind = core::hyperlink;
    frame.number = next_number(core::hyperlink);
    set_id(frame.tag, frame.kind, frame.number);
    const std::string now = "\"" + core::make_object_name(counters_, frame.kind, frame.number) + "\"";
    const auto rename = [&](std::string& text) {
        for (auto at = text.find(was); at != std::string::npos; at = text.find(was, at + now.size()))
            text.replace(at, was.size(), now);
    };
    // Only the content pieces after the link's slot are renamed, where a companion IMG carries the
    // old id.
    for (std::size_t piece = frame.slot + 1; piece < pieces_.size(); ++piece)
        rename(pieces_[piece]);
    if (frame.companion)
        pictures_[frame.number] = *frame.companion;
}

void quorbis_html_importer::companion_picture(core::CHTMLTag& tag, anchor_frame& frame)
{
    frame.picture_taken = true;
    // The IMG takes the link's kind and number, and companion=true keeps import_resource from
    // recording it itself.
    set_id(tag, frame.kind, frame.number);
    auto record = import_resource(tag, "src", core::picture, frame.number, true);
    set_text_body_alt(tag, record && !record->source.empty() ? record->alternate_text.view() : "");
    if (record && !record->source.empty()) {
        if (frame.kind == core::pullfile || frame.kind == core::clickto)
            frame.companion = std::move(*record);
        else
            pictures_[frame.number] = std::move(*record);  // under the link's number, which is a picture number
    }
    out() += markup_of(tag);
}

void quorbis_html_importer::picture_pass(core::CHTMLTag& tag)
{
    // With no number given, import_resource assigns a new picture id; the IMG alone is wrapped in
    // object markers.
    auto record = import_resource(tag, "src", core::picture, std::nullopt, false);
    set_text_body_alt(tag, record && !record->source.empty() ? record->alternate_text.view() : "");
    out() += wrap_object_markup(markup_of(tag));
}

void quorbis_html_importer::background_pass(core::CHTMLTag& tag)
{
    (void)import_resource(tag, "background", core::picture, std::nullopt, false);
    out() += markup_of(tag);
}

void quorbis_html_importer::bgsound_pass(core::CHTMLTag& tag)
{
    (void)import_resource(tag, "src", core::pullfile, std::nullopt, false);
    // Reads src after the import has rewritten it, then moves it to quorbis_src_bgsound.
    const std::string sound = attribute(tag, "src");
    if (!sound.empty()) {
        tag.GetAttributes().SetValue("quorbis_src_bgsound", sound);
        tag.GetAttributes().Remove("src");
    }
    out() += markup_of(tag);
}

void quorbis_html_importer::object_start(core::CHTMLTag& tag)
{
    in_object_ = true;
    flash_movie_.reset();
    flash_number_.reset();
    // Only an OBJECT whose trimmed classid matches the Flash class id gets a Flash number, which
    // enables param_rule for its PARAMs.
    if (core::equal_ignoring_case(core::trim_view(attribute(tag, "classid")), core::GetFlashClassId())) {
        flash_number_ = next_number(core::flashfile);
        set_id(tag, core::flashfile, *flash_number_);
    }
    out() += markup_of(tag);
}

void quorbis_html_importer::param_rule(core::CHTMLTag& tag)
{
    const std::string name = std::string(core::trim_view(attribute(tag, "name")));
    // PARAMs other than SRC or MOVIE pass unchanged.
    if (!core::equal_ignoring_case(name, "SRC") && !core::equal_ignoring_case(name, "MOVIE")) {
        out() += markup_of(tag);
        return;
    }
    // Once a movie is settled for this object, every later SRC or MOVIE PARAM gets the same value.
    if (flash_movie_) {
        tag.GetAttributes().SetValue("value", *flash_movie_);
        out() += markup_of(tag);
        return;
    }
    const std::string written = attribute(tag, "value");
    const resolved found = resolve(written, core::flashfile);
    switch (found.how) {
    case resolution::empty:
        break;
    case resolution::as_written:
    case resolution::unresolved:
        // Unresolved or as-written references are kept verbatim and recorded nowhere.
        flash_movie_ = written;
        break;
    case resolution::hosted: {
        flashfiles_[*flash_number_] = shell::construct_flash_record_from_source(found.value, 1);
        flash_movie_ = found.value;
        tag.GetAttributes().SetValue("value", found.value);
        break;
    }
    case resolution::local: {
        shell::flash_record record = shell::construct_flash_record_from_source(found.value, 0);
        if (auto copy = copy_into_folder(record, written)) {
            flashfiles_[*flash_number_] = std::move(record);
            // A local movie is copied into the folder, and the copy path gets download query
            // parameters. If the copy fails, the written value is kept.
            flash_movie_ = *copy + "?download=yes&cpw=FP";
            tag.GetAttributes().SetValue("value", *flash_movie_);
        } else {
            flash_movie_ = written;
        }
        break;
    }
    }
    out() += markup_of(tag);
}

quorbis_html_importer::resolved quorbis_html_importer::resolve(const std::string& written, int kind)
{
    // Overlong references are not decoded or looked up.
    if (written.size() > max_reference_length)
        return {resolution::as_written, written};
    std::string value = core::DecodeUrlEscapes(written);
    if (core::starts_with_ignoring_case(value, "file:"))
        value = core::FileUrlToPath(value);
    value = std::string(core::trim_view(core::DecodeEntitiesAndEscapes(value)));
    if (value.empty())
        return {resolution::empty, {}};
    const link_parts parts = split_link(value);
    // A scheme other than file with no host, such as "mailto:", is kept as written.
    if (!parts.scheme.empty() && parts.scheme != "file" && parts.host.empty())
        return {resolution::as_written, written};
    // After yes-to-all, or for a non-click-to reference with a host, the written text is taken as
    // hosted.
    if (yes_to_all_ || (kind != core::clickto && !parts.host.empty()))
        return {resolution::hosted, written};
    if (kind == core::clickto && !parts.host.empty())
        return {resolution::hosted, value};  // a web page: its click-to page is made below
    std::string path = find_resource_file(value, page_folder_);
    if (path.empty()) {
        TRACE_LOG("quorbis_html_importer::import() -- %s not found beside the page\n", value.c_str());
        const bool placeholder = core::find_ignoring_case(value, core::pull_placeholder_prefix) != std::string::npos;
        // The host is asked unless asking was cancelled, or the reference is a click-to link
        // without a pull placeholder.
        if (ask_ && !(kind == core::clickto && !placeholder)) {
            bool hosted = false;
            bool unedited = false;
            std::string answer = find_missing_resource(value, hosted, unedited);
            if (hosted && !answer.empty())
                return {resolution::hosted, yes_to_all_ && unedited ? written : answer};
            if (!answer.empty() && is_regular_file(answer))
                path = answer;
        }
    }
    if (path.empty())
        return {resolution::unresolved, {}};
    path = without_line_breaks(std::move(path));
    // A file outside the page's folder is still used; it is only traced.
    if (path.rfind(page_folder_ + "/", 0) != 0)
        TRACE_LOG("quorbis_html_importer::import() -- %s lies outside the page's folder\n", path.c_str());
    return {resolution::local, path};
}

std::optional<std::string> quorbis_html_importer::copy_into_folder(shell::object_record& record,
    const std::string& reference, bool take)
{
    try {
        // take moves the file in instead of copying; the click-to page written for a web target is
        // the one case that uses it.
        std::string copy = take ? take_object_file(record, message_folder_) : copy_object_file(record, message_folder_);
        TRACE_LOG("quorbis_html_importer::import() -- imported %s as %s\n", reference.c_str(), copy.c_str());
        return copy;
    } catch (const std::exception& e) {
        TRACE_LOG("quorbis_html_importer::import() -- %s kept as written: %s\n", reference.c_str(), e.what());
        problems_.push_back(reference + ": " + e.what());
        return std::nullopt;
    }
}

std::optional<shell::picture_record> quorbis_html_importer::import_resource(core::CHTMLTag& tag,
    std::string_view attribute_name, int kind, std::optional<std::int32_t> number, bool companion,
    const shell::picture_record* companion_picture)
{
    // Without a number, a new object id is set and STYLE is removed; companions and links pass
    // their own number and keep their STYLE.
    if (!number) {
        number = next_number(kind);
        set_id(tag, kind, *number);
        tag.GetAttributes().Remove("STYLE");
    }
    const std::string written = attribute(tag, attribute_name);
    const resolved found = resolve(written, kind);
    if (found.how == resolution::empty) {
        // An empty reference loses its attribute; as-written and unresolved ones keep it
        // unchanged.
        tag.GetAttributes().Remove(attribute_name);
        return std::nullopt;
    }
    if (found.how == resolution::as_written || found.how == resolution::unresolved)
        return std::nullopt;
    const bool hosted = found.how == resolution::hosted;
    const std::int32_t pulled = hosted ? 1 : 0;

    if (kind == core::picture) {
        shell::picture_record record = shell::construct_picture_record_from_source(found.value,
            without_line_breaks(attribute(tag, "ALT")), pulled);
        // A local picture is copied in, and the attribute points at the copy; a hosted one gets
        // the resolved value.
        if (!hosted) {
            auto copy = copy_into_folder(record, written);
            if (!copy)
                return std::nullopt;
            tag.GetAttributes().SetValue(attribute_name, *copy);
        } else {
            tag.GetAttributes().SetValue(attribute_name, found.value);
        }
        // Companions are recorded by their caller, so only stand-alone pictures are stored here.
        if (!companion)
            pictures_[*number] = record;
        // Only the picture kind returns its record; every other kind returns nothing.
        return record;
    }
    if (kind == core::pullfile) {
        shell::pullfile_record record = shell::construct_pullfile_record_from_link(found.value, pulled);
        // A companion picture from close_anchor is attached to the pull-file record.
        if (companion_picture)
            record.picture = *companion_picture;
        if (!hosted) {
            if (!copy_into_folder(record.file, written))
                return std::nullopt;
        }
        tag.GetAttributes().SetValue(attribute_name, record.file.source);
        pullfiles_[*number] = std::move(record);
        return std::nullopt;
    }
    if (kind == core::clickto) {
        shell::clickto_record record;
        // After yes-to-all a hosted click-to target is linked directly, and no page is written for
        // it.
        const bool web = hosted && !yes_to_all_;
        if (web) {
            // A web page: its click-to page is written and moved in (copied in when it cannot
            // be moved, the written one removed).
            std::string page;
            try {
                page = write_clickto_page(found.value, *number, settings_.clickto_texts);
            } catch (const std::exception& e) {
                TRACE_LOG("quorbis_html_importer::import() -- %s kept as written: %s\n", written.c_str(), e.what());
                problems_.push_back(written + ": " + e.what());
                return std::nullopt;
            }
            core::file_path temporary(page, true);
            record.file = shell::construct_object_record_from_source(page, 0);
            record.target = found.value;
            if (!copy_into_folder(record.file, written, true))
                return std::nullopt;
        } else {
            record.file = shell::construct_object_record_from_source(found.value, pulled);
            record.target = found.value;
            if (!hosted && !copy_into_folder(record.file, written))
                return std::nullopt;
        }
        if (companion_picture)
            record.picture = *companion_picture;
        tag.GetAttributes().SetValue(attribute_name, record.file.source);
        // The record is stored only after every copy has succeeded; an earlier return records
        // nothing.
        clicktos_[*number] = std::move(record);
    }
    return std::nullopt;
}

std::string quorbis_html_importer::find_missing_resource(const std::string& name, bool& hosted_outside,
    bool& name_unedited)
{
    // The host's answer reports whether the file is hosted outside and whether the user edited the
    // name.
    const importer_host::missing_answer answer = host_.ask_missing_resource(name);
    hosted_outside = answer.hosted_outside;
    name_unedited = !answer.edited;
    switch (answer.button) {
    case import_answer_ok:
        if (answer.hosted_outside)
            return answer.name;
        return host_.choose_resource_file(name).value_or(std::string());
    case import_answer_cancel:
        // Cancel stops all further questions for this page, since import_page resets ask_.
        ask_ = false;
        return {};
    case IDC_YES_TO_ALL:
        // Yes-to-all makes every later resolve on this page treat references as hosted.
        yes_to_all_ = true;
        return answer.name;
    default:
        return {};
    }
}

}
