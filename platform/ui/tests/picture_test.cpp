/*
 * Tests picture loading, painting and cell cutting against files built on the spot in a temporary
 * folder. Small helpers write raw bytes, so a test can hand bitmap::load a BMP or a bare PNG
 * header of any claimed size. The loading tests check both the decoded pixels and the error's code
 * and reason. The painter tests paint one 100 x 100 bitmap in several painter scopes, each closed
 * before its checks. The cell test compares every cell pixel with the strip column it came from.
 */
#include "platform/gfx/bitmap.h"
#include "platform/gfx/image_cells.h"
#include "platform/gfx/painter.h"
#include "platform/testing/temporary_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <sys/stat.h>

using namespace platform::gfx;

namespace {

void write_bytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed when the statement ends, so the file is complete
    // before the next load reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string be32(std::uint32_t v)
{
    // Most significant byte first; each cast keeps the low eight bits of the shifted value, e.g.
    // 0x0102 gives the bytes 00 00 01 02.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::uint32_t crc32(const std::string& bytes)
{
    // Bitwise CRC-32 as PNG chunks carry it: start from all ones, shift out one bit at a time, XOR
    // in the polynomial when the bit shifted out was 1, and invert at the end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is masked in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string png_chunk(const std::string& type_and_data)
{
    // A chunk's length counts only its data, hence size - 4 to leave out the four type letters,
    // while the CRC covers type and data; png_chunk("IEND") thus gets length 0.
    return be32(static_cast<std::uint32_t>(type_and_data.size() - 4)) + type_and_data + be32(crc32(type_and_data));
}

// A PNG that claims the size: its signature, header chunk and an empty data chunk.
std::string png_header(std::uint32_t width, std::uint32_t height)
{
    // The data chunk is empty, so only the width and height written into the header make this
    // picture large.
    return std::string("\x89PNG\r\n\x1a\n", 8)
        + png_chunk("IHDR" + be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5)) + png_chunk("IDAT")
        + png_chunk("IEND");
}

// A 2 x 1 picture of 24-bit pixels: blue, then red.
std::string two_pixel_bmp()
{
    // BMP fields are little-endian, the reverse of be32.
    auto le32 = [](std::uint32_t v) {
        return std::string {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string {static_cast<char>(v), static_cast<char>(v >> 8)}; };
    const std::string pixels = std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8); // BGR BGR, row padded to 8
    // The file size 54 + 8 is the headers in front of the pixels (54, also written as the pixel
    // offset) plus one row of two 3-byte pixels padded to a multiple of four bytes.
    return "BM" + le32(54 + 8) + le32(0) + le32(54) + le32(40) + le32(2) + le32(1) + le16(1) + le16(24) + le32(0)
        + le32(8) + le32(2835) + le32(2835) + le32(0) + le32(0) + pixels;
}

}

TEST(PictureFile, ReadsTheFormatsOfTheSystemsDecodersIntoPaintablePixels)
{
    platform::testing::temporary_folder folder;
    picture_load_error error;
    // error.reason is streamed into the failure message, so a failed load shows why.
    const auto gif = bitmap::load(EXAMPLE_GIF, error);
    ASSERT_TRUE(gif) << error.reason;
    EXPECT_GT(gif->width(), 0);

    write_bytes(folder.file("two.bmp"), two_pixel_bmp());
    const auto bmp = bitmap::load(folder.file("two.bmp"), error);
    ASSERT_TRUE(bmp) << error.reason;
    // BMP keeps each pixel as blue, green, red, so the first pixel must come back as color {0, 0,
    // 255}; this proves the bytes are reordered and the row is read left to right.
    EXPECT_EQ(bmp->pixel(0, 0), (color {0, 0, 255}));
    EXPECT_EQ(bmp->pixel(1, 0), (color {255, 0, 0}));

    auto png = bitmap::blank(3, 3);
    ASSERT_TRUE(png.save_png(folder.file("clear.png")));
    const auto clear = bitmap::load(folder.file("clear.png"), error);
    ASSERT_TRUE(clear);
    // pixel tests false where the pixel is clear, so this checks that a blank bitmap saved as PNG
    // and read back keeps its transparency.
    EXPECT_FALSE(clear->pixel(1, 1)) << "transparency is kept";
}

TEST(PictureFile, RefusesMissingBrokenAndOversizedPicturesWithAReason)
{
    platform::testing::temporary_folder folder;
    picture_load_error error;
    EXPECT_FALSE(bitmap::load(folder.file("none.gif"), error));
    // A missing file reports the system's errno and a reason carrying its text.
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_NE(error.reason.find("No such file"), std::string::npos) << error.reason;

    // A readable signature followed by nothing decodable; only that some reason is given is
    // checked.
    write_bytes(folder.file("broken.gif"), "GIF89a, but nothing more");
    // error is reset between loads so a reason left by the previous case cannot satisfy the check.
    error = {};
    EXPECT_FALSE(bitmap::load(folder.file("broken.gif"), error));
    EXPECT_FALSE(error.reason.empty());

    // One claimed size with a single long side and one with two long sides; with no pixel data in
    // either file, the test expects the refusal to come from the header's size, by its code E2BIG.
    for (auto [width, height] : {std::pair {40000u, 10u}, std::pair {20000u, 20000u}}) {
        write_bytes(folder.file("huge.png"), png_header(width, height));
        error = {};
        EXPECT_FALSE(bitmap::load(folder.file("huge.png"), error)) << width << "x" << height;
        EXPECT_EQ(error.code, E2BIG) << error.reason;
    }
}

TEST(PictureFile, RefusesWhatIsNoFileWithoutWaitingOnIt)
{
    platform::testing::temporary_folder folder;
    // The FIFO has no writer; opening it for reading would block until one came, so load has to
    // turn it down by its type, or the test hangs instead of failing.
    ASSERT_EQ(::mkfifo(folder.file("pipe.gif").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string told;
    } places[] = {
        {folder.file("pipe.gif"), "is a named pipe, not a file"}, // no one writes to it
        {folder.path(), "is a folder, not a file"},
        {"/dev/zero", "is a device, not a file"},
    };
    for (const auto& [path, told] : places) {
        picture_load_error error;
        EXPECT_FALSE(bitmap::load(path, error)) << path;
        // The reason is exactly the path, a colon and a space, then the kind of thing found.
        EXPECT_EQ(error.reason, path + ": " + told);
    }
}

TEST(Painter, FillsWithTheRuleBlendsAndStaysInsideThePaintBox)
{
    auto picture = bitmap::blank(100, 100);
    {
        painter paint(picture, {0, 0, 100, 100});
        paint.fill_rect({0, 0, 100, 100}, opaque({255, 255, 255}));
        // The five points are visited in star order, so the lines cross and the middle pentagon is
        // wound twice: even-odd leaves it unfilled, winding fills it, while the point at (50, 20)
        // is wound once and filled by both.
        const paint_point star[] {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
        paint.fill_polygon(star, opaque({0, 0, 255}), fill_rule::even_odd);
    }
    EXPECT_EQ(picture.pixel(50, 50), (color {255, 255, 255})) << "the star's middle is outside by even-odd";
    EXPECT_EQ(picture.pixel(50, 20), (color {0, 0, 255}));
    {
        painter paint(picture, {0, 0, 100, 100});
        const paint_point star[] {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
        paint.fill_polygon(star, opaque({0, 0, 255}), fill_rule::winding);
        // Read as alpha 0x80 (128) over channels 0xc8 (200), the grey over white gives 200·128/255
        // + 255·127/255 ≈ 227, hence the tolerance of 2 for rounding.
        paint.fill_rect({0, 95, 10, 100}, 0x80c8c8c8);
    }
    EXPECT_EQ(picture.pixel(50, 50), (color {0, 0, 255})) << "inside by winding";
    const auto blended = picture.pixel(5, 97);
    ASSERT_TRUE(blended);
    EXPECT_NEAR(blended->red, 227, 2) << "half-transparent grey over white";
    {
        // The box {10, 10, 20, 20} clips both a fill of the whole picture and a line across it:
        // (15, 12) and (15, 15) inside change, (25, 15) and (9, 12) outside do not.
        painter paint(picture, {10, 10, 20, 20});
        paint.fill_rect({0, 0, 100, 100}, opaque({0, 255, 0}));
        paint.line({0, 15}, {99, 15}, {0, 0, 0});
    }
    EXPECT_EQ(picture.pixel(15, 12), (color {0, 255, 0}));
    EXPECT_EQ(picture.pixel(15, 15), (color {0, 0, 0}));
    EXPECT_NE(picture.pixel(25, 15), (color {0, 0, 0})) << "nothing outside the paint box";
    EXPECT_NE(picture.pixel(9, 12), (color {0, 255, 0}));

    auto source = bitmap::blank(2, 1);
    {
        // The two source pixels are set through pixel_access in its own scope, before the source
        // is stretched.
        bitmap::pixel_access pixels(source);
        pixels.set(0, 0, {255, 0, 0});
        pixels.set(1, 0, {0, 0, 255});
    }
    {
        painter paint(picture, {0, 0, 100, 100});
        // 2 columns stretched over 40 make each source column 20 wide: x 0..19 red, x 20 onward
        // blue, which the checks at 19 and 20 pin down.
        paint.stretch(source, {0, 0, 40, 10});
    }
    EXPECT_EQ(picture.pixel(19, 5), (color {255, 0, 0}));
    EXPECT_EQ(picture.pixel(20, 5), (color {0, 0, 255}));

    // Boxes whose sides are longer than an int holds (a map's areas may say so) are painted
    // as far as the paint box shows them.
    constexpr int low = std::numeric_limits<int>::min();
    constexpr int high = std::numeric_limits<int>::max();
    {
        painter paint(picture, {0, 0, 100, 100});
        // 10 - low and high - 90 do not fit an int, yet the fills must still be clipped to the
        // paint box and reach (5, 5) and (95, 95).
        paint.fill_rect({low, 0, 10, 10}, opaque({255, 0, 255}));
        paint.fill_rect({90, 90, high, high}, opaque({255, 0, 255}));
        // The stretch's width high - low overflows too; here only that painting it returns is
        // checked.
        paint.stretch(source, {low, 50, high, 60});
    }
    EXPECT_EQ(picture.pixel(5, 5), (color {255, 0, 255}));
    EXPECT_EQ(picture.pixel(95, 95), (color {255, 0, 255}));
}

TEST(ImageCells, CutsWholeCellsAndClearsTheMaskColour)
{
    // Pixel x of the strip is magenta where x is even, else a grey whose red is x.
    const color magenta {255, 0, 255};
    auto strip_of = [&](int width) {
        auto strip = bitmap::blank(width, 2);
        bitmap::pixel_access pixels(strip);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                pixels.set(x, y, x % 2 == 0 ? magenta : color {static_cast<std::uint8_t>(x), 9, 9});
        // Two rows are made; the cells are checked on row 1.
        return strip;
    };
    struct row {
        int strip_width;
        int cell_width;
        std::size_t cells;
    } rows[] = {
        {12, 3, 4}, // whole cells
        {14, 3, 4}, // the last two pixels are no cell
        {2, 3, 0},  // narrower than one cell
        {12, 12, 1},
        {12, 0, 0},
    };
    for (const auto& r : rows) {
        const auto strip = strip_of(r.strip_width);
        const auto cells = cut_cells(strip, r.cell_width, magenta);
        ASSERT_EQ(cells.size(), r.cells) << r.strip_width << " / " << r.cell_width;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].width(), r.cell_width);
            EXPECT_EQ(cells[i].height(), 2);
            for (int x = 0; x < r.cell_width; ++x) {
                // Cell i's column x is strip column i·cell_width + x, e.g. cell 2, x 1 at width 3
                // is column 7, odd, so grey with red 7.
                const int at = static_cast<int>(i) * r.cell_width + x;
                if (at % 2 == 0)
                    EXPECT_FALSE(cells[i].pixel(x, 1)) << "the mask colour is clear, cell " << i << " x " << x;
                else
                    EXPECT_EQ(cells[i].pixel(x, 1), (color {static_cast<std::uint8_t>(at), 9, 9})) << i << " " << x;
            }
        }
    }
    // Without a mask every pixel stays as it is.
    const auto unmasked = cut_cells(strip_of(6), 3);
    ASSERT_EQ(unmasked.size(), 2u);
    // Column 1 of cell 1 is strip column 4, even, so it is magenta and stays so without a mask.
    EXPECT_EQ(unmasked[1].pixel(1, 0), magenta);
}
