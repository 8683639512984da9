// The HTTP(S) broadcast's request file and its post. For archives of random bytes (as a
// compressed package is) making request files of about 10 and 100 MB:
// - writing the request file with the MIME writer beside `base64 -w 76` of the archive
//   (target 1.2 at 100 MB), and our base64 encoder alone, in memory, at least twice the
//   speed of a whole `base64 -w 76` run into /dev/null;
// - the post (processHTTPRequest over the internet layer) beside `curl --http1.0 -X POST -T`
//   of the same file to one stand-in in sink mode (target 1.1 at 100 MB), with our peak
//   resident memory held under 32 MiB at both sizes, since the body is streamed.
// At 10 MB a run takes some 40 ms, of which starting a process is a good part: its ratios are
// printed for what they show, the targets hold at 100 MB.
// Every side runs as a whole process, alternated, after a warm-up; medians of 9 runs; peak
// resident memory by /usr/bin/time.
#include "bench/process_runs.h"
#include "bench/processor_model.h"
#include "bench/standin_ports.h"
#include "broadcast/http/http_request.h"
#include "broadcast/mime/mime_msg.h"
#include "broadcast/mime/mime_parts.h"
#include "core/util/base64.h"
#include "platform/inet/curl_internet.h"
#include "platform/inet/inet_constants.h"
#include "platform/process/process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::median_of;
using bench::process_run;

// Archives whose request files are about 10 and 100 MB (base64 adds a third).
constexpr std::size_t archive_sizes[] = {7500 * 1024, 74 * 1024 * 1024};
constexpr int runs = 9;
constexpr double post_target = 1.1;
constexpr double write_target = 1.2;
constexpr double encoder_target = 2.0;
constexpr double our_peak_limit_mib = 32;

// The base64 of the archive as the request file's writer makes it (blocks of io_block bytes
// into one string used again), in memory: the best of five, in seconds.
double encoder_seconds(const std::string& archive)
{
    double best = 1e30;
    std::string lines;
    std::size_t written = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        core::base64_line_encoder encoder;
        for (std::size_t at = 0; at < archive.size(); at += broadcast::mime::io_block) {
            lines.clear();
            encoder.feed(std::string_view(archive).substr(at, broadcast::mime::io_block), lines);
            written += lines.size();
        }
        lines.clear();
        encoder.finish(lines);
        written += lines.size();
        best = std::min(best, bench::seconds_since(start));
    }
    if (written == 0)
        std::printf("the encoder wrote nothing\n");
    return best;
}

// Our side, in a process of its own: the post as the broadcast makes it.
int post_with_broadcast(const std::string& url, const std::string& file)
{
    auto layer = platform::inet::make_curl_internet();
    broadcast::http_request_settings settings;
    settings.url = url;
    settings.agent = "Quorbis Wizard";
    settings.access_type = platform::inet::open_type_direct;
    const auto result = broadcast::processHTTPRequest(layer, file, settings);
    if (result.code != broadcast::http_posted) {
        std::fprintf(stderr, "the post ended with code %d: %s\n", result.code, result.result.summary.c_str());
        return 1;
    }
    return 0;
}

// Our side of the writing, in a process of its own: the request file of one archive, as the
// broadcast writes it, then renamed to `destination` (the writer's own file goes with it).
int write_request_file(const std::string& archive, const std::string& destination)
{
    platform::system_utc_clock clock;
    broadcast::CMIMEMsg message(clock, std::filesystem::path(destination).parent_path().string());
    if (message.AddFile(archive) != 1 || message.CreateHTTPRequestFile({"bench", "secret", "1.0.0.0"}) != 1) {
        std::fprintf(stderr, "the request file could not be written: %s\n", message.last_error().c_str());
        return 1;
    }
    std::filesystem::rename(message.GetTmpMessageFile(), destination);
    return 0;
}

// Prints one comparison; whether its ratio (when it has a target) and our peak (when limited)
// are within them.
bool report_row(const char* ours_name, const char* their_name, double megabytes, const std::vector<process_run>& ours,
    const std::vector<process_run>& theirs, double target, double peak_limit_mib = 0)
{
    const double our_seconds = median_of(ours, &process_run::seconds);
    const double their_seconds = median_of(theirs, &process_run::seconds);
    const double our_peak = median_of(ours, &process_run::peak_mib);
    const double ratio = our_seconds / their_seconds;
    std::printf("  %-22s %6.3f s  %7.1f MB/s  peak RSS %6.1f MiB\n", ours_name, our_seconds, megabytes / our_seconds,
        our_peak);
    std::printf("  %-22s %6.3f s  %7.1f MB/s  peak RSS %6.1f MiB\n", their_name, their_seconds,
        megabytes / their_seconds, median_of(theirs, &process_run::peak_mib));
    bool met = target <= 0 || ratio <= target;
    if (target > 0)
        std::printf("  ratio %.2f (target <= %.1f)", ratio, target);
    else
        std::printf("  ratio %.2f", ratio);
    if (peak_limit_mib > 0) {
        std::printf(", our peak %.1f MiB (limit < %.0f MiB)", our_peak, peak_limit_mib);
        met = met && our_peak < peak_limit_mib;
    }
    if (target > 0 || peak_limit_mib > 0)
        std::printf(": %s", met ? "met" : "MISSED");
    std::printf("\n");
    return met;
}

}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--post") == 0)
        return post_with_broadcast(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
        return write_request_file(argv[2], argv[3]);

    bench::print_processor_model("http_post");
    const auto folder = bench::make_scratch("http-post");
    platform::process::spawn_options streams;
    streams.input_pipe = true;
    streams.output_lines = true;
    std::string error;
    auto stand_in = platform::process::child::spawn("/usr/bin/python3",
        {STANDIN_SERVER_SCRIPT, "--sink", "--services", "http", "--record-folder", folder}, streams, error);
    if (!stand_in) {
        std::fprintf(stderr, "the stand-in could not be started: %s\n", error.c_str());
        return 1;
    }
    auto ports = bench::stand_in_ports(*stand_in);
    if (ports.count("http") == 0) {
        std::fprintf(stderr, "the stand-in printed no ready line\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(ports["http"]) + "/cgi-bin/submit";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto report = folder + "/peak.txt";

    bool met = true;
    bool failed = false;
    for (const std::size_t archive_size : archive_sizes) {
        std::string archive(archive_size, '\0');
        std::mt19937_64 random(19);
        for (std::size_t i = 0; i + 8 <= archive.size(); i += 8) {
            const auto value = random();
            std::memcpy(archive.data() + i, &value, 8);
        }
        const auto archive_path = folder + "/job.tar.gz";
        bench::write_file(archive_path, archive);

        // Writing: each run's output is removed before the next; one more request file is
        // written for the post.
        const auto request = folder + "/request.txt";
        const auto encoded = folder + "/base64.txt";
        const auto tidy = [&] {
            std::filesystem::remove(request);
            std::filesystem::remove(encoded);
        };
        std::vector<process_run> ours, theirs;
        if (!bench::alternate(runs, {self, "--write", archive_path, request}, {"/usr/bin/base64", "-w", "76", archive_path}, report,
                encoded, ours, theirs, tidy)
            || bench::run_process({self, "--write", archive_path, request}, report).seconds < 0) {
            failed = true;
            break;
        }
        const double megabytes = static_cast<double>(std::filesystem::file_size(request)) / 1e6;
        std::printf("Request file of a %.1f MB archive (%.1f MB), whole processes, median of %d:\n",
            static_cast<double>(archive_size) / 1e6, megabytes, runs);
        const bool largest = archive_size == archive_sizes[std::size(archive_sizes) - 1];
        met = report_row("CreateHTTPRequestFile", "base64 -w 76", megabytes, ours, theirs, largest ? write_target : 0)
            && met;
        // The encoders alone: ours in memory, the tool writing to /dev/null (its input read from
        // the page cache).
        std::vector<double> tool_runs;
        for (int i = 0; i < runs; ++i)
            tool_runs.push_back(bench::run_process({"/usr/bin/base64", "-w", "76", archive_path}, report).seconds);
        if (std::any_of(tool_runs.begin(), tool_runs.end(), [](double seconds) { return seconds < 0; })) {
            failed = true;
            break;
        }
        const double archive_mb = static_cast<double>(archive_size) / 1e6;
        const double encoder_speed = archive_mb / encoder_seconds(archive);
        const double tool_speed = archive_mb / bench::median(tool_runs);
        const double encoder_ratio = encoder_speed / tool_speed;
        std::printf("  the encoder alone, in memory as the request file feeds it: %.0f MB/s of input; base64 -w 76 "
                    "into /dev/null %.0f MB/s: %.2f times (target >= %.1f)%s\n",
            encoder_speed, tool_speed, encoder_ratio, encoder_target, encoder_ratio >= encoder_target ? "" : "  MISSED");
        met = met && encoder_ratio >= encoder_target;
        archive = std::string();

        ours.clear();
        theirs.clear();
        const std::vector<std::string> curl_arguments {"/usr/bin/curl", "--silent", "--show-error", "--fail",
            "--noproxy", "*", "--http1.0", "-X", "POST", "-H", "Content-Type: application/x-www-form-urlencoded", "-T",
            request, "-o", "/dev/null", url};
        if (!bench::alternate(runs, {self, "--post", url, request}, curl_arguments, report, "/dev/null", ours, theirs)) {
            failed = true;
            break;
        }
        std::printf("HTTP post of the %.1f MB request file to the stand-in's sink, whole processes, median of %d:\n",
            megabytes, runs);
        met = report_row("processHTTPRequest", "curl -T", megabytes, ours, theirs, largest ? post_target : 0,
                  our_peak_limit_mib)
            && met;
        tidy();
    }
    stand_in->close_input();
    stand_in->wait(10000);
    std::filesystem::remove_all(folder);
    if (failed) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    return met ? 0 : 1;
}
