/*
 * Tests the editor's rectangle, circle and polygon shapes, each bound to an area_record.
 * sync_text(false) loads geometry from the record's coords and sync_text(true) writes it back.
 * Grab handles from handles(), body() and hit_test() move the shape through move_to. The tests pin
 * how drags normalise, truncate and clamp coordinates, which handle a point hits, how far the
 * repaint region reaches, and how start_creation and continue_creation build a shape from mouse
 * positions.
 */
#include "imagemap/shapes.h"

#include <gtest/gtest.h>

using namespace imagemap;

namespace {

// True when inner lies entirely within outer, edges included, so the region checks demand a
// minimum extent rather than an exact box.
bool covers(const paint_box& outer, const paint_box& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

}

TEST(Shapes, DraggingTheTopLeftCornerPastTheBottomRightNormalises)
{
    area_record record {"rect", "10,10,50,40"};
    CRectShape shape(&record);
    shape.sync_text(false);
    // Corner 0 dragged from (10,10) past the opposite corner (50,40) to (70,60) makes the edges
    // swap so that left <= right and top <= bottom.
    shape.handles()[0]->move_to({70, 60});
    EXPECT_EQ(shape.bounds().left, 50);
    EXPECT_EQ(shape.bounds().top, 40);
    EXPECT_EQ(shape.bounds().right, 70);
    EXPECT_EQ(shape.bounds().bottom, 60);
    // The handles stay a ring whose opposite corners are diagonal.
    shape.handles()[1]->move_to({0, 0});
    shape.sync_text(true);
    EXPECT_EQ(record.coords, "0,0,70,40") << "spans the moved corner and its diagonal opposite";
    EXPECT_EQ(record.shape, "rect");
}

TEST(Shapes, TheCircleRadiusTruncatesAndSixNumbersAreThreePoints)
{
    area_record circle_record {"circ", "100,100,10"};
    CCircleShape round(&circle_record);
    round.sync_text(false);
    // The distance is truncated, not rounded, giving radius 9, and handle 0 is then put back
    // directly above the centre at that radius.
    round.handles()[1]->move_to({107, 107}); // 9.899 away
    EXPECT_EQ(round.geometry().radius, 9);
    EXPECT_EQ(round.handles()[0]->at(), (point {100, 91})) << "the handles are placed again";
    round.sync_text(true);
    EXPECT_EQ(circle_record.coords, "100,100,9");

    // Spaces after commas are accepted; six numbers pair into three points.
    area_record polygon_record {"poly", "1, 2, 3, 4, 5, 6"};
    CPolygonShape polygon(&polygon_record);
    polygon.sync_text(false);
    EXPECT_EQ(polygon.points(), (std::vector<point> {{1, 2}, {3, 4}, {5, 6}}));
    // With an odd count the unpaired last number is dropped.
    polygon_record.coords = "1,2,3,4,5";
    polygon.sync_text(false);
    EXPECT_EQ(polygon.points(), (std::vector<point> {{1, 2}, {3, 4}}));
}

TEST(Shapes, HandlesAreHitBeforeTheBodyAndABodyDragShiftsEveryPoint)
{
    area_record record {"poly", "10,10,60,10,60,60,10,60"};
    CPolygonShape polygon(&record);
    polygon.sync_text(false);
    // (12,11) lies both in the handle at (10,10) and in the body, and the handle wins.
    EXPECT_EQ(polygon.hit_test({12, 11}), polygon.handles()[0].get()) << "inside the corner's handle and the body";
    CGrabHandle* body = polygon.hit_test({30, 30});
    ASSERT_EQ(body, &polygon.body());
    // Body drags are relative to the press at (30,30): the moves to (35,28) then (40,26) shift
    // every point by the total (10,-4), so (10,10) becomes (20,6).
    body->move_to({35, 28});
    body->move_to({40, 26});
    EXPECT_EQ(polygon.points(), (std::vector<point> {{20, 6}, {70, 6}, {70, 56}, {20, 56}}));
    EXPECT_EQ(polygon.hit_test({200, 200}), nullptr);

    area_record rect_record {"rect", "0,0,100,100"};
    CRectShape rect(&rect_record);
    rect.sync_text(false);
    // Pressing at (50,50) and moving to (60,55) shifts the box by (10,5), and handle 2 then sits
    // on the moved bottom-right corner.
    rect.hit_test({50, 50})->move_to({60, 55});
    rect.sync_text(true);
    EXPECT_EQ(rect_record.coords, "10,5,110,105");
    EXPECT_EQ(rect.hit_test({110, 105}), rect.handles()[2].get());
}

TEST(Shapes, TheRepaintRegionCoversTheShapeAndItsHandles)
{
    area_record rect_record {"rect", "10,20,30,40"};
    CRectShape rect(&rect_record);
    rect.sync_text(false);
    // Unselected, the region reaches at least one past the right and bottom edges; selected, it
    // reaches three further on every side to take in the handles.
    EXPECT_TRUE(covers(rect.region(), {10, 20, 31, 41}));
    rect.set_selected(true);
    EXPECT_TRUE(covers(rect.region(), {7, 17, 33, 43}));

    area_record circle_record {"circ", "50,50,10"};
    CCircleShape round(&circle_record);
    round.sync_text(false);
    // The circle spans 40 to 60, yet its region must reach four beyond that even unselected.
    EXPECT_TRUE(covers(round.region(), {36, 36, 64, 64}));

    area_record polygon_record {"poly", "0,0,20,5,5,30"};
    CPolygonShape polygon(&polygon_record);
    polygon.sync_text(false);
    polygon.set_selected(true);
    // The selected polygon's region must reach four beyond its bounding box of 0..20 by 0..30.
    EXPECT_TRUE(covers(polygon.region(), {-4, -4, 24, 34}));
}

TEST(Shapes, CreationFollowsTheMouseFromTheStartPoint)
{
    area_record rect_record;
    CRectShape rect(&rect_record);
    // start_creation fixes the first point; continue_creation returns the handle that follows the
    // mouse, which the caller then moves.
    rect.start_creation({5, 5});
    auto* corner = rect.continue_creation({50, 40});
    corner->move_to({50, 40});
    EXPECT_EQ(corner, rect.handles()[2].get());
    rect.sync_text(true);
    EXPECT_EQ(rect_record.coords, "5,5,50,40");

    area_record circle_record;
    CCircleShape round(&circle_record);
    round.start_creation({100, 100});
    // The offset (3,4) from the centre is exactly 5 away.
    round.continue_creation({103, 104})->move_to({103, 104});
    round.sync_text(true);
    EXPECT_EQ(circle_record.coords, "100,100,5");

    area_record polygon_record;
    CPolygonShape polygon(&polygon_record);
    polygon.start_creation({0, 0});
    // For a polygon each continue_creation adds a point instead of moving one.
    polygon.continue_creation({10, 0});
    polygon.continue_creation({10, 10});
    polygon.sync_text(true);
    EXPECT_EQ(polygon_record.coords, "0,0,10,0,10,10");
    for (int i = 0; i < 400; ++i)
        polygon.continue_creation({i, i});
    EXPECT_EQ(polygon.points().size(), 403u) << "every click adds a point";

    // Read from a map, a polygon keeps all its points and writes them back.
    std::string many;
    // 300 points are 600 numbers, and they must be written back character for character.
    for (int i = 0; i < 300; ++i)
        many += (many.empty() ? "" : ",") + std::to_string(i) + "," + std::to_string(2 * i);
    area_record long_record {"poly", many};
    CPolygonShape long_polygon(&long_record);
    long_polygon.sync_text(false);
    EXPECT_EQ(long_polygon.points().size(), 300u);
    long_polygon.sync_text(true);
    EXPECT_EQ(long_record.coords, many);
}

TEST(Shapes, DragsNearTheEndsOfIntHoldInsteadOfWrapping)
{
    area_record record {"rect", "2147483600,0,2147483640,10"};
    CRectShape rect(&record);
    rect.sync_text(false);
    // The body moves 37 to the right; left becomes 2147483600+37 = 2147483637, while right would
    // pass 2147483647 and stops there, so the box narrows rather than wrapping negative.
    rect.hit_test({2147483610, 5})->move_to({2147483647, 5});
    rect.sync_text(true);
    EXPECT_EQ(record.coords, "2147483637,0,2147483647,10");
}
