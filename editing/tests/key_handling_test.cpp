/*
 * Exercises the editor's key handlers against loaded pages. The anchor keys treat a named anchor
 * as one unit. The block keys handle Delete, Backspace and Enter at object markers and block
 * edges. dispatch_key_down sends a key, by message kind, to its handler or leaves it for the
 * component. Each case calls a handler that reports whether it took the key; where it did not, the
 * component's own key_down runs. The body's HTML is then compared with the expected markup, which
 * the serializer writes with uppercase tags and CRLF between blocks.
 */
#include "editing/document/anchor_keys.h"
#include "editing/document/block_keys.h"
#include "editing/document/key_dispatch.h"
#include "editing/tests/document_fixture.h"

#include <algorithm>
#include <cctype>

namespace editing::testing {
namespace {

using namespace html;

struct key_fixture : document_fixture {
    // Collapses the selection at a pointer beside or inside the element, as the adjacency says.
    void caret(const std::string& id, adjacency where)
    {
        auto at = doc->markup().create_pointer();
        ASSERT_EQ(at->move_adjacent_to_element(by_id(id), where), S_OK) << id;
        place(*at);
    }
    // Collapsing to the start first turns move_start into a caret step of that many characters,
    // and the second collapse drops the end left behind.
    void caret_in_text(const std::string& id, long characters)
    {
        auto range = doc->selection()->create_range();
        ASSERT_EQ(range->move_to_element_text(by_id(id)), S_OK);
        range->collapse(true);
        range->move_start("character", characters);
        range->collapse(true);
        ASSERT_EQ(range->select(), S_OK);
    }
    // Passing the same pointer as both ends gives an empty range, that is, a caret.
    void place(const markup_pointer& at)
    {
        auto range = doc->selection()->create_range();
        ASSERT_EQ(doc->markup().move_range_to_pointers(at, at, *range), S_OK);
        ASSERT_EQ(range->select(), S_OK);
    }
    // Returns empty text when get_selection_text_range gives no range.
    std::string selected_text()
    {
        auto range = get_selection_text_range(pair());
        std::string text;
        if (range)
            range->text(text);
        return text;
    }
    // Types a letter where the caret now is, as the component would.
    void type(std::string_view text) { doc->input().type_text(text); }
};

using anchor_keys = key_fixture;

// The arrow keys step over the named anchor whole, and Delete before it or Backspace after it
// removes it together with its FONT. Keys it does not handle leave the caret for a typed Z to show
// where it stands.
TEST_F(anchor_keys, a_named_anchor_is_one_unit)
{
    const char* page = "<p id=\"p\"><span id=\"x\">x</span><a id=\"n\" name=\"mark\"><font id=\"f\">in</font></a><span id=\"y\">y</span></p>";
    struct row {
        const char* name;
        std::string id;
        adjacency where;
        int key;
        bool handled;
        const char* body; // after the key, and "Z" typed for other keys
    };
    // The key codes are the ones the row names give: 37 left, 39 right, 46 Delete, 8 Backspace, 65
    // a letter, 16 Shift.
    const row rows[] = {
        {"left after it", "n", adjacency::after_end, 37, true, nullptr},
        {"right before it", "n", adjacency::before_begin, 39, true, nullptr},
        {"delete before it", "n", adjacency::before_begin, 46, true,
            "<P id=\"p\"><SPAN id=\"x\">x</SPAN><SPAN id=\"y\">y</SPAN></P>"},
        {"backspace after it", "n", adjacency::after_end, 8, true,
            "<P id=\"p\"><SPAN id=\"x\">x</SPAN><SPAN id=\"y\">y</SPAN></P>"},
        {"a letter inside its FONT", "f", adjacency::after_begin, 65, false,
            "<P id=\"p\"><SPAN id=\"x\">x</SPAN>Z<A id=\"n\" name=\"mark\"><FONT id=\"f\">in</FONT></A><SPAN id=\"y\">y</SPAN></P>"},
        {"shift alone leaves the caret", "f", adjacency::after_begin, 16, false,
            "<P id=\"p\"><SPAN id=\"x\">x</SPAN><A id=\"n\" name=\"mark\"><FONT id=\"f\">Zin</FONT></A><SPAN id=\"y\">y</SPAN></P>"},
    };
    for (const row& r : rows) {
        load(page);
        caret(r.id, r.where);
        EXPECT_EQ(on_key_down(pair(), r.key), r.handled) << r.name;
        // An arrow leaves the body as it was, so the test instead checks that the caret sits just
        // past the anchor in the key's direction: before it for left, after it for right.
        if (r.key == 37 || r.key == 39) {
            auto expected = doc->markup().create_pointer();
            expected->move_adjacent_to_element(by_id("n"), r.key == 37 ? adjacency::before_begin : adjacency::after_end);
            auto range = get_selection_text_range(pair());
            auto at = doc->markup().create_pointer();
            auto end = doc->markup().create_pointer();
            doc->markup().move_pointers_to_range(*range, *at, *end);
            bool equal = false;
            at->is_equal_to(*expected, equal);
            EXPECT_TRUE(equal) << r.name;
            continue;
        }
        // Z is typed only for unhandled keys, to show where the caret was left.
        if (!r.handled)
            type("Z");
        EXPECT_EQ(body_html(), r.body) << r.name;
    }
}

// A link with an href and no name is not a unit. Delete over a selection inside it is refused and
// the component deletes just that selection. An arrow in the link and Delete in plain text are
// refused too, and an empty document pair returns false.
TEST_F(anchor_keys, links_without_a_name_and_plain_text_are_left_alone)
{
    load("<p><a id=\"l\" href=\"x.htm\">link</a> text</p>");
    caret_in_text("l", 1);
    auto range = get_selection_text_range(pair());
    range->move_end("character", 2);
    range->select();
    EXPECT_FALSE(on_key_down(pair(), 46));
    EXPECT_EQ(selected_text(), "in") << "the selection stays for the component";
    doc->input().key_down(46);
    EXPECT_EQ(body_html(), "<P><A href=\"x.htm\" id=\"l\">lk</A> text</P>") << "two characters go, no more";
    caret_in_text("l", 1);
    EXPECT_FALSE(on_key_down(pair(), 39));
    load("<p id=\"p\">plain</p>");
    caret_in_text("p", 2);
    EXPECT_FALSE(on_key_down(pair(), 46));
    EXPECT_FALSE(on_key_down(document_pair {}, 46));
}

// With Shift held, Shift and Shift+arrows are refused even at a bookmark, so the component can
// extend the selection. The same right arrow without Shift is taken.
TEST_F(anchor_keys, shift_and_shift_arrows_at_a_bookmark_leave_the_selection_to_grow)
{
    load("<p id=\"p\">ab<a id=\"n\" name=\"m\">c</a>de</p>");
    caret_in_text("p", 1);
    auto range = get_selection_text_range(pair());
    ASSERT_EQ(range->move_end("character", 2), S_OK);
    ASSERT_EQ(range->select(), S_OK);
    ASSERT_EQ(selected_text(), "bc");
    EXPECT_FALSE(on_key_down(pair(), 16, true));
    EXPECT_FALSE(on_key_down(pair(), 39, true));
    EXPECT_FALSE(on_key_down(pair(), 37, true));
    EXPECT_EQ(selected_text(), "bc") << "neither Shift nor Shift+arrow collapses the selection";
    caret("n", adjacency::before_begin);
    EXPECT_FALSE(on_key_down(pair(), 39, true));
    EXPECT_TRUE(on_key_down(pair(), 39));
}

using block_keys = key_fixture;

// An IMG between start and end comment markers, the form a marked object takes, with a span on
// each side.
constexpr const char* picture_page = "<p id=\"p\"><span id=\"a\">a</span><!--Quorbis-object-start--><img id=\"i\" src=\"p.gif\">"
                                     "<!--Quorbis-object-end--><span id=\"b\">b</span></p>";

// The first Backspace, passed as true, at the object's end selects it and is taken; with a
// selection present, the next one is refused. The component's Backspace then deletes the object
// with its markers. Delete, passed as false, from before the object does the same.
TEST_F(block_keys, delete_and_backspace_at_an_object_edge_select_it_first)
{
    load(picture_page);
    caret("b", adjacency::before_begin);
    ASSERT_TRUE(on_delete_key(pair(), true));
    // The object is selected as a text range, not as a control.
    EXPECT_EQ(doc->selection()->type(), "Text");
    EXPECT_FALSE(on_delete_key(pair(), true)) << "a selection is the component's to delete";
    doc->input().key_down(8);
    EXPECT_EQ(body_html(), "<P id=\"p\"><SPAN id=\"a\">a</SPAN><SPAN id=\"b\">b</SPAN></P>");

    load(picture_page);
    caret("a", adjacency::after_end);
    EXPECT_TRUE(on_delete_key(pair(), false));
    doc->input().key_down(46);
    EXPECT_EQ(body_html(), "<P id=\"p\"><SPAN id=\"a\">a</SPAN><SPAN id=\"b\">b</SPAN></P>");

    load("<p id=\"p\">ab<!--Quorbis-object-start--><a id=\"l\" href=\"x\">link</a><!--Quorbis-object-end--></p>");
    caret_in_text("l", 1);
    EXPECT_FALSE(on_delete_key(pair(), false)) << "inside the link text the step stays inside";
}

// An end marker with no start before it does not make an object, so nothing is selected and the
// key falls to the component.
TEST_F(block_keys, backspace_after_an_orphan_end_marker_selects_nothing)
{
    load("<p id=\"p\">head<!--Quorbis-object-end--><span id=\"b\">b</span></p>");
    caret("b", adjacency::before_begin);
    EXPECT_FALSE(on_delete_key(pair(), true));
    EXPECT_EQ(doc->selection()->type(), "None");
}

// on_enter_in_block splits at the caret into DIVs. An aligned DIV's new line keeps its align, and
// a P's halves become two DIVs inside the P. In a PRE inside a DIV the whole DIV splits, and the
// new DIV carries a PRE holding the rest of the line.
TEST_F(block_keys, enter_splits_blocks_into_divs)
{
    struct row {
        const char* name;
        const char* page;
        long at;
        const char* body;
    };
    const row rows[] = {
        {"end of an aligned DIV", "<div id=\"d\" align=\"center\">ab</div>", 2,
            "<DIV align=\"center\" id=\"d\">ab</DIV>\r\n<DIV align=\"center\">Z</DIV>"},
        {"middle of a P", "<p id=\"d\">ab</p>", 1, "<P id=\"d\">\r\n<DIV>a</DIV>\r\n<DIV>Zb</DIV></P>"},
        {"a line's end in a PRE of a DIV", "<div id=\"d\"><pre>ab\ncd</pre></div><p>after</p>", 2,
            "<DIV id=\"d\">\r\n<PRE>ab</PRE></DIV>\r\n<DIV>\r\n<PRE>Z\ncd</PRE></DIV>\r\n<P>after</P>"},
    };
    for (const row& r : rows) {
        load(r.page);
        caret_in_text("d", r.at);
        on_enter_in_block(pair());
        type("Z");
        EXPECT_EQ(body_html(), r.body) << r.name;
    }
    // A new line left empty holds its line with a break, so it shows before anything is
    // typed there; typed text takes the break's place.
    load("<div id=\"d\">ab</div>");
    caret_in_text("d", 2);
    on_enter_in_block(pair());
    EXPECT_EQ(body_html(), "<DIV id=\"d\">ab</DIV>\r\n<DIV><BR></DIV>");
    // A second Enter on the empty line adds a third DIV, and the second keeps its BR because
    // nothing was typed there.
    on_enter_in_block(pair());
    type("Z");
    EXPECT_EQ(body_html(), "<DIV id=\"d\">ab</DIV>\r\n<DIV><BR></DIV>\r\n<DIV>Z</DIV>");
    load("<p id=\"d\">ab</p>");
    caret_in_text("d", 1);
    // A P is not a DIV, so this Enter uses insert_line_break, which puts a single BR in mid-text.
    EXPECT_FALSE(is_selection_in_div(pair()));
    insert_line_break(pair());
    type("Z");
    EXPECT_EQ(body_html(), "<P id=\"d\">a<BR>Zb</P>");
    // At a line's end (white space, comments and the ends of inline elements aside) a
    // second break holds the new line open until something is typed there.
    const std::pair<const char*, const char*> ends[] = {
        {"<p id=\"d\">ab</p>", "<P id=\"d\">ab<BR><BR></P>"},
        {"<p id=\"d\"><b>ab</b> <!-- c --></p><p>next</p>", "<P id=\"d\"><B>ab<BR><BR></B> <!-- c --></P>\r\n<P>next</P>"},
        {"<p id=\"d\">ab<img src=\"x.gif\"></p>", "<P id=\"d\">ab<BR><IMG src=\"x.gif\"></P>"},
    };
    // In the third page the image after the caret means the line has not ended, so one BR is
    // enough.
    for (const auto& [page, expected] : ends) {
        load(page);
        caret_in_text("d", 2);
        insert_line_break(pair());
        EXPECT_EQ(body_html(), expected) << page;
    }
    // The loop leaves the image page loaded, and Z goes after its single BR.
    type("Z");
    EXPECT_EQ(body_html(), "<P id=\"d\">ab<BR>Z<IMG src=\"x.gif\"></P>");
    load("<p id=\"d\">ab</p>");
    caret_in_text("d", 2);
    insert_line_break(pair());
    type("Z");
    // Typing after the double break replaces the second BR with Z.
    EXPECT_EQ(body_html(), "<P id=\"d\">ab<BR>Z</P>");
}

// convert_enclosing_block with true makes the enclosing block a DIV, and a second call changes
// nothing; false turns it back into a P. When the caret is in the body's own text, the content is
// wrapped in a new block.
TEST_F(block_keys, single_spacing_switches_the_block_and_keeps_the_body)
{
    load("<p id=\"d\">ab</p>");
    caret_in_text("d", 1);
    convert_enclosing_block(pair(), true);
    EXPECT_EQ(body_html(), "<DIV>ab</DIV>");
    EXPECT_TRUE(is_selection_in_div(pair()));
    convert_enclosing_block(pair(), true);
    EXPECT_EQ(body_html(), "<DIV>ab</DIV>");
    convert_enclosing_block(pair(), false);
    EXPECT_EQ(body_html(), "<P>ab</P>");
    load("ab");
    auto range = doc->selection()->create_range();
    range->move_to_element_text(doc->body());
    range->collapse(true);
    range->select();
    convert_enclosing_block(pair(), false);
    EXPECT_EQ(body_html(), "<P>ab</P>") << "the BODY's content wrapped, the BODY kept";
}

using key_dispatch = key_fixture;

// Each row gives a key, its modifiers and the message kind, and says whether dispatch cancels the
// key and calls the paste callback. Ctrl+V, 86, and Shift+Insert, 45, paste through the callback.
// Enter is taken in a DIV under html, in any block under html_lite and as a line break under other
// kinds. It is left alone in a P under html and in a focused form field.
TEST_F(key_dispatch, keys_reach_their_handler_by_message_kind)
{
    struct row {
        const char* name;
        const char* page;
        message_kind kind;
        int key;
        bool ctrl;
        bool shift;
        bool focus_field;
        bool cancelled;
        bool pasted;
        const char* body; // after the key and "Z" typed; null: unchanged
    };
    const char* in_p = "<p id=\"d\">ab</p>";
    const char* in_div = "<div id=\"d\">ab</div>";
    const char* with_field = "<p id=\"d\">ab</p><input id=\"f\" type=\"text\">";
    const row rows[] = {
        {"Ctrl+V", in_p, message_kind::html, 86, true, false, false, true, true, nullptr},
        {"Shift+Insert", in_p, message_kind::other, 45, false, true, false, true, true, nullptr},
        {"Enter in a P", in_p, message_kind::html, 13, false, false, false, false, false, nullptr},
        {"Enter in a DIV", in_div, message_kind::html, 13, false, false, false, true, false, "<DIV id=\"d\">a</DIV>\r\n<DIV>Zb</DIV>"},
        {"Enter in a lite P", in_p, message_kind::html_lite, 13, false, false, false, true, false,
            "<P id=\"d\">\r\n<DIV>a</DIV>\r\n<DIV>Zb</DIV></P>"},
        {"Enter in text", in_p, message_kind::other, 13, false, false, false, true, false, "<P id=\"d\">a<BR>Zb</P>"},
        {"Enter in a form field", with_field, message_kind::other, 13, false, false, true, false, false, nullptr},
        {"Delete in text", in_p, message_kind::other, 46, false, false, false, false, false, nullptr},
        {"a letter", in_p, message_kind::html, 65, false, false, false, false, false, nullptr},
    };
    for (const row& r : rows) {
        load(r.page);
        caret_in_text("d", 1);
        // Focus moves into the text input, so Enter there belongs to the field.
        if (r.focus_field)
            ASSERT_EQ(by_id("f")->focus(), S_OK) << r.name;
        const std::string before = body_html();
        bool pasted = false;
        // The callback stands for the paste action and only records that it ran.
        EXPECT_EQ(dispatch_key_down(pair(), r.kind, r.key, r.ctrl, r.shift, [&] { pasted = true; }), r.cancelled) << r.name;
        EXPECT_EQ(pasted, r.pasted) << r.name;
        // A null body means the key must leave the page exactly as it was before.
        if (!r.body) {
            EXPECT_EQ(body_html(), before) << r.name;
            continue;
        }
        type("Z");
        EXPECT_EQ(body_html(), r.body) << r.name;
    }
}

// The component's own Enter splits the paragraph at the caret: inside a marked object that
// would part the object from its markers, so the break goes beside the object instead.
TEST_F(key_dispatch, enter_in_a_paragraph_breaks_beside_a_marked_object_not_inside_it)
{
    const std::string object = "<!--Quorbis-object-start--><A href=\"(qb_sendafriend)\" id=\"a\" quorbis_id=\"sendfriend1\">link</A><!--Quorbis-object-end-->";
    struct row {
        const char* name;
        long characters; // into the link's text
        const char* body; // after Enter and "Z" typed; @ stands for the object
    };
    const row rows[] = {
        {"at the link text's end", 4, "<P id=\"p\">ab@</P>\r\n<P>Zcd</P>"},
        {"inside the link text", 2, "<P id=\"p\">ab@</P>\r\n<P>Zcd</P>"},
        {"at the link text's start", 0, "<P id=\"p\">ab</P>\r\n<P>Z@cd</P>"},
    };
    for (const row& r : rows) {
        load("<p id=\"p\">ab" + object + "cd</p>");
        caret_in_text("a", r.characters);
        // Dispatch refuses Enter and the component's key_down splits the paragraph. At offset 0
        // the object moves to the new paragraph; at 2 or 4 it stays with the first.
        EXPECT_FALSE(dispatch_key_down(pair(), message_kind::html, 13, false, false, nullptr)) << r.name;
        EXPECT_TRUE(doc->input().key_down(13)) << r.name;
        type("Z");
        std::string body = r.body;
        body.replace(body.find('@'), 1, object);
        EXPECT_EQ(body_html(), body) << r.name;
    }
}

// A list or a table inside a DIV keeps its shape: Enter in an item or a cell is the
// component's (the list's next item, the cell's next line), in both message kinds; a DIV
// inside a cell still splits into DIV lines.
TEST_F(key_dispatch, enter_in_a_list_item_or_cell_inside_a_div_leaves_the_list_or_table_whole)
{
    struct row {
        const char* page;
        const char* body; // after Enter and "Z" typed at the end of "ab"
    };
    const row rows[] = {
        {"<div><ul><li id=\"x\">ab</li><li>cd</li></ul></div>", "<DIV>\r\n<UL>\r\n<LI id=\"x\">ab</LI>\r\n<LI>Z</LI>\r\n<LI>cd</LI></UL></DIV>"},
        {"<div><ol><li><b id=\"x\">ab</b></li></ol></div>", "<DIV>\r\n<OL>\r\n<LI><B id=\"x\">ab</B></LI>\r\n<LI><B>Z</B></LI></OL></DIV>"},
        {"<div><table><tr><td id=\"x\">ab</td><td>cd</td></tr></table></div>",
            "<DIV>\r\n<TABLE>\r\n<TR>\r\n<TD id=\"x\">\r\n<P>ab</P>\r\n<P>Z</P></TD>\r\n<TD>cd</TD></TR></TABLE></DIV>"},
    };
    // Every row is run under both html kinds.
    for (const message_kind kind : {message_kind::html, message_kind::html_lite})
        for (const row& r : rows) {
            load(r.page);
            caret_in_text("x", 2);
            EXPECT_FALSE(dispatch_key_down(pair(), kind, 13, false, false, nullptr)) << r.page;
            EXPECT_TRUE(doc->input().key_down(13)) << r.page;
            type("Z");
            EXPECT_EQ(body_html(), r.body) << r.page;
        }
    // A DIV inside a cell still splits into DIVs, so here dispatch takes the Enter itself.
    load("<table><tr><td><div id=\"x\">ab</div></td></tr></table>");
    caret_in_text("x", 2);
    EXPECT_TRUE(dispatch_key_down(pair(), message_kind::html, 13, false, false, nullptr));
    type("Z");
    EXPECT_EQ(body_html(), "<TABLE>\r\n<TR>\r\n<TD>\r\n<DIV id=\"x\">ab</DIV>\r\n<DIV>Z</DIV></TD></TR></TABLE>");
}

// A selection holding the whole content of a marked object (Home and Shift+End over a line
// with a link select inside the link) deletes the object with its markers: an emptied link
// would still be sent. One holding part of it deletes that part only.
TEST_F(key_dispatch, deleting_an_objects_whole_content_takes_the_object)
{
    const std::string object = "<!--Quorbis-object-start--><A href=\"(qb_sendafriend)\" id=\"a\" quorbis_id=\"sendfriend1\">link</A><!--Quorbis-object-end-->";
    const std::string page = "<p id=\"p\"><span id=\"l\">ab</span>" + object + "<span id=\"r\">cd</span></p>";
    enum class at { link_start, link_end, in_link, before_object, after_object };
    struct row {
        const char* name;
        at from;
        at to;
        int key;
        const char* body; // @ stands for the object; null: the object is gone
    };
    const row rows[] = {
        {"the link's whole text", at::link_start, at::link_end, 46, nullptr},
        {"the same by Backspace", at::link_start, at::link_end, 8, nullptr},
        {"from before the object to its text's end", at::before_object, at::link_end, 46, nullptr},
        {"from its text's start to after the object", at::link_start, at::after_object, 46, nullptr},
        {"the text's start to its middle", at::link_start, at::in_link, 46, "nk"},
        {"the text's middle to its end", at::in_link, at::link_end, 46, "li"},
    };
    // Returns the positioning status so that ASSERT stops a bad row. before_object is the end of
    // span l and after_object the start of span r, both outside the markers.
    const auto place = [&](at where, markup_pointer& p) {
        switch (where) {
        case at::link_start: return p.move_adjacent_to_element(by_id("a"), adjacency::after_begin);
        case at::link_end: return p.move_adjacent_to_element(by_id("a"), adjacency::before_end);
        case at::before_object: return p.move_adjacent_to_element(by_id("l"), adjacency::before_end);
        case at::after_object: return p.move_adjacent_to_element(by_id("r"), adjacency::after_begin);
        case at::in_link: break;
        }
        // in_link falls through to here: a caret two characters into the link text, between li and
        // nk.
        auto range = doc->selection()->create_range();
        range->move_to_element_text(by_id("a"));
        range->move_start("character", 2);
        range->collapse(true);
        return doc->markup().move_pointers_to_range(*range, p, p);
    };
    for (const row& r : rows) {
        load(page);
        auto from = doc->markup().create_pointer();
        auto to = doc->markup().create_pointer();
        ASSERT_EQ(place(r.from, *from), S_OK) << r.name;
        ASSERT_EQ(place(r.to, *to), S_OK) << r.name;
        auto range = doc->selection()->create_range();
        ASSERT_EQ(doc->markup().move_range_to_pointers(*from, *to, *range), S_OK) << r.name;
        ASSERT_EQ(range->select(), S_OK);
        // Dispatch returns false in every row, and the component's own key_down performs the
        // delete.
        EXPECT_FALSE(dispatch_key_down(pair(), message_kind::html, r.key, false, false, nullptr)) << r.name;
        doc->input().key_down(r.key);
        std::string expected = r.body ? "<P id=\"p\"><SPAN id=\"l\">ab</SPAN>" + object + "<SPAN id=\"r\">cd</SPAN></P>"
                                      : "<P id=\"p\"><SPAN id=\"l\">ab</SPAN><SPAN id=\"r\">cd</SPAN></P>";
        // For a partial selection the remaining link text replaces link: nk when li was selected,
        // and li when nk was.
        if (r.body)
            expected.replace(expected.find(">link<") + 1, 4, r.body);
        EXPECT_EQ(body_html(), expected) << r.name;
    }
}

// Shift+Enter breaks the line where it is, in a DIV as in a paragraph, in both kinds of message.
TEST_F(key_dispatch, shift_enter_breaks_the_line_in_any_block)
{
    for (const message_kind kind : {message_kind::html, message_kind::html_lite})
        for (const char* block : {"div", "p"}) {
            load(std::string("<") + block + " id=\"x\">abcd</" + block + ">");
            caret_in_text("x", 2);
            EXPECT_FALSE(dispatch_key_down(pair(), kind, 13, false, true, nullptr)) << block;
            doc->input().key_down(13, false, true, false);
            std::string tag = block;
            std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            EXPECT_EQ(body_html(), "<" + tag + " id=\"x\">ab<BR>cd</" + tag + ">") << block;
        }
}

// A selection over part of a link object and the text beside it (or part of a second link)
// takes what it holds and leaves each object whole in its markers.
TEST_F(key_dispatch, deleting_across_an_objects_edge_leaves_the_object_whole)
{
    // Builds a marked link; id a is given hyperlink2 in its id attribute, and any other id
    // hyperlink5.
    const auto object = [](const char* id, const char* text) {
        return std::string("<!--Quorbis-object-start--><A href=\"http://x/\" id=\"") + id + "\" quorbis_id=\"hyperlink"
            + (id[0] == 'a' ? "2" : "5") + "\">" + text + "</A><!--Quorbis-object-end-->";
    };
    const std::string page = "<p id=\"p\">ab" + object("a", "Link") + "cd" + object("b", "Call") + "ef</p>";
    struct row {
        const char* name;
        const char* from_id;
        long from;
        const char* to_id;
        long to;
        int key;
        std::string body;
    };
    const row rows[] = {
        {"from the text before into a link", "p", 1, "a", 2, 46, "<P id=\"p\">a" + object("a", "nk") + "cd" + object("b", "Call") + "ef</P>"},
        {"from a link into the text after", "a", 2, "p", 7, 8, "<P id=\"p\">ab" + object("a", "Li") + "d" + object("b", "Call") + "ef</P>"},
        {"from one link into the next", "a", 2, "b", 2, 46, "<P id=\"p\">ab" + object("a", "Li") + object("b", "ll") + "ef</P>"},
    };
    for (const row& r : rows) {
        load(page);
        // Returns a pointer that many characters into the element's text; the range's end pointer
        // is discarded.
        const auto place = [&](const char* id, long characters) {
            auto range = doc->selection()->create_range();
            EXPECT_EQ(range->move_to_element_text(by_id(id)), S_OK);
            range->collapse(true);
            range->move_start("character", characters);
            range->collapse(true);
            auto at = doc->markup().create_pointer();
            auto unused = doc->markup().create_pointer();
            doc->markup().move_pointers_to_range(*range, *at, *unused);
            return at;
        };
        const auto from = place(r.from_id, r.from);
        const auto to = place(r.to_id, r.to);
        auto range = doc->selection()->create_range();
        ASSERT_EQ(doc->markup().move_range_to_pointers(*from, *to, *range), S_OK);
        ASSERT_EQ(range->select(), S_OK);
        // The component gets the key only when dispatch refuses it, as it would in the editor.
        if (!dispatch_key_down(pair(), message_kind::html, r.key, false, false, nullptr))
            doc->input().key_down(r.key);
        EXPECT_EQ(body_html(), r.body) << r.name;
    }
}

// The caret at the start or end of formatting beside an object (text typed after a picture
// with a font set stands in its own element) reaches the object: the key takes it (a marked
// object selected first, as at its markers), never the object with a letter beyond it.
TEST_F(key_dispatch, a_key_at_the_edge_of_formatting_beside_an_object_takes_the_object_alone)
{
    const std::string picture = "<!--Quorbis-object-start--><IMG src=\"x.gif\" quorbis_id=\"picture1\"><!--Quorbis-object-end-->";
    const std::string link = "<!--Quorbis-object-start--><A href=\"http://x/\" quorbis_id=\"hyperlink2\">Lin</A><!--Quorbis-object-end-->";
    struct row {
        const char* name;
        std::string page;
        long characters; // the caret, into the text of the element "c"
        int key;
        // Marked objects take two presses, the first selecting the object and the second deleting
        // it; unmarked ones go with a single press.
        int presses;
        const char* body;
    };
    const row rows[] = {
        {"Backspace after a picture", "<p id=\"p\">ab" + picture + "<b id=\"c\">cd</b></p>", 0, 8, 2,
            "<P id=\"p\">ab<B id=\"c\">cd</B></P>"},
        {"Backspace after a link", "<p id=\"p\">ab" + link + "<b id=\"c\">cd</b></p>", 0, 8, 2,
            "<P id=\"p\">ab<B id=\"c\">cd</B></P>"},
        {"Backspace after an unmarked field", "<p id=\"p\">ab<input><font id=\"c\" color=\"red\">cd</font></p>", 0, 8, 1,
            "<P id=\"p\">ab<FONT color=\"red\" id=\"c\">cd</FONT></P>"},
        {"Delete before a picture", "<p id=\"p\"><b id=\"c\">ab</b>" + picture + "cd</p>", 2, 46, 2,
            "<P id=\"p\"><B id=\"c\">ab</B>cd</P>"},
        {"Delete before an unmarked picture", "<p id=\"p\"><b id=\"c\">ab</b><img src=\"x.gif\">cd</p>", 2, 46, 1,
            "<P id=\"p\"><B id=\"c\">ab</B>cd</P>"},
        {"Delete before text", "<p id=\"p\"><b id=\"c\">ab</b>cd</p>", 2, 46, 1, "<P id=\"p\"><B id=\"c\">ab</B>d</P>"},
        {"Backspace after text", "<p id=\"p\">ab<b id=\"c\">cd</b></p>", 0, 8, 1, "<P id=\"p\">a<B id=\"c\">cd</B></P>"},
    };
    for (const row& r : rows) {
        load(r.page);
        caret_in_text("c", r.characters);
        for (int press = 0; press < r.presses; ++press)
            if (!dispatch_key_down(pair(), message_kind::html, r.key, false, false, nullptr))
                doc->input().key_down(r.key);
        EXPECT_EQ(body_html(), r.body) << r.name;
    }
}

// A bookmark the program wrote stands between object markers: its keys treat the markers as
// part of it, so it goes whole with them, and what is typed or broken goes outside them.
TEST_F(key_dispatch, a_marked_bookmark_is_one_unit_with_its_markers)
{
    const std::string bookmark = "<!--Quorbis-object-start--><A id=\"n\" name=\"mark1\">&nbsp;&nbsp;</A><!--Quorbis-object-end-->";
    const std::string page = "<p id=\"p\"><span id=\"x\">ab</span>" + bookmark + "<span id=\"y\">cd</span></p>";
    enum class at { in_text, text_end, before_object, after_object };
    struct row {
        const char* name;
        at where;
        int key;
        const char* body; // after one press, and "H" typed for a letter; @ stands for the bookmark
    };
    const row rows[] = {
        {"a letter inside it", at::in_text, 'H', "<P id=\"p\"><SPAN id=\"x\">ab</SPAN>H@<SPAN id=\"y\">cd</SPAN></P>"},
        {"Backspace at its text's end", at::text_end, 8, "<P id=\"p\"><SPAN id=\"x\">ab</SPAN><SPAN id=\"y\">cd</SPAN></P>"},
        {"Delete before it", at::before_object, 46, "<P id=\"p\"><SPAN id=\"x\">ab</SPAN><SPAN id=\"y\">cd</SPAN></P>"},
        {"Backspace after it", at::after_object, 8, "<P id=\"p\"><SPAN id=\"x\">ab</SPAN><SPAN id=\"y\">cd</SPAN></P>"},
        {"Enter inside it", at::in_text, 13, "<P id=\"p\"><SPAN id=\"x\">ab</SPAN></P>\r\n<P>@<SPAN id=\"y\">cd</SPAN></P>"},
    };
    for (const row& r : rows) {
        load(page);
        switch (r.where) {
        // One character into the bookmark's text falls between its two spaces, and two reaches its
        // end.
        case at::in_text: caret_in_text("n", 1); break;
        case at::text_end: caret_in_text("n", 2); break;
        case at::before_object: caret("x", adjacency::after_end); break;
        case at::after_object: caret("y", adjacency::before_begin); break;
        }
        if (!dispatch_key_down(pair(), message_kind::html, r.key, false, false, nullptr))
            doc->input().key_down(r.key);
        // The letter's key code is its character 'H'; after dispatch, H is typed where the caret
        // ended, which is before the bookmark.
        if (r.key == 'H')
            type("H");
        std::string body = r.body;
        if (const auto object = body.find('@'); object != std::string::npos)
            body.replace(object, 1, bookmark);
        EXPECT_EQ(body_html(), body) << r.name;
    }
}

// With the image selected as a control, Enter is refused under html but cancelled under html_lite,
// and Backspace is refused. The page stays unchanged because only dispatch ran.
TEST_F(key_dispatch, a_selected_control_takes_no_key_but_enter_outside_html)
{
    load("<p id=\"d\">a<img id=\"i\" src=\"p.gif\"></p>");
    ASSERT_EQ(doc->selection()->select_control(by_id("i")), S_OK);
    EXPECT_FALSE(dispatch_key_down(pair(), message_kind::html, 13, false, false, nullptr));
    EXPECT_TRUE(dispatch_key_down(pair(), message_kind::html_lite, 13, false, false, nullptr));
    EXPECT_FALSE(dispatch_key_down(pair(), message_kind::html, 8, false, false, nullptr));
    EXPECT_EQ(body_html(), "<P id=\"d\">a<IMG id=\"i\" src=\"p.gif\"></P>");
}

}
}
