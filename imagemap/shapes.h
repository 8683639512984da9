#pragma once

// The shapes of the image-map editor: rectangle, circle and polygon areas that draw
// themselves over the picture, answer which grab handle or body lies under the mouse,
// follow a dragged handle, give the box to repaint, and convert their geometry to and
// from the coords text of their area record.

#include "imagemap/areas.h"
#include "platform/gfx/painter.h"

#include <memory>
#include <vector>

namespace imagemap {

using platform::gfx::paint_box;

// The half-transparent light grey inside every shape.
inline constexpr platform::gfx::argb shape_fill = 0x80c8c8c8;

class CShape;

// A point of a shape the mouse can drag: 6 by 6 pixels around it.
class CGrabHandle {
public:
    CGrabHandle(CShape& owner, point at) : owner_(&owner), at_(at) { }

    point at() const { return at_; }
    CShape& owner() const { return *owner_; }
    // Inside the box from (x-3, y-3) to (x+3, y+3), right and bottom outside.
    bool contains(point p) const;
    paint_box region() const;
    // The square outline in the pen with a white 4 by 4 square inside.
    void draw(platform::gfx::painter& painter) const;
    // Sets the point and tells the owning shape.
    void move_to(point p);
    // Sets the point only (the shape places its own handles).
    void place(point p) { at_ = p; }

private:
    CShape* owner_;
    point at_;
};

// The base of the shapes, and the empty placeholder a deleted shape leaves: it draws
// nothing, is never hit and has no record.
class CShape {
public:
    explicit CShape(area_record* record = nullptr) : body_(*this, {}), record_(record) { }
    virtual ~CShape() = default;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;

    // The shape over the picture, then its handles when selected.
    virtual void draw(platform::gfx::painter& painter) const;
    virtual void handle_moved(CGrabHandle&) { }
    virtual void place_handles() { }
    // The handle under the point (handles first, then the body); null for none.
    virtual CGrabHandle* hit_test(point) { return nullptr; }
    // To text: the record's shape word and coords from the geometry; else the geometry
    // from the record's coords.
    virtual void sync_text(bool) { }
    virtual void start_creation(point) { }
    // The handle the mouse drags from now on.
    virtual CGrabHandle* continue_creation(point) { return nullptr; }
    // The box that covers what the shape paints: its own and, when selected, its handles'.
    virtual paint_box region() const;

    bool selected() const { return selected_; }
    void set_selected(bool selected) { selected_ = selected; }
    area_record* record() const { return record_; }
    const std::vector<std::unique_ptr<CGrabHandle>>& handles() const { return handles_; }
    CGrabHandle& body() { return body_; }

protected:
    // The body handle hit at the point: it becomes the last drag point.
    CGrabHandle* hit_body(point p);
    // The handle under the point, in order; null for none.
    CGrabHandle* hit_handle(point p) const;
    // The drag's step since the last drag point, which becomes the new one.
    point take_drag_step(point to);
    void set_handle_count(std::size_t count);
    std::vector<std::unique_ptr<CGrabHandle>> handles_;
    CGrabHandle body_;
    point last_drag_;

private:
    bool selected_ = false;
    area_record* record_;
};

class CRectShape final : public CShape {
public:
    using CShape::CShape;
    void draw(platform::gfx::painter& painter) const override;
    void handle_moved(CGrabHandle& handle) override;
    void place_handles() override;
    CGrabHandle* hit_test(point p) override;
    void sync_text(bool to_text) override;
    void start_creation(point p) override;
    CGrabHandle* continue_creation(point p) override;
    paint_box region() const override;
    rectangle bounds() const { return rect_; }

private:
    rectangle rect_;
};

class CCircleShape final : public CShape {
public:
    using CShape::CShape;
    void draw(platform::gfx::painter& painter) const override;
    void handle_moved(CGrabHandle& handle) override;
    void place_handles() override;
    CGrabHandle* hit_test(point p) override;
    void sync_text(bool to_text) override;
    void start_creation(point p) override;
    CGrabHandle* continue_creation(point p) override;
    paint_box region() const override;
    circle geometry() const { return circle_; }

private:
    circle circle_;
};

// Its points are its handles, in order.
class CPolygonShape final : public CShape {
public:
    using CShape::CShape;
    void draw(platform::gfx::painter& painter) const override;
    void handle_moved(CGrabHandle& handle) override;
    CGrabHandle* hit_test(point p) override;
    void sync_text(bool to_text) override;
    void start_creation(point p) override;
    CGrabHandle* continue_creation(point p) override;
    paint_box region() const override;
    std::vector<point> points() const;
};

// A shape of the kind for a record (none: the placeholder), not yet synced from its text.
std::unique_ptr<CShape> make_shape(shape_kind kind, area_record* record);

// The smallest box holding both.
paint_box union_of(const paint_box& a, const paint_box& b);

}
