// The import road as a user takes it, whole program: a page the program never saved is
// opened, the import prompt answered "&Yes", the message saved with File, "Save &As...", and
// the program closed; beside libxml2 reading the same page file into its tree and writing it
// out again (htmlReadMemory + htmlDocDumpMemory), also as a whole process. Generated e-mail
// pages of 1, 10 and 30 MB (articles with bookmarks, links within the page, one link to a web
// page each, mailto links, lists and tables). Targets: at most 20 times libxml2's time at
// each size, time per MB growing at most 2 times per 10 times the size, our peak resident
// memory at most 4 times the page at the largest size. Medians of alternated runs after a
// warm-up (which also makes the program's fresh data folder); peak memory and processor time
// (user plus system, printed beside the wall time: on a shared machine the wall time also
// holds the waits for a processor) by /usr/bin/time.
#include "bench/process_runs.h"
#include "bench/processor_model.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double megabyte = 1024 * 1024;
constexpr std::size_t page_megabytes[] = {1, 10, 30};
constexpr double time_target = 20;
constexpr double growth_target = 2;
constexpr double memory_target = 4;

// A newsletter of about `bytes` bytes: one article after another, each about 1 KB.
std::string email_page(std::size_t bytes)
{
    std::mt19937 random(7);
    static const char* const words[] = {"offer", "members", "spring", "update", "please", "reply", "event",
        "tickets", "newsletter", "discount", "&amp;", "caf&eacute;", "&nbsp;", "price", "today", "garden",
        "season", "order", "delivery", "weekend"};
    const auto sentence = [&] {
        std::string text;
        for (int i = 0, n = 6 + static_cast<int>(random() % 10); i < n; ++i) {
            text += words[random() % std::size(words)];
            text += ' ';
        }
        return text;
    };
    std::string page = "<html><head><title>Garden news</title></head>\n<body bgcolor=\"#FFFFFF\">"
                       "<a name=\"top\"></a>\n";
    for (int n = 1; page.size() < bytes; ++n) {
        const auto number = std::to_string(n);
        page += "<table width=\"600\" cellpadding=\"4\"><tr><td bgcolor=\"#EEEEEE\">\n<h3><a name=\"item" + number
            + "\">" + sentence() + "</a></h3>\n<p><font face=\"Arial\" size=\"2\">" + sentence() + "<b>" + sentence()
            + "</b> " + sentence() + "</font></p>\n<p>" + sentence() + "<br>" + sentence() + "<i>" + sentence()
            + "</i> <a href=\"http://www.example.com/news/item" + number + ".html\">Read more</a></p>\n<ul><li>"
            + sentence() + "<li>" + sentence() + "</ul>\n<p align=\"right\"><a href=\"#top\">Back to top</a> | "
              "<a href=\"mailto:editor@example.com\">Write to us</a></p>\n</td></tr></table>\n";
    }
    return page + "</body></html>\n";
}

// The peer's side, in a process of its own: the page file read, parsed and written out.
int libxml2_read_and_write_file(const std::string& page_path, const std::string& output_path)
{
    std::ifstream in(page_path, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT);
    const int written = doc ? htmlSaveFile(output_path.c_str(), doc) : -1;
    xmlFreeDoc(doc);
    return page.empty() || written <= 0 ? 1 : 0;
}

void set_environment(const char* name, const std::string& value)
{
    if (::setenv(name, value.c_str(), 1) != 0) {
        std::perror("setenv");
        std::exit(2);
    }
}

// The program's home for every run: its data folder (templates, dictionaries) is made by
// the first run and kept.
void make_home(const std::string& folder)
{
    for (const char* part : {"home", "data", "config", "cache", "tmp"})
        fs::create_directories(folder + "/" + part);
    set_environment("HOME", folder + "/home");
    set_environment("XDG_DATA_HOME", folder + "/data");
    set_environment("XDG_CONFIG_HOME", folder + "/config");
    set_environment("XDG_CACHE_HOME", folder + "/cache");
    set_environment("TMPDIR", folder + "/tmp");
}

// Per-MB time at the larger size over the smaller one's, scaled to a tenfold size.
double growth_per_tenfold(double small_seconds, double small_mb, double large_seconds, double large_mb)
{
    const double per_mb = (large_seconds / large_mb) / (small_seconds / small_mb);
    return std::pow(per_mb, 1.0 / std::log10(large_mb / small_mb));
}

}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--libxml2") == 0)
        return libxml2_read_and_write_file(argv[2], argv[3]);

    bench::print_processor_model("import_road_bench");
    const auto scratch = bench::make_scratch("import-road");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    make_home(scratch + "/program");
    const auto page_path = scratch + "/page.htm";
    const auto saved_folder = scratch + "/saved";
    const auto saved_page = saved_folder + "/message.htm";
    const auto dictionaries = scratch + "/program/data/talverin/dictionaries";
    const auto peer_output = scratch + "/libxml2.htm";
    const auto report = scratch + "/peak.txt";
    set_environment("TALVERIN_HEADLESS_ANSWERS", "265 6\ncommand 57604\nfile " + saved_page);

    // What a save leaves is removed after each run, so that every save is a first one.
    const auto tidy = [&] {
        std::error_code ignored;
        fs::remove_all(saved_folder, ignored);
        fs::create_directories(saved_folder, ignored);
        fs::remove(peer_output, ignored);
        for (const auto& entry : fs::directory_iterator(dictionaries, ignored))
            if (entry.path().filename().string().find("saved%2Fmessage") != std::string::npos)
                fs::remove(entry.path(), ignored);
    };
    tidy();

    struct row {
        double megabytes = 0;
        double ours = 0;
        double peer = 0;
        double ours_processor = 0;
        double peer_processor = 0;
        double peak_mib = 0;
    };
    std::vector<row> rows;
    bool met = true;
    for (const std::size_t size : page_megabytes) {
        const std::string page = email_page(size * static_cast<std::size_t>(megabyte));
        bench::write_file(page_path, page);
        const double mb = static_cast<double>(page.size()) / megabyte;
        const int runs = size >= 30 ? 3 : 5;
        std::vector<bench::process_run> ours, theirs;
        if (!bench::alternate(runs, {TALVERIN_PROGRAM, page_path}, {self, "--libxml2", page_path, peer_output},
                report, "/dev/null", ours, theirs, tidy)) {
            std::fprintf(stderr, "a run failed\n");
            fs::remove_all(scratch);
            return 1;
        }
        const row r {mb, bench::median_of(ours, &bench::process_run::seconds),
            bench::median_of(theirs, &bench::process_run::seconds),
            bench::median_of(ours, &bench::process_run::processor_seconds),
            bench::median_of(theirs, &bench::process_run::processor_seconds),
            bench::median_of(ours, &bench::process_run::peak_mib)};
        const double ratio = r.ours / r.peer;
        const bool largest = size == page_megabytes[std::size(page_megabytes) - 1];
        std::printf("%.1f MB page, median of %d: import road %.2f s (peak %.0f MiB, %.1f times the page), libxml2 %.2f s "
                    "(peak %.0f MiB); ratio %.1f (target <= %.0f)%s\n",
            mb, runs, r.ours, r.peak_mib, r.peak_mib / mb, r.peer, bench::median_of(theirs, &bench::process_run::peak_mib),
            ratio, time_target, ratio <= time_target ? "" : "  MISSED");
        std::printf("  processor time: import road %.2f s, libxml2 %.2f s; ratio %.1f\n", r.ours_processor,
            r.peer_processor, r.ours_processor / r.peer_processor);
        met = met && ratio <= time_target;
        if (largest) {
            const bool within = r.peak_mib / mb <= memory_target;
            std::printf("  peak memory at the largest page: %.1f times the page (target <= %.0f)%s\n", r.peak_mib / mb,
                memory_target, within ? "" : "  MISSED");
            met = met && within;
        }
        rows.push_back(r);
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double growth = growth_per_tenfold(rows[i - 1].ours, rows[i - 1].megabytes, rows[i].ours, rows[i].megabytes);
        const double processor_growth = growth_per_tenfold(rows[i - 1].ours_processor, rows[i - 1].megabytes,
            rows[i].ours_processor, rows[i].megabytes);
        std::printf("growth %.0f to %.0f MB: per-MB time grows %.2f times per tenfold size (target <= %.0f)%s; "
                    "per-MB processor time %.2f times\n",
            rows[i - 1].megabytes, rows[i].megabytes, growth, growth_target, growth <= growth_target ? "" : "  MISSED",
            processor_growth);
        met = met && growth <= growth_target;
    }
    fs::remove_all(scratch);
    return met ? 0 : 1;
}
