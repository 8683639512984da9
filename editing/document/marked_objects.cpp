/*
 * Finds, makes and edits marked objects. A marked object is a stretch between a start-marker
 * comment and an end-marker comment, or an OBJECT element, and holds a picture, a link or both.
 * walk_right goes right from the selection, or from just behind an element, until it reaches an
 * end marker or an OBJECT's end, noting the first picture and the first link it passes.
 * find_marked_object then walks left from the same point to look for the start marker. The
 * resulting marked_object (start and end pointers, picture, link) is used by the selection helpers
 * that widen deletes to whole objects, delete around object edges, and place inserts and pastes
 * beside objects. Every entry point needs pair.document.
 */
#include "editing/document/marked_objects.h"

#include "core/markup/ascii.h"
#include "core/vocab/object_kinds.h"

#include <memory>
#include <utility>
#include <vector>

namespace editing {

using html::adjacency;
using html::context;
using html::element_ptr;
using html::facet;
using html::pointer_ptr;
using platform::com::failed;

namespace {

// The texts written into the comments that open and close a newly made object.
constexpr std::string_view start_marker_text = "--Quorbis-object-start--";
constexpr std::string_view end_marker_text = "--Quorbis-object-end--";

// Null-safe; the tag name is compared with case ignored.
bool is_tag(const element_ptr& e, std::string_view name) { return e && core::equal_ignoring_case(e->tag_name(), name); }

// Returns the element only when it has that facet; otherwise null.
element_ptr as_facet(const element_ptr& e, facet kind) { return e && e->has(kind) ? e : nullptr; }

// How the right walk ended.
enum class walk_end { none, end_marker, object_end };

// The OBJECT is set only when the walk ended at an OBJECT's end.
struct right_walk {
    walk_end how = walk_end::none;
    element_ptr object; // the OBJECT whose end was met
};

// found is cleared first, so a walk that returns none leaves it empty. s stays at the starting
// point (the range's start, or just behind the element), and w moves right one item per step.
right_walk walk_right(const document_pair& pair, const html::text_range* range, const element_ptr& element, marked_object& found)
{
    found = {};
    if (!pair.document || (!range && !element))
        return {};
    auto& markup = pair.document->markup();
    pointer_ptr s = markup.create_pointer();
    pointer_ptr w = markup.create_pointer();
    if (range) {
        if (failed(markup.move_pointers_to_range(*range, *s, *w)) || failed(w->move_to_pointer(*s)))
            return {};
    } else if (failed(s->move_adjacent_to_element(element, adjacency::after_end))
        || failed(w->move_adjacent_to_element(element, adjacency::after_end))) {
        return {};
    }
    element_ptr image;
    element_ptr anchor;
    right_walk result;
    for (;;) {
        context what = context::none;
        element_ptr passed;
        if (failed(w->right(true, what, &passed)) || what == context::none)
            return {};
        if (what == context::text || !passed)
            continue;
        const int marker = passed->tag_name() == "!" ? classify_object_comment(passed) : 0;
        // Meeting a start marker first means the starting point lies before an object, not inside
        // one.
        if (marker == 1)
            return {};
        if (marker == 2) {
            result.how = walk_end::end_marker;
            break;
        }
        if (passed->tag_name() == "!")
            continue;
        // Entering a link or an OBJECT means another object begins ahead, so the starting point is
        // not inside one.
        if (what == context::enter_scope) {
            if (is_tag(passed, "A") || is_tag(passed, "OBJECT"))
                return {};
        } else if (what == context::exit_scope) {
            if (is_tag(passed, "BODY"))
                return {};
            if (is_tag(passed, "OBJECT")) {
                result = {walk_end::object_end, passed};
                break;
            }
            // The first element left on the way is the link candidate; the first element without
            // scope is the picture candidate. Each is kept only if it has the matching facet.
            if (!anchor)
                anchor = passed;
        } else if (what == context::no_scope && !image) {
            image = passed;
        }
    }
    found.image = as_facet(image, facet::image);
    found.anchor = as_facet(anchor, facet::anchor);
    // On success, end stands behind the end marker or behind the OBJECT's closing tag.
    found.start = s;
    found.end = w;
    return result;
}

}

std::string get_element_object_id(const element_ptr& e)
{
    html::value v;
    // Any result other than S_OK, including other success codes, gives an empty id.
    if (!e || e->get_attribute("quorbis_id", v) != html::S_OK)
        return {};
    return v.to_text();
}

int get_element_object_kind(const element_ptr& image, const element_ptr& anchor)
{
    int kind = core::unknown;
    int number = 0;
    // The link's id is preferred over the picture's. kind starts as core::unknown, and that value
    // is returned unless read_object_id sets it.
    read_object_id(anchor ? anchor : image, kind, number);
    return kind;
}

std::string find_object_element(element_ptr e, std::string& tag_name, element_ptr& found)
{
    found = nullptr;
    // tag_name must hold e's tag name on entry; it is updated in place as the climb goes up to the
    // parent elements, and it stops at an object tag or BODY.
    while (e && !is_object_tag(tag_name) && !core::equal_ignoring_case(tag_name, "BODY")) {
        e = e->parent();
        if (!e)
            return {};
        tag_name = e->tag_name();
    }
    if (!e || !is_object_tag(tag_name))
        return {};
    std::string id = get_element_object_id(e);
    // found is set only when the object element has a non-empty id.
    if (!id.empty())
        found = e;
    return id;
}

bool find_marked_object_end(const document_pair& pair, const html::text_range* range, const element_ptr& element, marked_object& found)
{
    // True when the walk ends at either an end marker or an OBJECT's end.
    return walk_right(pair, range, element, found).how != walk_end::none;
}

bool find_marked_object(const document_pair& pair, const html::text_range* range, const element_ptr& element, marked_object& found)
{
    const right_walk right = walk_right(pair, range, element, found);
    if (right.how == walk_end::none)
        return false;
    element_ptr image;
    element_ptr anchor;
    bool marked = false;
    for (;;) {
        context what = context::none;
        element_ptr passed;
        // Walks left from the right walk's starting point; this moves found.start as it goes.
        if (failed(found.start->left(true, what, &passed)))
            return false;
        if (what == context::none || is_tag(passed, "BODY"))
            break;
        if (what == context::text || !passed)
            continue;
        if (what == context::no_scope) {
            // Walking left, any marker stops the walk. A start marker makes the object marked, and
            // found.start then stands before it.
            if (passed->tag_name() == "!") {
                // An end marker on the way belongs to an object before this one.
                const int marker = classify_object_comment(passed);
                if (marker == 1)
                    marked = true;
                if (marker != 0)
                    break;
                continue;
            }
            if (!image)
                image = passed;
        } else if (!anchor && passed->has(facet::anchor)) {
            anchor = passed;
        }
    }
    if (!marked) {
        // No start marker of its own: an end marker marks nothing, an OBJECT spans itself.
        if (right.how == walk_end::end_marker)
            return false;
        // found.start has already moved during the left walk, so it is reset to just before the
        // OBJECT.
        if (failed(found.start->move_adjacent_to_element(right.object, adjacency::before_begin)))
            return false;
        return true;
    }
    // Whatever the right walk found is kept; the left walk only fills a picture or link that is
    // still missing.
    if (!found.image)
        found.image = as_facet(image, facet::image);
    if (!found.anchor)
        found.anchor = anchor;
    return true;
}

bool find_object_at_selection(const document_pair& pair, marked_object& found)
{
    std::shared_ptr<html::text_range> range;
    element_ptr parent;
    if (!get_selection_range(pair, range, parent))
        return false;
    // The parent element is used only when there is no text range, as with a control selection.
    return find_marked_object(pair, range.get(), range ? nullptr : parent, found);
}

bool is_selection_in_marked_object(const document_pair& pair)
{
    std::shared_ptr<html::text_range> range;
    element_ptr parent;
    if (!get_selection_range(pair, range, parent))
        return false;
    marked_object found;
    // Uses only the right walk: the selection counts as inside when an end lies ahead of it with
    // no start marker in between.
    return find_marked_object_end(pair, range.get(), range ? nullptr : parent, found);
}

namespace {

// A pointer at the first (`end` false) or last edge of the object's content: inside its link,
// else around its picture; null for an object with neither.
pointer_ptr content_edge(html::markup_services& markup, const marked_object& object, bool end)
{
    auto edge = markup.create_pointer();
    // The link is preferred over the picture. For a link the edges are inside its tags; for a
    // picture they are just outside it.
    const hresult placed = object.anchor
        ? edge->move_adjacent_to_element(object.anchor, end ? adjacency::before_end : adjacency::after_begin)
        : object.image ? edge->move_adjacent_to_element(object.image, end ? adjacency::after_end : adjacency::before_begin)
                       : html::E_FAIL;
    return failed(placed) ? nullptr : edge;
}

// The marked object around the pointer, when the pointer stands on the outer side of the
// object's content edge (at or before its start, or at or after its end).
bool object_outside_of_content(const document_pair& pair, const html::markup_pointer& at, bool end, marked_object& found)
{
    auto& markup = pair.document->markup();
    auto range = pair.document->selection()->create_range();
    // The object is found from a caret-sized range at the pointer.
    if (!range || failed(markup.move_range_to_pointers(at, at, *range)) || !find_marked_object(pair, range.get(), nullptr, found))
        return false;
    const auto edge = content_edge(markup, found, end);
    bool outside = false;
    // For the end edge the test is edge <= at; for the start edge it is at <= edge. Example: a
    // caret between a link's closing tag and the end marker is outside at the end.
    return edge && !failed(end ? edge->is_left_of_or_equal_to(at, outside) : at.is_left_of_or_equal_to(*edge, outside)) && outside;
}

// The marked link object whose text holds the pointer (its edges included), if any.
bool object_holding(const document_pair& pair, const html::markup_pointer& at, marked_object& found)
{
    auto& markup = pair.document->markup();
    auto range = pair.document->selection()->create_range();
    if (!range || failed(markup.move_range_to_pointers(at, at, *range)) || !find_marked_object(pair, range.get(), nullptr, found))
        return false;
    // Only objects with a link count here; a picture-only object never holds the pointer.
    if (!found.anchor)
        return false;
    const auto first = content_edge(markup, found, false);
    const auto last = content_edge(markup, found, true);
    bool after_first = false;
    bool before_last = false;
    // Both edges count as inside: first <= at <= last.
    return first && last && !failed(first->is_left_of_or_equal_to(at, after_first)) && after_first
        && !failed(at.is_left_of_or_equal_to(*last, before_last)) && before_last;
}

// Whether the two found objects are one: they start at the same marker.
bool same_object(const marked_object& a, const marked_object& b)
{
    bool same = false;
    // Two objects are the same when their start pointers are equal; a failed comparison counts as
    // different.
    return !failed(a.start->is_equal_to(*b.start, same)) && same;
}

// The ends of a selection of text that holds something; false for a caret, a control
// selection or none.
bool text_selection_ends(const document_pair& pair, std::shared_ptr<html::text_range>& range, pointer_ptr& start,
    pointer_ptr& end)
{
    if (!pair.document || is_control_selection(pair))
        return false;
    range = get_selection_text_range(pair);
    if (!range)
        return false;
    auto& markup = pair.document->markup();
    start = markup.create_pointer();
    end = markup.create_pointer();
    bool caret = false;
    // The two ends must differ, so a caret gives false.
    return !failed(markup.move_pointers_to_range(*range, *start, *end)) && !failed(start->is_equal_to(*end, caret)) && !caret;
}

}

bool take_whole_objects_at_selection_ends(const document_pair& pair)
{
    std::shared_ptr<html::text_range> range;
    pointer_ptr start;
    pointer_ptr end;
    if (!text_selection_ends(pair, range, start, end))
        return false;
    auto& markup = pair.document->markup();
    marked_object first;
    marked_object last;
    // Each end that lies on the outer side of an object's content is moved out to that object's
    // marker.
    bool widen_start = object_outside_of_content(pair, *start, false, first);
    bool widen_end = object_outside_of_content(pair, *end, true, last);
    // An end inside the object whose content the other end starts (or ends) takes part of
    // the content only: the object stays, and so do its markers.
    const auto inside = [](const marked_object& object, const html::markup_pointer& at) {
        bool after_start = false;
        bool past_end = false;
        // An end counts as inside when it lies at or after the object's start and strictly before
        // its end.
        return !failed(object.start->is_left_of_or_equal_to(at, after_start)) && after_start
            && !failed(object.end->is_left_of_or_equal_to(at, past_end)) && !past_end;
    };
    const bool same = widen_start && widen_end && same_object(first, last);
    // Example: the selection starts before object A's content and ends inside A. Widening would
    // delete all of A, so the start stays.
    if (widen_start && !same && inside(first, *end))
        widen_start = false;
    if (widen_end && !same && inside(last, *start))
        widen_end = false;
    if (!widen_start && !widen_end)
        return false;
    // The widened range is selected, so the component's own delete then removes the markers along
    // with the content.
    return !failed(markup.move_range_to_pointers(widen_start ? *first.start : *start, widen_end ? *last.end : *end, *range))
        && !failed(range->select());
}

bool delete_across_object_edges(const document_pair& pair)
{
    std::shared_ptr<html::text_range> range;
    pointer_ptr start;
    pointer_ptr end;
    if (!text_selection_ends(pair, range, start, end))
        return false;
    auto& markup = pair.document->markup();
    marked_object first;
    marked_object last;
    const bool starts_inside = object_holding(pair, *start, first);
    const bool ends_inside = object_holding(pair, *end, last);
    // Nothing is done unless one end lies in a link object's text. When both ends lie in the same
    // object, the component's delete is used instead.
    if ((!starts_inside && !ends_inside) || (starts_inside && ends_inside && same_object(first, last)))
        return false;
    // The pieces, from the last to the first: the selected part of each object's content,
    // and what lies between the objects.
    std::vector<std::pair<pointer_ptr, pointer_ptr>> pieces;
    if (ends_inside)
        pieces.emplace_back(content_edge(markup, last, false), end);
    // The middle piece runs from behind the first object's end marker, or from the selection
    // start, to before the last object's start marker, or to the selection end. This way, neither
    // object's markers nor link is removed.
    const pointer_ptr& outside_from = starts_inside ? first.end : start;
    const pointer_ptr& outside_to = ends_inside ? last.start : end;
    bool in_order = false;
    // The middle piece is added only when it runs forward; objects that touch leave none.
    if (!failed(outside_from->is_left_of_or_equal_to(*outside_to, in_order)) && in_order)
        pieces.emplace_back(outside_from, outside_to);
    if (starts_inside)
        pieces.emplace_back(start, content_edge(markup, first, true));
    for (auto& [from, to] : pieces) {
        bool forward = false;
        if (!from || !to || failed(from->is_left_of_or_equal_to(*to, forward)))
            return false;
        // A piece that runs backward is skipped rather than treated as a failure.
        if (forward && failed(markup.remove(*from, *to)))
            return false;
    }
    // A true result tells the key handler the key has been handled.
    return collapse_selection_at(pair, *start);
}

bool get_insertion_pointers(const document_pair& pair, pointer_ptr& start, pointer_ptr& end)
{
    start = end = nullptr;
    if (!pair.document)
        return false;
    auto& markup = pair.document->markup();
    const auto range = get_selection_text_range(pair);
    marked_object object;
    if (!find_object_at_selection(pair, object)) {
        // With no object at the selection, the pointers are simply the selection's ends.
        if (!range)
            return false;
        start = markup.create_pointer();
        end = markup.create_pointer();
        if (failed(markup.move_pointers_to_range(*range, *start, *end))) {
            start = end = nullptr;
            return false;
        }
        return true;
    }
    bool before = false;
    if (range && (object.image || object.anchor)) {
        auto a = markup.create_pointer();
        auto b = markup.create_pointer();
        auto edge = markup.create_pointer();
        // The first content edge is taken just before the picture, or else just inside the link's
        // start.
        const hresult placed = object.image ? edge->move_adjacent_to_element(object.image, adjacency::before_begin)
                                            : edge->move_adjacent_to_element(object.anchor, adjacency::after_begin);
        if (failed(markup.move_pointers_to_range(*range, *a, *b)) || failed(placed) || failed(a->is_left_of_or_equal_to(*edge, before)))
            return false;
    }
    // A selection starting at or before that edge inserts before the object's start marker; any
    // other selection inserts after its end. Without a range, before stays false, so the insert
    // goes after the object.
    const pointer_ptr& at = before ? object.start : object.end;
    start = markup.create_pointer();
    end = markup.create_pointer();
    if (failed(start->move_to_pointer(*at)) || failed(end->move_to_pointer(*at))) {
        start = end = nullptr;
        return false;
    }
    return true;
}

namespace {

element_ptr insert_marker(html::markup_services& markup, std::string_view text, html::markup_pointer& at)
{
    element_ptr marker;
    // An empty comment element with the marker text is placed at the given pointer; the result is
    // null on failure.
    if (failed(markup.create_element(html::tag_id::comment, text, marker)) || failed(markup.insert_element(marker, at, at)))
        return nullptr;
    return marker;
}

}

element_ptr insert_element_at_selection(const document_pair& pair, html::tag_id id, bool mark)
{
    pointer_ptr start;
    pointer_ptr end;
    // Inside an object, the insertion pointers are moved to one side of it, so the new element
    // never splits an object.
    if (!pair.document || !get_insertion_pointers(pair, start, end))
        return nullptr;
    auto& markup = pair.document->markup();
    // With start held to the left and end to the right, both pointers stay outside the new
    // element. The markers inserted at them therefore go before and after it, not inside.
    start->set_gravity(html::gravity::left);
    end->set_gravity(html::gravity::right);
    element_ptr made;
    if (failed(markup.create_element(id, "", made)) || failed(markup.insert_element(made, *start, *end)))
        return nullptr;
    if (mark) {
        insert_marker(markup, start_marker_text, *start);
        insert_marker(markup, end_marker_text, *end);
    }
    return made;
}

void step_out_of_marked_object(const document_pair& pair)
{
    // Nothing moves unless a marked object's end lies ahead of the selection.
    if (!is_selection_in_marked_object(pair))
        return;
    html::pointer_ptr start;
    html::pointer_ptr end;
    // The caret goes to whichever side of the object get_insertion_pointers picks.
    if (get_insertion_pointers(pair, start, end))
        collapse_selection_at(pair, *start);
}

void step_out_at_object_edge(const document_pair& pair)
{
    if (!pair.document || is_control_selection(pair))
        return;
    const auto range = get_selection_text_range(pair);
    if (!range)
        return;
    auto& markup = pair.document->markup();
    auto caret = markup.create_pointer();
    auto end = markup.create_pointer();
    bool collapsed = false;
    // Acts only on a caret; a selection that holds text is left as it is.
    if (failed(markup.move_pointers_to_range(*range, *caret, *end)) || failed(caret->is_equal_to(*end, collapsed)) || !collapsed)
        return;
    marked_object found;
    // The end side is tested first. A caret at or past the content's end goes behind the end
    // marker; one at or before the content's start goes before the start marker.
    if (object_outside_of_content(pair, *caret, true, found))
        collapse_selection_at(pair, *found.end);
    else if (object_outside_of_content(pair, *caret, false, found))
        collapse_selection_at(pair, *found.start);
}

void paste_marked_html(const document_pair& pair, std::string_view html_text, bool mark)
{
    // A marked object of its own never goes inside another's link or markers.
    if (mark)
        step_out_of_marked_object(pair);
    const auto range = get_selection_text_range(pair);
    if (!range)
        return;
    // An unmarked paste goes straight into the selection, wherever it lies.
    if (!mark) {
        (void)range->paste_html(html_text);
        return;
    }
    auto& markup = pair.document->markup();
    auto a = markup.create_pointer();
    auto b = markup.create_pointer();
    if (failed(markup.move_pointers_to_range(*range, *a, *b)))
        return;
    // The start marker goes at the selection's start. The selection is then read again and
    // narrowed to begin just behind the marker, so the paste cannot replace it.
    const element_ptr start_marker = insert_marker(markup, start_marker_text, *a);
    if (!start_marker)
        return;
    // The paste replaces the selection from just behind the marker.
    const auto pasted = get_selection_text_range(pair);
    auto behind = markup.create_pointer();
    const bool placed = pasted && !failed(markup.move_pointers_to_range(*pasted, *a, *b))
        && !failed(behind->move_adjacent_to_element(start_marker, adjacency::after_end))
        && !failed(markup.move_range_to_pointers(*behind, *b, *pasted));
    if (!placed || failed(pasted->paste_html(html_text)) || failed(markup.move_pointers_to_range(*pasted, *a, *b))) {
        (void)markup.remove_element(start_marker);
        return;
    }
    // The end marker goes at the pasted content's end, as the range reports it after the paste.
    const element_ptr end_marker = insert_marker(markup, end_marker_text, *b);
    // The caret goes behind the object, so that typing does not replace it.
    if (end_marker && !failed(behind->move_adjacent_to_element(end_marker, adjacency::after_end))
        && !failed(markup.move_range_to_pointers(*behind, *behind, *pasted)))
        (void)pasted->select();
}

bool ensure_object_end_marker(const document_pair& pair, const element_ptr& element)
{
    if (!pair.document || !element)
        return false;
    marked_object ended;
    // When an end marker or an OBJECT's end already lies ahead of the element, nothing is written.
    if (find_marked_object_end(pair, nullptr, element, ended))
        return true;
    auto& markup = pair.document->markup();
    pointer_ptr after = markup.create_pointer();
    // Otherwise an end marker is written just behind the element.
    return !failed(after->move_adjacent_to_element(element, adjacency::after_end))
        && insert_marker(markup, end_marker_text, *after) != nullptr;
}

bool select_after_object(const document_pair& pair, const element_ptr& element)
{
    marked_object object;
    if (!pair.document || !element || !find_marked_object_end(pair, nullptr, element, object))
        return false;
    // The caret goes to the found end, behind the end marker or the OBJECT.
    return collapse_selection_at(pair, *object.end);
}

}
