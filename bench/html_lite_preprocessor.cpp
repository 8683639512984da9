// The HTML-lite conversion chain against the plain copy and against libxml2's HTML parser and
// serialiser, on a realistic message repeated to 1, 8 and 32 MB, plus real pages when the
// corpus folder is there. Prints MB/s (from CPU time) and the ratios with their targets.
//
// Every size runs under the same memory conditions. By default glibc maps blocks of 32 MB and
// more afresh on every allocation (and, depending on what it freed before, often smaller ones
// too), while it hands smaller blocks back from pages it already holds; so only the large runs
// paid the page faults of new memory, by the page, for the output and for the tokenizer's and
// the replacement's big text buffers. Here the heap serves every block and keeps its pages,
// and our chains write into an output string each benchmark keeps across its runs after one
// untimed run. The "fresh" rows measure the other extreme at both sizes: every block of
// 128 KiB or more mapped afresh on every run.
#include "bench/libxml2_peer.h"
#include "bench/ratio_reporter.h"
#include "bench/repeated_text.h"
#include "conversion/aol_variables.h"
#include "conversion/html_lite_preprocessor.h"
#include "core/markup/copying_callback.h"
#include "core/markup/markup_parser.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t megabyte = 1024 * 1024;

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& policy_text()
{
    static const std::string text = read(TALVERIN_RESOURCES_DIR "/talverin/aoltag.policy.txt");
    return text;
}

void tokenize(const std::string& body, hevtools::markup::parser_callback& receiver)
{
    core::markup_parser parser(true);
    core::run_markup_parser(receiver, body.data(), body.data() + body.size(), hevtools::markup::html::html_dtd(), parser);
}

std::size_t copy_chain(const std::string& body, std::string& out)
{
    out.clear();
    out.reserve(body.size());
    hevtools::markup::copying_parser_callback copy(out, " ");
    tokenize(body, copy);
    return out.size();
}

std::size_t policy_chain(const std::string& body, const std::string& policy, bool entities, std::string& out)
{
    out.clear();
    out.reserve(body.size());
    hevtools::markup::copying_parser_callback copy(out, " ");
    html_lite::preprocessor preprocessor(&copy, conversion::aol_policy_variables(entities));
    std::istringstream in(policy);
    html_lite::load_rules(preprocessor, in);
    tokenize(body, preprocessor);
    return out.size();
}

std::size_t libxml2_chain(const std::string& body, std::string&)
{
    return bench::libxml2_read_and_write(body);
}

// The machine is shared, so rates come from CPU time, the median of three repetitions.
class cpu_time_reporter : public bench::ratio_reporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ratio_reporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
                cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    double cpu_time_of(const std::string& name) const
    {
        const auto it = cpu_.find(name);
        return it == cpu_.end() ? -1 : it->second;
    }

private:
    std::map<std::string, double> cpu_;
};

// Every block from the heap, whose pages stay with the process.
void keep_memory()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Every block of 128 KiB or more mapped afresh, and given back when freed.
void map_memory_afresh()
{
    mallopt(M_MMAP_MAX, 1 << 16);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

enum class memory { kept, fresh, kept_cold };

// Writes over more memory than the caches hold, so the next run finds none of its data there.
void evict_caches()
{
    static std::vector<char> sweep(256 * megabyte);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        ++sweep[i];
    benchmark::ClobberMemory();
}

// `run(input, out)` converts into `out`. Kept: one untimed run warms an output string that then
// serves every run of the benchmark. Fresh: a new string each run, with blocks mapped afresh.
template <typename F>
void add(const std::string& name, const std::string& input, F run, memory kind = memory::kept)
{
    auto kept = std::make_shared<std::string>();
    auto* registered = benchmark::RegisterBenchmark(name.c_str(), [input, run, kept, kind](benchmark::State& state) {
        if (kind != memory::fresh && kept->capacity() == 0)
            run(input, *kept);
        if (kind == memory::fresh)
            map_memory_afresh();
        for (auto _ : state) {
            if (kind == memory::kept_cold) {
                state.PauseTiming();
                evict_caches();
                state.ResumeTiming();
            }
            std::string fresh;
            benchmark::DoNotOptimize(run(input, kind == memory::fresh ? fresh : *kept));
        }
        if (kind == memory::fresh)
            keep_memory();
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    });
    registered->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
    // A cold run pays a sweep of the caches before it, untimed: a fixed count keeps that bounded.
    if (kind == memory::kept_cold)
        registered->Iterations(40);
}

// CPU time of this thread, in seconds.
double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct paired_rates {
    double small_mb_per_s;
    double large_mb_per_s;
    double ratio; // large over small, the median of the pairs' ratios
};

// This machine's speed drifts between states that last seconds and differ by more than the
// linearity margin (the one-rule replace runs at about 460 or about 650 MB/s on one core,
// whatever the size), so two rows timed a minute apart can disagree by chance. Here each pair
// converts `large` once and `small` as often as makes the same number of bytes, back to back
// and each run from cold caches; the verdict is the median of the pairs' ratios.
template <typename F>
paired_rates measure_in_pairs(const std::string& small, const std::string& large, F run, int pairs)
{
    const std::size_t runs_of_small = large.size() / small.size();
    std::string out;
    run(large, out);
    std::vector<double> small_rates, large_rates, ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double small_seconds = 0;
        for (std::size_t i = 0; i < runs_of_small; ++i) {
            evict_caches();
            const double start = thread_seconds();
            benchmark::DoNotOptimize(run(small, out));
            small_seconds += thread_seconds() - start;
        }
        evict_caches();
        const double start = thread_seconds();
        benchmark::DoNotOptimize(run(large, out));
        const double large_seconds = thread_seconds() - start;
        const double bytes = static_cast<double>(runs_of_small * small.size()) / megabyte;
        small_rates.push_back(bytes / small_seconds);
        large_rates.push_back(static_cast<double>(large.size()) / megabyte / large_seconds);
        ratios.push_back(large_rates.back() / small_rates.back());
    }
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return {median(small_rates), median(large_rates), median(ratios)};
}

struct case_row {
    std::string label;
    std::size_t bytes;
};

double mb_per_s(const cpu_time_reporter& reporter, const std::string& name, std::size_t bytes)
{
    const double ms = reporter.cpu_time_of(name);
    return ms > 0 ? (static_cast<double>(bytes) / megabyte) / (ms / 1000.0) : 0;
}

bool report(const cpu_time_reporter& reporter, const case_row& row)
{
    const double a = mb_per_s(reporter, "copy/" + row.label, row.bytes);
    const double b1 = mb_per_s(reporter, "policy_plain/" + row.label, row.bytes);
    const double b2 = mb_per_s(reporter, "policy_entities/" + row.label, row.bytes);
    const double c = mb_per_s(reporter, "libxml2/" + row.label, row.bytes);
    if (a <= 0 || b1 <= 0 || c <= 0)
        return true;
    const double b = std::min(b1, b2);
    std::printf("%-10s copy (a) %8.1f MB/s  policy (b) %8.1f / %8.1f MB/s  libxml2 (c) %8.1f MB/s  "
                "b/c %5.2f (target >= 3)%s  b/a %4.2f (target >= 0.5)%s\n",
        row.label.c_str(), a, b1, b2, c, b / c, b / c >= 3 ? "" : " MISSED", b / a, b / a >= 0.5 ? "" : " MISSED");
    return b / c >= 3 && b / a >= 0.5;
}

std::size_t plain_policy(const std::string& body, std::string& out) { return policy_chain(body, policy_text(), false, out); }
std::size_t entities_policy(const std::string& body, std::string& out) { return policy_chain(body, policy_text(), true, out); }

}

int main(int argc, char** argv)
{
    keep_memory();
    const std::string message = read(TALVERIN_TEST_DATA "/aol_message.html");
    if (message.empty() || policy_text().empty()) {
        std::fprintf(stderr, "html_lite_preprocessor: the message fixture or the shipped policy is missing\n");
        return 1;
    }

    std::vector<case_row> rows;
    for (std::size_t mb : {1, 8, 32}) {
        const std::string label = std::to_string(mb) + "MB";
        const std::string body = bench::repeated(message, mb * megabyte);
        rows.push_back({label, body.size()});
        add("copy/" + label, body, copy_chain);
        add("policy_plain/" + label, body, plain_policy);
        add("policy_entities/" + label, body, entities_policy);
        add("libxml2/" + label, body, libxml2_chain);
        if (mb != 8)
            add("policy_plain_fresh/" + label, body, plain_policy, memory::fresh);
    }

    std::string pages;
    const std::filesystem::path corpus = TALVERIN_HTML_CORPUS;
    std::error_code error;
    if (std::filesystem::is_directory(corpus, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus))
            if (entry.is_regular_file())
                pages += read(entry.path().string());
    }
    if (pages.empty()) {
        std::printf("html_lite_preprocessor: no pages in %s; the real-page rows are skipped\n", corpus.c_str());
    } else {
        rows.push_back({"pages", pages.size()});
        add("copy/pages", pages, copy_chain);
        add("policy_plain/pages", pages, plain_policy);
        add("policy_entities/pages", pages, entities_policy);
        add("libxml2/pages", pages, libxml2_chain);
    }

    // One text run hit on every word by a one-rule replace policy, at 1 and 8 MB.
    const std::string replace_policy = "<TEXT><ACTION type=replace what=w value=W></TEXT>";
    const auto replace_chain = [&replace_policy](const std::string& in, std::string& out) {
        return policy_chain(in, replace_policy, false, out);
    };
    const std::string small_text = bench::repeated("word ", megabyte);
    const std::string large_text = bench::repeated("word ", 8 * megabyte);
    for (const std::string* text : {&small_text, &large_text}) {
        const std::string label = std::to_string(text->size() / megabyte) + "MB";
        add("replace_text/" + label, *text, replace_chain, memory::kept_cold);
        add("copy_text/" + label, *text, copy_chain, memory::kept_cold);
    }

    benchmark::RegisterBenchmark("policy_load", [](benchmark::State& state) {
        for (auto _ : state) {
            html_lite::preprocessor preprocessor(nullptr, conversion::aol_policy_variables(false));
            std::istringstream in(policy_text());
            html_lite::load_rules(preprocessor, in);
            benchmark::DoNotOptimize(preprocessor.tag_rules().size());
        }
    })->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    cpu_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    bool met = true;
    for (const case_row& row : rows)
        met = report(reporter, row) && met;
    const double small = mb_per_s(reporter, "policy_plain/1MB", rows[0].bytes);
    const double large = mb_per_s(reporter, "policy_plain/32MB", rows[2].bytes);
    if (small > 0 && large > 0) {
        const bool linear = large >= 0.85 * small;
        std::printf("linearity: policy 32 MB %.1f MB/s vs 1 MB %.1f MB/s (target within 15%%)%s; every size with heap"
                    " pages kept and a kept output buffer\n",
            large, small, linear ? "" : " MISSED");
        met = met && linear;
    }
    const double fresh_small = mb_per_s(reporter, "policy_plain_fresh/1MB", rows[0].bytes);
    const double fresh_large = mb_per_s(reporter, "policy_plain_fresh/32MB", rows[2].bytes);
    if (fresh_small > 0 && fresh_large > 0)
        std::printf("  for comparison, with every block of 128 KiB or more mapped afresh on every run at both sizes:"
                    " 32 MB %.1f MB/s vs 1 MB %.1f MB/s\n",
            fresh_large, fresh_small);
    if (reporter.cpu_time_of("replace_text/1MB") > 0 && reporter.cpu_time_of("replace_text/8MB") > 0) {
        const paired_rates replace = measure_in_pairs(small_text, large_text, replace_chain, 15);
        const bool linear = replace.ratio >= 0.85;
        std::printf("linearity: one-rule replace on one text run, 8 MB %.1f MB/s vs 1 MB %.1f MB/s, ratio %.2f (target"
                    " >= 0.85)%s: median of 15 back-to-back pairs, caches swept before every run, heap pages kept;"
                    " rows above: 8 MB %.1f vs 1 MB %.1f MB/s, the copy alone 8 MB %.1f vs 1 MB %.1f MB/s\n",
            replace.large_mb_per_s, replace.small_mb_per_s, replace.ratio, linear ? "" : " MISSED",
            mb_per_s(reporter, "replace_text/8MB", 8 * megabyte), mb_per_s(reporter, "replace_text/1MB", megabyte),
            mb_per_s(reporter, "copy_text/8MB", 8 * megabyte), mb_per_s(reporter, "copy_text/1MB", megabyte));
        met = met && linear;
    }
    const double load = reporter.cpu_time_of("policy_load");
    if (load > 0)
        std::printf("shipped policy load: %.1f us\n", load);
    benchmark::Shutdown();
    return met ? 0 : 2;
}
