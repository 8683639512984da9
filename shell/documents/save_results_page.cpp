/*
 * Builds the Save Results page from string-table formats and the save's names. Each value is
 * escaped for its place, either as text or as a single-quoted attribute, and each link is
 * percent-encoded. `write_save_results_page` streams the markup through `piece_gatherer`, which
 * buffers it into pieces of at least 64 KB (the last one may be smaller) before calling `write`.
 * `format_save_results_page` gathers those pieces into one string. `is_message_page_file`
 * recognises such a page by two meta markers in its head, or by the anchor placeholder.
 */
#include "shell/documents/save_results_page.h"

#include "core/markup/escape.h"
#include "core/url/file_url.h"
#include "platform/strings/string_table.h"
#include "shell/documents/document_layout.h"

namespace shell {

namespace {

// The four resources the page is made from: its head, a row for each body part, and the headings
// of the pull-file and push-file lists.
constexpr unsigned IDS_SAVE_RESULTS_HEAD = 21087;
constexpr unsigned IDS_SAVE_RESULTS_ROW = 21088;
constexpr unsigned IDS_SAVE_RESULTS_PULL = 21089;
constexpr unsigned IDS_SAVE_RESULTS_PUSH = 21090;

// Each "%s" of a resource text takes the next argument; "%%" is a "%". Nothing else of the
// text is read as a format, whatever the resource holds.
std::string fill(const std::string& format, const std::vector<std::string>& arguments)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' at the end, or before any other character, is copied as it stands. A "%s" beyond
        // the arguments adds nothing: fill("%s and %s", {"a"}) gives "a and ".
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (next < arguments.size())
                    out += arguments[next++];
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// A relative link: each byte other than unreserved ones and "/" percent-encoded.
std::string relative_url(const std::string& path)
{
    // Dropping the seven-character scheme leaves the encoded path as a link relative to the page.
    constexpr std::size_t scheme = 7; // "file://"
    return core::make_encoded_file_url(path).substr(scheme);
}

// Single quotes because the page's markup quotes its attributes with '.
std::string attribute(const std::string& text) { return core::escape_attribute_value(text, '\'', core::escape_mode::exact); }
std::string text(const std::string& value) { return core::escape_text(value, core::escape_mode::exact); }

// Gathers what is written into pieces of some size before they go on.
class piece_gatherer {
public:
    explicit piece_gatherer(const std::function<void(std::string_view)>& write) : write_(write) { }
    piece_gatherer(const piece_gatherer&) = delete;
    piece_gatherer& operator=(const piece_gatherer&) = delete;

    // A piece can exceed the size, because the whole appended text is kept: 60 KB gathered plus 10
    // KB added is handed on as one 70 KB piece.
    piece_gatherer& operator+=(std::string_view text)
    {
        gathered_ += text;
        if (gathered_.size() >= piece_size)
            hand_on();
        return *this;
    }
    // Hands on what is gathered.
    void hand_on()
    {
        // An empty buffer is never handed to `write`.
        if (!gathered_.empty())
            write_(gathered_);
        gathered_.clear();
    }

private:
    static constexpr std::size_t piece_size = 64 * 1024;

    // Held by reference, so the gatherer must not outlive the function it was given.
    const std::function<void(std::string_view)>& write_;
    std::string gathered_;
};

void write_file_lines(piece_gatherer& page, const std::string& folder_link, const std::vector<std::string>& names)
{
    // Each link is the folder link, "/" and the encoded name, while the visible name is escaped as
    // text.
    for (const auto& name : names)
        page += "<a href='" + attribute(folder_link + "/" + relative_url(name)) + "'>" + text(name) + "</a><br>\n";
}

}

std::string format_save_results_page(const platform::strings::string_table& strings, const save_results& results)
{
    std::string page;
    write_save_results_page(strings, results, [&page](std::string_view piece) { page += piece; });
    return page;
}

void write_save_results_page(const platform::strings::string_table& strings, const save_results& results,
    const std::function<void(std::string_view)>& write)
{
    // The folder link is encoded once and reused for the three folder links and both file lists.
    const auto folder = relative_url(results.companion);
    piece_gatherer page(write);
    // The arguments fill the head's "%s" marks in this order: project, generator, page file,
    // project again, then the Message, Pull and Push folder links.
    page += fill(strings.text(IDS_SAVE_RESULTS_HEAD),
        {text(results.project), attribute(results.generator), attribute(results.qbb_file), text(results.project),
            attribute(folder + "/Message_Files"), attribute(folder + "/Pull_Files"), attribute(folder + "/Push_Files")});
    page += "\n<table>\n";
    constexpr std::size_t scheme = 7;
    // Each part's row takes its label, its encoded link and its path as shown.
    for (const auto& part : results.parts) {
        // The row's own "file://" stands before the encoded path.
        page += fill(strings.text(IDS_SAVE_RESULTS_ROW),
            {text(part.label), attribute(core::make_encoded_file_url(part.path).substr(scheme)), text(part.path)});
    }
    page += "</table>\n";
    page += strings.text(IDS_SAVE_RESULTS_PULL) + "\n";
    write_file_lines(page, folder + "/Pull_Files", results.pull_files);
    page += strings.text(IDS_SAVE_RESULTS_PUSH) + "\n";
    write_file_lines(page, folder + "/Push_Files", results.push_files);
    page += "</body>\n</html>\n";
    // Without this final call, a last piece under 64 KB would never reach `write`.
    page.hand_on();
}

bool is_message_page_file(std::string_view page)
{
    // A page that is exactly the placeholder counts, whatever its size.
    if (page == anchor_placeholder)
        return true;
    // The head as resource 21087 writes it; only the start of the page is looked at.
    const auto head = page.substr(0, 4096);
    // Both the ProgId and the QBBFile meta tags must appear within the first 4096 bytes.
    return head.find("<meta name=ProgId content='Veltrane_Wizard.Editor.Document'>") != std::string_view::npos
        && head.find("<meta name=QBBFile content=") != std::string_view::npos;
}

}
