/*
 * Tests the body-parts file format. format_body_parts writes up to three bodies, indexed 0 for
 * HTML, 1 for the lite body and 2 for text, each between a start marker line and an end marker
 * line. find_marked_section reads one of these back by index. body_parts_cut_short and
 * body_parts_damaged detect files that are incomplete or unusable, and read_marked_section appends
 * a section read from disk. The round trips require every body to come back byte for byte.
 */
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"
#include "shell/documents/body_parts.h"

#include <gtest/gtest.h>

TEST(BodyParts, WriterGolden)
{
    // An absent part (nullopt) writes nothing at all. Each body is followed by a newline before
    // its end marker, and the reader must strip that newline again.
    EXPECT_EQ(shell::format_body_parts({"<p>a</p>", std::nullopt, "text"}),
        "@@HTML_BODY_PART@@\n<p>a</p>\n@@HTML_BODY_PART_END@@\n"
        "@@TXT_BODY_PART@@\ntext\n@@TXT_BODY_PART_END@@\n");
    // With all three parts absent, the output is empty.
    EXPECT_EQ(shell::format_body_parts({}), "");
}

TEST(BodyParts, EveryBodyReadsBackExactly)
{
    // These bodies cover repeated newlines, CRLF line ends, a missing trailing newline, an empty
    // body, a lone carriage return, and end-marker text that is not at a line start.
    const std::string bodies[] = {
        "<PRE>a\n\n\nb</PRE>",
        "a\r\nb\r\n",
        "no final newline",
        "",
        "\n\n",
        "ends with a newline\n",
        "\r",
        "x @@HTML_BODY_PART_END@@ not at a line start",
    };
    for (const auto& body : bodies) {
        // Each body is placed in each of the three slots in turn while the other two hold fixed
        // text. That gives 8 × 3 = 24 files, and all three sections of each are checked.
        for (std::size_t kind = 0; kind < 3; ++kind) {
            std::array<std::optional<std::string>, 3> parts {"html", "lite", "text"};
            parts[kind] = body;
            const auto text = shell::format_body_parts(parts);
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(shell::find_marked_section(text, static_cast<int>(k)), parts[k]) << body << " kind " << kind;
        }
    }
}

TEST(BodyParts, MissingSectionsAndOlderFiles)
{
    const auto html_only = shell::format_body_parts({"<p>x</p>", std::nullopt, std::nullopt});
    // When only the HTML part is written, the other two indexes find nothing.
    EXPECT_EQ(shell::find_marked_section(html_only, 0), "<p>x</p>");
    EXPECT_EQ(shell::find_marked_section(html_only, 1), std::nullopt);
    EXPECT_EQ(shell::find_marked_section(html_only, 2), std::nullopt);

    // A file with sections but not the HTML one has no HTML body.
    const auto lite_only = shell::format_body_parts({std::nullopt, "lite", std::nullopt});
    EXPECT_EQ(shell::find_marked_section(lite_only, 0), std::nullopt);
    EXPECT_EQ(shell::find_marked_section(lite_only, 1), "lite");

    // A file with no markers is taken whole as the HTML body and has no lite or text body.
    const std::string bare = "<html><body>\nbefore the markers\n</body></html>\n";
    EXPECT_EQ(shell::find_marked_section(bare, 0), bare);
    EXPECT_EQ(shell::find_marked_section(bare, 1), std::nullopt);
    EXPECT_EQ(shell::find_marked_section(bare, 2), std::nullopt);

    // A body holding another kind's start marker line is not taken for that kind's section.
    const auto holding = shell::format_body_parts({"x\n@@TXT_BODY_PART@@\ny", std::nullopt, std::nullopt});
    EXPECT_EQ(shell::find_marked_section(holding, 2), std::nullopt);
    EXPECT_EQ(shell::find_marked_section(holding, 0), "x\n@@TXT_BODY_PART@@\ny");

    // Cut short before its end marker: the rest of the file.
    EXPECT_EQ(shell::find_marked_section("@@TXT_BODY_PART@@\nhalf a body\n", 2), "half a body");
}

TEST(BodyParts, AFileCutShortIsToldFromAWholeOne)
{
    // All three parts are present, so the truncations below can cut into any section.
    const auto whole = shell::format_body_parts({"<p>a</p>", "lite", "text"});
    // Each case pairs a file's text with whether it must count as cut short.
    const struct {
        std::string text;
        bool cut_short;
    } cases[] = {
        {whole, false},
        {"", false},
        {"<html><body>before the markers</body></html>\n", false},
        {shell::format_body_parts({std::nullopt, "lite", std::nullopt}), false},
        {"@@HTML_BODY_PART@@\r\n<p>a</p>\r\n@@HTML_BODY_PART_END@@\r\n", false},
        // Another kind's start marker inside a body is part of that body.
        {shell::format_body_parts({"x\n@@TXT_BODY_PART@@\ny", std::nullopt, std::nullopt}), false},
        {whole.substr(0, whole.find("<p>")), true},
        {whole.substr(0, whole.find("@@HTML_BODY_PART_END@@")), true},
        {whole.substr(0, whole.find("@@TXT_BODY_PART_END@@")), true},
        {whole.substr(0, whole.size() - 3), true},
    };
    // Every case expected true stops after a start marker but before that section's end marker is
    // complete; the last one drops the final "@@\n". Files with no markers, no text, CRLF endings,
    // or a marker line inside a body count as whole.
    for (const auto& c : cases)
        EXPECT_EQ(shell::body_parts_cut_short(c.text), c.cut_short) << c.text;

    // A page from before the markers is a body; nothing, or bytes that are no text, are none.
    EXPECT_FALSE(shell::body_parts_damaged(whole));
    EXPECT_FALSE(shell::body_parts_damaged("<html><body>before the markers</body></html>\n"));
    // Empty text counts as damaged, while a page without markers does not.
    EXPECT_TRUE(shell::body_parts_damaged(""));
    EXPECT_TRUE(shell::body_parts_damaged(std::string("<\0\x91", 3)));
}

TEST(BodyParts, AWindowsFileReadsWithLineFeeds)
{
    // The same format written with CRLF line ends, including a blank line inside the HTML body.
    const std::string windows = "@@HTML_BODY_PART@@\r\n<p>a</p>\r\n\r\n<p>b</p>\r\n@@HTML_BODY_PART_END@@\r\n"
                                "@@TXT_BODY_PART@@\r\nplain\r\n@@TXT_BODY_PART_END@@\r\n";
    // Carriage returns are removed on reading, and the blank line inside the body survives as
    // "\n\n".
    EXPECT_EQ(shell::find_marked_section(windows, 0), "<p>a</p>\n\n<p>b</p>");
    EXPECT_EQ(shell::find_marked_section(windows, 2), "plain");
}

TEST(BodyParts, ReadMarkedSectionAppendsFromTheFile)
{
    platform::testing::temporary_folder folder;
    const auto path = folder.file("m.dndtf");
    // The file holds the HTML and lite parts only.
    platform::testing::write_file(path, shell::format_body_parts({"<p>a</p>", "lite", std::nullopt}));
    std::string text = "kept:";
    // A successful read appends to the string it is given rather than replacing it.
    EXPECT_TRUE(shell::read_marked_section(path, 1, text));
    EXPECT_EQ(text, "kept:lite");
    // A missing section returns false and leaves the string as it was.
    EXPECT_FALSE(shell::read_marked_section(path, 2, text));
    EXPECT_EQ(text, "kept:lite");

    std::string none;
    // A missing file reads as an empty HTML body and succeeds for index 0, but the lite index
    // fails.
    EXPECT_TRUE(shell::read_marked_section(folder.file("missing.dndtf"), 0, none));
    EXPECT_EQ(none, "");
    EXPECT_FALSE(shell::read_marked_section(folder.file("missing.dndtf"), 1, none));
}
