#pragma once

// The system's marked objects in the editing document: an object's markup between an
// object-start and an object-end marker comment, its IMG, A or OBJECT carrying "quorbis_id".
// Finding the object around a position, choosing where new content goes, and inserting
// elements and HTML as marked objects.

#include "editing/document/editing_commands.h"

#include <string>
#include <string_view>

namespace editing {

// A marked object found around a position: its picture and link (null when it has none) and
// two pointers, just left of the object and just right of it, markers included.
struct marked_object {
    html::element_ptr image;
    html::element_ptr anchor;
    html::pointer_ptr start;
    html::pointer_ptr end;
};

// The "quorbis_id" value; empty for a null element or one without it.
std::string get_element_object_id(const html::element_ptr& e);
// The kind (0-6) of the anchor's id, else the image's; 7 for none.
int get_element_object_kind(const html::element_ptr& image, const html::element_ptr& anchor);
// The id of the nearest IMG, A or OBJECT at or above the element (below the BODY), which
// goes to `found`; empty when it has none. `tag_name` follows the walk.
std::string find_object_element(html::element_ptr e, std::string& tag_name, html::element_ptr& found);

// From a text range's start, or right after an element: whether the object-end marker (or
// an OBJECT's end) comes before any object-start marker, A or OBJECT start and the BODY's end.
bool find_marked_object_end(const document_pair& pair, const html::text_range* range, const html::element_ptr& element,
    marked_object& found);
// Whether the position lies inside a marked object, with the object's whole span. An end
// marker that no start marker precedes marks nothing; an OBJECT without markers is its own
// span.
bool find_marked_object(const document_pair& pair, const html::text_range* range, const html::element_ptr& element,
    marked_object& found);
bool find_object_at_selection(const document_pair& pair, marked_object& found);
bool is_selection_in_marked_object(const document_pair& pair);

// Where new content goes: the selection, or, inside a marked object, right before it (the
// caret at or before its picture or link text) or right after it.
bool get_insertion_pointers(const document_pair& pair, html::pointer_ptr& start, html::pointer_ptr& end);
// A new element around the content at the insertion pointers, between markers with `mark`;
// null on failure.
html::element_ptr insert_element_at_selection(const document_pair& pair, html::tag_id id, bool mark);
// Moves a caret inside a marked object to where new content would go: before the object when
// it stands at or before its picture or link text, else after it.
void step_out_of_marked_object(const document_pair& pair);
// Moves a caret that stands at or before the content of a marked object to just before the
// object, and one at or after its content to just after it: what is typed there then stays
// out of the object's link and markers. A caret inside the content stays.
void step_out_at_object_edge(const document_pair& pair);
// Pastes HTML at the selection, between markers with `mark` (the caret then behind the end
// marker, and a caret inside a marked object first stepped out of it); a failed paste leaves
// no marker. Nothing happens with a control selection.
void paste_marked_html(const document_pair& pair, std::string_view html_text, bool mark);
// Widens a selection whose start stands at or before the content of a marked object to the
// object's start marker, and one whose end stands at or after an object's content to its end
// marker, so that deleting the selection takes such objects whole: an emptied link would
// still be sent. False when the selection was left as it was.
bool take_whole_objects_at_selection_ends(const document_pair& pair);
// Deletes a selection that crosses the edge of a marked object's content, one end inside the
// content and the other outside the object (or inside another's): what it holds of each
// object's content goes, and so does what lies outside, while each object keeps its element
// and markers. The caret goes where the selection began. False when the selection crosses
// no such edge.
bool delete_across_object_edges(const document_pair& pair);
// Puts an object-end marker right after the element unless its object's end marker follows
// already (find_marked_object_end); false when it could not.
bool ensure_object_end_marker(const document_pair& pair, const html::element_ptr& element);
// Collapses the selection right behind the object whose element this is (behind its end
// marker), so that what is typed next follows the object; false when it has no end.
bool select_after_object(const document_pair& pair, const html::element_ptr& element);

}
