// The HTML importer over message-sized pages, one run:
// - a resource-free 1 MB page (scan and form wrapper, as an import runs them) beside libxml2's
//   HTML parser and serialiser (htmlReadMemory + htmlDocDumpMemory); target: at least as fast;
// - growth rows: 1,000 and 10,000 pictures, 10,000 and 100,000 reported tags, 10,000 and
//   100,000 nested links; target: the time per item at ten times the count within twice the
//   smaller one's.
// Prints the figures, the ratio and the growth with their targets.
#include "bench/libxml2_peer.h"
#include "bench/ratio_reporter.h"
#include "bench/repeated_text.h"
#include "conversion/form_wrapper/inner_html_cback.h"
#include "conversion/importer/html_importer.h"
#include "platform/registry/file_store.h"
#include "platform/registry/profile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One mebibyte, 1,048,576 bytes; it sizes the repeated body of the resource-free page, and main
// divides that page's size by it to get the megabytes behind the MB/s figures.
constexpr std::size_t megabyte = 1024 * 1024;

// An importer host that never stops a run to wait: form actions are ignored, a missing resource is
// answered with import_answer_no and the name it was asked about, no resource file is chosen, and
// the foreign-page warning does nothing.
class silent_host : public conversion::importer_host {
public:
    int ask_form_action() override { return conversion::IDC_FORM_IGNORE; }
    missing_answer ask_missing_resource(const std::string& name) override { return {conversion::import_answer_no, false, name, false}; }
    std::optional<std::string> choose_resource_file(const std::string&) override { return std::nullopt; }
    void warn_foreign_page() override { }
};

// One importer with its maps, counters and settings; the message folder is a scratch folder.
struct importer_rig {
    // The scratch folder carries the process id, so two benchmark processes running at once do not
    // share a registry file or message folder; store and profile are built from folder, which
    // works because folder is declared first and members are initialised in declaration order.
    importer_rig()
        : folder(std::filesystem::temp_directory_path() / ("importer-bench-" + std::to_string(::getpid())))
        , store((folder / "registry.txt").string())
        , profile(store, "Software\\Holvane\\Talverin")
        , forms {profile, "forms.test"}
    {
        // The message subfolder is created once for the rig, because every importer that make()
        // builds is handed its path.
        std::filesystem::create_directories(folder / "message");
        // The type table is parsed from text, one MIME type per line followed by its extensions.
        settings.types = conversion::mime_table::from_text("application/zip zip\ntext/html htm html\n");
        settings.tag_list_path = TALVERIN_RESOURCES_DIR "/talverin/aoltags.txt";
        // The report path lies inside the scratch folder, so anything written there is removed
        // with the folder.
        settings.report_path = (folder / "aolincompatible.txt").string();
    }
    ~importer_rig()
    {
        // The error_code overload keeps a failed removal from throwing out of a destructor that
        // runs at program exit.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Every importer gets the rig's own maps, counters, DTD, form settings and settings; the
    // benchmarks call this inside their timed loops, so building the importer is part of each
    // measured iteration.
    conversion::quorbis_html_importer make()
    {
        return conversion::quorbis_html_importer(host, maps.pictures, maps.clicktos, maps.pullfiles, maps.flashfiles,
            (folder / "message").string(), counters, dtd, forms, settings);
    }

    std::filesystem::path folder;
    platform::registry::file_store store;
    platform::registry::profile profile;
    conversion::form_settings forms;
    conversion::importer_settings settings;
    silent_host host;
    shell::object_maps maps;
    core::object_name_counters counters;
    core::CDTDStrict dtd;
};

importer_rig& rig()
{
    // A function-local static builds one rig on first use for the whole run and destroys it at
    // exit, which removes the scratch folder after every row has finished.
    static importer_rig made;
    return made;
}

// A page without files to fetch: text, lists, a table, bookmarks and links within the page.
const std::string& resource_free_page()
{
    // The page is built once and cached: a named anchor with a link to it, lists, a table and
    // text, with no src attribute anywhere, so nothing has to be fetched; main's MB/s figures use
    // its full size, the surrounding markup included.
    static const std::string page = "<html><head><title>News</title></head><body>\r\n"
        + bench::repeated("<h2><a name=n1>Spring</a></h2><p>Dear reader,&nbsp;our <b>spring</b> offers are here. "
                          "See <a href=\"#n1\">the top</a>.</p>\r\n<ul><li>One</li><li>Two</li></ul>\r\n"
                          "<table border=1><tr><td>Item</td><td>9.99</td></tr></table>\r\n",
              megabyte)
        + "</body></html>\r\n";
    return page;
}

// Each iteration times a fresh importer's tag scan and then the form-wrapper copy of the scanned
// text; throughput is counted in the input page's bytes, so this row and libxml2's measure the
// same input.
void BM_importer(benchmark::State& state)
{
    const std::string& page = resource_free_page();
    for (auto _ : state) {
        auto importer = rig().make();
        const std::string scanned = importer.scan_tags(page, false);
        auto body = conversion::copy_page_through_form_wrapper(scanned, {}, rig().forms);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The peer reads and writes the same page in each iteration, and its result goes to DoNotOptimize
// so the call is kept.
void BM_libxml2(benchmark::State& state)
{
    const std::string& page = resource_free_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::libxml2_read_and_write(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Concatenates count copies of item, reserving the whole size first so the loop never reallocates;
// a 16-byte item at count 5,000 reserves 80,000 bytes, and count 0 gives an empty string.
std::string repeated_items(const std::string& item, std::int64_t count)
{
    std::string out;
    out.reserve(item.size() * static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        out += item;
    return out;
}

void BM_pictures(benchmark::State& state)
{
    // The page is built before the loop, so only importer construction and scanning are timed;
    // each picture points at a remote address, so the scan meets it as a resource.
    const std::string page = repeated_items("<img src=\"http://cdn.example.com/p.gif\" alt=x>", state.range(0));
    for (auto _ : state) {
        auto importer = rig().make();
        benchmark::DoNotOptimize(importer.scan_tags(page, false).size());
    }
}

void BM_reported_tags(benchmark::State& state)
{
    // Each "<blink>x</blink>" item holds two tags, so halving the argument makes the tag count
    // equal it: at 100,000 the page has 50,000 items and 100,000 tags.
    const std::string page = repeated_items("<blink>x</blink>", state.range(0) / 2);
    const std::string path = (rig().folder / "reported.htm").string();
    {
        // The page goes into a file because import_page takes a path; writing it stays outside the
        // timed loop, and each row size overwrites the same file.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(page.data(), 1, page.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        auto importer = rig().make();
        auto result = importer.import_page(path);
        benchmark::DoNotOptimize(result.body.size());
    }
}

void BM_nested_links(benchmark::State& state)
{
    // Each item opens a link and none is closed, so the number of open links reaches the argument
    // before the closing text: 10,000 items leave 10,000 links open.
    const std::string page = repeated_items("<a href=\"#x\">", state.range(0)) + "deep";
    for (auto _ : state) {
        auto importer = rig().make();
        benchmark::DoNotOptimize(importer.scan_tags(page, false).size());
    }
}

// Each size in a row's list becomes one registration named "name/size", which is the exact string
// main looks up; the size reaches the function as state.range(0), and the importer and libxml2
// rows get 1, which they ignore.
void register_rows()
{
    using row = void (*)(benchmark::State&);
    const struct {
        const char* name;
        row run;
        std::vector<std::int64_t> sizes;
    } rows[] = {
        {"importer", BM_importer, {1}},
        {"libxml2", BM_libxml2, {1}},
        {"pictures", BM_pictures, {1000, 10000}},
        {"reported_tags", BM_reported_tags, {10000, 100000}},
        {"nested_links", BM_nested_links, {10000, 100000}},
    };
    for (const auto& r : rows)
        for (auto size : r.sizes)
            benchmark::RegisterBenchmark((std::string(r.name) + "/" + std::to_string(size)).c_str(), r.run)
                ->Arg(size)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
}

}

int main(int argc, char** argv)
{
    // Rows are registered before Initialize so that a benchmark filter given on the command line
    // also applies to them.
    register_rows();
    benchmark::Initialize(&argc, argv);
    bench::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Times come back in milliseconds (the rows' unit), hence the factor 1000: a 1.0 MB page
    // taking 20 ms gives 1.0 × 1000 / 20 = 50 MB/s.
    const double mb = static_cast<double>(resource_free_page().size()) / megabyte;
    std::printf("importer %.1f MB/s, libxml2 %.1f MB/s\n", mb * 1000.0 / reporter.time_of("importer/1"),
        mb * 1000.0 / reporter.time_of("libxml2/1"));
    // A limit of 1.0 means the importer's time over libxml2's may be at most 1.0, so the importer
    // must be at least as fast; met is then handed to each growth line, and the exit status is 0
    // only if met holds at the end.
    bool met = reporter.print_ratio("importer / libxml2, 1 MB page", "importer/1", "libxml2/1", 1.0);
    // The factor 10 is the ratio of the two counts; if 1,000 pictures take 2 ms (2 µs each),
    // 10,000 may take at most 40 ms (4 µs each).
    bench::print_growth(reporter, "pictures, 10,000 / 1,000", "pictures/1000", "pictures/10000", 10, met);
    bench::print_growth(reporter, "reported tags, 100,000 / 10,000", "reported_tags/10000", "reported_tags/100000", 10, met);
    bench::print_growth(reporter, "nested links, 100,000 / 10,000", "nested_links/10000", "nested_links/100000", 10, met);
    return met ? 0 : 1;
}
