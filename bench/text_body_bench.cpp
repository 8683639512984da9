// The text body as the view makes it, one run:
// - the page rewritten for the text body (write_text_body_page) and its text read through the
//   off-screen page loader, beside html2text (-utf8 -nobs) over the same files, runs
//   alternated, the median of 9: over the real pages (skipped, saying so, when absent) and a
//   generated 1 MB e-mail body; MB/s and the speed ratio, target at least 6 times html2text;
// - the lost-text check on every input: no body text of the page is missing from ours;
// - growth rows: 1 and 10 MB of anchors, pictures, one text run, unclosed pull sizes and
//   nested tables through the text-body rewriting, and table rows through the AOL
//   conversion, the best of five runs each; target: the time per MB at 10 MB within twice
//   the 1 MB one's.
// Exits 1 when a target is missed or text is lost.
#include "bench/bench_runs.h"
#include "bench/processor_model.h"
#include "bench/repeated_text.h"
#include "bench/text_body_check.h"
#include "conversion/bodies/aol_conversion.h"
#include "conversion/bodies/page_head.h"
#include "conversion/bodies/text_body.h"
#include "core/markup/page_charset.h"
#include "core/url/file_url.h"
#include "editing/site/page_loader.h"
#include "platform/debug/debug_output.h"
#include "platform/strings/string_table.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <string>
#include <vector>

void benchmark_sink(const std::string& text);

namespace {

namespace fs = std::filesystem;
constexpr std::size_t megabyte = 1024 * 1024;
constexpr double speed_target = 6.0;

struct input {
    std::string name;
    std::vector<std::string> pages;  // UTF-8
    std::size_t bytes = 0;
};

std::string mail_body()
{
    const std::string unit = "<p>Dear customer,&nbsp;see <a href=\"http://shop.example.com/o?id=1&amp;t=2\">your order</a>, "
                             "<a href=\"HTTP://X/Ab\"><img src=\"logo.gif\"></a> or <A href=\"mailto:help@example.com\">write</A>.</p>\r\n"
                             "<ol><li>one</li><li><strong>two</strong></li></ol><ul><li>a</li></ul>\r\n"
                             "<table border=1><tr><td>Item</td><td>Price</td></tr><tr><td>Book&nbsp;A</td><td>9.99</td></tr></table>\r\n"
                             "<img quorbis_id=picture1 text_body_alt=\"Logo\" src=p.gif>\r\n";
    return "<html><head><title>Order</title></head><body>\r\n" + bench::repeated(unit, megabyte) + "</body></html>\r\n";
}

std::vector<input> inputs()
{
    std::vector<input> all;
    input corpus {"real pages", {}, 0};
    std::error_code ec;
    const fs::path folder = TALVERIN_HTML_CORPUS;
    std::vector<fs::path> files;
    if (fs::is_directory(folder, ec))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".html" || entry.path().extension() == ".htm")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        corpus.pages.push_back(core::decode_page_bytes(bytes));
        corpus.bytes += corpus.pages.back().size();
    }
    if (corpus.pages.empty())
        std::printf("real pages skipped: %s is absent\n", folder.c_str());
    else
        all.push_back(std::move(corpus));
    input mail {"1 MB e-mail body", {mail_body()}, 0};
    mail.bytes = mail.pages.front().size();
    all.push_back(std::move(mail));
    return all;
}

struct loader_rig {
    html::manual_ui_queue queue;
    platform::debug::stderr_sink sink {false};
    platform::strings::string_table strings
        = platform::strings::string_table::load(std::string(TALVERIN_SHARE_DIR) + "/talverin/strings.txt");
    std::string scratch = bench::make_scratch("text_body_bench");

    editing::page_services services()
    {
        return editing::page_services {queue, sink, strings, std::string(TALVERIN_SHARE_DIR) + "/talverin", scratch, nullptr};
    }
    ~loader_rig()
    {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
};

// Our text of one page, as the view shows it.
std::string our_text(loader_rig& rig, const std::string& page)
{
    conversion::identity_body_passes passes;
    core::file_path written = conversion::write_text_body_page(page, passes);
    std::string text;
    editing::get_page_text(rig.services(), core::make_file_url(written.path()), text);
    return text;
}

double time_of(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return bench::seconds_since(start);
}

bool compare_with_html2text(loader_rig& rig, const input& in)
{
    std::vector<std::string> files;
    for (std::size_t i = 0; i < in.pages.size(); ++i) {
        files.push_back(rig.scratch + "/page" + std::to_string(i) + ".html");
        bench::write_file(files.back(), in.pages[i]);
    }
    bool peer_present = true;
    std::vector<double> ours, peer;
    for (int run = 0; run < 9; ++run) {
        ours.push_back(time_of([&] {
            for (const auto& page : in.pages)
                benchmark_sink(our_text(rig, page));
        }));
        peer.push_back(time_of([&] {
            for (const auto& file : files) {
                const std::string command = "html2text -utf8 -nobs -o /dev/null '" + file + "' 2>/dev/null";
                if (std::system(command.c_str()) != 0)
                    peer_present = false;
            }
        }));
    }
    const double mb = static_cast<double>(in.bytes) / megabyte;
    const double ours_speed = mb / bench::median(ours);
    if (!peer_present) {
        std::printf("%s: ours %.1f MB/s; html2text is missing (scripts/setup installs it)\n", in.name.c_str(), ours_speed);
        return true;
    }
    const double peer_speed = mb / bench::median(peer);
    const double ratio = ours_speed / peer_speed;
    std::printf("%s (%.2f MB): ours %.1f MB/s, html2text %.1f MB/s, ratio %.2f (target >= %.2f)%s\n", in.name.c_str(),
        mb, ours_speed, peer_speed, ratio, speed_target, ratio >= speed_target ? "" : "  MISSED");
    return ratio >= speed_target;
}

bool lost_text_check(loader_rig& rig, const input& in)
{
    std::size_t lost = 0;
    for (const auto& page : in.pages) {
        const auto missing = bench::lost_texts(page, our_text(rig, page));
        if (!missing.empty() && lost == 0)
            std::printf("%s: lost text, the first: %s\n", in.name.c_str(), missing.front().c_str());
        lost += missing.size();
    }
    std::printf("%s: %zu texts lost\n", in.name.c_str(), lost);
    return lost == 0;
}

std::string nested_tables(std::size_t size)
{
    std::string open, close;
    while (open.size() + close.size() < size) {
        open += "<table><tr><td>";
        close += "</td></tr></table>";
    }
    return open + "x" + close;
}

struct shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
    std::function<void(std::string&)> pass;
};

bool growth_rows()
{
    conversion::identity_body_passes passes;
    const auto text_body = [&](std::string& text) { conversion::rewrite_links_for_text_body(text, passes); };
    const auto aol = [&](std::string& text) {
        text = conversion::convert_for_aol(text, true, passes, TALVERIN_RESOURCES_DIR "/talverin/aoltag.policy.txt");
    };
    const shape shapes[] = {
        {"anchors", [](std::size_t n) { return bench::repeated("<a href=\"http://example.com/p?x=1\">Page</a> ", n); }, text_body},
        {"pictures", [](std::size_t n) { return bench::repeated("<img quorbis_id=picture1 text_body_alt=\"L\" src=p.gif> ", n); }, text_body},
        {"text run", [](std::size_t n) { return bench::repeated("words of one long paragraph ", n); }, text_body},
        {"unclosed pull sizes", [](std::size_t n) { return bench::repeated("x([pullsize name=a.zip ", n); }, text_body},
        {"nested tables", nested_tables, text_body},
        {"AOL table rows", [](std::size_t n) { return "<table>" + bench::repeated("<tr><td>a\r\nb</td></tr>", n) + "</table>"; }, aol},
    };
    bool met = true;
    for (const shape& s : shapes) {
        double per_mb[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const std::size_t size = (k == 0 ? 1 : 10) * megabyte;
            const std::string input = s.make(size);
            // The best of five: some passes take well under a millisecond per MB, where one
            // preemption on a shared machine would count for more than the pass itself.
            double best = 1e30;
            for (int run = 0; run < 5; ++run) {
                std::string text = input;
                best = std::min(best, time_of([&] { s.pass(text); }));
            }
            per_mb[k] = best / (static_cast<double>(input.size()) / megabyte);
        }
        const double growth = per_mb[1] / per_mb[0];
        std::printf("%s, 10 / 1 MB: %.1f ms per MB at 1 MB, per-MB time at 10 MB is %.2f times (target <= 2.00)%s\n",
            s.name, per_mb[0] * 1000, growth, growth <= 2.0 ? "" : "  MISSED");
        met = met && growth <= 2.0;
    }
    return met;
}

}

// Keeps a result alive so the work is not optimised away.
void benchmark_sink(const std::string& text)
{
    static volatile std::size_t total = 0;
    total = total + text.size();
}

int main()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    bench::print_processor_model("text_body_bench");
    loader_rig rig;
    bool met = true;
    for (const input& in : inputs()) {
        met = lost_text_check(rig, in) && met;
        met = compare_with_html2text(rig, in) && met;
    }
    met = growth_rows() && met;
    return met ? 0 : 1;
}
