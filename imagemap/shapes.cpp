/*
 * Rectangle, circle and polygon shapes are edited here through grab handles, and all their
 * geometry sums are widened to long long and clamped back to int, so a shape near the ends of int
 * stays there instead of overflowing. A handle's move_to stores the point and calls its owner's
 * handle_moved, which rebuilds the geometry and re-places the other handles with place; place does
 * not call back, so there is no loop. A body drag starts with hit_body, which records the press
 * point, and each later move is applied as the step since the previous one. sync_text carries the
 * geometry to and from the record's shape word and coords.
 */
#include "imagemap/shapes.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace imagemap {

namespace {

using platform::gfx::color;
using platform::gfx::paint_point;

constexpr color black {0, 0, 0};
constexpr color white {255, 255, 255};

// Clamps to the int range, so INT_MAX + 5 computed in long long becomes INT_MAX and not a wrapped
// negative.
int saturated(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Each axis is moved and clamped on its own; {INT_MAX - 1, 0} shifted by {5, 5} gives {INT_MAX,
// 5}.
point shifted(point p, point step)
{
    return {saturated(static_cast<long long>(p.x) + step.x), saturated(static_cast<long long>(p.y) + step.y)};
}

// The distance between two points, the square root truncated.
int truncated_distance(point a, point b)
{
    // The differences are taken in double because INT_MAX - INT_MIN does not fit an int.
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    // From (0,0) to (3,4) this gives 5, and to (1,1) it gives 1, since 1.414 is truncated.
    return saturated(static_cast<long long>(std::min(std::sqrt(dx * dx + dy * dy), static_cast<double>(INT_MAX))));
}

// Moves every side outward by `by`, clamped, so a box at the ends of int is not turned inside out.
paint_box grown(paint_box box, int by)
{
    return {saturated(static_cast<long long>(box.left) - by), saturated(static_cast<long long>(box.top) - by),
        saturated(static_cast<long long>(box.right) + by), saturated(static_cast<long long>(box.bottom) + by)};
}

paint_point to_paint(point p)
{
    return {p.x, p.y};
}

// Gives "1,2,3" for {1, 2, 3}, with no trailing comma, and "" for an empty list.
std::string joined_numbers(std::initializer_list<int> numbers)
{
    std::string text;
    for (int n : numbers) {
        if (!text.empty())
            text += ',';
        text += std::to_string(n);
    }
    return text;
}

}

// The box {INT_MAX, INT_MAX, INT_MIN, INT_MIN} changes nothing it is joined with, so the region
// methods start from it.
paint_box union_of(const paint_box& a, const paint_box& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

paint_box CGrabHandle::region() const
{
    // Gives (x-3, y-3) to (x+3, y+3); contains treats right and bottom as outside, so the handle
    // answers for 6 by 6 pixels.
    return grown({at_.x, at_.y, at_.x, at_.y}, 3);
}

bool CGrabHandle::contains(point p) const
{
    const auto box = region();
    return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}

void CGrabHandle::draw(platform::gfx::painter& painter) const
{
    // The outline's pixels run from x-3 to x+2, the white inside from x-2 to x+1; a handle at
    // the ends of int (a map's far corner) is held there.
    const auto x = [this](int by) { return saturated(static_cast<long long>(at_.x) + by); };
    const auto y = [this](int by) { return saturated(static_cast<long long>(at_.y) + by); };
    const paint_point ring[] {{x(-3), y(-3)}, {x(2), y(-3)}, {x(2), y(2)}, {x(-3), y(2)}};
    painter.outline(ring, black);
    painter.fill_rect({x(-2), y(-2), x(2), y(2)}, platform::gfx::opaque(white));
}

void CGrabHandle::move_to(point p)
{
    // The point is set before the owner is told, because handle_moved reads it back through at().
    at_ = p;
    owner_->handle_moved(*this);
}

void CShape::draw(platform::gfx::painter& painter) const
{
    // Subclasses draw their outline and fill first and then call this, so the handles are painted
    // on top.
    if (!selected_)
        return;
    for (const auto& handle : handles_)
        handle->draw(painter);
}

paint_box CShape::region() const
{
    // With no selection or no handles, the empty start box comes back unchanged and adds nothing
    // to a union.
    paint_box box {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    if (selected_) {
        for (const auto& handle : handles_)
            box = union_of(box, handle->region());
    }
    return box;
}

CGrabHandle* CShape::hit_handle(point p) const
{
    // When handles overlap, the first in vector order wins.
    for (const auto& handle : handles_) {
        if (handle->contains(p))
            return handle.get();
    }
    return nullptr;
}

CGrabHandle* CShape::hit_body(point p)
{
    // The drag baseline is reset to the press point. With a press at (10,10), a move of the body
    // to (15,12) gives handle_moved a step of (5,2).
    body_.place(p);
    last_drag_ = p;
    return &body_;
}

point CShape::take_drag_step(point to)
{
    // The step is measured from the previous move, not from the press, so each move is applied
    // once.
    const point step {saturated(static_cast<long long>(to.x) - last_drag_.x),
        saturated(static_cast<long long>(to.y) - last_drag_.y)};
    last_drag_ = to;
    return step;
}

void CShape::set_handle_count(std::size_t count)
{
    // New handles belong to this shape and start at the origin; the caller places them. Shrinking
    // destroys the extra handles.
    while (handles_.size() < count)
        handles_.push_back(std::make_unique<CGrabHandle>(*this, point {}));
    handles_.resize(count);
}

// Rectangle.

void CRectShape::draw(platform::gfx::painter& painter) const
{
    const paint_point outline[] {{rect_.left, rect_.top}, {rect_.right, rect_.top}, {rect_.right, rect_.bottom},
        {rect_.left, rect_.bottom}};
    painter.outline(outline, black);
    // The fill starts one pixel in from the left and top edges; the +1 is done in long long so
    // INT_MAX does not wrap.
    painter.fill_rect({saturated(rect_.left + 1LL), saturated(rect_.top + 1LL), rect_.right, rect_.bottom}, shape_fill);
    CShape::draw(painter);
}

void CRectShape::place_handles()
{
    // The order is top-left, top-right, bottom-right, bottom-left, so handle i's opposite corner
    // is (i+2)%4 and its neighbours are (i+1)%4 and (i+3)%4.
    set_handle_count(4);
    handles_[0]->place({rect_.left, rect_.top});
    handles_[1]->place({rect_.right, rect_.top});
    handles_[2]->place({rect_.right, rect_.bottom});
    handles_[3]->place({rect_.left, rect_.bottom});
}

void CRectShape::handle_moved(CGrabHandle& handle)
{
    if (&handle == &body_) {
        // A body drag moves both corners by the same clamped step.
        const point step = take_drag_step(handle.at());
        const point top_left = shifted({rect_.left, rect_.top}, step);
        const point bottom_right = shifted({rect_.right, rect_.bottom}, step);
        rect_ = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
        place_handles();
        return;
    }
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        if (handles_[i].get() != &handle)
            continue;
        const point moved = handle.at();
        const point opposite = handles_[(i + 2) % 4]->at();
        // min and max keep left <= right and top <= bottom even when a corner is dragged past its
        // opposite. With the opposite at (10,10) and the moved corner at (5,20), the rectangle
        // becomes {5,10,10,20}.
        rect_ = {std::min(moved.x, opposite.x), std::min(moved.y, opposite.y), std::max(moved.x, opposite.x),
            std::max(moved.y, opposite.y)};
        // The neighbours take one axis from each of the two corners, so the four handles still
        // form the rectangle. A handle keeps its index after a crossing, and its opposite stays
        // (i+2)%4.
        handles_[(i + 1) % 4]->place({opposite.x, moved.y});
        handles_[(i + 3) % 4]->place({moved.x, opposite.y});
        return;
    }
}

CGrabHandle* CRectShape::hit_test(point p)
{
    // Handles are tested before the body, so a handle on the edge is grabbed instead of the whole
    // shape starts moving.
    if (auto* handle = hit_handle(p))
        return handle;
    return hit_rectangle(rect_, p) ? hit_body(p) : nullptr;
}

void CRectShape::sync_text(bool to_text)
{
    // Shapes without a record, such as the placeholder, have nothing to sync.
    if (!record())
        return;
    if (to_text) {
        record()->shape = "rect";
        record()->coords = joined_numbers({rect_.left, rect_.top, rect_.right, rect_.bottom});
        return;
    }
    const auto numbers = read_coords(record()->coords);
    // Missing numbers read as 0, so "1,2,3" gives {1,2,3,0}.
    rect_ = {coord_at(numbers, 0), coord_at(numbers, 1), coord_at(numbers, 2), coord_at(numbers, 3)};
    place_handles();
}

void CRectShape::start_creation(point p)
{
    // The rectangle starts with no size, and all four handles sit on the press point.
    rect_ = {p.x, p.y, p.x, p.y};
    place_handles();
}

CGrabHandle* CRectShape::continue_creation(point p)
{
    // Only right and bottom follow the mouse, unordered; handles 1 and 3 stay put until the
    // returned handle is moved through move_to. start_creation must run first so that handle 2
    // exists.
    rect_.right = p.x;
    rect_.bottom = p.y;
    handles_[2]->place(p);
    return handles_[2].get();
}

paint_box CRectShape::region() const
{
    // min and max cover a rectangle whose corners are not yet in order during creation; the +1
    // takes in the outline's right and bottom pixels.
    const paint_box own {std::min(rect_.left, rect_.right), std::min(rect_.top, rect_.bottom),
        saturated(std::max(rect_.left, rect_.right) + 1LL), saturated(std::max(rect_.top, rect_.bottom) + 1LL)};
    return union_of(own, CShape::region());
}

// Circle.

void CCircleShape::draw(platform::gfx::painter& painter) const
{
    const auto [x, y, r] = circle_;
    // For r = 10 at x = 0, the outline box runs from -10 to 11.
    painter.ellipse_outline({saturated(static_cast<long long>(x) - r), saturated(static_cast<long long>(y) - r),
                                saturated(static_cast<long long>(x) + r + 1), saturated(static_cast<long long>(y) + r + 1)},
        black);
    const long long left = static_cast<long long>(x) - r + 1;
    const long long top = static_cast<long long>(y) - r + 1;
    // With those same numbers the fill box runs from -9 to 8.
    const long long size = 2LL * r - 3;
    painter.fill_ellipse({saturated(left), saturated(top), saturated(left + size), saturated(top + size)}, shape_fill);
    CShape::draw(painter);
}

void CCircleShape::place_handles()
{
    set_handle_count(4);
    const auto [x, y, r] = circle_;
    // The handles sit on the rim at top, right, bottom and left, in that order.
    handles_[0]->place({x, saturated(static_cast<long long>(y) - r)});
    handles_[1]->place({saturated(static_cast<long long>(x) + r), y});
    handles_[2]->place({x, saturated(static_cast<long long>(y) + r)});
    handles_[3]->place({saturated(static_cast<long long>(x) - r), y});
}

void CCircleShape::handle_moved(CGrabHandle& handle)
{
    if (&handle == &body_) {
        const point centre = shifted({circle_.x, circle_.y}, take_drag_step(handle.at()));
        circle_.x = centre.x;
        circle_.y = centre.y;
    } else {
        // Any rim handle sets the radius to its truncated distance from the centre. Dragging the
        // top handle to (3,4) around (0,0) gives radius 5, and place_handles then snaps it back to
        // (0,-5).
        circle_.radius = truncated_distance({circle_.x, circle_.y}, handle.at());
    }
    place_handles();
}

CGrabHandle* CCircleShape::hit_test(point p)
{
    if (auto* handle = hit_handle(p))
        return handle;
    return hit_circle(circle_, p) ? hit_body(p) : nullptr;
}

void CCircleShape::sync_text(bool to_text)
{
    if (!record())
        return;
    if (to_text) {
        record()->shape = "circ";
        // Writes "circ" and "x,y,r" from the current geometry.
        record()->coords = joined_numbers({circle_.x, circle_.y, circle_.radius});
        return;
    }
    const auto numbers = read_coords(record()->coords);
    circle_ = {coord_at(numbers, 0), coord_at(numbers, 1), coord_at(numbers, 2)};
    place_handles();
}

void CCircleShape::start_creation(point p)
{
    // The radius starts at 0, so all four handles sit on the centre.
    circle_ = {p.x, p.y, 0};
    place_handles();
}

CGrabHandle* CCircleShape::continue_creation(point p)
{
    circle_.radius = truncated_distance({circle_.x, circle_.y}, p);
    // Handle 0 is put at the mouse itself, not on its axis; the next move_to sends it through
    // handle_moved, which re-places all four.
    handles_[0]->place(p);
    return handles_[0].get();
}

paint_box CCircleShape::region() const
{
    const auto [x, y, r] = circle_;
    const paint_box own {saturated(static_cast<long long>(x) - r), saturated(static_cast<long long>(y) - r),
        saturated(static_cast<long long>(x) + r), saturated(static_cast<long long>(y) + r)};
    // The own box is widened by 4 on each side before the handles' boxes are joined in.
    return union_of(grown(own, 4), CShape::region());
}

// Polygon.

std::vector<point> CPolygonShape::points() const
{
    std::vector<point> points;
    points.reserve(handles_.size());
    for (const auto& handle : handles_)
        points.push_back(handle->at());
    return points;
}

void CPolygonShape::draw(platform::gfx::painter& painter) const
{
    if (!handles_.empty()) {
        std::vector<paint_point> corners;
        for (const auto& handle : handles_)
            corners.push_back(to_paint(handle->at()));
        // Even-odd matches the rule hit_test uses, so the painted inside is the clickable inside.
        painter.fill_polygon(corners, shape_fill, platform::gfx::fill_rule::even_odd);
        painter.outline(corners, black);
    }
    CShape::draw(painter);
}

void CPolygonShape::handle_moved(CGrabHandle& handle)
{
    if (&handle != &body_)
        return; // a corner is its handle: it has moved already
    const point step = take_drag_step(handle.at());
    // Each corner moves by the same clamped step through place, which does not call back here.
    for (auto& corner : handles_)
        corner->place(shifted(corner->at(), step));
}

CGrabHandle* CPolygonShape::hit_test(point p)
{
    if (auto* handle = hit_handle(p))
        return handle;
    // Under even-odd, the centre of a self-crossing star does not count as a hit.
    return hit_polygon(points(), p, fill_rule::even_odd) ? hit_body(p) : nullptr;
}

void CPolygonShape::sync_text(bool to_text)
{
    if (!record())
        return;
    if (to_text) {
        std::string coords;
        for (const auto& handle : handles_) {
            if (!coords.empty())
                coords += ',';
            // Corners (1,2) and (3,4) give "1,2,3,4"; with no handles the coords are empty.
            coords += std::to_string(handle->at().x) + "," + std::to_string(handle->at().y);
        }
        record()->shape = "poly";
        record()->coords = std::move(coords);
        return;
    }
    // Every point the map gives is kept, as many as it holds.
    const auto corners = points_of(read_coords(record()->coords, every_coord), every_coord);
    // Handles are added or dropped to match the corner count before they are placed in order.
    set_handle_count(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
        handles_[i]->place(corners[i]);
}

void CPolygonShape::start_creation(point p)
{
    // The press point becomes the only corner.
    set_handle_count(1);
    handles_[0]->place(p);
}

CGrabHandle* CPolygonShape::continue_creation(point p)
{
    // Each call appends one corner at the point, and that new handle is the one dragged next.
    handles_.push_back(std::make_unique<CGrabHandle>(*this, p));
    handles_.back()->place(p);
    return handles_.back().get();
}

paint_box CPolygonShape::region() const
{
    // With no corners there is no own box, and only the handles' region is left.
    if (handles_.empty())
        return CShape::region();
    paint_box own {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const auto& handle : handles_)
        own = union_of(own, {handle->at().x, handle->at().y, handle->at().x, handle->at().y});
    return union_of(grown(own, 4), CShape::region());
}

std::unique_ptr<CShape> make_shape(shape_kind kind, area_record* record)
{
    switch (kind) {
    case shape_kind::rectangle:
        return std::make_unique<CRectShape>(record);
    case shape_kind::circle:
        return std::make_unique<CCircleShape>(record);
    case shape_kind::polygon:
        return std::make_unique<CPolygonShape>(record);
    case shape_kind::none:
        break;
    }
    // Kinds not matched above, including none, get the base CShape, which draws only selected
    // handles and is never hit.
    return std::make_unique<CShape>(record);
}

}
