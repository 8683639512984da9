/*
 * Checks the mailto link reader and writer. Any subject must survive a round trip, other
 * parameters keep their order, and links in the older form read as before.
 */
#include "core/url/mailto_query.h"
#include "core/util/strings.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(MailtoQuery, SubjectsOfAnyTextRoundTripAndOtherParametersStayInOrder)
{
    for (const std::string subject : {"a & b = c + d", "50% off #1", "Grüße, été", "%26 stays %26", ""}) {
        const mailto_link link {"a@b.example", subject, {"cc=c@d.example", "body=x%20y"}};
        const auto written = write_mailto_link(link);
        EXPECT_EQ(read_mailto_link(written), link) << written;
    }
    // The subject is percent-encoded, with a space written as %20. An empty subject is left out
    // entirely.
    EXPECT_EQ(write_mailto_link({"a@b", "Q&A = 1+1 #2 100%", {}}), "a@b?subject=Q%26A%20%3D%201%2B1%20%232%20100%25");
    EXPECT_EQ(write_mailto_link({"a@b", "", {}}), "a@b");
}

TEST(MailtoQuery, LinksWrittenByEarlierVersionsReadAsBefore)
{
    // The mailto: prefix stays in the address. The subject name matches whatever its case, and
    // lowercase escapes such as %3d are decoded.
    const auto old = read_mailto_link("mailto:a@b?SUBJECT=Q%26A%3dfun%2Bmore&cc=z");
    EXPECT_EQ(old.address, "mailto:a@b");
    EXPECT_EQ(old.subject, "Q&A=fun+more");
    EXPECT_EQ(old.parameters, std::vector<std::string> {"cc=z"});
    // A second subject parameter stays among the others, and is not taken for the first.
    const auto twice = read_mailto_link("a@b?subject=&subject=2");
    EXPECT_EQ(read_mailto_link(write_mailto_link(twice)), twice);
    // A bad escape or a trailing % is kept as written.
    EXPECT_EQ(decode_percent_escapes("%4g%41%"), "%4gA%");
}

TEST(FormatTextArguments, FillsStringsAndCharactersAndKeepsPercentSigns)
{
    // %s and %c take the arguments in order and %% becomes %. An unknown %d is left as written,
    // and a %s with no argument left is dropped.
    EXPECT_EQ(format_text_arguments("Field %s is %c 100%% %d%s", {"'Center'", "x"}), "Field 'Center' is x 100% %d");
}

}
}
