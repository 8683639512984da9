/*
 * These tests pin what the area helpers answer for coords reading, link-kind words and numbers,
 * and hit tests. Rectangles, circles and polygons are checked by hand, including concave and
 * self-crossing polygons and values at the ends of int. Random polygons and circles are then
 * compared against what cairo reports as filled for the same path and fill rule.
 */
#include "imagemap/areas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace imagemap;

TEST(Coords, EachNumberIsReadAsAtoiReadsItAndHeldAtTheEndsOfInt)
{
    // Text after a number's digits drops the rest of its field ("9x 5" gives 9), a lone sign reads
    // 0 or ends the list, and values beyond int are clamped.
    const struct {
        const char* text;
        std::vector<int> numbers;
    } cases[] = {
        {"1,2,3", {1, 2, 3}},
        {" 10, 20", {10, 20}},
        {"+7,-8,\t9x 5,12", {7, -8, 9, 12}},
        // Blanks part numbers as commas do, as pages read them.
        {"10 20 60 50", {10, 20, 60, 50}},
        {"1,1 50,1\t25 , 40", {1, 1, 50, 1, 25, 40}},
        {"3 -4 +5 - 6 x 7", {3, -4, 5}},
        {"- 5,x 6", {0, 0}},
        {"99999999999,-99999999999", {INT_MAX, INT_MIN}},
        {"2147483647,-2147483648,2147483648", {INT_MAX, INT_MIN, INT_MAX}},
        {"", {0}},
        {"a,b", {0, 0}},
        {",", {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_coords(c.text), c.numbers) << c.text;
    // coord_at reads 0 past the end instead of failing.
    EXPECT_EQ(coord_at(read_coords("1,2,3"), 3), 0) << "a missing fourth number reads 0";
}

TEST(Coords, LongTextsStayBoundedAndPolygonsKeepTheirFirst256Points)
{
    std::string text;
    // This builds 257 pairs, 514 numbers in all, followed by one 100000-digit number, so the
    // reader must both cap the count at max_coords and not stall on the long tail.
    for (int i = 0; i < 257; ++i)
        text += std::to_string(i) + "," + std::to_string(i + 1000) + ",";
    text += std::string(100000, '9');
    const auto numbers = read_coords(text);
    EXPECT_EQ(numbers.size(), max_coords);
    const auto points = points_of(numbers);
    ASSERT_EQ(points.size(), 256u);
    EXPECT_EQ(points.back(), (point {255, 1255}));
    // An odd count leaves a last x with no y, which points_of leaves out.
    EXPECT_EQ(points_of(read_coords("1,2,3,4,5")), (std::vector<point> {{1, 2}, {3, 4}})) << "a dangling x is dropped";
}

TEST(Kinds, WordsAndNumbersOfTheFourLinkKinds)
{
    const struct {
        std::string_view word;
        std::int32_t kind;
        int object_kind;
    } rows[] = {{"hyperlink", hyperlink, 4}, {"pullfile", pull_file, 2}, {"clickto", click_to, 3}, {"mailto", mail_to, 5}};
    for (const auto& row : rows) {
        EXPECT_EQ(kind_word(row.kind), row.word);
        EXPECT_EQ(kind_from_word(row.word), row.kind);
        EXPECT_EQ(object_kind_of(row.kind), row.object_kind);
    }
    // Words are matched in any case; an unknown word gives no_link, and kinds out of range give an
    // empty word and object kind -1.
    EXPECT_EQ(kind_from_word("HyperLink"), hyperlink);
    EXPECT_EQ(kind_from_word("link"), no_link);
    EXPECT_EQ(kind_word(0), "");
    EXPECT_EQ(kind_word(9), "");
    EXPECT_EQ(object_kind_of(0), -1);
    EXPECT_EQ(shape_kind_from_word("RECTANGLE"), shape_kind::rectangle);
    EXPECT_EQ(shape_kind_from_word("Circ"), shape_kind::circle);
    EXPECT_EQ(shape_kind_from_word("polygon"), shape_kind::polygon);
    // "default" is accepted as a shape word elsewhere, but it is no drawable kind.
    EXPECT_EQ(shape_kind_from_word("default"), shape_kind::none);
}

TEST(HitTests, RectangleEdgesCircleBoundaryAndConcaveOrStarPolygons)
{
    const rectangle box {10, 20, 30, 40};
    // The rectangle is half-open: left and top are inside, right and bottom are not.
    EXPECT_TRUE(hit_rectangle(box, {10, 20})) << "left and top are inside";
    EXPECT_TRUE(hit_rectangle(box, {29, 39}));
    EXPECT_FALSE(hit_rectangle(box, {30, 25})) << "right is outside";
    EXPECT_FALSE(hit_rectangle(box, {15, 40})) << "bottom is outside";
    EXPECT_TRUE(hit_rectangle({30, 40, 10, 20}, {10, 20})) << "corners in either order";

    // The rim counts, since (3,4) lies exactly 5 from the centre.
    EXPECT_TRUE(hit_circle({0, 0, 5}, {3, 4})) << "on the rim";
    EXPECT_FALSE(hit_circle({0, 0, 5}, {4, 4}));
    EXPECT_FALSE(hit_circle({0, 0, -1}, {0, 0}));
    // (0, INT_MAX) lies exactly INT_MAX from the centre, so this only passes if the sum is exact
    // and does not overflow.
    EXPECT_TRUE(hit_circle({INT_MAX, INT_MAX, INT_MAX}, {0, INT_MAX})) << "exact at the ends of int";
    EXPECT_FALSE(hit_circle({INT_MIN, INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}));

    // A "U": its notch is outside.
    const std::vector<point> u {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    EXPECT_TRUE(hit_polygon(u, {5, 20}, fill_rule::even_odd));
    EXPECT_FALSE(hit_polygon(u, {15, 20}, fill_rule::even_odd));
    EXPECT_FALSE(hit_polygon(u, {15, 20}, fill_rule::winding));

    // A five-pointed star drawn in one stroke: its centre is inside by winding only.
    const std::vector<point> star {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    EXPECT_TRUE(hit_polygon(star, {50, 50}, fill_rule::winding));
    EXPECT_FALSE(hit_polygon(star, {50, 50}, fill_rule::even_odd));
    EXPECT_TRUE(hit_polygon(star, {50, 20}, fill_rule::even_odd)) << "a point of the star";
    EXPECT_FALSE(hit_polygon({}, {0, 0}, fill_rule::winding));
}

TEST(HitTests, AreaRecordsHitThroughTheirShapeWordAndCoords)
{
    EXPECT_TRUE(hit_area(geometry_of({"RECT", "0,0,10,10"}), {5, 5}, fill_rule::even_odd));
    EXPECT_TRUE(hit_area(geometry_of({"circle", "10,10,3"}), {12, 12}, fill_rule::even_odd));
    EXPECT_TRUE(hit_area(geometry_of({"poly", "0,0,10,0,0,10"}), {2, 2}, fill_rule::even_odd));
    // A "default" area never hits, whatever its coords.
    EXPECT_FALSE(hit_area(geometry_of({"default", "0,0,10,10"}), {5, 5}, fill_rule::even_odd));
}

namespace {

// What cairo answers for a point of a path, with the fill rule.
struct cairo_peer {
    // A 1 by 1 surface is enough, since the context is only used for path queries and never
    // paints.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~cairo_peer()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // None when the point lies on the path's outline, where the two may differ.
    std::optional<bool> polygon(const std::vector<point>& points, point at, fill_rule rule)
    {
        cairo_new_path(cr);
        for (const auto& p : points)
            cairo_line_to(cr, p.x, p.y);
        cairo_close_path(cr);
        // A very thin stroke finds points lying on an edge, which are skipped because the two
        // implementations may judge them differently.
        cairo_set_line_width(cr, 0.01);
        if (cairo_in_stroke(cr, at.x, at.y))
            return std::nullopt;
        cairo_set_fill_rule(cr, rule == fill_rule::winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        return cairo_in_fill(cr, at.x, at.y);
    }
};

}

TEST(HitTests, PolygonsAndCirclesAnswerAsCairoFillsThem)
{
    // The fixed seed makes any failing polygon and point reproducible from the message.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(0, 200);
    std::uniform_int_distribution<int> corner_count(3, 40);
    cairo_peer cairo;
    int compared = 0;
    for (int polygon = 0; polygon < 300; ++polygon) {
        std::vector<point> points(static_cast<std::size_t>(corner_count(random)));
        for (auto& p : points)
            p = {coordinate(random), coordinate(random)};
        for (int probe = 0; probe < 40; ++probe) {
            const point at {coordinate(random), coordinate(random)};
            for (auto rule : {fill_rule::winding, fill_rule::even_odd}) {
                const auto expected = cairo.polygon(points, at, rule);
                if (!expected)
                    continue;
                ++compared;
                ASSERT_EQ(hit_polygon(points, at, rule), *expected)
                    << "polygon " << polygon << " at " << at.x << "," << at.y << (rule == fill_rule::winding ? " winding" : " even-odd");
            }
        }
    }
    // Guards against a run where nearly every probe was skipped as lying on an outline.
    EXPECT_GT(compared, 20000);

    // Circles: cairo's arc is a spline, so only points clearly off the rim are compared.
    for (int round = 0; round < 2000; ++round) {
        // Radii run from 0 to 100, since the coordinate is halved.
        const circle c {coordinate(random), coordinate(random), coordinate(random) / 2};
        const point at {coordinate(random), coordinate(random)};
        const double distance = std::hypot(c.x - at.x, c.y - at.y);
        // Points within 1 of the rim are left out, where the spline and the exact circle can
        // disagree.
        if (std::abs(distance - c.radius) < 1.0)
            continue;
        cairo_new_path(cairo.cr);
        cairo_arc(cairo.cr, c.x, c.y, c.radius, 0, 2 * M_PI);
        ASSERT_EQ(hit_circle(c, at), static_cast<bool>(cairo_in_fill(cairo.cr, at.x, at.y))) << round;
    }
}
