// Saving a message of 20 MB (a 1 MB page and 200 pictures of 95 KB) through the message
// document's transaction and opening it again, beside `cp -r` of the same files plus
// `sync`, in the same run: median of 5 alternating runs each and the ratio of the medians.
// Fails when the ratio misses its target of 2.
#include "bench/bench_runs.h"
#include "platform/com/ole.h"
#include "platform/env/locations.h"
#include "platform/mail/mapi_binding.h"
#include "platform/process/process.h"
#include "platform/services.h"
#include "platform/ui/tick_clock.h"
#include "shell/app_context.h"
#include "shell/documents/conversion_binding.h"
#include "shell/documents/message_view.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/talverin_app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The 200 pictures of 95 KB and the 1 MB page come to about 19.6 MB in 201 files, the "20 MB in
// 201 files" of the printed line.
constexpr int picture_count = 200;
constexpr std::size_t picture_size = 95 * 1024;
constexpr std::size_t page_size = 1024 * 1024;
constexpr int runs = 5;
// The run fails when the median save-and-reopen time is more than twice the median of `cp -r` plus
// `sync`.
constexpr double target = 2.0;

// A view holding the page as text.
class page_view final : public platform::ui::View, public shell::MessageView {
public:
    // The page text handed to the save through write_page_text and replaced through show_page on
    // opening, so comparing two views' `page` checks the round trip.
    std::string page;
    bool has_page() const override { return true; }
    bool write_page_text(unsigned, const shell::page_output& output) override
    {
        output.write(page);
        return true;
    }
    void show_page(std::string html) override { page = std::move(html); }
    void navigate_to_start_page() override { }
    bool form_creation_mode() const override { return false; }
    void set_form_creation_mode(bool) override { }
    void set_secure_submission(bool) override { }
    // Reports the page as unchanged only when the stored page matches the current text.
    bool is_page_unchanged(const shell::stored_page& saved) override { return saved.is(page); }
    std::string form_field(std::string_view) override { return {}; }
    void set_form_registration(const std::string&, const std::string&) override { }
    bool has_submit_input() override { return true; }
    const shell::broadcast_form& broadcast_form() const override { return form; }
    void set_broadcast_form(shell::broadcast_form given) override { form = std::move(given); }
    shell::broadcast_form form;
    void UpdateRedirectScript() override { }
};




}

int main()
{
    // The three variables are set before current_environment() reads the environment below, so
    // data, configuration and temporary files of this run all land under the scratch folder.
    const auto scratch = bench::make_scratch("document-save");
    ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    ::setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
    // Only the temporary folder is made here; the data folder is made by ensure_private_folder
    // once the services know its location.
    fs::create_directories(scratch + "/tmp");

    const auto environment = platform::env::current_environment();
    auto services = platform::make_system_services(environment, platform::env::executable_path(), shell::required_string_ids());
    auto dialogs = platform::ui::DialogTemplates::load(services.locations.resources + "/talverin/dialogs.txt");
    platform::ui::HeadlessHost host(services.strings);
    platform::env::ensure_private_folder(services.locations.data);
    platform::registry::profile profile(*services.registry, shell::application_key);
    platform::ui::steady_tick_clock ticks;
    platform::mail::unbound_mapi_binding mail;
    platform::com::local_ole_runtime ole;
    shell::AppContext context({profile, services.locations, ticks, host, mail, ole, dialogs, 1033, {}, {},
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }});
    shell::ConversionBinding conversion(std::nullopt);
    shell::CTalverinDocManager manager(context, conversion);

    // The pictures: seeded random bytes, as photographs compress.
    const auto sources = scratch + "/pictures";
    fs::create_directories(sources);
    // A fixed seed gives the same picture bytes in every run, and random bytes resist compression
    // as photographs do.
    std::mt19937_64 random(20261211);
    auto& known = manager.dictionary().known(0);
    for (int i = 0; i < picture_count; ++i) {
        std::string bytes;
        bytes.reserve(picture_size);
        // Eight bytes per step; 95 × 1024 = 97,280 is a multiple of 8, so each picture is exactly
        // picture_size bytes.
        while (bytes.size() < picture_size) {
            auto value = random();
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
        const auto name = "picture" + std::to_string(i) + ".jpg";
        // Each picture is written twice: into the manager's temporary folder, where the document's
        // records point, and into the sources folder that `cp -r` copies.
        bench::write_file(manager.GetTempFolder() + "/" + name, bytes);
        bench::write_file(sources + "/" + name, bytes);
        // Records are numbered from 1, and operator[] creates each record before its fields are
        // filled.
        auto& record = known.pictures[i + 1];
        record.title = name;
        record.source = manager.GetTempFolder() + "/" + name;
        record.copy_folder = manager.GetTempFolder();
    }
    // Copying the known set into the referenced set makes all 200 pictures part of the message
    // that is saved.
    manager.dictionary().referenced(0) = known;
    page_view view;
    view.page = "<html><body>";
    // Whole paragraphs are appended until the page reaches 1 MB, so it ends slightly above
    // page_size before the closing tags.
    while (view.page.size() < page_size)
        view.page += "<p>The message of the benchmark, one paragraph after another.</p>\n";
    view.page += "</body></html>";
    bench::write_file(sources + "/page.htm", view.page);

    std::vector<double> ours;
    std::vector<double> saves;
    std::vector<double> peer;
    bool reopened = true;
    // Each run saves into its own folder, so no run writes over the files of an earlier one.
    for (int run = 0; run < runs; ++run) {
        const auto folder = scratch + "/run" + std::to_string(run);
        fs::create_directories(folder);
        auto start = std::chrono::steady_clock::now();
        {
            shell::CTalverinDoc saved(context, manager);
            saved.AddView(view);
            if (!saved.DoSave(folder + "/message.htm", true)) {
                std::fprintf(stderr, "the save failed\n");
                return 1;
            }
            // The save alone is timed here, before the reopen starts.
            saves.push_back(bench::seconds_since(start));
            shell::CTalverinDoc opened(context, manager);
            page_view shown;
            opened.AddView(shown);
            // reopened stays false after any failed open or differing page, so one bad run is
            // enough to fail the whole benchmark.
            reopened = reopened && opened.OnOpenDocument(folder + "/message.htm") && shown.page == view.page;
        }
        // Taken after the block ends, so the destruction of both documents counts toward our time.
        ours.push_back(bench::seconds_since(start));

        start = std::chrono::steady_clock::now();
        platform::process::system_runner runner;
        auto copied = runner.run("/bin/cp", {"-r", sources, folder + "/copy"}, {});
        // `sync` flushes the copied files to disk, and its cost is part of the copy side's time.
        auto synced = runner.run("/bin/sync", {}, {});
        peer.push_back(bench::seconds_since(start));
        if (copied.exit_code != 0 || synced.exit_code != 0) {
            std::fprintf(stderr, "cp or sync failed: %s\n", (copied.output + synced.output).c_str());
            return 1;
        }
    }
    // Our median over the copy's median, so a lower ratio is better and the target is an upper
    // bound.
    const double ratio = bench::median(ours) / bench::median(peer);
    std::printf("document save and reopen, 20 MB in 201 files: ours %.3f s (the save alone %.3f s), cp -r plus sync "
                "%.3f s, ratio %.2f (target <= %.2f)%s\n",
        bench::median(ours), bench::median(saves), bench::median(peer), ratio, target, ratio <= target ? "" : "  MISSED");
    if (!reopened)
        std::printf("the reopened page differs from the saved one\n");
    fs::remove_all(scratch);
    return ratio <= target && reopened ? 0 : 1;
}
