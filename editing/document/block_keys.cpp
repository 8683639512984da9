/*
 * Helps the editor handle Enter, line breaks, Delete and Backspace around blocks.
 * find_enclosing_block walks up from the insertion point to the nearest DIV, P or BODY, and the
 * Enter, conversion and DIV-test functions all start from that block. on_delete_key looks one step
 * past a collapsed caret and selects a marked object the key would cross into or out of, so the
 * key takes it whole. on_enter_in_block cuts the block's content into DIVs at the caret.
 * insert_line_break and convert_enclosing_block insert a BR or a DIV or P, then set the caret.
 */
#include "editing/document/block_keys.h"

#include "core/markup/ascii.h"
#include "editing/document/marked_objects.h"

#include <algorithm>

namespace editing {

using html::adjacency;
using html::context;
using html::element_ptr;
using html::pointer_ptr;
using platform::com::failed;

namespace {

// These are the blocks that Enter splits and that conversion replaces; BODY counts, so a caret
// directly in the page body still finds a block.
bool is_block_tag(std::string_view tag)
{
    return core::equal_ignoring_case(tag, "div") || core::equal_ignoring_case(tag, "p") || core::equal_ignoring_case(tag, "body");
}

// Elements inside a line: a line goes on across their edges.
bool is_inline_tag(std::string_view tag)
{
    static constexpr std::string_view inline_tags[] = {"A", "ABBR", "ACRONYM", "B", "BDO", "BIG", "CITE", "CODE", "DFN", "EM",
        "FONT", "I", "KBD", "LABEL", "NOBR", "Q", "S", "SAMP", "SMALL", "SPAN", "STRIKE", "STRONG", "SUB", "SUP", "TT", "U", "VAR"};
    // Case is ignored, so "b" matches the list's "B".
    return std::any_of(std::begin(inline_tags), std::end(inline_tags), [&](std::string_view t) { return core::equal_ignoring_case(tag, t); });
}

// Elements a line ends at: it goes on below them, or they hold lines of their own.
bool ends_lines(std::string_view tag)
{
    static constexpr std::string_view line_tags[] = {"ADDRESS", "BLOCKQUOTE", "BODY", "CENTER", "DD", "DIR", "DIV", "DL", "DT", "FORM",
        "H1", "H2", "H3", "H4", "H5", "H6", "HR", "HTML", "LI", "MENU", "OL", "P", "PRE", "TABLE", "TD", "TH", "TR", "UL"};
    return std::any_of(std::begin(line_tags), std::end(line_tags), [&](std::string_view t) { return core::equal_ignoring_case(tag, t); });
}

// Whether nothing a reader would see follows a place up to the end of its line: only the
// edges of inline elements and comments before a block, the end of one, or the page's end.
bool ends_its_line(const document_pair& pair, const html::markup_pointer& from)
{
    auto& markup = pair.document->markup();
    auto p = markup.create_pointer();
    auto before = markup.create_pointer();
    // The walk uses its own copy, so the caller's pointer stays put; before trails p by one step,
    // so each text run can be read as before..p.
    if (failed(p->move_to_pointer(from)))
        return false;
    while (true) {
        context what = context::none;
        element_ptr passed;
        if (failed(before->move_to_pointer(*p)) || failed(p->right(true, what, &passed)))
            return false;
        const std::string tag = passed ? passed->tag_name() : std::string();
        switch (what) {
        // Nothing further to the right means the page's end, where the line plainly ends.
        case context::none:
            return true;
        case context::text: {
            // White space alone at a line's end shows nothing.
            auto range = pair.document->selection()->create_range();
            std::string text;
            if (!range || failed(markup.move_range_to_pointers(*before, *p, *range)) || failed(range->text(text))
                || text.find_first_not_of(" \t\r\n") != std::string::npos)
                return false;
            break;
        }
        // A no-scope item other than a comment ("!"), such as an image, is visible, so the line
        // does not end here.
        case context::no_scope:
            if (tag != "!")
                return false;
            break;
        case context::enter_scope:
            // Entering a non-inline element decides it: in "<br>|</b><div>", leaving B goes on and
            // entering DIV returns true, while a tag in neither list returns false.
            if (!is_inline_tag(tag))
                return ends_lines(tag);
            break;
        case context::exit_scope:
            // Leaving a non-inline element, such as the P that holds the place, ends the line.
            if (!is_inline_tag(tag))
                return true;
            break;
        }
    }
}

}

bool find_enclosing_block(const document_pair& pair, pointer_ptr& start, std::string& tag_name, element_ptr& block)
{
    // All three outputs are cleared first, so on a false return none of them is left set.
    start = nullptr;
    tag_name.clear();
    block = nullptr;
    pointer_ptr end;
    if (!pair.document || !get_insertion_pointers(pair, start, end))
        return false;
    element_ptr e = start->current_scope();
    std::string tag = e ? e->tag_name() : std::string();
    // An element with an empty tag name stops the walk as well as a missing parent, both giving
    // false.
    while (!tag.empty()) {
        if (is_block_tag(tag)) {
            tag_name = tag;
            block = e;
            return true;
        }
        e = e->parent();
        if (!e)
            return false;
        tag = e->tag_name();
    }
    return false;
}

bool is_line_in_list_or_table(const document_pair& pair)
{
    // Where Enter makes a list's next item or a cell's next line; splitting the block around
    // them into DIVs would cut the list or the table in two.
    static constexpr std::string_view structure[] = {"LI", "DT", "DD", "UL", "OL", "DL", "DIR", "MENU", "TD", "TH",
        "CAPTION", "TR", "TBODY", "THEAD", "TFOOT", "TABLE"};
    pointer_ptr start;
    pointer_ptr end;
    if (!pair.document || !get_insertion_pointers(pair, start, end))
        return false;
    // The nearest DIV, P or BODY stops the walk first, so a list or table outside that block does
    // not count: a P inside a TD gives false.
    for (element_ptr e = start->current_scope(); e; e = e->parent()) {
        const std::string tag = e->tag_name();
        if (tag.empty() || is_block_tag(tag))
            return false;
        if (std::any_of(std::begin(structure), std::end(structure), [&](std::string_view t) { return core::equal_ignoring_case(tag, t); }))
            return true;
    }
    return false;
}

bool is_selection_in_div(const document_pair& pair)
{
    pointer_ptr start;
    std::string tag;
    element_ptr block;
    // Only the nearest block counts: a P inside a DIV gives false.
    return find_enclosing_block(pair, start, tag, block) && core::equal_ignoring_case(tag, "div");
}

bool on_delete_key(const document_pair& pair, bool backspace)
{
    if (!pair.document)
        return false;
    auto& markup = pair.document->markup();
    const auto range = get_selection_text_range(pair);
    if (!range)
        return false;
    auto left = markup.create_pointer();
    auto right = markup.create_pointer();
    left->set_gravity(html::gravity::left);
    right->set_gravity(html::gravity::right);
    bool caret = false;
    // Only a collapsed caret is handled here; with a real selection the key is left to the
    // component.
    if (failed(markup.move_pointers_to_range(*range, *left, *right)) || failed(left->is_equal_to(*right, caret)) || !caret)
        return false;
    // Backspace steps the left pointer leftwards and Delete the right one rightwards; the other
    // pointer stays at the caret.
    html::markup_pointer& moved = backspace ? *left : *right;
    // The caret at the edge of formatting (not a link's) stands where the formatting's edge is:
    // an object right outside the formatting is what the key reaches, not the formatting's
    // tag.
    for (;;) {
        context edge = context::none;
        element_ptr passed;
        const auto peeked = backspace ? moved.left(false, edge, &passed) : moved.right(false, edge, &passed);
        // The loop stops at anything but leaving an inline element, and leaving an A counts as
        // stopping, so a link's edge is never stepped over here.
        if (failed(peeked) || edge != context::exit_scope || !passed || core::equal_ignoring_case(passed->tag_name(), "A")
            || !is_inline_tag(passed->tag_name()))
            break;
        if (failed(backspace ? moved.left(true, edge) : moved.right(true, edge)))
            return false;
    }
    if (failed(markup.move_range_to_pointers(*left, *right, *range)))
        return false;
    marked_object before_step;
    // The range is still the collapsed caret, moved past any formatting edges, when the first test
    // is made.
    const bool inside_before = find_marked_object(pair, range.get(), nullptr, before_step);
    context what = context::none;
    // One step in the key's direction, then the range collapses to where the stepped pointer now
    // is, for the second test.
    const auto stepped = backspace ? left->left(true, what) : right->right(true, what);
    if (failed(stepped) || failed(markup.move_range_to_pointers(moved, moved, *range)))
        return false;
    marked_object after_step;
    const bool inside_after = find_marked_object(pair, range.get(), nullptr, after_step);
    const marked_object* select = nullptr;
    // Crossing into a marked object selects the object reached; crossing out of one selects the
    // object left. Inside both times or outside both times gives false, so the key acts normally.
    if (!inside_before && inside_after)
        select = &after_step;
    else if (inside_before && !inside_after)
        select = &before_step;
    if (!select)
        return false;
    // True cancels the key: the first press only selects the object, and a later press deletes
    // that selection.
    return !failed(markup.move_range_to_pointers(*select->start, *select->end, *range)) && !failed(range->select());
}

void on_enter_in_block(const document_pair& pair)
{
    pointer_ptr caret;
    std::string tag;
    element_ptr block;
    if (!find_enclosing_block(pair, caret, tag, block))
        return;
    auto& markup = pair.document->markup();
    caret->set_gravity(html::gravity::right);
    auto a = markup.create_pointer();
    a->set_gravity(html::gravity::right);
    auto e = markup.create_pointer();
    element_ptr after_part;
    // In a DIV the part from the caret to the DIV's end moves into a new DIV placed right after
    // it, so the DIV is split into two siblings.
    if (core::equal_ignoring_case(tag, "div")) {
        if (failed(a->move_adjacent_to_element(block, adjacency::after_end)) || failed(e->move_adjacent_to_element(block, adjacency::before_end)))
            return;
        move_range_into_new_div(pair, *a, *caret, *e, after_part);
        if (!after_part)
            return;
        // The old DIV keeps only what stood before the caret, possibly nothing, and is refreshed
        // for that.
        refresh_empty_element(pair, block);
        html::value align;
        // The new line keeps the block's alignment; a block without one gives none.
        if (block->has(html::facet::div) && after_part->has(html::facet::div) && !failed(block->get(html::facet::div, "align", align))
            && !align.to_text().empty())
            (void)after_part->put(html::facet::div, "align", align);
    } else {
        if (failed(a->move_adjacent_to_element(block, adjacency::after_begin)) || failed(e->move_adjacent_to_element(block, adjacency::before_end)))
            return;
        element_ptr before_part;
        // A P or BODY is not split: its content up to the caret becomes one DIV and the rest a
        // second, both inside it, so "ab|cd" in a P becomes two DIV lines inside the P.
        move_range_into_new_div(pair, *a, *a, *caret, before_part);
        if (!before_part)
            return;
        move_range_into_new_div(pair, *caret, *caret, *e, after_part);
        if (!after_part)
            return;
    }
    // The caret goes to the start of the second part, the new line.
    if (!failed(a->move_adjacent_to_element(after_part, adjacency::after_begin)))
        collapse_selection_at(pair, *a);
}

void insert_line_break(const document_pair& pair)
{
    const element_ptr br = insert_element_at_selection(pair, html::tag_id::br, false);
    if (!br)
        return;
    // A line break with nothing after it in its line shows no new line: a second one holds
    // the new line open (what is typed there takes its place), and the caret goes between.
    auto& markup = pair.document->markup();
    auto after = markup.create_pointer();
    element_ptr holder;
    if (!failed(after->move_adjacent_to_element(br, adjacency::after_end)) && ends_its_line(pair, *after)
        && !failed(markup.create_element(html::tag_id::br, "", holder)))
        (void)markup.insert_element(holder, *after, *after);
    (void)select_after_element(pair, br);
}

void convert_enclosing_block(const document_pair& pair, bool div)
{
    pointer_ptr start;
    std::string tag;
    element_ptr block;
    // When the block already has the wanted tag, nothing changes.
    if (!find_enclosing_block(pair, start, tag, block) || core::equal_ignoring_case(tag, div ? "div" : "p"))
        return;
    auto& markup = pair.document->markup();
    auto x = markup.create_pointer();
    x->set_gravity(html::gravity::right);
    auto y = markup.create_pointer();
    element_ptr made;
    // The new element wraps all of the block's content inside it; removing the old block's tags
    // then leaves "<p>text</p>" as "<div>text</div>".
    if (failed(x->move_adjacent_to_element(block, adjacency::after_begin)) || failed(y->move_adjacent_to_element(block, adjacency::before_end))
        || failed(markup.create_element(div ? html::tag_id::div : html::tag_id::p, "", made)) || failed(markup.insert_element(made, *x, *y)))
        return;
    refresh_empty_element(pair, made);
    // BODY is never removed, so its content is only wrapped in the new element.
    if (!core::equal_ignoring_case(tag, "body") && failed(markup.remove_element(block)))
        return;
    // The caret goes to the end of the new element's content.
    auto at = markup.create_pointer();
    if (!failed(at->move_adjacent_to_element(made, adjacency::before_end)))
        collapse_selection_at(pair, *at);
}

}
