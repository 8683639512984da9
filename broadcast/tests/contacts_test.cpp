/*
 * Checks the contact-import code: vCard text through read_vcards and the incremental vcard_reader,
 * LDIF through read_ldif, CSV exports through read_contacts_csv, and whole files through
 * read_book_file. It also checks contact_card field access, address_book lookups, and the UTF-8
 * and base64 helpers. Most tests feed a literal book and compare each card's fields, the skipped
 * parts with their line numbers, and the failure. The piecewise and block tests use described() to
 * flatten a whole read_result into one string, so a text fed in pieces or blocks can be compared
 * with the same text read at once. Files go under the test framework's temporary directory, and
 * the CSV cross-check calls an outside Python interpreter only when one is present.
 */
#include "broadcast/contacts/address_books.h"
#include "broadcast/contacts/contact_card.h"
#include "broadcast/contacts/vcard_reader.h"
#include "core/testing/encoded_text.h"
#include "core/util/base64.h"
#include "core/util/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace broadcast::contacts {
namespace {

using namespace std::string_literals;

// Returns the single card a read produced and records a test failure when the count is not one.
// With several cards it returns the first. With none it returns an empty card, so callers can
// still call field() without indexing an empty vector.
const contact_card& only_card(const read_result& result)
{
    EXPECT_EQ(result.cards.size(), 1u);
    // Static, so the returned reference outlives the call. It is default-constructed, and the
    // ContactCard test shows such a card reads every field as empty.
    static const contact_card none;
    return result.cards.empty() ? none : result.cards.front();
}

TEST(VCards, EveryVersionFillsTheFields)
{
    // The PREF email comes second in the text but is expected in email1, with the unpreferred one
    // moved to email2. Two WORK;VOICE numbers fill business_phone and then business_phone2. The
    // NOTE ends its quoted-printable value with a soft break "=" and also folds onto a line
    // starting with a blank.
    const auto v21 = read_vcards("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\n"
                                 "EMAIL;INTERNET:second@x\r\nEMAIL;INTERNET;PREF:jane@x\r\n"
                                 "TEL;WORK;VOICE:111\r\nTEL;WORK;VOICE:112\r\nTEL;HOME:222\r\nTEL;CELL:333\r\n"
                                 "TEL;WORK;FAX:444\r\nTEL;PAGER:555\r\nTEL;PREF;VOICE:666\r\n"
                                 "ORG:Acme Inc.;Sales\r\nTITLE:Buyer\r\nADR;WORK:;;1 Main St;Springfield;;;\r\n"
                                 "ADR;HOME:;;2 Elm;Shelbyville;;;\r\nURL:http://acme.example\r\n"
                                 "NOTE;ENCODING=QUOTED-PRINTABLE:first=0D=0Asecond=\r\n third\r\nEND:VCARD\r\n");
    const auto& card = only_card(v21);
    EXPECT_EQ(card.field(full_name), "Jane Doe");
    EXPECT_EQ(card.field(email1), "jane@x");
    EXPECT_EQ(card.field(email2), "second@x");
    EXPECT_EQ(card.field(business_phone), "111");
    EXPECT_EQ(card.field(business_phone2), "112");
    EXPECT_EQ(card.field(home_phone), "222");
    EXPECT_EQ(card.field(mobile_phone), "333");
    EXPECT_EQ(card.field(business_fax), "444");
    EXPECT_EQ(card.field(pager), "555");
    // The test expects the TEL;PREF;VOICE number in both primary_phone and other_phone.
    EXPECT_EQ(card.field(primary_phone), "666");
    EXPECT_EQ(card.field(other_phone), "666");
    // ORG is split on ';', so "Acme Inc.;Sales" gives the company and the department.
    EXPECT_EQ(card.field(company), "Acme Inc.");
    EXPECT_EQ(card.field(department), "Sales");
    EXPECT_EQ(card.field(job_title), "Buyer");
    // ADR components are separated by ';'. The city is the fourth component, after two empty ones
    // and the street, and ADR;WORK and ADR;HOME choose which city field it fills.
    EXPECT_EQ(card.field(business_city), "Springfield");
    EXPECT_EQ(card.field(home_city), "Shelbyville");
    EXPECT_EQ(card.field(web_page), "http://acme.example");
    // The test pins file_as to the given-name part of "N:Doe;Jane;;;".
    EXPECT_EQ(card.field(file_as), "Jane");
    EXPECT_TRUE(v21.skipped.empty());

    // FN carries backslash escapes for comma, semicolon and backslash, and the expected value has
    // them removed. Emails are ordered by their PREF number first (a@x with 1, then b@x with 2,
    // despite its "item1." group and quoted TYPE list), then unpreferred ones in text order; d@x,
    // the fourth, has no slot. A TEL with VALUE=uri keeps its "tel:" text, and "home" inside the
    // quoted TYPE list picks home_phone.
    const auto v40 = read_vcards("BEGIN:VCARD\nVERSION:4.0\nFN:Ann\\, the \\;best\\\\\nitem1.EMAIL;TYPE=\"work,internet\";PREF=2:b@x\n"
                                 "EMAIL;PREF=1:a@x\nEMAIL:c@x\nEMAIL:d@x\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555\n"
                                 "CATEGORIES:friends,work\nEND:VCARD\n");
    const auto& ann = only_card(v40);
    EXPECT_EQ(ann.field(full_name), "Ann, the ;best\\");
    EXPECT_EQ(ann.field(email1), "a@x");
    EXPECT_EQ(ann.field(email2), "b@x");
    EXPECT_EQ(ann.field(email3), "c@x");
    EXPECT_EQ(ann.field(home_phone), "tel:+1-555");
    EXPECT_EQ(ann.field(categories), "friends,work");
}

TEST(VCards, FoldedQuotedPrintableAndLatin1TextDecode)
{
    // The FN value ends in a quoted-printable soft break, so "ller" on the next physical line
    // joins it. The CHARSET then turns the decoded Latin-1 byte into UTF-8. TITLE folds the usual
    // way: the line break and one leading blank go, and the blank before the break stays.
    const auto result = read_vcards("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FC=\r\nller\r\n"
                                    "TITLE:Head of \r\n everything\r\nEND:VCARD\r\n");
    const auto& card = only_card(result);
    EXPECT_EQ(card.field(full_name), "M\xC3\xBCller");
    EXPECT_EQ(card.field(job_title), "Head of everything");
}

TEST(VCards, DamagedCardsLoseOnlyTheirBadPart)
{
    // Each row is one damaged book, the number of cards it must still give, and the line of its
    // one skipped part.
    struct row {
        const char* name;
        std::string book;
        std::size_t cards;
        // Lines count from 1, so 0 can stand for none.
        std::size_t skipped_line; // 0: nothing skipped
    } rows[] = {
        {"no END", "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:cut\n", 1, 4},
        {"line without colon", "BEGIN:VCARD\nFN:A\nTEL 123\nEMAIL:a@x\nEND:VCARD\n", 1, 3},
        {"agent card inside", "BEGIN:VCARD\nFN:Boss\nAGENT:\nBEGIN:VCARD\nFN:Agent\nEMAIL:agent@x\nEND:VCARD\nEMAIL:boss@x\nEND:VCARD\n", 1, 0},
        {"agent on one line", "BEGIN:VCARD\nFN:Boss\nAGENT:BEGIN:VCARD\nFN:Agent\nEND:VCARD\nEND:VCARD\n", 1, 0},
        {"CR alone", "BEGIN:VCARD\rFN:A\rEND:VCARD\rBEGIN:VCARD\rFN:B\rEND:VCARD\r", 2, 0},
        {"NUL bytes", "BEGIN:VCARD\nFN:A\0B\nEND:VCARD\n"s, 1, 0},
        {"lines outside cards", "junk\n\nBEGIN:VCARD\nFN:A\nEND:VCARD\ntrailer", 1, 0},
        {"blanks after VCARD", "BEGIN:VCARD \r\nFN:A\r\nEND:VCARD\t\r\nBEGIN:VCARD\r\nFN:B\r\nEND: VCARD \r\n", 2, 0},
        {"no END before the next card", "BEGIN:VCARD\nFN:cut\nBEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n", 2, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto result = read_vcards(r.book);
        EXPECT_EQ(result.cards.size(), r.cards);
        EXPECT_FALSE(result.failure);
        if (r.skipped_line == 0) {
            EXPECT_TRUE(result.skipped.empty());
        } else {
            // An ASSERT inside the loop returns from the whole test, so a wrong count here also
            // drops the remaining rows. It keeps skipped[0] from being read when the vector is
            // empty.
            ASSERT_EQ(result.skipped.size(), 1u);
            EXPECT_EQ(result.skipped[0].line, r.skipped_line);
        }
    }
    // The NUL byte is dropped from the value rather than ending it. The "s" suffix makes the
    // literal a std::string, so the bytes after the NUL are kept.
    EXPECT_EQ(read_vcards("BEGIN:VCARD\nFN:A\0B\nEND:VCARD\n"s).cards[0].field(full_name), "AB");
    // rows[2] is the "agent card inside" row. The nested card's address must not land in the outer
    // card, so email2 stays empty.
    const auto boss = read_vcards(rows[2].book);
    EXPECT_EQ(boss.cards[0].field(email1), "boss@x");
    EXPECT_EQ(boss.cards[0].field(email2), "");
}

TEST(VCards, HugeAndManyValuesStayWithinLimits)
{
    std::string photo = "BEGIN:VCARD\nFN:Pic\nPHOTO;ENCODING=b;TYPE=JPEG:";
    // 150,000 folded lines of 70 bytes plus "\n " give a PHOTO value of about 10.8 MB. The EMAIL
    // after it must still be read, whatever the reader does with such a value.
    for (int i = 0; i < 150'000; ++i)
        photo += std::string(70, 'Q') + "\n ";
    photo += "QQ\nEMAIL:pic@x\nEND:VCARD\n";
    const auto pictured = read_vcards(photo);
    EXPECT_EQ(only_card(pictured).field(email1), "pic@x");

    std::string many = "BEGIN:VCARD\nFN:M\n";
    // 100,000 EMAIL lines, but a card has only three email fields. email1 and email3 show the
    // first ones in text order are the ones kept.
    for (int i = 0; i < 100'000; ++i)
        many += "EMAIL:a" + std::to_string(i) + "@x\n";
    many += "END:VCARD\n";
    const auto many_read = read_vcards(many);
    const auto& card = only_card(many_read);
    EXPECT_EQ(card.field(email1), "a0@x");
    EXPECT_EQ(card.field(email3), "a2@x");

    // With a 100-byte line limit, the 203-byte FN line is skipped, but the rest of its card
    // survives with an empty full_name. max_cards 2 keeps cards A and B; reaching card C sets
    // failure instead of adding it.
    read_limits limits;
    limits.max_line_bytes = 100;
    limits.max_cards = 2;
    const auto limited = read_vcards("BEGIN:VCARD\nFN:" + std::string(200, 'n') + "\nEMAIL:a@x\nEND:VCARD\n"
                                     "BEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n", limits);
    // ASSERT, so that indexing cards[0] below is valid.
    ASSERT_EQ(limited.cards.size(), 2u);
    EXPECT_EQ(limited.cards[0].field(full_name), "");
    EXPECT_EQ(limited.cards[0].field(email1), "a@x");
    EXPECT_EQ(limited.skipped.size(), 1u);
    ASSERT_TRUE(limited.failure);

    // The 27-byte book is larger than a 10-byte file limit, so the read must fail.
    limits.max_file_bytes = 10;
    EXPECT_TRUE(read_vcards("BEGIN:VCARD\nFN:A\nEND:VCARD\n", limits).failure);
}

// Every field of every card, the parts skipped and the failure, as one text to compare.
std::string described(const read_result& result)
{
    // Writes "index=value|" for every field index from 0 to field_count - 1, one text line per
    // card. It then adds a "skipped <line> <reason>" line for each skipped part and "failed
    // <message>" if failure holds one. Any difference in any field, skip or failure therefore
    // shows up as a string difference.
    std::string text;
    for (const auto& card : result.cards) {
        for (int index = 0; index < field_count; ++index)
            text += std::to_string(index) + "=" + std::string(card.field(index)) + "|";
        text += "\n";
    }
    for (const auto& part : result.skipped)
        text += "skipped " + std::to_string(part.line) + " " + part.reason + "\n";
    return text + (result.failure ? "failed " + *result.failure : "");
}

// Books whose lines fold, break softly, end in CR, LF or both, and are damaged.
const std::vector<std::string>& piecewise_books()
{
    // Static, so both piecewise tests share one copy. The books cover quoted-printable soft breaks
    // across an empty line, a book cut off inside a card, an AGENT card and a colonless line, bare
    // CR endings with folds, and a 300-byte FN line with stray folded lines outside any card.
    static const std::vector<std::string> books = {
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\nEMAIL;INTERNET:second@x\r\n"
        "EMAIL;PREF:jane@x\r\nTEL;WORK;VOICE:111\r\nFN;ENCODING=QUOTED-PRINTABLE:a=\r\nb=\r\n\r\nc\r\n"
        "TITLE:Head of \r\n everything\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:cut\n",
        "BEGIN:VCARD\nFN:Boss\nAGENT:\nBEGIN:VCARD\nFN:Agent\nEND:VCARD\nEMAIL:boss@x\nEND:VCARD\n"
        "BEGIN:VCARD\nFN:Two\nTEL 1\nEND:VCARD\n",
        "BEGIN:VCARD\rFN:A\rEND:VCARD\rBEGIN:VCARD\rFN:B\r \r more\rTITLE:x\r\n y\rEND:VCARD\r",
        "\r\n\nBEGIN:VCARD\nFN:" + std::string(300, 'n') + "\n EMAIL:x\nEND:VCARD\njunk\n \n stray\n\n"
        "BEGIN:VCARD\nFN:C\nEND:VCARD\ntrailer",
    };
    return books;
}

read_limits piecewise_limits()
{
    // A 200-byte line limit makes the 300-byte FN line of the last book a skipped part, so skip
    // bookkeeping is compared across every cut too.
    read_limits limits;
    limits.max_line_bytes = 200;
    return limits;
}

TEST(VCards, TextGivenInPiecesReadsAsTheWholeText)
{
    const auto limits = piecewise_limits();
    for (const auto& book : piecewise_books()) {
        // The reference is the same book read in one call with the same limits.
        const auto expected = described(read_vcards(book, limits));
        // Tries every cut point, including 0 and the full length. The reader returns how many
        // bytes of the prefix it took. The caller must feed the untaken tail again together with
        // the rest, so the reader may hold back a partial line or a line the next one could fold
        // onto.
        for (std::size_t cut = 0; cut <= book.size(); ++cut) {
            SCOPED_TRACE(book.substr(0, 30) + " cut at " + std::to_string(cut));
            vcard_reader reader(limits);
            // false says more text follows, which is what lets the reader leave bytes untaken.
            const std::size_t taken = reader.read(std::string_view(book).substr(0, cut), false);
            ASSERT_LE(taken, cut);
            reader.read(std::string_view(book).substr(taken), true);
            EXPECT_EQ(described(reader.finish()), expected);
        }
        // Feeds the book in pieces of 1, 2, 3 and 5 bytes. pending holds whatever the reader has
        // not taken yet, with each new piece appended.
        for (std::size_t piece : {1, 2, 3, 5}) {
            SCOPED_TRACE(book.substr(0, 30) + " in pieces of " + std::to_string(piece));
            vcard_reader reader(limits);
            std::string pending;
            for (std::size_t at = 0; at < book.size();) {
                // substr clamps at the end, so a last piece shorter than piece is fine. at may
                // then pass book.size(), which the >= test below allows for.
                pending += book.substr(at, piece);
                at += piece;
                // The call that adds the last piece passes true. Erasing exactly the taken prefix
                // keeps the untaken bytes at the front for the next call.
                pending.erase(0, reader.read(pending, at >= book.size()));
            }
            EXPECT_EQ(described(reader.finish()), expected);
        }
    }
}

TEST(VCards, ABookReadFromItsFileInBlocksReadsAsItsWholeText)
{
    const auto folder = std::filesystem::path(::testing::TempDir()) / "vcard_blocks";
    std::filesystem::create_directories(folder);
    // The first 4 KiB are read at once to learn the format: a card of short notes comes first.
    std::string first_card = "BEGIN:VCARD\nFN:First\n";
    // Grows the card in 16-byte NOTE lines until it is at least 5000 bytes, past the 4 KiB first
    // read.
    while (first_card.size() < 5000)
        first_card += "NOTE:some words\n";
    first_card += "END:VCARD\n";
    auto limits = piecewise_limits();
    for (const auto& own : piecewise_books()) {
        const std::string book = first_card + own;
        const auto expected = described(read_vcards(book, limits));
        const auto path = (folder / "book.vcf").string();
        // Binary mode stops newline translation, so the file holds exactly the bytes of book.
        std::ofstream(path, std::ios::binary) << book;
        // Block sizes range from one byte to 1 MiB, which is larger than any of these books, so
        // the last size reads the whole file in one block.
        for (std::size_t block : {1, 7, 64, 1 << 20}) {
            SCOPED_TRACE(own.substr(0, 30) + " in blocks of " + std::to_string(block));
            limits.block_bytes = block;
            EXPECT_EQ(described(read_book_file(path, limits)), expected);
        }
    }
    // More cards than the limit stop the reading wherever the blocks fall.
    limits.max_cards = 1;
    // Five-byte blocks over first_card followed by the first piecewise book, three cards in all.
    // With max_cards 1 the read must stop with exactly one card and a failure, wherever a block
    // boundary falls.
    limits.block_bytes = 5;
    std::ofstream((folder / "two.vcf").string(), std::ios::binary) << first_card + piecewise_books()[0];
    const auto limited = read_book_file((folder / "two.vcf").string(), limits);
    EXPECT_EQ(limited.cards.size(), 1u);
    EXPECT_TRUE(limited.failure);
}

// vCard and LDIF books from Windows, each read from its file (in blocks of a few bytes too)
// and an LDIF book from its bytes too: a byte-order mark, UTF-16, 8-bit text that is not UTF-8 and a CHARSET
// of Windows-1252 all give both contacts with their names.
TEST(AddressBook, BooksInEveryWindowsEncodingShowEveryContact)
{
    using core::testing::encoded_text;
    const std::string zoe = "Zo\xC3\xAB \xE2\x80\x9CZ\xE2\x80\x9D M\xC3\xBCller \xE2\x82\xAC"; // Zoë “Z” Müller €
    const std::string jose = "Jos\xC3\xA9 Se\xC3\xB1or";
    // Lines no field takes make the books longer than the first block read to learn the format.
    const auto filler = [](std::string_view line) {
        std::string lines;
        for (int i = 0; i < 300; ++i)
            lines += line;
        return lines;
    };
    const std::string vcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller;Zo\xC3\xAB\r\nFN:" + zoe + "\r\n"
        + filler("NOTE:some words\r\n") + "EMAIL;PREF;INTERNET:zoe@example.org\r\nEND:VCARD\r\n"
        + "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Se\xC3\xB1or;Jos\xC3\xA9\r\nFN:" + jose
        + "\r\nEMAIL;INTERNET:jose@example.org\r\nEND:VCARD\r\n";
    std::string labelled = vcard;
    // find returns the first match, so only the first card's N and FN get ";CHARSET=Windows-1252".
    // It is inserted just before the colon, turning "\nFN:" into "\nFN;CHARSET=Windows-1252:".
    for (const char* property : {"\nN:", "\nFN:"})
        labelled.replace(labelled.find(property), std::strlen(property),
            std::string(property).insert(std::strlen(property) - 1, ";CHARSET=Windows-1252"));
    std::string quoted = labelled;
    // Replaces the first card's labelled FN property together with its value (the property text
    // plus zoe.size() bytes) by the same name written as quoted-printable Windows-1252 bytes.
    quoted.replace(quoted.find("FN;CHARSET=Windows-1252:"), std::strlen("FN;CHARSET=Windows-1252:") + zoe.size(),
        "FN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Zo=EB =93Z=94 M=FCller =80");
    // Two LDIF records separated by a blank line, with the filler between the first record's cn
    // and mail.
    const std::string ldif = "dn: cn=Zoe,o=x\r\ncn: " + zoe + "\r\n" + filler("description: some words\r\n")
        + "mail: zoe@example.org\r\n\r\ndn: cn=Jose,o=x\r\ncn: " + jose + "\r\nmail: jose@example.org\r\n";
    // Each row holds a file's exact bytes. encoded_text converts the UTF-8 text to the named
    // encoding, and byte-order marks are prepended by hand.
    const struct {
        const char* name;
        const char* extension;
        std::string bytes;
    } books[] = {
        {"vCard in UTF-8", "vcf", vcard},
        {"vCard with a UTF-8 mark", "vcf", "\xEF\xBB\xBF" + vcard},
        {"vCard in UTF-16LE", "vcf", "\xFF\xFE" + encoded_text(vcard, "UTF-16LE")},
        {"vCard in UTF-16BE", "vcf", "\xFE\xFF" + encoded_text(vcard, "UTF-16BE")},
        {"vCard in Windows-1252", "vcf", encoded_text(vcard, "WINDOWS-1252")},
        {"vCard labelled Windows-1252", "vcf", encoded_text(labelled, "WINDOWS-1252")},
        {"vCard quoted-printable Windows-1252", "vcf", encoded_text(quoted, "WINDOWS-1252")},
        {"vCard in UTF-16LE, labelled", "vcf", "\xFF\xFE" + encoded_text(labelled, "UTF-16LE")},
        {"vCard in UTF-16LE, quoted-printable", "vcf", "\xFF\xFE" + encoded_text(quoted, "UTF-16LE")},
        {"LDIF in UTF-8", "ldif", ldif},
        {"LDIF with a UTF-8 mark", "ldif", "\xEF\xBB\xBF" + ldif},
        {"LDIF in UTF-16LE", "ldif", "\xFF\xFE" + encoded_text(ldif, "UTF-16LE")},
        {"LDIF in Windows-1252", "ldif", encoded_text(ldif, "WINDOWS-1252")},
    };
    const auto folder = std::filesystem::path(::testing::TempDir()) / "windows_books";
    std::filesystem::create_directories(folder);
    for (const auto& book : books) {
        const auto path = (folder / (std::string("book.") + book.extension)).string();
        // The same path is reused for every book with one extension, so trunc drops the previous,
        // possibly longer, content.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << book.bytes;
        const bool is_vcard = std::string_view(book.extension) == "vcf";
        read_limits in_blocks;
        in_blocks.block_bytes = 7;
        std::vector<read_result> results;
        // Each book is read with default limits and in 7-byte blocks. LDIF books are also passed
        // to read_ldif as raw bytes, still carrying any mark and encoding.
        results.push_back(read_book_file(path, {}));
        results.push_back(read_book_file(path, in_blocks));
        if (!is_vcard)
            results.push_back(read_ldif(book.bytes));
        for (const auto& result : results) {
            SCOPED_TRACE(book.name);
            EXPECT_EQ(result.cards.size(), 2u);
            // EXPECT only records a failure, so continue stops the indexing below when the count
            // is wrong.
            if (result.cards.size() != 2)
                continue;
            EXPECT_EQ(result.cards[0].field(full_name), zoe);
            EXPECT_EQ(result.cards[0].field(email1), "zoe@example.org");
            EXPECT_EQ(result.cards[1].field(full_name), jose);
            EXPECT_EQ(result.cards[1].field(email1), "jose@example.org");
            EXPECT_TRUE(result.skipped.empty());
        }
    }
}

TEST(ContactCard, KeepsEachFieldWhateverItsLength)
{
    contact_fields fields;
    const std::size_t lengths[] = {1, 127, 128, 16383, 16384, 70000};
    // Fields whose index leaves remainder 1 when divided by 3 stay empty; the others get a length
    // taken in turn from lengths. The lengths sit on both sides of 128 and 16384 and reach 70000.
    // The letter changes with the index so that neighbouring fields differ.
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (index % 3 != 1)
            fields[index] = std::string(lengths[index % std::size(lengths)], static_cast<char>('a' + index % 26));
    }
    const contact_card card(fields);
    for (int index = 0; index < field_count; ++index)
        EXPECT_EQ(card.field(index), fields[static_cast<std::size_t>(index)]) << index;
    // Indices below 0 or at field_count read as empty rather than failing.
    EXPECT_EQ(card.field(-1), "");
    EXPECT_EQ(card.field(field_count), "");
    EXPECT_EQ(card.first_email(), fields[email3]); // the first two are empty
    EXPECT_EQ(contact_card().field(full_name), "");
}

TEST(ContactCard, AnAddressLosesTheNameAndMailtoABookWritesAroundIt)
{
    const struct {
        const char* value;
        const char* address;
    } cases[] = {
        {"\"Carl, Jr\" <carl@example.org>", "carl@example.org"},
        {"Carl < carl@example.org >", "carl@example.org"},
        {"mailto:uri@example.org", "uri@example.org"},
        {" MAILTO: uri@example.org ", "uri@example.org"},
        {"<mailto:a@b>", "a@b"},
        {"p@example.org, q@example.org", "p@example.org, q@example.org"},
        {"a<b@c", "a<b@c"},
        {"<>", ""},
    };
    // A display name and the angle brackets around an address are removed, as are blanks and a
    // "mailto:" prefix in any case. A list of addresses stays as written, an unclosed '<' keeps
    // the whole text, and "<>" gives empty.
    for (const auto& c : cases)
        EXPECT_EQ(book_mail_address(c.value), c.address) << c.value;

    // The card reader applies the same rule: "EMAIL:<>" yields nothing and takes no slot, so the
    // mailto address lands in email2.
    const auto card = only_card(read_vcards("BEGIN:VCARD\nVERSION:3.0\nFN:Carl Jr\nEMAIL:\"Carl, Jr\" <carl@example.org>\n"
                                            "EMAIL:<>\nEMAIL:mailto:c2@example.org\nEND:VCARD\n"));
    EXPECT_EQ(card.field(email1), "carl@example.org");
    EXPECT_EQ(card.field(email2), "c2@example.org");
}

TEST(AddressBook, FindsEntriesByExactIdAndByAddressIgnoringCase)
{
    std::vector<book_entry> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back({"id" + std::to_string(i), "Name " + std::to_string(i), "user" + std::to_string(i) + "@Example.com", "SMTP", {}});
    entries.push_back({"first", "First", "same@x", "SMTP", {}});
    entries.push_back({"second", "Second", "SAME@X", "SMTP", {}});
    entries.push_back({"blank", "No address", "", "SMTP", {}});
    const address_book book(std::move(entries));
    for (int i = 0; i < 5000; i += 7) {
        // Every seventh entry is looked up with an upper-case query, so address matching ignores
        // case. ASSERT_NE keeps the next line from dereferencing a null result.
        ASSERT_NE(book.resolve("USER" + std::to_string(i) + "@example.COM"), nullptr) << i;
        EXPECT_EQ(book.resolve("user" + std::to_string(i) + "@example.com")->id, "id" + std::to_string(i));
        EXPECT_EQ(book.entry("id" + std::to_string(i))->display_name, "Name " + std::to_string(i));
    }
    EXPECT_EQ(book.resolve("same@x")->id, "first"); // the first of equal addresses
    // An empty query finds nothing, even though the "blank" entry has an empty address.
    EXPECT_EQ(book.resolve(""), nullptr);
    EXPECT_EQ(book.resolve("user5000@example.com"), nullptr);
    // A prefix of an address is not a match.
    EXPECT_EQ(book.resolve("user1@example.co"), nullptr);
    EXPECT_EQ(book.entry("ID1"), nullptr); // ids compare exactly
    EXPECT_EQ(book.entry("blank")->display_name, "No address");
    EXPECT_EQ(address_book({}).resolve("a@x"), nullptr);
}

TEST(Ldif, RecordsWithBase64FoldingAndSkippedParts)
{
    const auto result = read_ldif("version: 1\n# a comment\n folded comment\ndn: cn=Jos\xC3\xA9,o=x\ncn:: Sm9zw6k=\n"
                                  "mail: jose@x\nmozillaSecondEmail: j2@x\ntelephoneNumber: 555\n 0100\ngivenName: Jos\xC3\xA9\n"
                                  "o: Acme\njpegPhoto:< file:///etc/passwd\ndescription:: !!notbase64\n\n"
                                  "dn: cn=gone\nchangetype: delete\n\nmail: no-dn@x\n\ndn: cn=Last\nsn: Last\ngivenName: Lee\n");
    ASSERT_EQ(result.cards.size(), 2u);
    const auto& jose = result.cards[0];
    EXPECT_EQ(jose.field(full_name), "Jos\xC3\xA9");
    EXPECT_EQ(jose.field(email1), "jose@x");
    EXPECT_EQ(jose.field(email2), "j2@x");
    EXPECT_EQ(jose.field(business_phone), "5550100");
    EXPECT_EQ(jose.field(company), "Acme");
    EXPECT_EQ(jose.field(file_as), "Jos\xC3\xA9");
    // The last record has no cn, so the test expects the full name built from givenName and sn.
    EXPECT_EQ(result.cards[1].field(full_name), "Lee Last");
    ASSERT_EQ(result.skipped.size(), 3u);
    EXPECT_EQ(result.skipped[0].line, 12u); // the URL value
    EXPECT_EQ(result.skipped[1].line, 13u); // the bad base64
    EXPECT_EQ(result.skipped[2].line, 18u); // the record without dn

    // A line past the limit is skipped whether or not it is folded.
    read_limits limits;
    limits.max_line_bytes = 100;
    const std::string long_value(150, 'm');
    const auto limited = read_ldif("dn: cn=A\nmail: " + long_value + "@x\ncn: A\nmail: a@x\n o: " + long_value + "\n", limits);
    ASSERT_EQ(limited.cards.size(), 1u);
    EXPECT_EQ(limited.cards[0].field(email1), "");
    EXPECT_EQ(limited.cards[0].field(full_name), "A");
    ASSERT_EQ(limited.skipped.size(), 2u);
    EXPECT_EQ(limited.skipped[0].line, 2u);
    EXPECT_EQ(limited.skipped[1].line, 4u);
}

// Each "dn:" is a record of its own, also where the blank line before it holds blanks or is
// missing: no record takes the next one's address.
TEST(Ldif, EachDnBeginsARecordOfItsOwn)
{
    // The separator before the second dn is an empty line, a line holding a space or a tab, or
    // nothing at all. Each std::string is built from a literal of the initializer list.
    for (const std::string separator : {"\n", " \n", "\t\n", ""}) {
        SCOPED_TRACE("separator \"" + separator + "\"");
        const auto result = read_ldif("dn: cn=Ann\ncn: Ann\nmail: ann@x\n" + separator + "dn: cn=Bob\ncn: Bob\nmail: bob@x\n");
        ASSERT_EQ(result.cards.size(), 2u);
        EXPECT_EQ(result.cards[0].field(full_name), "Ann");
        EXPECT_EQ(result.cards[0].field(email1), "ann@x");
        EXPECT_EQ(result.cards[0].field(email2), "");
        EXPECT_EQ(result.cards[1].field(full_name), "Bob");
        EXPECT_EQ(result.cards[1].field(email1), "bob@x");
    }
}

// A book with given and family names in columns of their own shows its people by name.
TEST(ContactsCsv, GivenAndFamilyNamesMakeTheFullName)
{
    // Rows carry both names, only the last name, only the first name, or neither. The test expects
    // the parts joined by one space, no stray space when one is missing, and an empty name when
    // both are. The fourth row still yields a card.
    const auto book = read_contacts_csv("First Name,Last Name,E-mail Address\r\nAnn,Smith,ann@x\r\n,Jones,bob@x\r\n"
                                        "Cl\xC3\xA9" "a,,clea@x\r\n,,only@x\r\n");
    ASSERT_EQ(book.cards.size(), 4u);
    const char* names[] = {"Ann Smith", "Jones", "Cl\xC3\xA9" "a", ""};
    for (std::size_t i = 0; i < book.cards.size(); ++i)
        EXPECT_EQ(book.cards[i].field(full_name), names[i]) << i;
    EXPECT_EQ(book.cards[0].field(file_as), "Ann");
    // When a Name column exists next to first and last names, its value is the full name.
    const auto named = read_contacts_csv("Name,First Name,Surname,E-mail\nThe Ann,Ann,Smith,ann@x\n");
    ASSERT_EQ(named.cards.size(), 1u);
    EXPECT_EQ(named.cards[0].field(full_name), "The Ann") << "a name column of its own wins";
}

TEST(ContactsCsv, HeadingsDelimitersQuotesAndEncodings)
{
    // A UTF-8 mark precedes quoted headings. The third cell of the data row is quoted with a comma
    // inside. The company cell doubles its quotes and holds a newline inside the quotes. The
    // all-empty ",,,," row gives no card, and the "Unmapped" column is ignored.
    const auto commas = read_contacts_csv("\xEF\xBB\xBF\"First Name\",\"E-mail Address\",Full Name,Company,Unmapped\r\n"
                                          "Jane,jane@x,\"Doe, Jane\",\"Acme \"\"Q\"\"\nLtd\",zzz\r\n,,,,\r\nBob,bob@x,Bob B,,\r\n");
    ASSERT_EQ(commas.cards.size(), 2u);
    EXPECT_EQ(commas.cards[0].field(full_name), "Doe, Jane");
    EXPECT_EQ(commas.cards[0].field(company), "Acme \"Q\"\nLtd");
    EXPECT_EQ(commas.cards[0].field(file_as), "Jane");
    EXPECT_EQ(commas.cards[1].field(email1), "bob@x");

    // Semicolon and tab delimiters are recognised from the header row, and "Secondary Email" fills
    // email2.
    const auto semicolons = read_contacts_csv("Name;Email;Secondary Email\nA;a@x;a2@x\n");
    EXPECT_EQ(only_card(semicolons).field(email2), "a2@x");
    const auto tabs = read_contacts_csv("Name\tEmail\nB\tb@x\n");
    EXPECT_EQ(only_card(tabs).field(email1), "b@x");

    std::string utf16 = "\xFF\xFE";
    // Appending a zero byte after each byte gives UTF-16LE units whose high byte is zero, so each
    // byte keeps its value as a code point.
    for (char c : std::string("Name,Email\r\nM\xFC,m@x\r\n"))
        utf16 += std::string {c, '\0'};
    const auto wide = read_contacts_csv(utf16);
    EXPECT_EQ(only_card(wide).field(full_name), "M\xC3\xBC");

    const auto open_quote = read_contacts_csv("Name,Email\nA,a@x\n\"B,b@x\nC,c@x\n");
    EXPECT_EQ(open_quote.cards.size(), 1u);
    ASSERT_EQ(open_quote.skipped.size(), 1u);
    EXPECT_EQ(open_quote.skipped[0].line, 3u);
}

// Books as exports write them: blank lines before the header, a "#" heading, Western 8-bit
// names; each read from its file, its format found from its first lines.
TEST(ContactsCsv, ABookFileWithBlankLinesAHashHeadingOrWesternBytesShowsItsContacts)
{
    const auto folder = std::filesystem::path(::testing::TempDir()) / "csv_books";
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::string bytes;
        std::string full_name, email;
    } books[] = {
        {"blank lines first", "\r\n \r\nName;E-mail Address\r\nAnn;ann@example.org\r\n", "Ann", "ann@example.org"},
        {"a mark, then a blank line", "\xEF\xBB\xBF\nName,Email\nAnn,ann@example.org\n", "Ann", "ann@example.org"},
        {"a hash heading", "#Name,Email\nAnn,ann@example.org\n", "", "ann@example.org"},
        {"Western bytes", "Name,Email\nLatin \xE9t\xE9 \x80,latin@example.org\n", "Latin \xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
            "latin@example.org"},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.name);
        const auto path = (folder / "book.csv").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << book.bytes;
        // Default limits; read_book_file picks the CSV format from the file's first lines. With
        // "#Name" as a heading, the test expects no full name, only the address.
        const auto result = read_book_file(path, {});
        ASSERT_EQ(result.cards.size(), 1u);
        EXPECT_EQ(result.cards[0].field(full_name), book.full_name);
        EXPECT_EQ(result.cards[0].field(email1), book.email);
    }
}

// Exports whose headings name no e-mail column (a header in another language, an exporter's
// own headings, a list without a header row): the addresses the other columns hold are the
// contact's, and a book that names its e-mail column takes addresses from it alone; a cell may
// hold several, and each address is the contact's once.
TEST(ContactsCsv, AddressesAreFoundWhereNoHeadingNamesTheEmailColumn)
{
    const struct {
        const char* name;
        std::string bytes;
        // Each expected card lists its full name first, then its addresses in email1, email2 and
        // email3 order.
        std::vector<std::vector<std::string>> cards; // the full name, then the addresses
    } books[] = {
        {"German headings", "Vorname;Nachname;E-Mail-Adresse;E-Mail: Angezeigter Name\r\n"
                            "Anna;Schmidt;anna@example.de;Anna Schmidt (anna@example.de)\r\n"
                            "Jens;Bauer;;\r\n"
                            "Uwe;Roth;Uwe Roth <uwe@example.de>;uwe@example.de\r\n",
            {{"", "anna@example.de"}, {"", "uwe@example.de"}}},
        {"labelled columns, several addresses in a cell",
            "Name,Given Name,Family Name,E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,E-mail 2 - Value\n"
            "Ann Lee,Ann,Lee,* Home,ann@example.org ::: ann.lee@example.org,Work,ANN@example.org\n",
            {{"Ann Lee", "ann@example.org", "ann.lee@example.org"}}},
        {"a named e-mail column", "Name,Email,Notes\nAnn,ann@example.org,bob@example.org\n", {{"Ann", "ann@example.org"}}},
        {"several addresses in named columns",
            "Name,E-mail Address,E-mail 2 Address\nAnn,\"ann@example.org, ann2@example.org\",ANN@example.org\n"
            "Carl,\"\"\"Carl, Jr\"\" <carl@example.org>\",carl@example.org;\n",
            {{"Ann", "ann@example.org", "ann2@example.org"}, {"Carl", "carl@example.org"}}},
        {"no header row", "Ann Lee,ann@example.org\nBob,<bob@example.org>\n", {{"", "ann@example.org"}, {"", "bob@example.org"}}},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.name);
        const auto result = read_contacts_csv(book.bytes);
        // German headings: Jens has no address and gives no card, and Uwe's address appears in two
        // cells but counts once. The labelled-columns row splits a cell on ":::" and drops a
        // repeat that differs only in case. In the named-column row, the address under Notes is
        // not taken.
        ASSERT_EQ(result.cards.size(), book.cards.size());
        for (std::size_t i = 0; i < book.cards.size(); ++i) {
            const auto& card = result.cards[i];
            const auto& wanted = book.cards[i];
            EXPECT_EQ(card.field(full_name), wanted[0]);
            const int slots[] = {email1, email2, email3};
            for (std::size_t slot = 0; slot < 3; ++slot)
                EXPECT_EQ(card.field(slots[slot]), slot + 1 < wanted.size() ? wanted[slot + 1] : "") << i << " " << slot;
        }
    }
}

// Python's csv module reads the same rows from generated files (an address without the blanks
// around it).
TEST(ContactsCsv, RowsAgreeWithPythonsReader)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    // A fixed seed makes every run generate the same 30 books.
    std::mt19937 random(7);
    // The pieces include the delimiter, the quote, CR, LF and a space, so quoting, embedded line
    // breaks and trimming all get exercised.
    const char pieces[] = {'a', 'b', ' ', ',', '"', '\n', 'x', '\r'};
    for (int round = 0; round < 30; ++round) {
        std::string body = "Name,Email,Company\n";
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                std::string value;
                // Each value gets 0 to 5 random pieces, so empty cells occur as well.
                for (int i = static_cast<int>(random() % 6); i > 0; --i)
                    value += pieces[random() % sizeof pieces];
                // Every value is quoted and inner quotes are doubled, so each book is valid CSV
                // for Python's reader.
                std::string quoted = "\"";
                for (char c : value)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                body += quoted + "\"" + (column < 2 ? "," : "\n");
            }
        }
        // The process id in the file name keeps concurrent runs from sharing one file.
        const auto path = std::filesystem::temp_directory_path() / ("contacts_csv_" + std::to_string(::getpid()) + ".csv");
        std::ofstream(path, std::ios::binary) << body;
        // The script drops the header row, strips spaces from the name and company and all
        // whitespace from the address, and prints the repr of each row not left entirely empty.
        // Our reader must trim and drop rows the same way.
        const std::string command = "/usr/bin/python3 -c \"import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))[1:]\n"
                                    "rows=[[r[0].strip(' '),r[1].strip(),r[2].strip(' ')] for r in rows]\n"
                                    "[print(repr(r)) for r in rows if any(r)]\" "
                                    + path.string();
        std::string expected;
        // If popen fails, expected stays empty, so the comparison fails unless our reader also
        // gives no rows.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
                expected.append(buffer, n);
            pclose(pipe);
        }
        std::filesystem::remove(path);
        std::string ours;
        for (const auto& card : read_contacts_csv(body).cards) {
            const std::string_view fields[] = {card.field(full_name), card.field(email1), card.field(company)};
            std::string line = "[";
            for (int i = 0; i < 3; ++i) {
                std::string repr = "'";
                for (char c : fields[i])
                    repr += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : c == '\'' ? std::string("\\'") : std::string(1, c);
                line += repr + "'" + (i < 2 ? ", " : "]\n");
            }
            ours += line;
        }
        // Python's repr prefers double quotes for a text holding a single quote; none is generated.
        EXPECT_EQ(ours, expected) << body;
    }
}

TEST(Utf8, BadSequencesBecomeReplacementCharacters)
{
    EXPECT_EQ(core::sanitize_utf8("ok \xC3\xBC"), "ok \xC3\xBC");
    // The two overlong bytes each become one replacement character, while the three-byte surrogate
    // becomes just one.
    EXPECT_EQ(core::sanitize_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");      // overlong
    EXPECT_EQ(core::sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD"); // a surrogate
    EXPECT_EQ(core::sanitize_utf8("a\xE2\x82"), "a\xEF\xBF\xBD");                // cut at the end
    EXPECT_EQ(core::sanitize_utf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
    // With false the bytes are read as little-endian 16-bit units, forming a surrogate pair that
    // becomes one four-byte UTF-8 character.
    EXPECT_EQ(core::utf16_to_utf8(std::string("\x3D\xD8\x00\xDE", 4), false), "\xF0\x9F\x98\x80");
    // With true the units are big-endian, and the odd trailing byte becomes one replacement
    // character.
    EXPECT_EQ(core::utf16_to_utf8(std::string("\x00\x41\xD8", 3), true), "A\xEF\xBF\xBD");
}

TEST(Base64Decode, StandardAlphabetWithAndWithoutPadding)
{
    EXPECT_EQ(core::base64_decode("Sm9zw6k="), "Jos\xC3\xA9");
    EXPECT_EQ(core::base64_decode("Sm9zw6k"), "Jos\xC3\xA9");
    // The newline and blank inside the text are ignored while decoding.
    EXPECT_EQ(core::base64_decode("QU\n JD"), "ABC");
    EXPECT_EQ(core::base64_decode(""), "");
    // A failed decode gives a result that tests false: invalid characters, padding followed by
    // more data, and a single character, which carries only six bits and not a whole byte.
    EXPECT_FALSE(core::base64_decode("!!"));
    EXPECT_FALSE(core::base64_decode("QQ=Q"));
    EXPECT_FALSE(core::base64_decode("Q"));
}

}
}
