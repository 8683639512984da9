/*
 * Runs the markup parser over every .html page in the TALVERIN_HTML_CORPUS folder. One test copies
 * each page through copying_parser_callback and checks that every reported tag start lands on a
 * '<' and that copying the copy changes nothing. The other checks that html_line_breaking gives
 * the same output whether it is fed a whole page or seven-byte pieces. Both tests skip when the
 * folder is absent.
 */
#include "core/markup/copying_callback.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// A copy that also counts the tags whose start offset misses their "<".
class checking_copy : public hevtools::markup::copying_parser_callback {
public:
    // Holds a reference to the input, so the input string must outlive the callback.
    checking_copy(std::string& out, const std::string& input) : copying_parser_callback(out), input_(input) { }
    std::size_t misplaced = 0;

    // Each override counts a misplaced start and then defers to the base class, so the copy itself
    // is unaffected.
    bool on_empty_tag(core::markup_tag& tag, std::size_t position) override
    {
        check(tag);
        return copying_parser_callback::on_empty_tag(tag, position);
    }
    bool on_start_tag(core::markup_tag& tag, std::size_t position) override
    {
        check(tag);
        return copying_parser_callback::on_start_tag(tag, position);
    }
    bool on_end_tag(core::markup_tag& tag, std::size_t position) override
    {
        check(tag);
        return copying_parser_callback::on_end_tag(tag, position);
    }

private:
    // A start that lands on '<' adds 0 to the count, and any other start adds 1.
    void check(const core::markup_tag& tag) { misplaced += input_[tag.start] != '<'; }
    const std::string& input_;
};

std::string copy_of(const std::string& input, std::size_t& misplaced)
{
    std::string out;
    checking_copy copy(out, input);
    core::markup_parser parser(true);
    core::run_markup_parser(copy, input.data(), input.data() + input.size(), hevtools::markup::html::html_dtd(), parser);
    misplaced = copy.misplaced;
    return out;
}

}

// Pages written elsewhere: every tag offset hits its "<", and a copy of the copy is the copy.
TEST(RealPages, CopiesAreStableAndTagsAreFound)
{
    const std::filesystem::path folder = TALVERIN_HTML_CORPUS;
    std::error_code ec;
    // The error_code overload turns an unreadable path into a skip instead of an exception.
    if (!std::filesystem::is_directory(folder, ec))
        GTEST_SKIP() << "no real pages: " << folder << " is absent";
    std::size_t pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".html")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t misplaced = 0;
        const std::string copy = copy_of(page, misplaced);
        EXPECT_EQ(misplaced, 0u) << entry.path();
        // The first copy must be a fixed point: copying it again returns it unchanged.
        EXPECT_EQ(copy_of(copy, misplaced), copy) << entry.path();
        ++pages;
    }
    // Without this check, an empty folder would pass without testing anything.
    EXPECT_GT(pages, 0u);
}

// Pages written elsewhere, laid out in lines a small piece at a time, come out as laid out whole.
TEST(RealPages, LinesBrokenInPiecesAreTheLinesOfTheWholePage)
{
    const std::filesystem::path folder = TALVERIN_HTML_CORPUS;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        GTEST_SKIP() << "no real pages: " << folder << " is absent";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".html")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Both whitespace modes must agree between feeding the page whole and feeding it in
        // pieces.
        for (const bool collapse : {false, true}) {
            std::string whole;
            core::html_line_breaking at_once(collapse, true, "", "\r\n", [&whole](std::string_view part) { whole += part; });
            at_once.add(page);
            at_once.finish();
            std::string pieced;
            core::html_line_breaking in_pieces(collapse, true, "", "\r\n", [&pieced](std::string_view part) { pieced += part; });
            // Seven-byte pieces cut through tags and multibyte characters. substr shortens the
            // last piece when fewer than seven bytes remain.
            for (std::size_t at = 0; at < page.size(); at += 7)
                in_pieces.add(std::string_view(page).substr(at, 7));
            in_pieces.finish();
            EXPECT_EQ(pieced, whole) << entry.path() << (collapse ? " collapsed" : "");
            // The one-call form must give the same text as the streaming form.
            EXPECT_EQ(core::break_html_lines(page, collapse, true, "", "\r\n"), whole) << entry.path();
        }
    }
}
