/*
 * Builds one CTalverinApp over in-memory platform services for tests, with probes standing in for
 * the mail binding, the object-linking runtime and the document class. The members of app_fixture
 * depend on those declared above them: the profile, host and logger read from `test`, and the
 * AppContext captures `this` to find bitmaps under the resource folder and to collect warnings.
 * The constructor hooks the configuration services into the context and installs tracing. start()
 * then makes the application and runs InitApplication and InitInstance in that order, and the
 * destructor drops the application before removing the trace hooks.
 */
#pragma once

#include "config_fixture.h"
#include "core/log/trace_log.h"
#include "platform/gfx/png_size.h"
#include "platform/testing/test_services.h"
#include "platform/ui/testing/manual_clock.h"
#include "platform/ui/testing/scripted_host.h"
#include "shell/talverin_app.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace shell::testing {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string, because
    // the stream iterator then starts at its end.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A mail binding that binds or not, as told, and counts unloads.
class probe_mapi final : public platform::mail::mapi_binding {
public:
    bool binds = false;
    int unloads = 0;
    // The load result is stored, so is_simple_mapi_loaded reports whether the last load bound;
    // while binds is false every load fails and nothing counts as loaded.
    bool load_simple_mapi() override { return loaded_ = binds; }
    void unload_simple_mapi() override
    {
        ++unloads;
        loaded_ = false;
    }
    bool is_simple_mapi_loaded() const override { return loaded_; }

private:
    bool loaded_ = false;
};

// An object-linking runtime whose n-th start (1-based) fails; starts and ends are counted.
class probe_ole final : public platform::com::ole_runtime {
public:
    int failing_start = 0;
    int starts = 0;
    int ends = 0;
    platform::com::hresult ole_initialize() override
    {
        ++starts;
        // Example: with failing_start 2, the first start returns S_OK and the second E_FAIL; the
        // default 0 never matches, since starts is at least 1 after the increment.
        return starts == failing_start ? platform::com::E_FAIL : platform::com::S_OK;
    }
    void ole_uninitialize() override { ++ends; }
};

// A document class that opens the files a test names and lists where it was saved.
class named_document final : public platform::ui::Document {
public:
    named_document(const std::vector<std::string>& openable, std::vector<std::string>& saved)
        : openable_(openable), saved_(saved)
    {
    }
    bool OnOpenDocument(const std::string& path) override
    {
        // Opens only a path listed exactly in openable; the vector is read at each call, so a test
        // may add files after the document is made.
        return std::find(openable_.begin(), openable_.end(), path) != openable_.end();
    }
    bool Serialize(const std::string& path) override
    {
        saved_.push_back(path);
        return true;
    }

private:
    // Both are references into the fixture's vectors, so a document must not outlive the fixture
    // that owns them.
    const std::vector<std::string>& openable_;
    std::vector<std::string>& saved_;
};

// One application over in-memory services, with tracing into its own file.
struct app_fixture {
    platform::testing::test_services test;
    platform::registry::profile profile {*test.services.registry, application_key};
    platform::ui::testing::ManualClock clock;
    platform::ui::testing::ScriptedHost host {test.services.strings};
    probe_mapi mail;
    probe_ole ole;
    platform::ui::DialogTemplates dialogs
        = platform::ui::DialogTemplates::load(test.services.locations.resources + "/talverin/dialogs.txt");
    std::vector<std::string> warnings;
    std::vector<std::string> openable; // files the document class opens, once enabled
    std::vector<std::string> saved;    // where its documents were saved
    core::trace_logger logger {{test.services.trace_log_path(), test.services.clock.get(),
        test.services.debug_output.get(), test.services.system_description}};
    AppContext context {AppServices {profile, test.services.locations, clock, host, mail, ole, dialogs, 1031,
        {2, 1, 5, 17},
        [this](int id) -> std::optional<BitmapSize> {
            // Looks up <id>.png under the resource folder and gives its pixel size, or nothing
            // when png_size cannot read it.
            auto size = platform::gfx::png_size(test.services.locations.resources + "/talverin/bitmaps/"
                + std::to_string(id) + ".png");
            return size ? std::optional<BitmapSize>(BitmapSize {size->width, size->height}) : std::nullopt;
        },
        [this](const std::string& line) { warnings.push_back(line); }}};
    fake_dialup dialup;
    platform::testing::given_address_books books;
    platform::testing::given_class_registry classes;
    platform::random::engine_random_source random;
    ConfigServices configuration {*test.services.registry, test.services.strings, host, dialup, mail, books, classes,
        random, test.services.locations.resources + "/talverin/templates", test.services.locations.data + "/templates"};
    platform::ui::MessageQueue queue {clock};
    std::unique_ptr<CTalverinApp> app;

    app_fixture()
    {
        platform::env::ensure_private_folder(test.services.locations.data);
        // Set here rather than in the initialiser because `configuration` is declared after
        // `context`.
        context.configuration = &configuration;
        core::install_trace_logger(&logger);
        platform::ui::set_ui_trace([](const std::string& line) { TRACE_LOG("%s", line.c_str()); });
    }
    ~app_fixture()
    {
        // The application goes first, while the trace logger and UI trace it may write through are
        // still installed.
        app.reset();
        platform::ui::set_ui_trace(nullptr);
        core::install_trace_logger(nullptr);
        // The trace switch is a global, so it is cleared here to keep it from carrying into the
        // next fixture.
        core::trace_enabled = 0;
    }

    // Lets every template's document open the files in `openable`.
    void with_documents()
    {
        // Replaces the document factory of each template already in document_factories; templates
        // added later keep their own.
        for (auto& factories : context.document_factories)
            factories.document = [this] { return std::make_unique<named_document>(openable, saved); };
    }

    // A failed write to Settings\Logging stops the calling test through ASSERT_EQ.
    void set_logging(int on) { ASSERT_EQ(profile.write_int("Settings", "Logging", on), platform::registry::status::ok); }

    StartupOutcome start(std::vector<std::string> arguments = {})
    {
        // Each call makes a fresh application over the same context and queue, replacing any
        // earlier one.
        app = std::make_unique<CTalverinApp>(context, queue, arguments);
        app->InitApplication();
        app->InitInstance();
        return app->outcome();
    }

    std::string trace() const { return read_file(test.services.trace_log_path()); }
    platform::registry::registry_tree registry() { return test.registry().snapshot(); }
};

}
