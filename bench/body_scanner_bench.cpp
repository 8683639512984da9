// Speed of the message-body object scanner as AdjustDictContent runs it (normalise, record,
// known objects first, into the program's object dictionary) on a 1 MB body with 2,000
// managed objects, beside libxml2 reading and writing the same bytes (htmlReadMemory +
// htmlDocDumpMemory), as a ratio; then bodies made of pictures, of empty cells, of one
// unclosed STYLE and of one reference name broken by unknown tags at 1 MB and 10 MB, whose
// time per MB at 10 MB must stay within twice the 1 MB figure.
#include "bench/libxml2_peer.h"
#include "bench/processor_model.h"
#include "core/markup/dtd_strict.h"
#include "shell/documents/body_scanner.h"
#include "shell/documents/conversion_binding.h"
#include "shell/documents/object_dictionary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) { return std::chrono::duration<double>(clock_type::now() - start).count(); }

// The thread's processor time: the machine is shared, so wall time would measure the others.
double cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Best processor time of at least three runs, going on until half a second has passed.
double best_seconds(const std::function<void()>& run)
{
    double best = 1e30;
    const auto start = clock_type::now();
    for (int i = 0; i < 3 || seconds_since(start) < 0.5; ++i) {
        const double t0 = cpu_seconds();
        run();
        best = std::min(best, cpu_seconds() - t0);
    }
    return best;
}

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

const unsigned adjust_flags = shell::scan_normalise | shell::scan_record | shell::scan_known_first;

// With the program's object dictionary and conversion services, as AdjustDictContent
// scans, starting from no known objects.
std::size_t scan_once(const core::CDTDStrict& dtd, const std::string& body)
{
    shell::ConversionBinding conversion(std::nullopt);
    shell::ObjectDictionary dictionary(conversion, "/nonexistent/working");
    shell::BodyScanner scanner({dtd, dictionary, {}, {}, nullptr});
    shell::object_maps targets;
    return scanner.ScanBodyObjects(0, body, targets, adjust_flags, false).size();
}

// A message body of about `size` bytes: paragraphs, tables, links and `objects` managed
// elements (pictures, pull-file links with their pictures, hyperlink pictures) spread through it.
std::string message_body(std::size_t size, int objects)
{
    const std::string filler = "<P class=text style=\"font-family: Arial\">Dear customer, our <B>spring offer</B> "
                               "brings &quot;more&quot; for less &amp; ships at once.</P>\n"
                               "<TABLE width=\"100%\"><TR><TD valign=top>Price</TD><TD>12&nbsp;EUR</TD><TD></TD></TR>"
                               "</TABLE>\n<A href=\"http://www.example.com/more\" onclick=\"track()\">Read more</A><BR>\n";
    std::string body = "<HTML><HEAD><TITLE>Offer</TITLE></HEAD><BODY bgcolor=white>\n";
    const std::size_t per_object = size / static_cast<std::size_t>(std::max(objects, 1));
    for (int id = 1; id <= objects; ++id) {
        const std::size_t until = std::min(size, per_object * static_cast<std::size_t>(id));
        while (body.size() < until)
            body += filler;
        const auto number = std::to_string(id);
        switch (id % 3) {
        case 0:
            body += "<IMG src=\"/home/u/pictures/photo" + number + ".jpg\" alt=\"Photo " + number
                + "\" quorbis_id=picture" + number + ">\n";
            break;
        case 1:
            body += "<A href=\"/home/u/docs/report" + number + ".pdf\" quorbis_id=pullfile" + number
                + "><IMG src=\"/home/u/icons/pdf.gif\" quorbis_id=pullfile" + number + "></A>\n";
            break;
        default:
            body += "<A href=\"http://www.example.com/p" + number + "\"><IMG src=\"http://www.example.com/b" + number
                + ".gif\" quorbis_id=hyperlink" + number + "></A>\n";
        }
    }
    while (body.size() < size)
        body += filler;
    return body + "</BODY></HTML>\n";
}

std::string repeated(const std::string& head, const std::string& unit, std::size_t size)
{
    std::string body = head;
    body.reserve(size + unit.size());
    while (body.size() < size)
        body += unit;
    return body;
}

std::string many_pictures(std::size_t size)
{
    std::string body;
    body.reserve(size + 100);
    for (int id = 1; body.size() < size; ++id) {
        const auto number = std::to_string(id);
        body += "<IMG src=\"/p/pic" + number + ".gif\" quorbis_id=picture" + number + ">";
    }
    return body;
}

}

int main()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    core::CDTDStrict dtd;
    if (!core::LoadStandardDTD(dtd, core::standard_dtd_folder(TALVERIN_SHARE_DIR))) {
        std::printf("body_scanner_bench: the HTML declarations are missing under %s\n", TALVERIN_SHARE_DIR);
        return 1;
    }
    bench::print_processor_model("body_scanner_bench");
    std::printf("body_scanner_bench: the scan of AdjustDictContent (flags 7) against libxml2 htmlReadMemory + "
                "htmlDocDumpMemory\n\n");

    const auto body = message_body(1024 * 1024, 2000);
    const double ours = best_seconds([&] { scan_once(dtd, body); });
    const double peer = best_seconds([&] { bench::libxml2_read_and_write(body); });
    const double ratio = peer / ours;
    std::printf("1 MB, 2,000 objects: ours %.1f MB/s, libxml2 %.1f MB/s, ratio %.2f (target >= 2.00)%s\n\n",
        megabytes(body.size()) / ours, megabytes(body.size()) / peer, ratio, ratio >= 2.0 ? "" : "  MISSED");

    struct adversarial {
        const char* name;
        std::function<std::string(std::size_t)> make;
    } cases[] = {
        {"pictures", many_pictures},
        {"empty cells", [](std::size_t size) { return repeated("<TABLE><TR>", "<TD></TD>", size); }},
        {"unclosed STYLE", [](std::size_t size) { return repeated("<STYLE>", "p { color: red } <b>x</b>\n", size); }},
        // One reference name broken by unknown tags all the way: it stays open to the end.
        {"split reference", [](std::size_t size) { return repeated("<P>&", "ab<FOO>", size); }},
    };
    bool linear = true;
    for (const auto& c : cases) {
        const auto small = c.make(1024 * 1024);
        const auto large = c.make(10 * 1024 * 1024);
        const double per_mb_small = best_seconds([&] { scan_once(dtd, small); }) / megabytes(small.size());
        const double per_mb_large = best_seconds([&] { scan_once(dtd, large); }) / megabytes(large.size());
        const double growth = per_mb_large / per_mb_small;
        std::printf("%-15s 1 MB %.2f ms/MB, 10 MB %.2f ms/MB, growth %.2f (target <= 2.00)%s\n", c.name,
            per_mb_small * 1000, per_mb_large * 1000, growth, growth <= 2.0 ? "" : "  MISSED");
        linear = linear && growth <= 2.0;
    }
    return ratio >= 2.0 && linear ? 0 : 1;
}
