// The spell check of a 1 MB message beside hunspell -H -l over the same body in a file.
// The message is English prose of dictionary words (fixed seed), in lines of about eleven words
// as pages are written, with tags every few words,
// object-marker comments and 20 distinct misspelt words repeated. Ours runs from making the
// integrated speller (its dictionary loaded) to the end of its check on the headless document,
// every question answered Ignore All; the peer is the whole hunspell process. Both alternate,
// nine runs each, medians compared: target at most 1.5 times the peer. The distinct words each
// questions must agree. A Change All row prints its time and write-backs (at most the questions
// plus one); real pages (TALVERIN_HTML_CORPUS) print their check time with the time spent on
// suggestions apart, without a target.
#include "bench/bench_runs.h"
#include "core/markup/page_charset.h"
#include "editing/spelling/speller_engines.h"
#include "html/contract/recording_host.h"
#include "html/headless/headless_document.h"
#include "platform/process/process.h"
#include "platform/spell/dictionary_catalogue.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// An odd count gives the median a single middle value, index 4 of the nine sorted times.
constexpr int runs = 9;
// The limit is our median time divided by hunspell's median time.
constexpr double target = 1.5;

// Ordinary dictionary words; mixed with the misspelt list below, the words that both checkers
// should question come mainly from that list.
const char* const common_words[] = {"the", "of", "and", "to", "in", "is", "was", "for", "that", "with", "as",
    "on", "by", "at", "from", "his", "her", "they", "which", "were", "this", "have", "had", "not", "but", "are",
    "one", "all", "their", "there", "been", "when", "would", "who", "will", "more", "into", "other", "about",
    "time", "people", "year", "work", "house", "water", "story", "school", "country", "morning", "evening",
    "village", "market", "garden", "river", "mountain", "window", "letter", "answer", "question", "family",
    "friend", "teacher", "children", "city", "street", "bridge", "harbor", "island", "forest", "weather",
    "summer", "winter", "spring", "autumn", "bread", "cheese", "honey", "apple", "music", "picture", "message",
    "office", "company", "service", "customer", "product", "offer", "price", "order", "delivery", "report",
    "meeting", "project", "result", "change", "number", "member", "group", "public", "history", "language",
    "quickly", "slowly", "often", "always", "never", "perhaps", "almost", "really", "certainly", "together",
    "walked", "opened", "closed", "carried", "brought", "thought", "looked", "wanted", "believed", "remembered",
    "small", "large", "bright", "quiet", "happy", "simple", "careful", "beautiful", "important", "different",
    "early", "late", "warm", "cold", "green", "blue", "yellow", "heavy", "light", "strong", "gentle", "ancient"};

// The 20 distinct misspelt words; each is repeated many times across the body, so Ignore All keeps
// the number of questions near 20.
const char* const misspelt[] = {"recieve", "teh", "seperate", "definately", "accomodate", "occurence", "untill",
    "wich", "becuase", "freind", "goverment", "enviroment", "tommorow", "beleive", "adress", "calender",
    "neccessary", "existance", "publically", "wierd"};

// The inserted markup carries attribute text, a URL with an entity and colour values among the
// prose, so the checkers have to tell markup from words.
const char* const tags[] = {"<b>", "</b>", "<i>", "</i>", "<br>", "</p><p>", "<a href=\"http://example.com/page?x=1&amp;y=2\">",
    "</a>", "<span style=\"color: #336699\">", "</span>", "<font face=\"Arial\" size=\"2\">", "</font>"};

// The body of the message, about `size` bytes.
std::string prose_body(std::size_t size)
{
    // The fixed seed 1985 makes the body the same in every run and for both checkers.
    std::mt19937 random(1985);
    std::string body = "<p>";
    int until_tag = 5;
    int until_comment = 400;
    int object = 0;
    while (body.size() < size) {
        // pick < 2 makes about 2 in 100 words misspelt; a period follows one word in 12, and a
        // newline ends one in 11, which gives lines of about eleven words.
        const auto pick = random() % 100;
        body += pick < 2 ? misspelt[random() % std::size(misspelt)] : common_words[random() % std::size(common_words)];
        body += random() % 12 == 0 ? "." : "";
        body += random() % 11 == 0 ? "\n" : " ";
        // The first tag comes after 5 words and each later one after 3 + (0..5), so 3 to 8 words
        // apart.
        if (--until_tag == 0) {
            body += tags[random() % std::size(tags)];
            until_tag = 3 + static_cast<int>(random() % 6);
        }
        // About every 300 to 499 words an image is wrapped in a start and end object-marker
        // comment, numbered picture1, picture2 and so on.
        if (--until_comment == 0) {
            ++object;
            body += "<!--quorbis_object_start picture" + std::to_string(object) + "--><img quorbis_id=\"picture"
                + std::to_string(object) + "\" src=\"picture" + std::to_string(object)
                + ".gif\"><!--quorbis_object_end--> ";
            until_comment = 300 + static_cast<int>(random() % 200);
        }
    }
    // Size is checked only after a whole word and its extras, so the body can run slightly past
    // size before "</p>" is added.
    return body + "</p>";
}

// Answers every Spelling dialog with one button, keeping the words it was asked.
class answering_host final : public platform::ui::UiHost {
public:
    answering_host(const platform::strings::string_table& strings, int answer) : UiHost(strings), answer_(answer) { }
    // Message boxes are printed to stderr and answered OK, so no run waits on one.
    int message_box(const platform::ui::message_box_request& request) override
    {
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        return platform::ui::IDOK;
    }
    // A dialog that fails to create returns its end code without being recorded; otherwise the
    // word shown in the IDC_WORD field is recorded before the fixed button is clicked, and the set
    // keeps each word only once.
    int run_modal(platform::ui::Dialog& dialog) override
    {
        if (!dialog.create())
            return dialog.end_code();
        asked.insert(dialog.GetDlgItemText(editing::CSpellDialog::IDC_WORD));
        dialog.user_click(answer_);
        return dialog.end_code();
    }
    // Property sheets are cancelled and file and folder choices return nothing, so no run waits on
    // them.
    int run_modal(platform::ui::PropertySheet&) override { return platform::ui::IDCANCEL; }
    std::optional<platform::ui::FileChoice> open_file(const platform::ui::OpenFileRequest&) override { return {}; }
    using UiHost::help;
    void help(int, platform::ui::help_style) override { }
    void help_key(const std::string&) override { }
    std::optional<std::string> browse_folder(const std::string&, const std::string&) override { return {}; }

    std::set<std::string> asked;

private:
    int answer_;
};

// A page loaded into a headless document.
struct loaded_page {
    // run_pending runs whatever the load queued, so that work is finished before the page is
    // checked; document is declared after queue and host, so it is destroyed before them.
    explicit loaded_page(const std::string& page)
    {
        html::headless_ports ports;
        ports.queue = &queue;
        document = html::make_headless_document(host, ports);
        document->load_bytes(page);
        queue.run_pending();
    }
    editing::document_pair pair() { return editing::document_pair::of(*document); }

    html::manual_ui_queue queue;
    html::contract::recording_host host;
    std::unique_ptr<html::document> document;
};

// The engine for the run, timing its suggestions.
class timed_speller final : public editing::word_speller {
public:
    explicit timed_speller(std::unique_ptr<platform::spell::spell_engine> engine) : engine_(std::move(engine)) { }
    bool check(std::string_view word) override { return engine_->check(word); }
    std::vector<std::string> suggest(std::string_view word) override
    {
        const auto start = clock_type::now();
        auto suggestions = engine_->suggest(word);
        suggesting += bench::seconds_since(start);
        return suggestions;
    }
    void ignore(std::string_view word) override { engine_->ignore(word); }
    void add(std::string_view word) override { engine_->add(word); }
    const platform::spell::word_characters& word_chars() const override { return engine_->word_chars(); }

    double suggesting = 0;

private:
    std::unique_ptr<platform::spell::spell_engine> engine_;
};

// The setup is shared by every row: a string table parsed from empty text, the dialog templates
// from the share folder, a dialog place, and the en_US dictionary files in the system dictionary
// folder.
struct bench_setup {
    platform::strings::string_table strings = platform::strings::string_table::parse("", "none");
    platform::ui::DialogTemplates dialogs
        = platform::ui::DialogTemplates::load(std::string(TALVERIN_SHARE_DIR) + "/talverin/dialogs.txt");
    editing::spell_dialog_place place;
    platform::spell::dictionary_files dictionary
        = platform::spell::dictionary_files_of(platform::spell::system_dictionary_folder, "en_US");
};

// An unusable dictionary ends the program with status 2, apart from status 1 for a missed target.
std::unique_ptr<platform::spell::spell_engine> open_dictionary(const bench_setup& setup)
{
    std::string problem;
    auto engine = platform::spell::spell_engine::open(setup.dictionary, problem);
    if (!engine) {
        std::fprintf(stderr, "the dictionary cannot be used: %s\n", problem.c_str());
        std::exit(2);
    }
    return engine;
}

// Ours: the integrated speller over the page, Ignore All to every question.
double run_ours(bench_setup& setup, const std::string& page, const std::string& user_dictionary,
    std::set<std::string>& asked)
{
    // The page is loaded before the clock starts, so loading is not timed, but building
    // CVSSpellChk, and with it loading the dictionary, is timed; if the speller is not ready, only
    // that construction is timed and no words are asked.
    loaded_page loaded(page);
    answering_host host(setup.strings, editing::CSpellDialog::IDC_IGNORE_ALL);
    const auto start = clock_type::now();
    editing::CVSSpellChk speller({host, setup.dialogs, setup.place, [](std::string_view) { return true; }},
        setup.dictionary, user_dictionary, [](const std::string& message, std::uint32_t) {
            std::fprintf(stderr, "%s\n", message.c_str());
        });
    if (speller.IsReady())
        speller.Check(loaded.pair());
    const double seconds = bench::seconds_since(start);
    // The asked words are moved out, replacing the caller's set, so after the loop main holds only
    // the last run's words.
    asked = std::move(host.asked);
    return seconds;
}

// The peer: hunspell over the body in a file, listing its questioned words.
double run_peer(const std::string& program, const std::string& file, std::set<std::string>& questioned)
{
    platform::process::system_runner runner;
    const auto start = clock_type::now();
    auto result = runner.run(program, {"-d", "/usr/share/hunspell/en_US", "-H", "-l", file}, {});
    const double seconds = bench::seconds_since(start);
    if (result.exit_code != 0) {
        std::fprintf(stderr, "hunspell failed: %s\n", result.output.c_str());
        std::exit(2);
    }
    questioned.clear();
    std::string_view rest = result.output;
    // Output is split on newlines and empty lines are skipped; a last line without a newline is
    // still taken, because substr(0, npos) keeps the rest: "teh\nwich" gives {teh, wich}.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (end != 0)
            questioned.emplace(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return seconds;
}

// The clock includes opening the dictionary; the rule allows at most one write-back more than the
// number of questions, so 20 questions allow 21, and a miss is only printed.
void change_all_row(bench_setup& setup, const std::string& page)
{
    loaded_page loaded(page);
    answering_host host(setup.strings, editing::CSpellDialog::IDC_CHANGE_ALL);
    const auto start = clock_type::now();
    timed_speller speller(open_dictionary(setup));
    const auto result = editing::run_spell_check(loaded.pair(), speller,
        {host, setup.dialogs, setup.place, [](std::string_view) { return true; }, false});
    const double seconds = bench::seconds_since(start);
    const bool met = result.write_backs <= result.dialogs + 1;
    std::printf("Change All: %.3f s, %d questions, %d write-backs (target <= %d)%s\n", seconds, result.dialogs,
        result.write_backs, result.dialogs + 1, met ? "" : "  MISSED");
}

void corpus_row(bench_setup& setup)
{
    const fs::path folder = TALVERIN_HTML_CORPUS;
    std::error_code error;
    // The error_code overloads mean a missing or unreadable corpus folder skips the row instead of
    // throwing.
    if (!fs::is_directory(folder, error)) {
        std::printf("real pages skipped: %s is absent\n", folder.c_str());
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // Only ".html" and ".htm" files are taken, matched case-sensitively, and they are sorted
        // so that the pages are always checked in the same order.
        if (entry.path().extension() == ".html" || entry.path().extension() == ".htm")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    double checking = 0;
    double suggesting = 0;
    int questions = 0;
    std::size_t bytes = 0;
    // One speller serves every page, so the dictionary is opened once and its loading is not in
    // the checking time.
    timed_speller speller(open_dictionary(setup));
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The raw bytes are decoded into the page text before loading, but the byte total counts
        // the raw file sizes.
        loaded_page loaded(core::decode_page_bytes(raw));
        answering_host host(setup.strings, editing::CSpellDialog::IDC_IGNORE_ALL);
        const auto start = clock_type::now();
        // Only the check itself is timed; page decoding, loading and host setup happen before the
        // clock starts.
        const auto result = editing::run_spell_check(loaded.pair(), speller,
            {host, setup.dialogs, setup.place, [](std::string_view) { return true; }, false});
        checking += bench::seconds_since(start);
        questions += result.dialogs;
        bytes += raw.size();
    }
    suggesting = speller.suggesting;
    std::printf("real pages, Ignore All: %zu pages, %.1f MB, %d questions: %.3f s in all, of which suggestions %.3f s\n",
        files.size(), static_cast<double>(bytes) / 1e6, questions, checking, suggesting);
}

}

int main()
{
    bench_setup setup;
    // A missing dictionary or hunspell skips the benchmark with exit status 0, so an absent tool
    // does not count as a miss.
    if (!fs::exists(setup.dictionary.dic)) {
        std::printf("skipped: Debian's en_US dictionary (hunspell-en-us) is not installed\n");
        return 0;
    }
    const auto program = platform::process::find_program("hunspell");
    if (!program) {
        std::printf("skipped: hunspell is not installed\n");
        return 0;
    }
    const auto scratch = bench::make_scratch("spell_check_bench");
    // 1 << 20 bytes of body; our checker gets the body inside a full page, while hunspell gets
    // only the body, written to a file.
    const std::string body = prose_body(1 << 20);
    const std::string page = "<html><head><title>News</title></head><body>" + body + "</body></html>";
    const std::string body_file = scratch + "/body.html";
    bench::write_file(body_file, body);
    const std::string user_dictionary = scratch + "/user.dic";

    std::vector<double> ours;
    std::vector<double> peer;
    std::set<std::string> our_words;
    std::set<std::string> peer_words;
    // Each round runs ours and then hunspell; both word sets are overwritten in every round, so
    // they are compared after the last one.
    for (int i = 0; i < runs; ++i) {
        ours.push_back(run_ours(setup, page, user_dictionary, our_words));
        peer.push_back(run_peer(*program, body_file, peer_words));
    }
    // Ours at 0.30 s and hunspell at 0.25 s give 1.20, within the 1.5 limit.
    const double ratio = bench::median(ours) / bench::median(peer);
    const bool agree = our_words == peer_words;
    std::printf("1 MB message, Ignore All: ours %.3f s, hunspell -H -l %.3f s, ratio %.2f (target <= %.2f)%s\n",
        bench::median(ours), bench::median(peer), ratio, target, ratio <= target ? "" : "  MISSED");
    std::printf("distinct questioned words: ours %zu, hunspell %zu, %s\n", our_words.size(), peer_words.size(),
        agree ? "the same" : "DIFFERENT");
    // When the sets differ, the words found on one side only are listed for each side.
    if (!agree) {
        for (const auto& word : our_words)
            if (!peer_words.count(word))
                std::printf("  only ours: %s\n", word.c_str());
        for (const auto& word : peer_words)
            if (!our_words.count(word))
                std::printf("  only hunspell: %s\n", word.c_str());
    }
    change_all_row(setup, page);
    corpus_row(setup);
    fs::remove_all(scratch);
    // Only the ratio and the word agreement set the exit status; the Change All and real-page rows
    // print without affecting it.
    return ratio <= target && agree ? 0 : 1;
}
