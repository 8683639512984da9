/*
 * Tests the integer colour arithmetic, the default palette, and the Canvas primitives: text
 * layout, buffering, scoped selections and 3D edges. Most tests paint onto paint_fixture's white
 * picture and read pixels at positions computed from the fixed test font. The last test uses the
 * machine's own text engine instead and is skipped when that engine has no font.
 */
#include "widget_fixture.h"

#include "platform/ui/sys_colors.h"
#include "widgets/colors.h"

#include <set>

namespace widgets::testing {
namespace {

using namespace platform::ui;

constexpr color white {255, 255, 255};
constexpr color black {0, 0, 0};
constexpr color red {255, 0, 0};
constexpr color blue {0, 0, 255};

TEST(Colors, HueLightnessAndSaturationAreExactIntegers)
{
    // Each value was checked against a floating-point conversion (within one step).
    EXPECT_EQ(rgb_to_hls(red), (hls {0, 128, 255}));
    EXPECT_EQ(rgb_to_hls({0, 128, 0}), (hls {85, 64, 255}));
    EXPECT_EQ(rgb_to_hls({128, 128, 128}), (hls {0, 128, 0}));
    EXPECT_EQ(hls_to_rgb({85, 64, 255}), (color {0, 128, 0}));
    // With saturation 0 the hue is ignored, and the lightness becomes all three channels.
    EXPECT_EQ(hls_to_rgb({200, 77, 0}), (color {77, 77, 77}));

    const color face {236, 233, 216};
    const color highlight {49, 106, 197};
    struct case_ {
        color from;
        int lightness;
        int saturation;
        color to;
    };
    // As the cases show, each adjustment moves a percentage of the way to the end of the scale.
    // Green's lightness 64 moved +50 lands about halfway to 255, giving 63, 255, 63, and -50
    // halves it to 0, 64, 0. A change of ±100 reaches white or black, and -100 saturation reaches
    // grey.
    const case_ cases[] = {
        {face, 20, 0, {239, 237, 223}},
        {face, -18, 0, {209, 202, 161}},
        {face, 75, 0, {250, 249, 244}},
        {face, -27, 0, {195, 186, 133}},
        {highlight, 70, -57, {205, 213, 225}},
        {highlight, 50, -66, {176, 186, 202}},
        {{0, 128, 0}, 50, 0, {63, 255, 63}},
        {{0, 128, 0}, -50, 0, {0, 64, 0}},
        {red, 0, 0, red},
        {red, 100, 0, white},
        {red, -100, 0, black},
        {red, 0, -100, {128, 128, 128}},
        {white, -100, 0, black},
        {black, 100, 0, white},
        // A grey has no hue: however its saturation is pushed, it stays grey.
        {{128, 128, 128}, 50, 70, {191, 191, 191}},
        {{10, 10, 10}, 0, 100, {10, 10, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adjust_color_hls(c.from, c.lightness, c.saturation), c.to)
            << int(c.from.red) << "," << int(c.from.green) << "," << int(c.from.blue) << " " << c.lightness << "/" << c.saturation;
    }
}

TEST(Colors, TheDefaultPaletteAndItsNearestEntry)
{
    // Every palette colour maps back to its own index.
    for (std::size_t i = 0; i < default_palette.size(); ++i)
        EXPECT_EQ(nearest_palette_index(default_palette[i]), static_cast<int>(i));
    EXPECT_EQ(nearest_palette_index({130, 126, 129}), 12);
    EXPECT_EQ(nearest_palette_index({250, 5, 5}), 13);
    // "Silver" is the palette's 128 grey and "Gray" its 192 grey, as the program showed them.
    EXPECT_EQ(default_palette[static_cast<std::size_t>(standard_palette_indices[7])], (color {128, 128, 128}));
    EXPECT_EQ(default_palette[static_cast<std::size_t>(standard_palette_indices[8])], (color {192, 192, 192}));
}

TEST(Canvas, RectanglesLinesAndPixelsStayInsideTheirPlaces)
{
    paint_fixture f(20, 10);
    f.canvas.SelectPen(red);
    f.canvas.SelectBrush(blue);
    // Rectangles leave out their right and bottom edges: 2, 2, 6, 6 covers 2 to 5, so the pen is
    // at (5, 5) and (6, 6) stays white.
    f.canvas.Rectangle({2, 2, 6, 6});
    EXPECT_EQ(f.at(2, 2), red);
    EXPECT_EQ(f.at(5, 5), red);
    EXPECT_EQ(f.at(3, 3), blue);
    EXPECT_EQ(f.at(6, 6), white);
    // A hollow brush leaves the inside alone, and with no pen, further down, the brush covers the
    // border too.
    f.canvas.SelectBrush(std::nullopt); // hollow
    f.canvas.Rectangle({8, 2, 12, 6});
    EXPECT_EQ(f.at(8, 2), red);
    EXPECT_EQ(f.at(9, 3), white);
    f.canvas.SelectPen(std::nullopt);
    f.canvas.SelectBrush(blue);
    f.canvas.Rectangle({14, 2, 16, 4});
    EXPECT_EQ(f.at(14, 2), blue);
    EXPECT_EQ(f.at(15, 3), blue);

    // Lines include their start and leave out their end, either way.
    f.canvas.SelectPen(black);
    f.canvas.line({2, 8}, {5, 8});
    f.canvas.line({10, 8}, {7, 8});
    EXPECT_EQ(f.at(2, 8), black);
    EXPECT_EQ(f.at(4, 8), black);
    EXPECT_EQ(f.at(5, 8), white);
    EXPECT_EQ(f.at(10, 8), black);
    EXPECT_EQ(f.at(8, 8), black);
    EXPECT_EQ(f.at(7, 8), white);
    // Only horizontal and vertical lines are drawn; a diagonal throws.
    EXPECT_THROW(f.canvas.line({0, 0}, {3, 3}), std::invalid_argument);

    // Reading outside the picture gives no colour, and writing there raises no error.
    EXPECT_EQ(f.canvas.get_pixel(-1, 0), std::nullopt);
    EXPECT_EQ(f.canvas.get_pixel(20, 0), std::nullopt);
    f.canvas.set_pixel(25, 25, red);
    f.canvas.set_pixel(0, 0, red);
    EXPECT_EQ(f.canvas.get_pixel(0, 0), red);

    // The clip box and the origin move and bound everything.
    f.canvas.set_origin({100, 100});
    f.canvas.set_clip({100, 100, 105, 105});
    EXPECT_EQ(f.canvas.clip_box(), (rect {100, 100, 105, 105}));
    f.canvas.fill({90, 90, 200, 200}, {1, 1, 1});
    EXPECT_EQ(f.at(4, 4), (color {1, 1, 1}));
    EXPECT_EQ(f.at(5, 5), red);
    EXPECT_EQ(f.canvas.get_pixel(104, 104), (color {1, 1, 1}));
    // get_pixel honours the clip too: logical 105 lies outside it.
    EXPECT_EQ(f.canvas.get_pixel(105, 104), std::nullopt);
    f.snapshot("canvas_primitives");
}

TEST(Canvas, TinyPicturesAndInvertedRectanglesPaintNothingAstray)
{
    for (int size : {1, 2}) {
        paint_fixture f(size, size);
        // Rectangles that overhang, are inverted, are empty or lie wholly outside; no checks
        // follow, so the loop only has to finish.
        for (const rect& r : {rect {-5, -5, 10, 10}, rect {5, 5, -5, -5}, rect {0, 0, 0, 0}, rect {-3, 0, -1, 1}}) {
            f.canvas.fill(r, red);
            f.canvas.Rectangle(r);
            f.canvas.frame(r, blue);
            f.canvas.focus_rect(r);
            f.canvas.fill_halftone(r, red, blue);
            rect text = r;
            f.canvas.draw_text("&Wide text", text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        f.canvas.line({-10, 0}, {10, 0});
        f.canvas.text_out(-4, -4, "abc");
        draw_edge(f.canvas, {-1, -1, 3, 3}, EDGE_RAISED);
        CBufferDC buffer(f.canvas, {-2, -2, 4, 4});
        buffer.canvas().fill({-100, -100, 100, 100}, red);
    }
}

TEST(Canvas, AFocusRectangleIsUndoneByASecond)
{
    paint_fixture f(10, 10);
    // The ring inverts alternate pixels of the border, so a second identical call restores them.
    f.canvas.focus_rect({1, 1, 9, 9});
    EXPECT_EQ(f.at(1, 1), black);      // inverted white
    EXPECT_EQ(f.at(2, 1), white);      // every other pixel
    EXPECT_EQ(f.at(4, 4), white);      // the inside untouched
    f.canvas.focus_rect({1, 1, 9, 9});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(f.at(x, y), white) << x << "," << y;
}

TEST(Canvas, TextIsPlacedAlignedAndUnderlinedByItsPrefix)
{
    paint_fixture f(120, 40);
    const color ink {10, 20, 30};
    f.canvas.SetTextColor(ink);
    f.canvas.SetBkMode(background_mode::transparent);
    // Six pixels a character, blocks over rows 3-9 of a 13-pixel cell.
    rect box {0, 0, 120, 40};
    // The return value is the text's height, one 13-pixel line.
    EXPECT_EQ(f.canvas.draw_text("ab", box, DT_SINGLELINE | DT_CENTER | DT_VCENTER), 13);
    // "ab" is 12 pixels wide, centred at (120 - 12) / 2 = 54, and the line top is (40 - 13) / 2 =
    // 13. Glyph blocks therefore start at column 55 and row 16, and 54 + 11 falls in the second
    // cell's right margin.
    const int left = (120 - 12) / 2;
    const int top = (40 - 13) / 2;
    EXPECT_EQ(f.at(left + 1, top + 3), ink);
    EXPECT_EQ(f.at(left, top + 3), white);
    EXPECT_EQ(f.at(left + 11, top + 3), white);
    EXPECT_EQ(f.at(left + 1, top + 2), white);

    paint_fixture g(120, 40);
    g.canvas.SetTextColor(ink);
    rect right {0, 0, 100, 13};
    // Right aligned, "x" occupies 94 to 99, with its block from 95.
    g.canvas.draw_text("x", right, DT_SINGLELINE | DT_RIGHT);
    EXPECT_EQ(g.at(95, 5), ink);
    // "&b" underlines b on the row below the baseline; "&&" is one "&"; the hidden prefix
    // draws no line.
    rect prefixed {0, 20, 120, 33};
    g.canvas.draw_text("a&b&&", prefixed, DT_SINGLELINE);
    // With the line from row 20 and the baseline at 30, the underline sits on row 31 under b's
    // cell, x 6 to 11.
    EXPECT_EQ(g.at(6, 31), ink);
    EXPECT_EQ(g.at(11, 31), ink);
    EXPECT_EQ(g.at(0, 31), white);
    EXPECT_EQ(g.at(13, 23), ink); // the third character is "&"
    EXPECT_EQ(g.at(19, 23), white); // and there is no fourth
    rect hidden {60, 20, 120, 33};
    g.canvas.draw_text("a&b", hidden, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(g.at(66, 31), white);
    EXPECT_EQ(g.at(67, 23), ink);
    // The opaque background fills the text's cell.
    EXPECT_EQ(g.at(60, 20), white);
    EXPECT_EQ(g.at(94, 2), white);

    rect measured {5, 5, 6, 6};
    // Two 13-pixel lines give 26, and "longer", at 36 pixels, sets the width: 5 + 36 = 41 and 5 +
    // 26 = 31.
    EXPECT_EQ(g.canvas.draw_text("abc\nlonger", measured, DT_CALCRECT), 26);
    EXPECT_EQ(measured, (rect {5, 5, 41, 31}));
    g.snapshot("canvas_text");
}

TEST(Canvas, TheBufferShowsNothingUntilItEndsThenExactlyItsRectangle)
{
    paint_fixture f(20, 20);
    {
        CBufferDC buffer(f.canvas, {5, 5, 10, 10});
        buffer.canvas().fill({0, 0, 20, 20}, red);
        // The buffer canvas uses the target's coordinates, so its (5, 5) is the picture's (5, 5).
        buffer.canvas().set_pixel(5, 5, blue);
        EXPECT_EQ(f.at(7, 7), white);
        EXPECT_EQ(buffer.canvas().get_pixel(5, 5), blue);
    }
    // On destruction only the buffer's area is copied, 5 to 9 each way, leaving (4, 5) and (10, 9)
    // white.
    EXPECT_EQ(f.at(5, 5), blue);
    EXPECT_EQ(f.at(9, 9), red);
    EXPECT_EQ(f.at(4, 5), white);
    EXPECT_EQ(f.at(10, 9), white);
    // Without a rectangle it covers the clip box.
    f.canvas.set_clip({0, 0, 3, 3});
    {
        CBufferDC buffer(f.canvas);
        // Without a rectangle, the area is the target's clip box at construction.
        EXPECT_EQ(buffer.area(), (rect {0, 0, 3, 3}));
        buffer.canvas().fill({0, 0, 3, 3}, blue);
    }
    f.canvas.set_clip({0, 0, 20, 20});
    EXPECT_EQ(f.at(2, 2), blue);
    // The buffer copied only 0 to 2, so (3, 3) stays white.
    EXPECT_EQ(f.at(3, 3), white);
}

TEST(Canvas, ScopedSelectorsRestoreWhatWasSelected)
{
    paint_fixture f;
    {
        scoped_pen pen(f.canvas, red);
        scoped_brush brush(f.canvas, std::nullopt);
        scoped_text_color text(f.canvas, blue);
        scoped_font_weight bold(f.canvas, true);
        EXPECT_EQ(f.canvas.pen(), red);
        EXPECT_EQ(f.canvas.brush(), std::nullopt);
        // Bold cells are 7 pixels, so "abc" measures 21 by 13.
        EXPECT_EQ(f.canvas.text_extent("abc"), (extent {21, 13}));
        {
            scoped_stock_object font(f.canvas, stock_object::default_gui_font);
            scoped_stock_object hollow(f.canvas, stock_object::null_pen);
            // The stock GUI font is regular weight: 3 x 6 = 18.
            EXPECT_EQ(f.canvas.text_extent("abc").width, 18);
            EXPECT_EQ(f.canvas.pen(), std::nullopt);
        }
        // Leaving the inner scope brings back the bold font and the red pen it replaced.
        EXPECT_EQ(f.canvas.font().weight, 700);
        EXPECT_EQ(f.canvas.pen(), red);
    }
    // Leaving the outer scope restores the defaults: black pen, white brush, black text and weight
    // 400.
    EXPECT_EQ(f.canvas.pen(), black);
    EXPECT_EQ(f.canvas.brush(), white);
    EXPECT_EQ(f.canvas.text_color(), black);
    EXPECT_EQ(f.canvas.font().weight, 400);
}

TEST(Canvas, EdgesTakeTheThreeDimensionalColours)
{
    paint_fixture f(10, 10);
    // A raised edge draws two rings, light and dark shadow outside, highlight and shadow inside,
    // and leaves the middle untouched.
    draw_edge(f.canvas, {0, 0, 10, 10}, EDGE_RAISED);
    EXPECT_EQ(f.at(0, 0), f.sys(COLOR_3DLIGHT));
    EXPECT_EQ(f.at(9, 9), f.sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(f.at(1, 1), f.sys(COLOR_3DHILIGHT));
    EXPECT_EQ(f.at(8, 8), f.sys(COLOR_3DSHADOW));
    EXPECT_EQ(f.at(5, 5), white);
    draw_edge(f.canvas, {0, 0, 10, 10}, BDR_SUNKENOUTER);
    EXPECT_EQ(f.at(0, 0), f.sys(COLOR_3DSHADOW));
    // A sunken outer edge swaps the colours, and the top-right corner goes to the right side's
    // highlight.
    EXPECT_EQ(f.at(9, 0), f.sys(COLOR_3DHILIGHT));
}

TEST(SystemText, TheSystemFontPaintsWholePixelsOnly)
{
    auto engine = platform::gfx::make_system_text_engine();
    const auto metrics = engine->metrics(platform::gfx::default_gui_font());
    // A zero-height metric means the engine found no usable font.
    if (metrics.height == 0)
        GTEST_SKIP() << "no font on this machine";
    EXPECT_NEAR(metrics.height, 13, 1);
    EXPECT_GT(engine->width(platform::gfx::default_gui_font(), "Customize..."), 30);
    test_resources resources;
    paint_resources system {*engine, resources.colors};
    auto picture = platform::gfx::bitmap::blank(100, 20);
    Canvas canvas(picture, system);
    canvas.fill({0, 0, 100, 20}, white);
    canvas.SetTextColor(red);
    canvas.text_out(2, 2, "Hello \xff\xfe bytes");
    std::set<std::tuple<int, int, int>> seen;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            auto c = picture.pixel(x, y);
            ASSERT_TRUE(c);
            seen.insert({c->red, c->green, c->blue});
        }
    // Only the background and the ink appear, so the system engine paints whole pixels without
    // blended edges.
    EXPECT_EQ(seen, (std::set<std::tuple<int, int, int>> {{255, 255, 255}, {255, 0, 0}}));
    // The directory is created first so save_png has somewhere to write.
    std::filesystem::create_directories(WIDGETS_SNAPSHOTS);
    picture.save_png(std::string(WIDGETS_SNAPSHOTS) + "/system_text.png");
}

}
}
