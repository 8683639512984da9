/*
 * Checks percent encoding and decoding, and the read_mailto and write_mailto pair. The address,
 * the subject and the remaining parameters are kept as separate fields.
 */
#include "core/url/mailto.h"

#include <gtest/gtest.h>

using namespace core;

TEST(PercentEncoding, KeepsTheUnreservedSetAndEncodesEveryOtherByte)
{
    // Only letters, digits and - . _ ~ pass through unchanged. Every other byte, including each
    // byte of a UTF-8 character, becomes an uppercase escape.
    EXPECT_EQ(percent_encode("demo_1.x-y~"), "demo_1.x-y~");
    EXPECT_EQ(percent_encode("p&s=w+d %#"), "p%26s%3Dw%2Bd%20%25%23");
    EXPECT_EQ(percent_encode("a\r\nb"), "a%0D%0Ab");
    EXPECT_EQ(percent_encode("caf\xC3\xA9?"), "caf%C3%A9%3F");
}

TEST(PercentEncoding, DecodesEveryEscapeAndLeavesBrokenOnesAsWritten)
{
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"Hi%20there%21", "Hi there!"},
        {"%e2%82%ac", "\xE2\x82\xAC"},
        {"%2520", "%20"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%41", "%zzA"},
        {"", ""},
    };
    // Escapes with hex digits in either case are decoded once. Short or non-hex escapes stay as
    // written.
    for (const auto& c : cases)
        EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

TEST(MailTo, ReadsAddressSubjectAndKeepsTheOtherParametersInOrder)
{
    const struct {
        const char* target;
        mailto_link link;
    } cases[] = {
        {"mailto:a@b.example?subject=Hi%20there", {"a@b.example", "Hi there", ""}},
        {"MAILTO:a@b.example", {"a@b.example", "", ""}},
        {"mailto:a@b.example?cc=c@d&Subject=x%26y&body=z", {"a@b.example", "x&y", "cc=c@d&body=z"}},
        {"mailto:a@b.example?subject=", {"a@b.example", "", ""}},
        {"a@b.example?subject=one&subject=two", {"a@b.example", "one", "subject=two"}},
    };
    // The mailto: prefix is dropped whatever its case, and so is an empty subject. Other
    // parameters are joined with & in their original order. A second subject stays among them.
    for (const auto& c : cases)
        EXPECT_EQ(read_mailto(c.target), c.link) << c.target;
}

TEST(MailTo, WritesAnEncodedSubjectThatReadsBackTheSame)
{
    const mailto_link link {"Sales@Example.com", "Q&A: \"100%\" <free>?", "cc=x@y"};
    const auto target = write_mailto(link);
    // The writer adds mailto: and puts the encoded subject before the other parameters.
    EXPECT_EQ(target, "mailto:Sales@Example.com?subject=Q%26A%3A%20%22100%25%22%20%3Cfree%3E%3F&cc=x@y");
    EXPECT_EQ(read_mailto(target), link);
    // Unlike the query writer, write_mailto still writes subject= when the subject is empty.
    EXPECT_EQ(write_mailto({"a@b", "", ""}), "mailto:a@b?subject=");
}
