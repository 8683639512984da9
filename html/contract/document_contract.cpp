#include "html/contract/document_contract.h"

#include <algorithm>
#include <cstring>

namespace html::contract {

void DocumentContract::SetUp()
{
    doc = GetParam().make(host, queue, clip);
    host.doc = doc.get();
}

void DocumentContract::TearDown()
{
    if (doc && GetParam().check)
        GetParam().check(*doc);
}

void DocumentContract::load(std::string_view html)
{
    ASSERT_EQ(doc->load_bytes(html), S_OK);
    queue.run_pending();
}

std::string DocumentContract::body_html() const
{
    std::string out;
    doc->body()->inner_html(out);
    return out;
}

std::string DocumentContract::body_html_on_one_line() const
{
    std::string out = body_html();
    std::erase(out, '\r');
    std::erase(out, '\n');
    return out;
}

element_ptr DocumentContract::by_id(std::string_view id) const { return doc->all()->item(id); }

void DocumentContract::select_text(std::string_view before, std::string_view selected)
{
    std::string text;
    doc->body()->inner_text(text);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
    std::string wanted = std::string(before) + std::string(selected);
    auto at = text.find(wanted);
    ASSERT_NE(at, std::string::npos) << "no \"" << wanted << "\" in \"" << text << "\"";
    long start = static_cast<long>(at + before.size());
    long end = start + static_cast<long>(selected.size());
    auto range = doc->selection()->create_range();
    ASSERT_TRUE(range);
    ASSERT_EQ(range->move_to_element_text(doc->body()), S_OK);
    range->collapse(true);
    ASSERT_EQ(range->move_end("character", end), S_OK);
    ASSERT_EQ(range->move_start("character", start), S_OK);
    ASSERT_EQ(range->select(), S_OK);
}

void DocumentContract::caret_in(std::string_view id, bool at_start)
{
    auto caret = doc->selection()->create_range();
    ASSERT_TRUE(caret);
    ASSERT_EQ(caret->move_to_element_text(by_id(id)), S_OK) << id;
    caret->collapse(at_start);
    ASSERT_EQ(caret->select(), S_OK);
}

hresult DocumentContract::exec(command id, const value* in)
{
    return doc->command_target().exec(edit_command_group, static_cast<int>(id), OLECMDEXECOPT_DONTPROMPTUSER, in, nullptr);
}

std::uint32_t DocumentContract::status(command id)
{
    std::uint32_t flags = 0;
    doc->command_target().query_status(edit_command_group, static_cast<int>(id), flags);
    return flags;
}

namespace {

std::string outer(const element_ptr& e)
{
    std::string out;
    e->outer_html(out);
    return out;
}

}

TEST_P(DocumentContract, ready_states_come_in_order_and_activation_once)
{
    ASSERT_EQ(doc->init_new(), S_OK);
    EXPECT_TRUE(host.states.empty()) << "states arrive through the queue, not at once";
    queue.run_pending();
    EXPECT_EQ(host.states, (std::vector<int> {1, 2, 3, 4}));
    EXPECT_EQ(host.seen_while_notified, (std::vector<int> {1, 2, 3, 4}));
    load("<p>again</p>");
    EXPECT_EQ(host.states, (std::vector<int> {1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(host.activations, 1);
    EXPECT_EQ(doc->ready_state(), 4);
    EXPECT_FALSE(doc->is_dirty());
}

TEST_P(DocumentContract, pages_survive_a_round_trip)
{
    struct sample {
        const char* html;
        const char* expected_body; // body inner HTML after reading
    };
    const sample samples[] = {
        {"<div contenteditable=\"false\">fixed</div>", "<DIV contenteditable=\"false\">fixed</DIV>"},
        {"<bgsound src=\"a.wav\" loop=\"-1\"><p>x</p>", "<BGSOUND src=\"a.wav\" loop=\"-1\">\r\n<P>x</P>"},
        {"<embed src=\"m.swf\">after", "<EMBED src=\"m.swf\">after"},
        {"<marquee behavior=scroll>run</marquee>", "<MARQUEE behavior=\"scroll\">run</MARQUEE>"},
        {"<p>a<o:p></o:p></p>", "<P>a<O:P></O:P></P>"},
        {"<table><form action=\"x\"><tr><td>c</td></tr></form></table>",
            "<TABLE>\r\n<FORM action=\"x\">\r\n<TR>\r\n<TD>c</TD></TR></FORM></TABLE>"},
        {"<pre>line 1\nline 2</pre>", "<PRE>line 1\nline 2</PRE>"},
        {"x<script>if (a < b)\n{ go(); }</script>", "x<SCRIPT>if (a < b)\n{ go(); }</SCRIPT>"},
        {"x&nbsp<script>s()</script>", "x&nbsp;<SCRIPT>s()</SCRIPT>"},
        {"<a href=\"a?x=1&copy=2\">l</a>", "<A href=\"a?x=1&amp;copy=2\">l</A>"},
        {"<p>&#150; &#x41; &reg; &bogus; &amp</p>", "<P>\xE2\x80\x93 A &reg; &amp;bogus; &amp;</P>"},
        // Known attributes are stored in the markup tokenizer's order, the one the page writer uses.
        {"<input type=checkbox checked>", "<INPUT checked type=\"checkbox\">"},
    };
    for (const sample& s : samples) {
        load(s.html);
        std::string once = body_html();
        EXPECT_EQ(once, s.expected_body) << s.html;
        std::string page = doc->html();
        load(page);
        EXPECT_EQ(doc->html(), page) << "written page reads back byte for byte: " << s.html;
    }
    load("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html><body>d</body></html>");
    EXPECT_EQ(doc->html().rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n<HTML>", 0), 0u) << doc->html();
}

TEST_P(DocumentContract, attributes_tell_absent_from_empty)
{
    load("<p id=\"p\" title=\"\">x</p>");
    auto p = by_id("p");
    ASSERT_TRUE(p);
    value v;
    EXPECT_EQ(p->get_attribute("title", v), S_OK);
    EXPECT_EQ(v, value(""));
    EXPECT_EQ(p->get_attribute("align", v), S_FALSE);
    EXPECT_TRUE(v.empty());
    bool removed = false;
    EXPECT_EQ(p->remove_attribute("ALIGN", removed), S_OK);
    EXPECT_FALSE(removed);
    EXPECT_EQ(p->remove_attribute("Title", removed), S_OK);
    EXPECT_TRUE(removed);
    EXPECT_EQ(p->set_attribute("Align", value("center"), attribute_keep_case), S_OK);
    // An added attribute takes its place in reading order, so the written element reads back the same.
    EXPECT_EQ(outer(p), "<P align=\"center\" id=\"p\">x</P>");
    EXPECT_TRUE(doc->is_dirty());
}

TEST_P(DocumentContract, pointer_sees_what_lies_on_each_side)
{
    load("<p id=\"p\">t<a href=\"h\">link</a><font color=red>f</font><img src=i><!--c-->end</p>");
    auto p = by_id("p");
    auto ptr = doc->markup().create_pointer();
    ASSERT_EQ(ptr->move_adjacent_to_element(p, adjacency::after_begin), S_OK);
    struct step {
        context what;
        const char* tag; // element passed, "" for none
        const char* text; // the run of text passed
    };
    const step rightwards[] = {
        {context::text, "", "t"}, {context::enter_scope, "A", ""}, {context::text, "", "link"},
        {context::exit_scope, "A", ""}, {context::enter_scope, "FONT", ""}, {context::text, "", "f"},
        {context::exit_scope, "FONT", ""}, {context::no_scope, "IMG", ""}, {context::no_scope, "!", ""},
        {context::text, "", "end"}, {context::exit_scope, "P", ""},
    };
    for (const step& s : rightwards) {
        context what = context::none;
        element_ptr passed;
        std::string text = "old";
        ASSERT_EQ(ptr->right(true, what, &passed, &text), S_OK);
        EXPECT_EQ(what, s.what);
        EXPECT_EQ(passed ? passed->tag_name() : std::string(), s.tag);
        EXPECT_EQ(text, s.text);
    }
    // From inside a text, the part on that side.
    select_text("tli", "");
    auto other = doc->markup().create_pointer();
    ASSERT_EQ(doc->markup().move_pointers_to_range(*doc->selection()->create_range(), *ptr, *other), S_OK);
    std::string text;
    context side = context::none;
    ASSERT_EQ(ptr->left(false, side, nullptr, &text), S_OK);
    EXPECT_EQ(text, "li");
    ASSERT_EQ(ptr->right(false, side, nullptr, &text), S_OK);
    EXPECT_EQ(text, "nk");
    // From behind an element, left enters its scope.
    ASSERT_EQ(ptr->move_adjacent_to_element(by_id("p")->all()->tags("A")->item(0L), adjacency::after_end), S_OK);
    context what = context::none;
    element_ptr passed;
    ASSERT_EQ(ptr->left(false, what, &passed), S_OK);
    EXPECT_EQ(what, context::enter_scope);
    EXPECT_EQ(passed->tag_name(), "A");
    EXPECT_EQ(ptr->current_scope()->tag_name(), "P");
}

TEST_P(DocumentContract, adjacency_places_pointers_around_an_element)
{
    load("<div id=\"d\">a<b id=\"b\">bold</b>z</div>");
    auto b = by_id("b");
    auto& m = doc->markup();
    const std::pair<adjacency, const char*> cases[] = {
        {adjacency::before_begin, "<DIV id=\"d\">a#<B id=\"b\">bold</B>z</DIV>"},
        {adjacency::after_begin, "<DIV id=\"d\">a<B id=\"b\">#bold</B>z</DIV>"},
        {adjacency::before_end, "<DIV id=\"d\">a<B id=\"b\">bold#</B>z</DIV>"},
        {adjacency::after_end, "<DIV id=\"d\">a<B id=\"b\">bold</B>#z</DIV>"},
    };
    for (auto& [where, expected] : cases) {
        auto ptr = m.create_pointer();
        ASSERT_EQ(ptr->move_adjacent_to_element(b, where), S_OK);
        ASSERT_EQ(m.insert_text("#", *ptr), S_OK);
        EXPECT_EQ(body_html(), expected);
        ASSERT_EQ(exec(command::undo), S_OK);
    }
}

TEST_P(DocumentContract, gravity_decides_which_side_of_inserted_content_a_pointer_keeps)
{
    // Two pointers at one place, one of each gravity; an edit at that place; where each
    // pointer ends, shown by inserting a mark at it.
    struct sample {
        const char* name;
        std::function<void(DocumentContract&, markup_pointer&)> edit;
        const char* left_mark;
        const char* right_mark;
    };
    const sample samples[] = {
        {"insert_text", [](DocumentContract& t, markup_pointer& at) { t.doc->markup().insert_text("new", at); },
            "<P id=\"p\">ab[L]new[R]cd</P>", ""},
        {"insert_element", [](DocumentContract& t, markup_pointer& at) {
             element_ptr br;
             t.doc->markup().create_element(tag_id::br, "", br);
             t.doc->markup().insert_element(br, at, at);
         }, "<P id=\"p\">ab[L]<BR>[R]cd</P>", ""},
        {"paste_html", [](DocumentContract& t, markup_pointer& at) {
             auto r = t.doc->selection()->create_range();
             t.doc->markup().move_range_to_pointers(at, at, *r);
             r->paste_html("<i>it</i>");
         }, "<P id=\"p\">ab[L]<I>it</I>[R]cd</P>", ""},
    };
    for (const sample& s : samples) {
        load("<p id=\"p\">abcd</p>");
        auto& m = doc->markup();
        auto l = m.create_pointer();
        auto r = m.create_pointer();
        auto work = m.create_pointer();
        l->set_gravity(gravity::left);
        r->set_gravity(gravity::right);
        auto range = doc->selection()->create_range();
        range->move_to_element_text(by_id("p"));
        range->move_start("character", 2);
        range->collapse(true);
        m.move_pointers_to_range(*range, *l, *work);
        r->move_to_pointer(*l);
        work->move_to_pointer(*l);
        s.edit(*this, *work);
        m.insert_text("[R]", *r);
        m.insert_text("[L]", *l);
        EXPECT_EQ(body_html(), s.left_mark) << s.name;
    }
}

TEST_P(DocumentContract, a_paste_over_the_selection_leaves_the_caret_behind_what_it_pasted)
{
    // The selection's own range pastes twice in a row; a paste through another range leaves
    // the selection where it was.
    struct sample {
        const char* selected;
        const char* after;
    };
    const sample samples[] = {
        {"", "<P>a<I>1</I><B>2</B>b</P>\r\n<P id=\"q\">cd</P>"},
        {"b", "<P>a<I>1</I><B>2</B></P>\r\n<P id=\"q\">cd</P>"},
    };
    for (const sample& s : samples) {
        load("<p>ab</p><p id=\"q\">cd</p>");
        select_text("a", s.selected);
        ASSERT_EQ(doc->selection()->create_range()->paste_html("<i>1</i>"), S_OK);
        EXPECT_EQ(doc->selection()->type(), "None") << s.selected;
        ASSERT_EQ(doc->selection()->create_range()->paste_html("<b>2</b>"), S_OK);
        EXPECT_EQ(body_html(), s.after) << s.selected;
    }
    load("<p>ab</p><p id=\"q\">cd</p>");
    select_text("a", "");
    auto elsewhere = doc->selection()->create_range();
    ASSERT_EQ(elsewhere->move_to_element_text(by_id("q")), S_OK);
    ASSERT_EQ(elsewhere->paste_html("<i>x</i>"), S_OK);
    ASSERT_EQ(doc->selection()->create_range()->paste_html("<b>2</b>"), S_OK);
    EXPECT_EQ(body_html(), "<P>a<B>2</B>b</P>\r\n<P id=\"q\"><I>x</I></P>");
}

TEST_P(DocumentContract, blocks_pasted_into_a_paragraph_split_it_as_a_page_read_again_would)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<ul><li>one</li><li>two</li></ul>",
            "<P id=\"p\">ab</P>\r\n<UL>\r\n<LI>one</LI>\r\n<LI>two</LI></UL>\r\n<P>Xcd</P>"},
        {"<p>one</p><p>two</p>", "<P id=\"p\">ab</P>\r\n<P>one</P>\r\n<P>two</P>\r\n<P>Xcd</P>"},
        {"<b>bold</b>", "<P id=\"p\">ab<B>bold</B>Xcd</P>"},
        {"<table><tr><td>t</td></tr></table>",
            "<P id=\"p\">ab</P>\r\n<TABLE>\r\n<TR>\r\n<TD>t</TD></TR></TABLE>\r\n<P>Xcd</P>"},
    };
    for (const auto& [fragment, after] : cases) {
        load("<p id=\"p\">abcd</p>");
        select_text("ab", "");
        ASSERT_EQ(doc->selection()->create_range()->paste_html(fragment), S_OK);
        doc->input().type_text("X");
        EXPECT_EQ(body_html(), after) << fragment;
        // What the editor shows is what the page, written and read again, gives.
        const std::string page = doc->html();
        load(page);
        EXPECT_EQ(body_html(), after) << fragment;
    }
    // On the empty line Enter made, the pasted paragraph takes the line's place.
    load("<p id=\"p\">text</p>");
    caret_in("p", false);
    doc->input().key_down(13);
    ASSERT_EQ(doc->selection()->create_range()->paste_html("<p>Pasted</p>"), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"p\">text</P>\r\n<P>Pasted</P>");
}

TEST_P(DocumentContract, a_caret_stays_a_caret_when_content_goes_in_where_it_stands)
{
    // A dialog rewrites the link the caret stands in: the caret goes behind the new content,
    // and the next key replaces nothing.
    struct sample {
        const char* name;
        std::function<void(DocumentContract&)> edit;
        const char* after;
    };
    const sample samples[] = {
        {"inner_html", [](DocumentContract& t) { t.by_id("a")->put_inner_html("<b>new</b>"); },
            "<P>x <A href=\"h\" id=\"a\"><B>new</B>T</A> y</P>"},
        {"inner_text", [](DocumentContract& t) { t.by_id("a")->put_inner_text("new"); },
            "<P>x <A href=\"h\" id=\"a\">newT</A> y</P>"},
    };
    for (const sample& s : samples) {
        load("<p>x <a id=\"a\" href=\"h\">link</a> y</p>");
        select_text("x li", "");
        s.edit(*this);
        EXPECT_EQ(doc->selection()->type(), "None") << s.name;
        doc->input().type_text("T");
        EXPECT_EQ(body_html(), s.after) << s.name;
    }
}

TEST_P(DocumentContract, remove_and_move_split_partly_covered_elements)
{
    load("<p id=\"p\">one <b>two three</b> four</p><p id=\"q\">five</p>");
    select_text("one t", "wo three fo");
    auto& m = doc->markup();
    auto s = m.create_pointer();
    auto e = m.create_pointer();
    auto range = doc->selection()->create_range();
    ASSERT_EQ(m.move_pointers_to_range(*range, *s, *e), S_OK);
    auto target = m.create_pointer();
    ASSERT_EQ(target->move_adjacent_to_element(by_id("q"), adjacency::after_begin), S_OK);
    ASSERT_EQ(m.move(*s, *e, *target), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"p\">one <B>t</B>ur</P>\r\n<P id=\"q\"><B>wo three</B> fofive</P>");
    // A move into its own span is refused and changes nothing.
    std::string before = body_html();
    ASSERT_EQ(s->move_adjacent_to_element(by_id("q"), adjacency::after_begin), S_OK);
    ASSERT_EQ(e->move_adjacent_to_element(by_id("q"), adjacency::before_end), S_OK);
    auto inside = m.create_pointer();
    ASSERT_EQ(inside->move_adjacent_to_element(by_id("q")->all()->tags("B")->item(0L), adjacency::after_begin), S_OK);
    EXPECT_EQ(m.move(*s, *e, *inside), E_INVALIDARG);
    EXPECT_EQ(body_html(), before);
    ASSERT_EQ(m.remove(*s, *e), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"p\">one <B>t</B>ur</P>\r\n<P id=\"q\"></P>");
    // From inside an element to its container's end: the part split off is moved too.
    load("<p id=\"r\">x <b>yz</b></p><p id=\"t\">t</p>");
    select_text("x y", "");
    range = doc->selection()->create_range();
    ASSERT_EQ(m.move_pointers_to_range(*range, *s, *e), S_OK);
    ASSERT_EQ(e->move_adjacent_to_element(by_id("r"), adjacency::before_end), S_OK);
    ASSERT_EQ(target->move_adjacent_to_element(by_id("t"), adjacency::after_begin), S_OK);
    ASSERT_EQ(m.move(*s, *e, *target), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"r\">x <B>y</B></P>\r\n<P id=\"t\"><B>z</B>t</P>");
}

TEST_P(DocumentContract, a_replaced_element_handle_stays_safe)
{
    load("<div id=\"d\" title=\"t\">in <b>x</b></div>");
    auto d = by_id("d");
    ASSERT_EQ(d->put_outer_html("<p id=\"n\">new</p>"), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"n\">new</P>");
    EXPECT_EQ(d->tag_name(), "DIV");
    value v;
    EXPECT_EQ(d->get_attribute("title", v), S_OK);
    EXPECT_EQ(v, value("t"));
    std::string inner;
    EXPECT_EQ(d->inner_html(inner), S_OK);
    EXPECT_EQ(inner, "in <B>x</B>");
    EXPECT_EQ(d->insert_adjacent_html(adjacency::before_begin, "<i>no</i>"), E_UNEXPECTED);
    EXPECT_EQ(d->put_outer_html("x"), E_UNEXPECTED);
    EXPECT_EQ(doc->markup().remove_element(d), E_UNEXPECTED);
    auto ptr = doc->markup().create_pointer();
    EXPECT_EQ(ptr->move_adjacent_to_element(d, adjacency::before_begin), E_UNEXPECTED);
    EXPECT_FALSE(d->parent());
    EXPECT_EQ(body_html(), "<P id=\"n\">new</P>");
}

TEST_P(DocumentContract, collections_find_by_name_and_tag)
{
    load("<p name=\"x\" id=\"first\">1</p><!-- note --><input name=\"x\"><a name=\"m\" href=\"#\">a</a><A id=\"X\">b</A>");
    auto all = doc->all();
    EXPECT_EQ(all->item("x")->id(), "first");
    EXPECT_EQ(all->item("X")->tag_name(), "A");
    EXPECT_FALSE(all->item("nothing"));
    EXPECT_EQ(all->tags("a")->length(), 2);
    auto comments = all->tags("!");
    ASSERT_EQ(comments->length(), 1);
    EXPECT_EQ(comments->item(0L)->tag_name(), "!");
    EXPECT_EQ(outer(comments->item(0L)), "<!-- note -->");
    EXPECT_EQ(doc->anchors()->length(), 1);
    EXPECT_EQ(doc->body()->children()->length(), 5);
}

TEST_P(DocumentContract, comment_elements_carry_their_text)
{
    load("<p id=\"p\">x</p>");
    element_ptr comment;
    ASSERT_EQ(doc->markup().create_element(tag_id::comment, "--Quorbis-object-start--", comment), S_OK);
    EXPECT_EQ(comment->tag_name(), "!");
    EXPECT_EQ(outer(comment), "<!--Quorbis-object-start-->");
    auto at = doc->markup().create_pointer();
    at->move_adjacent_to_element(by_id("p"), adjacency::after_begin);
    ASSERT_EQ(doc->markup().insert_element(comment, *at, *at), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"p\"><!--Quorbis-object-start-->x</P>");
    EXPECT_EQ(comment->parent()->id(), "p");
    element_ptr bare;
    ASSERT_EQ(doc->markup().create_element(tag_id::comment, "Quorbis-object-end", bare), S_OK);
    EXPECT_EQ(outer(bare), "<!--Quorbis-object-end-->");
    EXPECT_EQ(doc->markup().create_element(tag_id::comment, "a-->b", bare), E_INVALIDARG);
    // A comment keeps no attributes, a style's among them.
    EXPECT_EQ(comment->set_attribute("title", value(std::string("x")), 0), E_INVALIDARG);
    EXPECT_EQ(comment->style()->put_css_text("color: red"), E_INVALIDARG);
    EXPECT_EQ(comment->style()->put("color", "red"), E_INVALIDARG);
    EXPECT_EQ(comment->style()->css_text(), "");
    EXPECT_EQ(body_html(), "<P id=\"p\"><!--Quorbis-object-start-->x</P>");
}

TEST_P(DocumentContract, plain_text_follows_one_definition)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<p>one</p><p>two</p>", "one\r\n\r\ntwo"},
        {"<div>a</div><div>b</div>", "a\r\nb"},
        {"a<br>b<br><br>c", "a\r\nb\r\n\r\nc"},
        // A blank before a line break ends with the line; the next line starts at its text.
        {"Hello <br>\nWorld", "Hello\r\nWorld"},
        {"a&nbsp;\t<br>\n\n b", "a\r\nb"},
        {"  lots   of\n  space  ", "lots of space"},
        {"<pre>keep   this\nline</pre>", "keep   this\r\nline"},
        // Preformatted blanks that end a line are its text; a block's edge is not.
        {"<pre>end   \n  \nlast&nbsp; </pre>", "end   \r\n  \r\nlast  "},
        {"<pre>x \n</pre><p>y </p>", "x \r\n\r\ny"},
        {"<pre>one\rtwo\r\nthree\r</pre>", "one\r\ntwo\r\nthree\r\n"},
        {"<pre>\ttab&nbsp;&nbsp;&nbsp;&nbsp;x\n\n&lt;&amp;&gt;</pre>", "\ttab    x\r\n\r\n<&>"},
        // Line ends a text closes with are its own; a last line break only holds a line open.
        {"<pre>ok\n\n</pre>", "ok\r\n\r\n"},
        {"<pre>ok<br><br><br></pre>", "ok\r\n\r\n"},
        {"<pre>ok<br></pre>", "ok"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a\tb\r\nc"},
        {"x<!-- hidden --><script>var s;</script><style>p{}</style>y", "xy"},
        {"a&nbsp;&nbsp;b", "a  b"},
        {"<h1>Title</h1>text", "Title\r\n\r\ntext"},
    };
    for (auto& [html, text] : cases) {
        load(html);
        std::string out;
        doc->body()->inner_text(out);
        EXPECT_EQ(out, text) << html;
    }
}

TEST_P(DocumentContract, text_ranges_extend_to_the_editable_text)
{
    load("<p>before</p><p id=\"p\">para</p>after");
    auto range = doc->selection()->create_range();
    ASSERT_EQ(range->move_to_element_text(by_id("p")), S_OK);
    std::string text;
    range->text(text);
    EXPECT_EQ(text, "para");
    EXPECT_EQ(range->parent_element()->id(), "p");
    range->collapse(true);
    ASSERT_EQ(range->move_start("textedit", -1), S_OK);
    range->text(text);
    EXPECT_EQ(text, "before");
    range->collapse(false);
    ASSERT_EQ(range->move_end("textedit", 1), S_OK);
    range->text(text);
    EXPECT_EQ(text, "para\r\n\r\nafter");
    EXPECT_EQ(doc->selection()->type(), "None");
    range->select();
    EXPECT_EQ(doc->selection()->type(), "Text");
}

TEST_P(DocumentContract, control_selection_names_its_element)
{
    load("<p id=\"p\">x<img id=\"i\" src=\"a.gif\">y</p>");
    ASSERT_EQ(doc->selection()->select_control(by_id("i")), S_OK);
    EXPECT_EQ(doc->selection()->type(), "Control");
    EXPECT_FALSE(doc->selection()->create_range());
    auto controls = doc->selection()->create_control_range();
    ASSERT_TRUE(controls);
    EXPECT_EQ(controls->length(), 1);
    EXPECT_EQ(controls->item(0)->id(), "i");
    EXPECT_EQ(controls->common_parent()->id(), "p");
}

TEST_P(DocumentContract, taking_the_focus_keeps_the_active_element_and_selection)
{
    load("<p>ab<input id=\"f\" value=\"v\">cd</p>");
    EXPECT_FALSE(doc->has_focus());
    ASSERT_EQ(by_id("f")->focus(), S_OK);
    select_text("a", "b");
    doc->take_focus();
    EXPECT_TRUE(doc->has_focus());
    EXPECT_EQ(doc->active_element()->id(), "f");
    std::string selected;
    ASSERT_EQ(doc->selection()->create_range()->text(selected), S_OK);
    EXPECT_EQ(selected, "b");
}

TEST_P(DocumentContract, commands_change_the_selection_markup)
{
    struct sample {
        command id;
        const char* before;      // body
        const char* selected;    // text selected inside it (after "one ")
        value in;
        const char* after;
    };
    const sample samples[] = {
        {command::bold, "<p>one two</p>", "two", {}, "<P>one <B>two</B></P>"},
        {command::bold, "<p>one <b>two</b></p>", "tw", {}, "<P>one tw<B>o</B></P>"},
        {command::bold, "<p>one <b>two <i>three</i> four</b></p>", "two th", {}, "<P>one two <I>th</I><B><I>ree</I> four</B></P>"},
        {command::bold, "<p>one <strong>tw</strong>o x</p>", "two", {}, "<P>one two x</P>"},
        {command::italic, "<p>one two</p>", "two", {}, "<P>one <I>two</I></P>"},
        {command::underline, "<p>one two</p>", "two", {}, "<P>one <U>two</U></P>"},
        {command::justify_center, "<p>one two</p>", "two", {}, "<P align=\"center\">one two</P>"},
        {command::justify_right, "<p>one two</p>", "two", {}, "<P align=\"right\">one two</P>"},
        {command::justify_left, "<p align=\"center\">one two</p>", "two", {}, "<P>one two</P>"},
        {command::indent, "<p>one two</p>", "two", {}, "<BLOCKQUOTE>\r\n<P>one two</P></BLOCKQUOTE>"},
        {command::outdent, "<blockquote><p>one two</p></blockquote>", "two", {}, "<P>one two</P>"},
        // List items go down a level into a list of their own kind, and back up.
        {command::indent, "<ol><li>x</li><li>one two</li><li>z</li></ol>", "two", {},
            "<OL>\r\n<LI>x</LI>\r\n<OL>\r\n<LI>one two</LI></OL>\r\n<LI>z</LI></OL>"},
        {command::outdent, "<ol><li>x</li><ol><li>one two</li></ol><li>z</li></ol>", "two", {},
            "<OL>\r\n<LI>x</LI>\r\n<LI>one two</LI>\r\n<LI>z</LI></OL>"},
        {command::outdent, "<ul><li>x<ul><li>w</li><li>one two</li><li>z</li></ul></li></ul>", "two", {},
            "<UL>\r\n<LI>x<UL>\r\n<LI>w</LI></UL></LI>\r\n<LI>one two<UL>\r\n<LI>z</LI></UL></LI></UL>"},
        {command::unordered_list, "<p>one two</p>", "two", {}, "<UL>\r\n<LI>one two</LI></UL>"},
        {command::ordered_list, "<ol><li>one two</li></ol>", "two", {}, "<P>one two</P>"},
        // A list of the other kind becomes one of this kind, with the lines selected after it.
        {command::ordered_list, "<ul><li>one two</li><li>x</li></ul>", "two", {}, "<OL>\r\n<LI>one two</LI>\r\n<LI>x</LI></OL>"},
        {command::ordered_list, "<ul><li>one two</li></ul><p>three</p>", "twothree", {},
            "<OL>\r\n<LI>one two</LI>\r\n<LI>three</LI></OL>"},
        {command::font_name, "<p>one two</p>", "two", value("Arial"), "<P>one <FONT face=\"Arial\">two</FONT></P>"},
        {command::font_size, "<p>one two</p>", "two", value(std::int32_t {5}), "<P>one <FONT size=\"5\">two</FONT></P>"},
        {command::fore_color, "<p>one two</p>", "two", value(std::int32_t {0x0000FF}), "<P>one <FONT color=\"#FF0000\">two</FONT></P>"},
        // A selection over part of a link formats the link's part inside it: the link stays one.
        {command::font_name, "<p>one x<a href=\"y\">two three</a></p>", "xtwo", value("Arial"),
            "<P>one <FONT face=\"Arial\">x</FONT><A href=\"y\"><FONT face=\"Arial\">two</FONT> three</A></P>"},
        {command::bold, "<p>one x<a href=\"y\">two three</a></p>", "xtwo", {}, "<P>one <B>x</B><A href=\"y\"><B>two</B> three</A></P>"},
    };
    for (const sample& s : samples) {
        load(s.before);
        select_text("one ", s.selected);
        std::string original = doc->html();
        ASSERT_EQ(exec(s.id, s.in.empty() ? nullptr : &s.in), S_OK) << static_cast<int>(s.id) << " on " << s.before;
        EXPECT_EQ(body_html(), s.after) << static_cast<int>(s.id);
        std::string changed = doc->html();
        ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_EQ(doc->html(), original) << "undo restores the page: " << static_cast<int>(s.id);
        ASSERT_EQ(exec(command::redo), S_OK);
        EXPECT_EQ(doc->html(), changed) << "redo: " << static_cast<int>(s.id);
    }
}

TEST_P(DocumentContract, font_commands_answer_the_name_and_size_the_page_gives_the_selection)
{
    struct sample {
        const char* body;
        value name;
        value size;
        const char* body_style = nullptr; // set through the style object, as the page font command does
    };
    const sample samples[] = {
        {"<p>one two</p>", {}, {}},
        {"<p>one <font face=\"Arial\" size=\"5\">two</font></p>", value("Arial"), value(std::int32_t {5})},
        // The page font command's style on the body, and a SPAN styled the same way.
        {"<p>one two</p>", value("Courier New"), value(std::int32_t {3}), "font-family: Courier New; font-size: 12pt"},
        {"<p>one two</p>", value("a; b, c"), {}, "font-family: \"a\\3B  b, c\", serif"},
        {"<p>one <span style=\"font-family: 'Times New Roman', serif; font-size: 18pt\">two</span></p>",
            value("Times New Roman"), value(std::int32_t {5})},
        {"<p style=\"FONT-SIZE: 32px; font-family:Verdana\">one two</p>", value("Verdana"), value(std::int32_t {6})},
        {"<p style=\"font-size: x-large\">one two</p>", {}, value(std::int32_t {5})},
        // The nearer setting wins, and a style over a FONT's own attribute.
        {"<p style=\"font-family: Arial\">one <font face=\"Georgia\">two</font></p>", value("Georgia"), {}},
        {"<p>one <font face=\"Georgia\" style=\"font-family: Arial\">two</font></p>", value("Arial"), {}},
        // A size relative to the parent's is not told.
        {"<p style=\"font-size: 12pt\">one <span style=\"font-size: 150%\">two</span></p>", {}, {}},
    };
    for (const sample& s : samples) {
        load(s.body);
        if (s.body_style)
            ASSERT_EQ(doc->body()->style()->put_css_text(s.body_style), S_OK);
        select_text("one ", "tw");
        for (const auto& [id, expected] : {std::pair {command::font_name, s.name}, std::pair {command::font_size, s.size}}) {
            value got;
            ASSERT_EQ(doc->command_target().exec(edit_command_group, static_cast<int>(id), OLECMDEXECOPT_DONTPROMPTUSER,
                          nullptr, &got), S_OK) << s.body;
            EXPECT_EQ(got.to_text(), expected.to_text()) << s.body << " command " << static_cast<int>(id);
            EXPECT_EQ(got.type(), expected.type()) << s.body << " command " << static_cast<int>(id);
        }
    }
}

TEST_P(DocumentContract, query_status_tells_latched_and_disabled)
{
    load("<p>one <b>two</b></p><table><tr><td id=\"c\">cell</td><td colspan=\"2\">wide</td></tr></table>");
    select_text("one t", "w");
    EXPECT_EQ(status(command::bold), OLECMDF_SUPPORTED | OLECMDF_ENABLED | OLECMDF_LATCHED);
    EXPECT_EQ(status(command::italic), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
    EXPECT_EQ(status(command::undo), OLECMDF_SUPPORTED);
    EXPECT_EQ(status(command::table_insert_row), OLECMDF_SUPPORTED) << "not in a cell";
    std::string before = doc->html();
    EXPECT_EQ(exec(command::table_insert_row), OLECMDERR_E_DISABLED);
    EXPECT_EQ(doc->html(), before);
    std::uint32_t flags = 0;
    EXPECT_EQ(doc->command_target().query_status(edit_command_group, 2000, flags), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(doc->command_target().exec(edit_command_group, 27, 2, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
    select_text("", "cel");
    EXPECT_EQ(status(command::table_insert_row), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
    EXPECT_EQ(status(command::table_split_cell), OLECMDF_SUPPORTED);
    EXPECT_EQ(status(command::table_merge_cells), OLECMDF_SUPPORTED);
    select_text("", "cellwi");
    EXPECT_EQ(status(command::table_merge_cells), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
    // The component's numbers of the cell commands.
    EXPECT_EQ(static_cast<int>(command::table_merge_cells), 18);
    EXPECT_EQ(static_cast<int>(command::table_split_cell), 19);
    EXPECT_EQ(static_cast<int>(command::table_insert_cell), 20);
    EXPECT_EQ(static_cast<int>(command::table_delete_cell), 21);
}

// Text right in the body (a new message's lines, ended by line breaks) has no block: the
// block commands make the lines they act on paragraphs first, and what is typed next at a
// caret goes on in its line's paragraph.
TEST_P(DocumentContract, block_commands_act_on_lines_no_block_holds)
{
    const std::uint32_t enabled = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    struct sample {
        command id;
        const char* before; // text before the selection
        const char* selected;
        const char* after;  // the body after the command, then "!" typed at a caret
    };
    const sample samples[] = {
        {command::justify_center, "one", "", "<P align=\"center\">one!</P>two<BR>three"},
        {command::justify_right, "onet", "", "one<BR><P align=\"right\">t!wo</P>three"},
        {command::indent, "onetwothree", "", "one<BR>two<BR><BLOCKQUOTE>\r\n<P>three!</P></BLOCKQUOTE>"},
        {command::unordered_list, "onet", "wothr", "one<BR><UL>\r\n<LI>two</LI>\r\n<LI>three</LI></UL>"},
    };
    for (const sample& s : samples) {
        load("one<br>two<br>three");
        select_text(s.before, s.selected);
        EXPECT_EQ(status(s.id) & enabled, enabled) << static_cast<int>(s.id);
        ASSERT_EQ(exec(s.id), S_OK) << static_cast<int>(s.id);
        if (!*s.selected)
            doc->input().type_text("!");
        EXPECT_EQ(body_html(), s.after) << static_cast<int>(s.id);
        ASSERT_EQ(exec(command::undo), S_OK);
        if (!*s.selected)
            ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_EQ(body_html(), "one<BR>two<BR>three") << static_cast<int>(s.id);
    }

    // An empty line (the user pressed Enter, then Bullets) becomes the first item.
    load("one<br>");
    auto caret = doc->selection()->create_range();
    ASSERT_EQ(caret->move_to_element_text(doc->body()), S_OK);
    caret->collapse(false);
    ASSERT_EQ(caret->select(), S_OK);
    ASSERT_EQ(exec(command::unordered_list), S_OK);
    doc->input().type_text("x");
    EXPECT_EQ(body_html(), "one<BR><UL>\r\n<LI>x</LI></UL>");
}

TEST_P(DocumentContract, inline_commands_at_a_bare_caret_format_the_text_typed_next)
{
    const std::uint32_t enabled = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    load("<p>ab</p>");
    select_text("a", "");
    for (command id : {command::bold, command::italic, command::underline})
        EXPECT_EQ(status(id), enabled) << static_cast<int>(id);
    ASSERT_EQ(exec(command::bold), S_OK);
    EXPECT_EQ(status(command::bold), enabled | OLECMDF_LATCHED);
    EXPECT_EQ(body_html(), "<P>ab</P>") << "nothing typed yet";
    doc->input().type_text("X");
    doc->input().type_text("Y");
    EXPECT_EQ(body_html(), "<P>a<B>XY</B>b</P>");
    // Chosen again, it is off for what is typed next; what was typed in it stays in it.
    ASSERT_EQ(exec(command::bold), S_OK);
    EXPECT_EQ(status(command::bold), enabled);
    doc->input().type_text("Z");
    EXPECT_EQ(body_html(), "<P>a<B>XY</B>Zb</P>");
    // In the middle of bold text the text typed next is plain, the bold around it kept.
    load("<p><b>ab</b>c</p>");
    select_text("a", "");
    EXPECT_EQ(status(command::bold), enabled | OLECMDF_LATCHED);
    ASSERT_EQ(exec(command::bold), S_OK);
    EXPECT_EQ(status(command::bold), enabled);
    doc->input().type_text("Z");
    EXPECT_EQ(body_html(), "<P><B>a</B>Z<B>b</B>c</P>");

    // Chosen twice is chosen off; moving the caret forgets the choice.
    load("<p>ab</p>");
    select_text("a", "");
    ASSERT_EQ(exec(command::italic), S_OK);
    ASSERT_EQ(exec(command::italic), S_OK);
    EXPECT_EQ(status(command::italic), enabled);
    ASSERT_EQ(exec(command::underline), S_OK);
    select_text("ab", "");
    EXPECT_EQ(status(command::underline), enabled);
    doc->input().type_text("Z");
    EXPECT_EQ(body_html(), "<P>abZ</P>");

    // A font chosen at the caret: the boxes show it, and what is typed next wears it, in one FONT.
    load("<p>ab</p>");
    select_text("a", "");
    const value face("Georgia");
    const value size(std::int32_t {5});
    auto& target = doc->command_target();
    ASSERT_EQ(target.exec(edit_command_group, static_cast<int>(command::font_name), OLECMDEXECOPT_DONTPROMPTUSER, &face,
                  nullptr), S_OK);
    ASSERT_EQ(target.exec(edit_command_group, static_cast<int>(command::font_size), OLECMDEXECOPT_DONTPROMPTUSER, &size,
                  nullptr), S_OK);
    ASSERT_EQ(exec(command::bold), S_OK);
    value shown;
    ASSERT_EQ(target.exec(edit_command_group, static_cast<int>(command::font_name), OLECMDEXECOPT_DONTPROMPTUSER, nullptr,
                  &shown), S_OK);
    EXPECT_EQ(shown.to_text(), "Georgia");
    EXPECT_EQ(body_html(), "<P>ab</P>") << "nothing typed yet";
    doc->input().type_text("X");
    EXPECT_EQ(body_html(), "<P>a<FONT face=\"Georgia\" size=\"5\"><B>X</B></FONT>b</P>");
}

TEST_P(DocumentContract, table_commands_act_on_the_current_cell)
{
    struct sample {
        command id;
        const char* after;
    };
    const char* page = "<table id=\"t\"><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>";
    const sample samples[] = {
        {command::table_insert_row, "<TR>\r\n<TD></TD>\r\n<TD></TD></TR>\r\n<TR>\r\n<TD>a</TD>"},
        {command::table_insert_column, "<TR>\r\n<TD></TD>\r\n<TD>a</TD>\r\n<TD>b</TD></TR>\r\n<TR>\r\n<TD></TD>\r\n<TD>c</TD>"},
        {command::table_delete_row, "<TABLE id=\"t\">\r\n<TR>\r\n<TD>c</TD>"},
        {command::table_delete_column, "<TR>\r\n<TD>b</TD></TR>\r\n<TR>\r\n<TD>d</TD></TR>"},
        {command::table_delete_cell, "<TR>\r\n<TD>b</TD></TR>"},
        {command::table_insert_cell, "<TR>\r\n<TD></TD>\r\n<TD>a</TD>"},
    };
    for (const sample& s : samples) {
        load(page);
        const std::string before = body_html();
        select_text("", "a");
        ASSERT_EQ(exec(s.id), S_OK) << static_cast<int>(s.id);
        EXPECT_NE(body_html().find(s.after), std::string::npos) << static_cast<int>(s.id) << ": " << body_html();
        // One Undo takes the whole command back.
        ASSERT_EQ(exec(command::undo), S_OK) << static_cast<int>(s.id);
        EXPECT_EQ(body_html(), before) << static_cast<int>(s.id);
    }
    load("<table><tr><td>a</td><td>b</td></tr></table><p>after</p>");
    select_text("", "ab");
    ASSERT_EQ(exec(command::table_merge_cells), S_OK);
    EXPECT_EQ(body_html(), "<TABLE>\r\n<TR>\r\n<TD colspan=\"2\">ab</TD></TR></TABLE>\r\n<P>after</P>");
    ASSERT_EQ(exec(command::table_split_cell), S_OK);
    EXPECT_EQ(body_html(), "<TABLE>\r\n<TR>\r\n<TD>ab</TD>\r\n<TD></TD></TR></TABLE>\r\n<P>after</P>");
    // Cells spanning different rows do not merge: the rows below would lose their columns.
    load("<table><tr><td rowspan=\"2\">a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>");
    const std::string uneven = body_html();
    select_text("", "ab");
    EXPECT_EQ(status(command::table_merge_cells), OLECMDF_SUPPORTED);
    EXPECT_EQ(exec(command::table_merge_cells), OLECMDERR_E_DISABLED);
    EXPECT_EQ(body_html(), uneven);
    select_text("a", "bc");
    ASSERT_EQ(exec(command::table_merge_cells), S_OK);
    EXPECT_NE(body_html_on_one_line().find("<TD colspan=\"2\">bc</TD></TR><TR><TD>d</TD><TD>e</TD>"), std::string::npos)
        << body_html_on_one_line();
    load("<table><tr><td>only</td></tr></table><p>after</p>");
    select_text("", "on");
    ASSERT_EQ(exec(command::table_delete_row), S_OK);
    EXPECT_EQ(body_html(), "<P>after</P>") << "an emptied table goes";
}

// The row and column commands act on the table as it is laid out: a cell spanning rows or
// columns counts in each of them, and what stays keeps its place under the others.
TEST_P(DocumentContract, table_commands_follow_the_cells_spans)
{
    struct sample {
        const char* page;
        const char* selected;
        command id;
        const char* rows;
    };
    const char* wide = "<table><tr><td colspan=\"2\">ab</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>";
    const char* tall = "<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td><td>e</td></tr>"
                       "</table>";
    const sample samples[] = {
        {wide, "c", command::table_insert_column,
            "<TR><TD colspan=\"2\">ab</TD><TD></TD><TD>c</TD></TR><TR><TD>d</TD><TD>e</TD><TD></TD><TD>f</TD></TR>"},
        {wide, "e", command::table_insert_column,
            "<TR><TD colspan=\"3\">ab</TD><TD>c</TD></TR><TR><TD>d</TD><TD></TD><TD>e</TD><TD>f</TD></TR>"},
        {wide, "ab", command::table_insert_row,
            "<TR><TD colspan=\"2\"></TD><TD></TD></TR><TR><TD colspan=\"2\">ab</TD>"},
        {wide, "e", command::table_delete_column, "<TR><TD>ab</TD><TD>c</TD></TR><TR><TD>d</TD><TD>f</TD></TR>"},
        {wide, "c", command::table_delete_column, "<TR><TD colspan=\"2\">ab</TD></TR><TR><TD>d</TD><TD>e</TD></TR>"},
        {tall, "c", command::table_insert_row,
            "<TR><TD rowspan=\"3\">a</TD><TD>b</TD></TR><TR><TD></TD></TR><TR><TD>c</TD></TR>"},
        {tall, "a", command::table_delete_row, "<TR><TD>a</TD><TD>c</TD></TR><TR><TD>d</TD><TD>e</TD></TR>"},
        {tall, "c", command::table_delete_row, "<TR><TD>a</TD><TD>b</TD></TR><TR><TD>d</TD><TD>e</TD></TR>"},
        {tall, "b", command::table_insert_column,
            "<TR><TD rowspan=\"2\">a</TD><TD></TD><TD>b</TD></TR><TR><TD></TD><TD>c</TD></TR><TR><TD>d</TD><TD></TD><TD>e</TD>"},
        {tall, "a", command::table_insert_column,
            "<TR><TD rowspan=\"2\"></TD><TD rowspan=\"2\">a</TD><TD>b</TD></TR><TR><TD>c</TD></TR><TR><TD></TD><TD>d</TD>"},
        {tall, "a", command::table_split_cell,
            "<TR><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD>c</TD></TR><TR><TD>d</TD><TD>e</TD></TR>"},
        // The second row loses its only cell: the row goes and the tall cell no longer reaches into the third.
        {tall, "e", command::table_delete_column, "<TR><TD>a</TD></TR><TR><TD>d</TD></TR>"},
        {tall, "b", command::table_delete_cell, "<TR><TD rowspan=\"2\">a</TD></TR><TR><TD>c</TD></TR>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        const std::string before = body_html();
        select_text("", s.selected);
        ASSERT_EQ(exec(s.id), S_OK) << s.selected << " " << static_cast<int>(s.id);
        EXPECT_NE(body_html_on_one_line().find(s.rows), std::string::npos)
            << s.selected << " " << static_cast<int>(s.id) << ": " << body_html_on_one_line();
        ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_EQ(body_html(), before);
    }

    // Delete Rows and Delete Columns take every row or column from the selection's start to its end.
    load("<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
         "<tr><td>g</td><td>h</td><td>i</td></tr></table>");
    select_text("", "abcde");
    ASSERT_EQ(exec(command::table_delete_row), S_OK);
    EXPECT_NE(body_html_on_one_line().find("<TABLE><TR><TD>g</TD><TD>h</TD><TD>i</TD></TR></TABLE>"), std::string::npos) << body_html_on_one_line();
    select_text("", "gh");
    ASSERT_EQ(exec(command::table_delete_column), S_OK);
    EXPECT_NE(body_html_on_one_line().find("<TABLE><TR><TD>i</TD></TR></TABLE>"), std::string::npos) << body_html_on_one_line();
}

TEST_P(DocumentContract, clipboard_commands_copy_cut_and_paste)
{
    load("<p>one <b>two</b> three</p>");
    select_text("one ", "two th");
    ASSERT_EQ(exec(command::cut), S_OK);
    EXPECT_EQ(body_html(), "<P>one ree</P>");
    select_text("one ", "");
    ASSERT_EQ(exec(command::paste), S_OK);
    EXPECT_EQ(body_html(), "<P>one <B>two</B> three</P>");
}

// A block whose whole text is deleted or cut keeps its line: it would show nothing, and the
// caret shown on the next line would type into the block left above it.
TEST_P(DocumentContract, a_block_emptied_by_a_delete_or_cut_keeps_its_line)
{
    const std::function<void()> actions[] = {
        [this] { doc->input().key_down(46); },
        [this] { doc->input().key_down(8); },
        [this] { ASSERT_EQ(exec(command::cut), S_OK); },
    };
    for (const auto& act : actions) {
        load("<p id=\"p\">ab</p><p>cd</p>");
        select_text("", "ab");
        act();
        EXPECT_EQ(body_html(), "<P id=\"p\"><BR></P>\r\n<P>cd</P>");
        doc->input().type_text("X");
        EXPECT_EQ(body_html(), "<P id=\"p\">X</P>\r\n<P>cd</P>");
    }
}

TEST_P(DocumentContract, copy_writes_html_format_and_text)
{
    struct sample {
        const char* page;
        const char* before;
        const char* selected;
        const char* fragment;
    };
    // Text is copied in the formatting and the link around it, but not in a bookmark.
    const sample samples[] = {
        {"<p>one <b>two</b> three</p>", "one ", "two th", "<B>two</B> th"},
        {"<p>go <a href=\"x.htm\">here <b>now</b></a></p>", "go ", "here", "<A href=\"x.htm\">here</A>"},
        {"<p>go <a href=\"x.htm\">here <b>now</b></a></p>", "go here ", "no", "<A href=\"x.htm\"><B>no</B></A>"},
        {"<p>go <a href=\"x.htm\">here</a> and on</p>", "go he", "re and", "<A href=\"x.htm\">re</A> and"},
        {"<p>a <a name=\"m\">mark</a></p>", "a m", "ar", "ar"},
        {"<p>a <i>line</i></p>", "a ", "line", "<I>line</I>"},
        {"<p><font color=\"red\"><b><a name=\"m\">big sale</a></b></font></p>", "big ", "sale",
            "<FONT color=\"red\"><B>sale</B></FONT>"},
        {"<p><!--Quorbis-object-start--><a href=\"(qb_sendafriend)\" quorbis_id=\"sendfriend1\">To Friend</a>"
         "<!--Quorbis-object-end--></p>",
            "To ", "Friend", "<A href=\"(qb_sendafriend)\" quorbis_id=\"sendfriend1\">Friend</A>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        select_text(s.before, s.selected);
        ASSERT_EQ(exec(command::copy), S_OK);
        const auto formatted = clip->get(html_clipboard_format);
        ASSERT_TRUE(formatted);
        EXPECT_EQ(formatted->rfind("Version:", 0), 0u) << *formatted;
        std::string fragment;
        ASSERT_TRUE(extract_fragment(*formatted, fragment)) << *formatted;
        EXPECT_EQ(fragment, s.fragment);
        EXPECT_EQ(clip->get(text_clipboard_format), std::optional<std::string>(s.selected));
    }
}

// A copy from one cell or item into another keeps the table or list around them, so that
// a paste puts a table or a list where the page can hold it, as the page read again gives it.
TEST_P(DocumentContract, cells_and_items_copied_or_pasted_come_in_a_table_or_list)
{
    const char* page = "<p id=\"p\">pq</p><table border=\"1\"><tbody><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr>"
                       "</tbody></table><ol><li>one</li><li>two</li></ol>";
    const struct {
        const char* before;
        const char* selected;
        const char* fragment;
    } samples[] = {
        {"pqa", "1b", "<TABLE border=\"1\"><TBODY><TR><TD>1</TD><TD>b</TD></TR></TBODY></TABLE>"},
        {"pqa1b", "1a", "<TABLE border=\"1\"><TBODY><TR><TD>1</TD></TR><TR><TD>a</TD></TR></TBODY></TABLE>"},
        {"pqa1b1a2b2o", "net", "<OL><LI>ne</LI><LI>t</LI></OL>"},
    };
    for (const auto& s : samples) {
        load(page);
        select_text(s.before, s.selected);
        ASSERT_EQ(exec(command::copy), S_OK);
        std::string fragment;
        ASSERT_TRUE(extract_fragment(*clip->get(html_clipboard_format), fragment));
        EXPECT_EQ(fragment, s.fragment);
        select_text("p", "");
        ASSERT_EQ(exec(command::paste), S_OK);
        const std::string pasted = body_html();
        EXPECT_EQ(pasted.rfind("<P id=\"p\">p</P>\r\n<", 0), 0u) << pasted;
        load(doc->html());
        EXPECT_EQ(body_html(), pasted) << "the page read again is what was shown";
    }
    // Another program's items or cells without their list or table get one; items pasted
    // into an item make a list in it, and right into a list they stay its items.
    const std::pair<const char*, const char*> theirs[] = {
        {"<li>x</li> <li>y</li>", "<P id=\"p\">p</P>\r\n<UL>\r\n<LI>x</LI>\r\n<LI>y</LI></UL>\r\n<P>q</P>\r\n"},
        {"<td>x</td><td>y</td>", "<P id=\"p\">p</P>\r\n<TABLE>\r\n<TR>\r\n<TD>x</TD>\r\n<TD>y</TD></TR></TABLE>\r\n<P>q</P>\r\n"},
    };
    for (const auto& [fragment, after] : theirs) {
        load(page);
        clip->set_only(html_clipboard_format, make_html_format(fragment));
        select_text("p", "");
        ASSERT_EQ(exec(command::paste), S_OK);
        const std::string pasted = body_html();
        EXPECT_EQ(pasted.substr(0, pasted.find("<TABLE border")), after) << fragment;
        load(doc->html());
        EXPECT_EQ(body_html(), pasted) << fragment;
    }
    load("<ul><li id=\"i\">one</li></ul>");
    select_text("one", "");
    ASSERT_EQ(doc->selection()->create_range()->paste_html("<li>two</li>"), S_OK);
    EXPECT_EQ(body_html(), "<UL>\r\n<LI id=\"i\">one<UL>\r\n<LI>two</LI></UL></LI></UL>");
    load("<ul><li id=\"i\">one</li></ul>");
    auto after_item = doc->markup().create_pointer();
    ASSERT_EQ(after_item->move_adjacent_to_element(by_id("i"), adjacency::after_end), S_OK);
    auto in_list = doc->selection()->create_range();
    ASSERT_EQ(doc->markup().move_range_to_pointers(*after_item, *after_item, *in_list), S_OK);
    ASSERT_EQ(in_list->paste_html("<li>two</li>"), S_OK);
    EXPECT_EQ(body_html(), "<UL>\r\n<LI id=\"i\">one</LI>\r\n<LI>two</LI></UL>");
}

TEST_P(DocumentContract, paste_takes_the_fragment_between_the_offsets_else_the_text)
{
    struct sample {
        std::optional<std::string> formatted;
        std::optional<std::string> text;
        const char* body;
    };
    std::string around = make_html_format("<i>in</i>");
    const sample samples[] = {
        {around, "plain", "<P>a<I>in</I>b</P>"},
        {"Version:0.9\r\nStartHTML:1\r\n", "x<y", "<P>ax&lt;yb</P>"},
        {"Version:0.9\r\nStartHTML:1\r\nEndHTML:9\r\nStartFragment:0000000009\r\nEndFragment:0000000999\r\n", "t",
            "<P>atb</P>"},
        {std::nullopt, "t", "<P>atb</P>"},
        // Plain text keeps its lines and spaces in look.
        {std::nullopt, "one\r\ntwo\nthree\r", "<P>aone<BR>two<BR>three<BR>b</P>"},
        {std::nullopt, "  x  y\tz ", "<P>a&nbsp;&nbsp;x &nbsp;y&nbsp;&nbsp;&nbsp;&nbsp;z&nbsp;b</P>"},
    };
    for (const sample& s : samples) {
        load("<p>ab</p>");
        clip->clear();
        if (s.formatted)
            clip->set(html_clipboard_format, *s.formatted);
        if (s.text)
            clip->set(text_clipboard_format, *s.text);
        select_text("a", "");
        EXPECT_TRUE(status(command::paste) & OLECMDF_ENABLED);
        ASSERT_EQ(exec(command::paste), S_OK);
        EXPECT_EQ(body_html(), s.body);
    }
    clip->set_only(html_clipboard_format, "Version:0.9\r\n");
    EXPECT_FALSE(status(command::paste) & OLECMDF_ENABLED) << "nothing readable to paste";
}

TEST_P(DocumentContract, keys_type_split_and_delete)
{
    load("<p id=\"p\">ab</p>");
    select_text("a", "");
    doc->input().type_text("X");
    EXPECT_EQ(body_html(), "<P id=\"p\">aXb</P>");
    doc->input().key_down(13);
    EXPECT_EQ(body_html(), "<P id=\"p\">aX</P>\r\n<P>b</P>");
    doc->input().key_down(8);
    EXPECT_EQ(body_html(), "<P id=\"p\">aXb</P>") << "backspace at a block's start joins the blocks";
    doc->input().key_down(8);
    EXPECT_EQ(body_html(), "<P id=\"p\">ab</P>");
    doc->input().key_down(13, false, true);
    EXPECT_EQ(body_html(), "<P id=\"p\">a<BR>b</P>");
    EXPECT_EQ(host.events,
        (std::vector<int> {event_key_press, event_key_down, event_key_down, event_key_down, event_key_down}));
    host.cancel = {event_key_down, event_key_press};
    doc->input().key_down(8);
    doc->input().type_text("Y");
    EXPECT_EQ(body_html(), "<P id=\"p\">a<BR>b</P>") << "a cancelled key does nothing";
    host.cancel.clear();
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"p\">ab</P>") << "one key, one undo unit";
}

TEST_P(DocumentContract, ctrl_b_i_and_u_format_the_selection_and_what_is_typed_next)
{
    load("<p>abc</p>");
    select_text("a", "b");
    EXPECT_TRUE(doc->input().key_down('B', true));
    EXPECT_EQ(body_html(), "<P>a<B>b</B>c</P>");
    EXPECT_TRUE(doc->input().key_down('B', true));
    EXPECT_EQ(body_html(), "<P>abc</P>") << "a second Ctrl+B takes the bold off";
    select_text("abc", "");
    EXPECT_TRUE(doc->input().key_down('I', true));
    EXPECT_TRUE(doc->input().key_down('U', true));
    doc->input().type_text("d");
    EXPECT_EQ(body_html().find("abc"), 3u) << body_html();
    EXPECT_NE(body_html().find(">d</"), std::string::npos) << body_html();
    EXPECT_NE(body_html().find("<I>"), std::string::npos) << body_html();
    EXPECT_NE(body_html().find("<U>"), std::string::npos) << body_html();
    // Other Ctrl keys are the host's, and Ctrl+Shift+B is not bold.
    const std::string before = body_html();
    EXPECT_FALSE(doc->input().key_down('B', true, true));
    EXPECT_FALSE(doc->input().key_down('Q', true));
    EXPECT_EQ(body_html(), before);

    // Ctrl+A selects everything there is to edit.
    load("<p>one</p><p>two <b>three</b></p>");
    select_text("o", "");
    EXPECT_TRUE(doc->input().key_down('A', true));
    std::string selected;
    ASSERT_EQ(doc->selection()->create_range()->text(selected), S_OK);
    EXPECT_EQ(selected, "one\r\n\r\ntwo three");
}

TEST_P(DocumentContract, backspace_steps_over_comments_and_spares_fixed_blocks)
{
    load("<p>a<!--keep-->b</p><div contenteditable=\"false\">fixed</div>");
    select_text("a", "");
    doc->input().key_down(46);
    EXPECT_EQ(body_html(), "<P>a<!--keep--></P>\r\n<DIV contenteditable=\"false\">fixed</DIV>");
    select_text("", "fi");
    doc->input().type_text("Z");
    EXPECT_EQ(body_html(), "<P>a<!--keep--></P>\r\n<DIV contenteditable=\"false\">fixed</DIV>");
}

TEST_P(DocumentContract, undo_units_follow_the_caller)
{
    load("<p id=\"p\">x</p>");
    auto p = by_id("p");
    auto& m = doc->markup();
    ASSERT_EQ(m.begin_undo_unit("two"), S_OK);
    p->set_attribute("align", value("center"));
    p->put_inner_html("<b>y</b>");
    ASSERT_EQ(m.end_undo_unit(), S_OK);
    EXPECT_TRUE(doc->is_dirty());
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"p\">x</P>");
    EXPECT_EQ(exec(command::undo), OLECMDERR_E_DISABLED);
    doc->discard_undo();
    EXPECT_EQ(exec(command::redo), OLECMDERR_E_DISABLED);
}

TEST_P(DocumentContract, typing_that_goes_on_is_one_step_of_undo)
{
    load("<p>ab</p>");
    select_text("a", "");
    for (const char* key : {"c", "a", "t"})
        doc->input().type_text(key);
    select_text("acatb", "");
    doc->input().type_text("s");
    doc->input().mouse(mouse_action::down, {1, 1}, 1, false, false);
    doc->input().type_text("!");
    EXPECT_EQ(body_html(), "<P>acatbs!</P>");
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P>acatbs</P>") << "typing after a click is a step of its own";
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P>acatb</P>") << "typing elsewhere is a step of its own";
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P>ab</P>");
    ASSERT_EQ(exec(command::redo), S_OK);
    EXPECT_EQ(body_html(), "<P>acatb</P>");
    // Typing after an undo starts a step of its own, and so does typing after a command.
    select_text("acat", "");
    doc->input().type_text("x");
    ASSERT_EQ(exec(command::bold), S_OK);
    doc->input().type_text("y");
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P>acatxb</P>");
}

TEST_P(DocumentContract, an_object_tells_its_placement_and_alternative_html)
{
    load("<object id=\"o\" align=\"left\" hspace=\"4\"><param name=\"Movie\" value=\"m.swf\"> "
         "<param name=\"Play\" value=\"0\"> <b>No player</b><embed src=\"m.swf\"></object>");
    value v;
    for (auto [member, expected] : {std::pair {"align", value("left")}, {"hspace", value(std::int32_t {4})},
             {"vspace", value(std::int32_t {0})}, {"altHtml", value("<B>No player</B>")}}) {
        EXPECT_EQ(by_id("o")->get(facet::object, member, v), S_OK) << member;
        EXPECT_EQ(v, expected) << member;
    }
}

TEST_P(DocumentContract, facets_read_typed_members)
{
    load("<a id=\"a\" href=\"rel/x.htm\">l</a><input id=\"i\"><input id=\"c\" type=\"CHECKBOX\" checked>"
         "<bgsound id=\"s\" src=\"s.wav\" loop=\"infinite\"><table id=\"t\"><caption>c</caption><tr><td colspan=\"3\">x</td></tr></table>"
         "<select id=\"sel\"><option value=\"1\">One<option>Two</select>");
    value v;
    EXPECT_EQ(by_id("a")->get(facet::anchor, "href", v), S_OK);
    EXPECT_EQ(v, value("rel/x.htm"));
    by_id("i")->get(facet::input, "type", v);
    EXPECT_EQ(v, value("text"));
    by_id("c")->get(facet::input, "type", v);
    EXPECT_EQ(v, value("checkbox"));
    by_id("c")->get(facet::input, "checked", v);
    EXPECT_EQ(v, value(true));
    by_id("i")->get(facet::input, "size", v);
    EXPECT_EQ(v, value(std::int32_t {20})) << "an input without size shows 20 characters";
    load("<textarea id=\"x\">a &lt; b</textarea><textarea id=\"y\" cols=\"7\" rows=\"9\"></textarea>");
    by_id("x")->get(facet::textarea, "cols", v);
    EXPECT_EQ(v, value(std::int32_t {20}));
    by_id("x")->get(facet::textarea, "rows", v);
    EXPECT_EQ(v, value(std::int32_t {2}));
    by_id("x")->get(facet::textarea, "value", v);
    EXPECT_EQ(v, value("a < b"));
    by_id("y")->get(facet::textarea, "rows", v);
    EXPECT_EQ(v, value(std::int32_t {9}));
    load("<a id=\"a\" href=\"rel/x.htm\">l</a><input id=\"c\" type=\"CHECKBOX\" checked>"
         "<bgsound id=\"s\" src=\"s.wav\" loop=\"infinite\"><table id=\"t\"><caption>c</caption><tr><td colspan=\"3\">x</td></tr></table>"
         "<select id=\"sel\"><option value=\"1\">One<option>Two</select>");
    by_id("s")->get(facet::bgsound, "loop", v);
    EXPECT_EQ(v, value(std::int32_t {-1}));
    EXPECT_EQ(by_id("a")->get(facet::image, "src", v), platform::com::E_NOINTERFACE);
    EXPECT_FALSE(by_id("a")->has(facet::image));
    auto rows = by_id("t")->facet_collection(facet::table, "rows");
    ASSERT_EQ(rows->length(), 1);
    auto cells = rows->item(0L)->facet_collection(facet::row, "cells");
    cells->item(0L)->get(facet::cell, "colSpan", v);
    EXPECT_EQ(v, value(std::int32_t {3}));
    EXPECT_EQ(by_id("t")->caption()->tag_name(), "CAPTION");
    // The table dialogs' members of tables, cells and captions.
    for (auto [kind, member] : {std::pair {facet::table, "borderColorLight"}, {facet::table, "borderColorDark"},
             {facet::cell, "borderColor"}, {facet::cell, "borderColorLight"}, {facet::cell, "borderColorDark"},
             {facet::cell, "background"}, {facet::caption, "vAlign"}}) {
        auto target = kind == facet::table ? by_id("t") : kind == facet::cell ? cells->item(0L) : by_id("t")->caption();
        ASSERT_EQ(target->put(kind, member, value("#0A0B0C")), S_OK) << member;
        EXPECT_EQ(target->get(kind, member, v), S_OK) << member;
        EXPECT_EQ(v, value("#0A0B0C")) << member;
    }
    auto options = by_id("sel")->facet_collection(facet::select, "options");
    ASSERT_EQ(options->length(), 2);
    options->item(1L)->get(facet::option, "text", v);
    EXPECT_EQ(v, value("Two"));
    ASSERT_EQ(by_id("c")->put(facet::input, "checked", value(false)), S_OK);
    EXPECT_EQ(outer(by_id("c")), "<INPUT id=\"c\" type=\"CHECKBOX\">");
    auto style = doc->body()->style();
    ASSERT_EQ(style->put("color", "#FF0000"), S_OK);
    EXPECT_EQ(style->get("color"), "#FF0000");
    EXPECT_EQ(style->css_text(), "COLOR: #FF0000");
}

TEST_P(DocumentContract, a_style_value_stays_one_declaration)
{
    load("<p id=\"p\" style=\"font-family: 'a;b', serif; background: url(data:image/png;base64,AA); color: red\">x</p>");
    auto style = by_id("p")->style();
    // A ";" inside a string or parentheses does not end a declaration of a page.
    EXPECT_EQ(style->get("font-family"), "'a;b', serif");
    EXPECT_EQ(style->get("background"), "url(data:image/png;base64,AA)");
    EXPECT_EQ(style->get("color"), "red");
    for (std::string_view text : {"Arial; color: blue", "Arial} P {color: blue", "Arial\r\ncolor: blue", "\"Arial"})
        EXPECT_EQ(style->put("font-family", text), E_INVALIDARG) << text;
    EXPECT_EQ(style->get("color"), "red");
    EXPECT_EQ(style->get("font-family"), "'a;b', serif");
    ASSERT_EQ(style->put("font-family", "\"Evil\\3B  color\\3A  blue\""), S_OK);
    EXPECT_EQ(style->get("font-family"), "\"Evil\\3B  color\\3A  blue\"");
    EXPECT_EQ(style->get("color"), "red");
    EXPECT_EQ(style->get("background"), "url(data:image/png;base64,AA)");
}

TEST_P(DocumentContract, mouse_down_on_a_picture_asks_before_selecting_it)
{
    struct map_port : hit_test_port {
        element_ptr target;
        element_ptr element_at(point) override { return target; }
    } port;
    load("<p>x<img id=\"i\" src=\"a.gif\"></p>");
    port.target = by_id("i");
    doc->set_hit_test(&port);
    host.cancel = {event_control_select};
    doc->input().mouse(mouse_action::down, {5, 5}, 1);
    EXPECT_EQ(host.events, (std::vector<int> {event_control_select, event_mouse_down}));
    EXPECT_NE(doc->selection()->type(), "Control");
    host.cancel.clear();
    doc->input().mouse(mouse_action::down, {5, 5}, 1);
    EXPECT_EQ(doc->selection()->type(), "Control");
    EXPECT_EQ(doc->element_from_point({5, 5})->id(), "i");
    // A click beside it lets it go: the caret goes where the click was.
    port.target = doc->body()->children()->item(0L);
    doc->input().mouse(mouse_action::down, {1, 5}, 1);
    EXPECT_EQ(doc->selection()->type(), "None");
    doc->set_hit_test(nullptr);
    EXPECT_FALSE(doc->element_from_point({5, 5}));
}

// Every form field is selected whole by a click, as a picture is: the caret never goes into
// a field, where typing would land beside it.
TEST_P(DocumentContract, a_click_on_a_form_field_selects_the_field)
{
    struct map_port : hit_test_port {
        element_ptr target;
        element_ptr element_at(point) override { return target; }
    } port;
    load("<p>x<input id=\"INPUT\"><textarea id=\"TEXTAREA\">t</textarea>"
         "<select id=\"SELECT\"><option>o</option></select><button id=\"BUTTON\">b</button></p>");
    doc->set_hit_test(&port);
    for (const char* field : {"INPUT", "TEXTAREA", "SELECT", "BUTTON"}) {
        SCOPED_TRACE(field);
        port.target = by_id(field);
        doc->input().mouse(mouse_action::down, {5, 5}, 1);
        ASSERT_EQ(doc->selection()->type(), "Control");
        EXPECT_EQ(doc->selection()->create_control_range()->item(0)->id(), field);
    }
    doc->set_hit_test(nullptr);
}

TEST_P(DocumentContract, mouse_moves_carry_the_button_and_keys_held)
{
    load("<p>x</p>");
    struct held {
        int button;
        bool ctrl;
        bool shift;
    };
    for (held h : {held {0, false, false}, held {1, true, false}, held {2, false, true}, held {4, true, true}}) {
        host.heard.clear();
        doc->input().mouse(mouse_action::move, {7, 9}, h.button, h.ctrl, h.shift);
        ASSERT_EQ(host.heard.size(), 1u);
        const event& e = host.heard[0];
        EXPECT_EQ(e.dispid, event_mouse_move);
        EXPECT_EQ(e.button, h.button);
        EXPECT_EQ(e.ctrl, h.ctrl);
        EXPECT_EQ(e.shift, h.shift);
        EXPECT_EQ(e.client.x, 7);
        EXPECT_EQ(e.client.y, 9);
    }
}

TEST_P(DocumentContract, element_origin_is_answered_by_the_installed_port)
{
    struct layout_port : hit_test_port {
        element_ptr placed;
        element_ptr element_at(point) override { return nullptr; }
        hresult element_origin(const element_ptr& target, point& out) override
        {
            if (!target || target->id() != placed->id())
                return E_FAIL;
            out = {40, -12};
            return S_OK;
        }
    } port;
    struct layoutless_port : hit_test_port {
        element_ptr element_at(point) override { return nullptr; }
    } bare;
    load("<p>x<img id=\"i\" src=\"a.gif\"></p><p id=\"p\">y</p>");
    point origin {7, 7};
    EXPECT_EQ(doc->element_origin(by_id("i"), origin), E_NOTIMPL) << "no port";
    EXPECT_EQ(origin, (point {7, 7}));
    port.placed = by_id("i");
    doc->set_hit_test(&port);
    ASSERT_EQ(doc->element_origin(by_id("i"), origin), S_OK);
    EXPECT_EQ(origin, (point {40, -12}));
    EXPECT_EQ(doc->element_origin(by_id("p"), origin), E_FAIL);
    doc->set_hit_test(&bare);
    EXPECT_EQ(doc->element_origin(by_id("i"), origin), E_NOTIMPL);
    doc->set_hit_test(nullptr);
}

TEST_P(DocumentContract, undo_and_redo_put_the_caret_back_where_it_stood_before_and_after)
{
    load("<ul><li>one</li></ul><p>x</p>");
    select_text("one", "");
    doc->input().key_down(13);
    doc->input().type_text("two");
    doc->input().key_down(13);
    doc->input().key_down(13); // the empty item ends the list: a paragraph after it
    ASSERT_EQ(exec(command::undo), S_OK);
    ASSERT_EQ(exec(command::redo), S_OK);
    doc->input().type_text("y");
    EXPECT_EQ(body_html(), "<UL>\r\n<LI>one</LI>\r\n<LI>two</LI></UL>\r\n<P>y</P>\r\n<P>x</P>");
    ASSERT_EQ(exec(command::undo), S_OK);
    ASSERT_EQ(exec(command::undo), S_OK);
    doc->input().type_text("3");
    EXPECT_EQ(body_html(), "<UL>\r\n<LI>one</LI>\r\n<LI>two</LI>\r\n<LI>3</LI></UL>\r\n<P>x</P>");
}

// Delete at a block's end and Backspace at a block's start join it with the block beside it,
// whatever holds each (a list, a quote); they never reach out of a table cell or into one.
TEST_P(DocumentContract, delete_and_backspace_join_blocks_but_never_cross_a_cell_edge)
{
    struct sample {
        const char* page;
        const char* at;  // the element whose text's start (Backspace) or end (Delete) the caret is at
        int key;
        const char* after;
    };
    const sample samples[] = {
        {"<p id=a>a</p><ul><li>b</li></ul>", "a", 46, "<P id=\"a\">ab</P>"},
        {"<ul><li>a</li></ul><p id=b>b</p>", "b", 8, "<UL>\r\n<LI>ab</LI></UL>"},
        {"<blockquote><p>q</p></blockquote><p id=z>z</p>", "z", 8, "<BLOCKQUOTE>\r\n<P>qz</P></BLOCKQUOTE>"},
        {"<table><tr><td id=x>x</td></tr></table><p id=y>y</p>", "x", 46,
            "<TABLE>\r\n<TR>\r\n<TD id=\"x\">x</TD></TR></TABLE>\r\n<P id=\"y\">y</P>"},
        {"<table><tr><td id=x>x</td></tr></table><p id=y>y</p>", "y", 8,
            "<TABLE>\r\n<TR>\r\n<TD id=\"x\">x</TD></TR></TABLE>\r\n<P id=\"y\">y</P>"},
        {"<table><tr><td id=x>x</td><td>w</td></tr></table>", "x", 46,
            "<TABLE>\r\n<TR>\r\n<TD id=\"x\">x</TD>\r\n<TD>w</TD></TR></TABLE>"},
        // Nor a caption's: it stays the table's, whole.
        {"<p id=a>a</p><table><caption id=c>Cap</caption><tr><td>x</td></tr></table>", "a", 46,
            "<P id=\"a\">a</P>\r\n<TABLE>\r\n<CAPTION id=\"c\">Cap</CAPTION>\r\n<TR>\r\n<TD>x</TD></TR></TABLE>"},
        {"<p id=a>a</p><table><caption id=c>Cap</caption><tr><td>x</td></tr></table>", "c", 8,
            "<P id=\"a\">a</P>\r\n<TABLE>\r\n<CAPTION id=\"c\">Cap</CAPTION>\r\n<TR>\r\n<TD>x</TD></TR></TABLE>"},
        {"<div><b id=a>a</b><table><caption>Cap</caption><tr><td>x</td></tr></table></div>", "a", 46,
            "<DIV><B id=\"a\">a</B><TABLE>\r\n<CAPTION>Cap</CAPTION>\r\n<TR>\r\n<TD>x</TD></TR></TABLE></DIV>"},
        // A rule between the blocks is the thing beside the caret: it goes, the blocks stay.
        {"<p>x</p><hr><p id=y>y</p>", "y", 8, "<P>x</P>\r\n<P id=\"y\">y</P>"},
        {"<p id=x>x</p><hr><p>y</p>", "x", 46, "<P id=\"x\">x</P>\r\n<P>y</P>"},
        // A block holding only a picture is the next block, not one the text jumps over; so is
        // one at the page's end.
        {"<p id=a>a</p><p><img src=b.gif></p><p id=z>z</p>", "a", 46,
            "<P id=\"a\">a<IMG src=\"b.gif\"></P>\r\n<P id=\"z\">z</P>"},
        {"<p id=a>a</p><p><img src=b.gif></p><p id=z>z</p>", "z", 8,
            "<P id=\"a\">a</P>\r\n<P><IMG src=\"b.gif\">z</P>"},
        {"<p id=a>a</p><ul><li><input></li></ul><p id=z>z</p>", "z", 8,
            "<P id=\"a\">a</P>\r\n<UL>\r\n<LI><INPUT>z</LI></UL>"},
        {"<p id=a>a</p><p><img src=b.gif></p>", "a", 46, "<P id=\"a\">a<IMG src=\"b.gif\"></P>"},
        // Nor does text jump over a table that shows no text.
        {"<p id=a>a</p><table><tr><td></td></tr></table><p id=z>z</p>", "z", 8,
            "<P id=\"a\">a</P>\r\n<TABLE>\r\n<TR>\r\n<TD></TD></TR></TABLE>\r\n<P id=\"z\">z</P>"},
        {"<p id=a>a</p><table><tr><td><img src=b.gif></td></tr></table><p id=z>z</p>", "a", 46,
            "<P id=\"a\">a</P>\r\n<TABLE>\r\n<TR>\r\n<TD><IMG src=\"b.gif\"></TD></TR></TABLE>\r\n<P id=\"z\">z</P>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        caret_in(s.at, s.key == 8);
        doc->input().key_down(s.key);
        EXPECT_EQ(body_html(), s.after) << s.page << " key " << s.key;
    }
}

// A selection from one block into another, deleted, cut or typed over, leaves one line: what
// is left of the last block joins the first, as Delete at a block's end joins them.
TEST_P(DocumentContract, a_selection_across_blocks_leaves_one_line)
{
    struct sample {
        const char* page;
        const char* before;
        const char* selected;
        std::function<void(DocumentContract&)> act;
        const char* after;
    };
    const auto delete_key = [](DocumentContract& t) { t.doc->input().key_down(46); };
    const auto backspace = [](DocumentContract& t) { t.doc->input().key_down(8); };
    const auto cut = [](DocumentContract& t) { ASSERT_EQ(t.exec(command::cut), S_OK); };
    const auto nothing = [](DocumentContract&) { };
    const auto enter = [](DocumentContract& t) { t.doc->input().key_down(13); };
    const auto line_break = [](DocumentContract& t) { t.doc->input().key_down(13, false, true); };
    const auto paste = [](DocumentContract& t) {
        t.clip->clear();
        t.clip->set(text_clipboard_format, "Z");
        ASSERT_EQ(t.exec(command::paste), S_OK);
    };
    const sample samples[] = {
        // Enter and a paste over it act on that one line.
        {"<p>one</p><p>para</p>", "o", "nepa", enter, "<P>o</P>\r\n<P>Xra</P>"},
        {"<p>one</p><p>para</p>", "o", "nepa", line_break, "<P>o<BR>Xra</P>"},
        {"<p>one</p><p>para</p>", "o", "nepa", paste, "<P>oZXra</P>"},
        {"<p>one</p><p>para</p>", "o", "nepa", delete_key, "<P>oXra</P>"},
        {"<p>one</p><p>para</p>", "o", "nepa", backspace, "<P>oXra</P>"},
        {"<p>one</p><p>para</p>", "o", "nepa", cut, "<P>oXra</P>"},
        {"<p>one</p><p>para</p>", "o", "nepa", nothing, "<P>oXra</P>"}, // typed over
        // The first block selected from its start: the line is the last block's.
        {"<p>one</p><p>para</p>", "", "onepa", delete_key, "<P>Xra</P>"},
        // From a list item into the paragraph after the list, and over a paragraph between.
        {"<ul><li>one</li><li>two</li></ul><p>para</p>", "onet", "wopa", delete_key,
            "<UL>\r\n<LI>one</LI>\r\n<LI>tXra</LI></UL>"},
        {"<p>one</p><p>mid</p><h2>head</h2>", "o", "nemidh", delete_key, "<P>oXead</P>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        select_text(s.before, s.selected);
        s.act(*this);
        doc->input().type_text("X");
        EXPECT_EQ(body_html(), s.after) << s.page << " " << s.selected;
        ASSERT_EQ(exec(command::undo), S_OK);
    }
}

// A selection reaching into a table takes what it covers inside the cells; the rows and cells
// stay, so the table keeps its shape.
TEST_P(DocumentContract, deleting_a_selection_into_a_table_keeps_its_cells)
{
    struct sample {
        const char* page;
        const char* before;
        const char* selected;
        const char* after;
    };
    const sample samples[] = {
        {"<table><tr><td>a1</td><td>b1</td></tr><tr><td>c1</td><td>d1</td></tr></table>", "a", "1b1c",
            "<TABLE>\r\n<TR>\r\n<TD>a</TD>\r\n<TD></TD></TR>\r\n<TR>\r\n<TD>1</TD>\r\n<TD>d1</TD></TR></TABLE>"},
        {"<p>head</p><table><tr><td>a1</td><td>b1</td></tr></table>", "he", "ada",
            "<P>he</P>\r\n<TABLE>\r\n<TR>\r\n<TD>1</TD>\r\n<TD>b1</TD></TR></TABLE>"},
        {"<table><tr><td>a1</td><td>b1</td></tr></table><p>tail</p>", "a", "1b1ta",
            "<TABLE>\r\n<TR>\r\n<TD>a</TD>\r\n<TD></TD></TR></TABLE>\r\n<P>il</P>"},
        // A table covered whole goes, and what is left of the paragraphs around it is one.
        {"<p>xx</p><table><tr><td>a</td></tr></table><p>yy</p>", "x", "xay", "<P>xy</P>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        select_text(s.before, s.selected);
        doc->input().key_down(46);
        EXPECT_EQ(body_html(), s.after) << s.page;
        ASSERT_EQ(exec(command::undo), S_OK);
        load(s.page);
    }
    // Everything selected (Ctrl+A) and deleted, the table with text before or after it: no
    // table stays (a page of a table alone keeps its cells, emptied).
    for (const char* page : {"x<table><tr><td>a</td><td>b</td></tr></table>", "<table><tr><td>a</td></tr></table>y",
             "<p>x</p><table><tr><td>a</td></tr></table>"}) {
        load(page);
        doc->input().key_down('A', true);
        doc->input().key_down(46);
        EXPECT_EQ(body_html().find("<TABLE"), std::string::npos) << page << ": " << body_html();
    }
}

// A table pasted at the end (as Insert Table does) leaves the caret after it: what is typed
// next goes below the table, not into its last cell.
TEST_P(DocumentContract, typing_after_a_table_at_the_end_goes_below_it)
{
    load("a<br>");
    auto caret = doc->selection()->create_range();
    ASSERT_EQ(caret->move_to_element_text(doc->body()), S_OK);
    caret->collapse(false);
    ASSERT_EQ(caret->select(), S_OK);
    ASSERT_EQ(doc->selection()->create_range()->paste_html("<table><tr><td>cell</td></tr></table>"), S_OK);
    doc->input().type_text("below");
    EXPECT_EQ(body_html(), "a<BR><TABLE>\r\n<TR>\r\n<TD>cell</TD></TR></TABLE>below");
}

// A saved message keeps an empty cell open with one no-break space: what is typed there takes
// its place, from either side of it. A space beside other text is the user's and stays.
TEST_P(DocumentContract, typing_in_a_cell_kept_open_by_a_space_replaces_the_space)
{
    for (const bool at_start : {true, false}) {
        SCOPED_TRACE(at_start ? "before the space" : "after the space");
        load("<table><tr><td id=blank>&nbsp;</td><td id=words>&nbsp;tea</td></tr></table>");
        caret_in("blank", at_start);
        doc->input().type_text("Coffee");
        caret_in("words", at_start);
        doc->input().type_text("Hot");
        const std::string body = body_html_on_one_line();
        EXPECT_NE(body.find("<TD id=\"blank\">Coffee</TD>"), std::string::npos) << body;
        EXPECT_NE(body.find(at_start ? "<TD id=\"words\">Hot&nbsp;tea</TD>" : "<TD id=\"words\">&nbsp;teaHot</TD>"), std::string::npos)
            << body;
        ASSERT_EQ(exec(command::undo), S_OK);
        ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_NE(body_html_on_one_line().find("<TD id=\"blank\">&nbsp;</TD>"), std::string::npos) << body_html_on_one_line();
    }
}

TEST_P(DocumentContract, typing_over_a_line_beside_a_table_stays_on_that_line)
{
    struct sample {
        const char* before;
        const char* selected;
        const char* after;
    };
    const char* table = "<TABLE>\r\n<CAPTION>Cap</CAPTION>\r\n<TR>\r\n<TD>cell</TD></TR></TABLE>";
    const sample samples[] = {
        {"", "Intro", "X<TABLE>"},
        {"IntroCapcell", "End", "</TABLE>X"},
    };
    // Typed over the selection, or after Delete or Backspace took it.
    const std::function<void()> removals[] = {[] {}, [this] { doc->input().key_down(46); }, [this] { doc->input().key_down(8); }};
    const std::string line = "Intro<table><caption>Cap</caption><tr><td>cell</td></tr></table>End";
    for (const std::string& page : {line, "<div>" + line + "</div>"}) {
        for (const sample& s : samples) {
            for (const auto& remove : removals) {
                load(page);
                select_text(s.before, s.selected);
                remove();
                doc->input().type_text("X");
                const std::string body = body_html();
                EXPECT_NE(body.find(s.after), std::string::npos) << s.selected << ": " << body;
                EXPECT_NE(body.find(table), std::string::npos) << s.selected << ": " << body;
                EXPECT_EQ(body.find("<BR>"), std::string::npos) << "the break that held the line goes: " << body;
            }
        }
    }
}

TEST_P(DocumentContract, bullets_keep_the_caret_on_its_text_and_an_emptied_list_keeps_a_line)
{
    // Bullets at the end of a typed line, then Enter for the next item and twice to end the list.
    load("<p id=\"p\">one</p>");
    caret_in("p", false);
    ASSERT_EQ(exec(command::unordered_list), S_OK);
    doc->input().key_down(13);
    doc->input().type_text("two");
    doc->input().key_down(13);
    doc->input().key_down(13);
    doc->input().type_text("after");
    EXPECT_EQ(body_html(), "<UL>\r\n<LI>one</LI>\r\n<LI>two</LI></UL>\r\n<P>after</P>") << "Bullets took the caret from the text";

    // Bullets off on an item: the caret stays at its text's end.
    load("<ul><li id=\"i\">one</li></ul>");
    caret_in("i", false);
    ASSERT_EQ(exec(command::unordered_list), S_OK);
    doc->input().type_text("!");
    EXPECT_EQ(body_html(), "<P>one!</P>");

    // Backspace at the start of the first item takes its bullet away; in a nested list the
    // item goes out to the list around it.
    const std::pair<const char*, const char*> backspaces[] = {
        {"<ul><li id=\"i\">one</li><li>two</li></ul>", "<P>Xone</P>\r\n<UL>\r\n<LI>two</LI></UL>"},
        {"<ul><li>a<ul><li id=\"i\">b</li></ul></li></ul>", "<UL>\r\n<LI>a</LI>\r\n<LI>Xb</LI></UL>"},
    };
    for (const auto& [page, after] : backspaces) {
        load(page);
        const std::string before = body_html();
        caret_in("i", true);
        doc->input().key_down(8);
        doc->input().type_text("X");
        EXPECT_EQ(body_html(), after) << page;
        ASSERT_EQ(exec(command::undo), S_OK);
        ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_EQ(body_html(), before) << "Undo gives the bullet back";
    }

    // Everything selected and deleted: one empty item holds the list's line.
    load("<ul><li>a</li><li>b</li></ul>");
    doc->input().key_down('A', true);
    doc->input().key_down(46);
    doc->input().type_text("x");
    EXPECT_EQ(body_html(), "<UL>\r\n<LI>x</LI></UL>");
}

TEST_P(DocumentContract, enter_at_a_headings_end_goes_on_in_a_paragraph)
{
    load("<h1 id=t>Title</h1>");
    caret_in("t", false);
    doc->input().key_down(13);
    doc->input().type_text("text");
    EXPECT_EQ(body_html(), "<H1 id=\"t\">Title</H1>\r\n<P>text</P>");
    // Inside the heading, Enter splits it into two headings.
    load("<h1 id=t>Title</h1>");
    select_text("Ti", "");
    doc->input().key_down(13);
    EXPECT_EQ(body_html(), "<H1 id=\"t\">Ti</H1>\r\n<H1>tle</H1>");
}

// What Enter leaves empty holds its line open with a line break, so the new line shows on
// the page and in the message sent at once; typed text takes the break's place. A line no
// block holds becomes a paragraph first.
TEST_P(DocumentContract, enter_shows_its_new_line_before_anything_is_typed_there)
{
    struct sample {
        const char* page;
        const char* before_caret;
        const char* keys; // E: Enter, S: Shift+Enter, B: Backspace
        const char* after_keys;
        const char* after_typing_x;
    } samples[] = {
        {"Hello", "Hello", "E", "<P>Hello</P>\r\n<P><BR></P>", "<P>Hello</P>\r\n<P>X</P>"},
        {"one<br>two", "one", "E", "<P>one</P>\r\n<P><BR></P>two", "<P>one</P>\r\n<P>X</P>two"},
        {"<p>Hello</p>", "Hello", "EE", "<P>Hello</P>\r\n<P><BR></P>\r\n<P><BR></P>",
            "<P>Hello</P>\r\n<P><BR></P>\r\n<P>X</P>"},
        {"<p>Hello</p>", "", "E", "<P><BR></P>\r\n<P>Hello</P>", "<P><BR></P>\r\n<P>XHello</P>"},
        {"<p><b>Hello</b></p>", "Hello", "E", "<P><B>Hello</B></P>\r\n<P><B><BR></B></P>",
            "<P><B>Hello</B></P>\r\n<P><B>X</B></P>"},
        {"<p>Hello</p>", "Hello", "S", "<P>Hello<BR><BR></P>", "<P>Hello<BR>X</P>"},
        {"<p>Hello</p>", "Hello", "SB", "<P>Hello</P>", "<P>HelloX</P>"},
        {"Hello<br><br>World", "Hello", "SB", "Hello<BR><BR>World", "HelloX<BR><BR>World"},
        {"<p>ab</p>", "a", "S", "<P>a<BR>b</P>", "<P>a<BR>Xb</P>"},
        {"<ul><li>a</li></ul>", "a", "EE", "<UL>\r\n<LI>a</LI></UL>\r\n<P><BR></P>", "<UL>\r\n<LI>a</LI></UL>\r\n<P>X</P>"},
        {"<p>ab<script></script></p>", "ab", "E", "<P>ab</P>\r\n<P><SCRIPT></SCRIPT><BR></P>",
            "<P>ab</P>\r\n<P><SCRIPT></SCRIPT>X</P>"},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(std::string(sample.page) + " " + sample.keys);
        load(sample.page);
        select_text(sample.before_caret, "");
        for (const char* key = sample.keys; *key; ++key)
            doc->input().key_down(*key == 'B' ? 8 : 13, false, *key == 'S');
        EXPECT_EQ(body_html(), sample.after_keys);
        doc->input().type_text("X");
        EXPECT_EQ(body_html(), sample.after_typing_x);
    }
    // Typed out of the formatting the held line stands in, the text goes elsewhere and the
    // break stays where it is.
    load("<p><b>a</b></p>");
    select_text("a", "");
    doc->input().key_down(13, false, true);
    ASSERT_EQ(exec(command::bold), S_OK);
    doc->input().type_text("X");
    EXPECT_EQ(body_html(), "<P><B>a<BR></B>X<B><BR></B></P>");
}

// Backspace or Delete on an empty line takes the line, and the caret goes where the
// user looks for it; lines joined lose the break that held one of them open.
TEST_P(DocumentContract, an_empty_line_goes_whole_and_joined_lines_keep_no_break)
{
    struct sample {
        const char* keys; // after "Hello", E: Enter, B: Backspace, D: Delete, H: the caret to Hello's end
        const char* after_typing_x;
    } samples[] = {
        {"EB", "<P>HelloX</P>\r\n<P>World</P>"},
        {"EEB", "<P>Hello</P>\r\n<P>X</P>\r\n<P>World</P>"},
        {"EHD", "<P>HelloX</P>\r\n<P>World</P>"},
        {"ED", "<P>Hello</P>\r\n<P>XWorld</P>"},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.keys);
        load("<p id=h>Hello</p><p>World</p>");
        select_text("Hello", "");
        for (const char* key = sample.keys; *key; ++key) {
            if (*key == 'H') {
                caret_in("h", false);
                continue;
            }
            doc->input().key_down(*key == 'E' ? 13 : *key == 'B' ? 8 : 46);
        }
        doc->input().type_text("X");
        EXPECT_EQ(body_html(), std::string(sample.after_typing_x).replace(0, 2, "<P id=\"h\""));
    }
    // Delete at the end of a line before an empty one, Backspace at the start of a line after
    // one: the empty line's break does not come along.
    load("<p>Hello</p><p><br></p><p>World</p>");
    select_text("Hello", "");
    doc->input().key_down(46);
    EXPECT_EQ(body_html(), "<P>Hello</P>\r\n<P>World</P>");
    load("<p>Hello</p><p><br></p><p id=w>World</p>");
    caret_in("w", true);
    doc->input().key_down(8);
    EXPECT_EQ(body_html(), "<P>Hello</P>\r\n<P id=\"w\">World</P>");
}

TEST_P(DocumentContract, bad_input_leaves_the_document_as_it_was)
{
    load("<p>kept</p>");
    std::string before = doc->html();
    EXPECT_TRUE(failed(doc->load_file("/nonexistent/folder/page.htm")));
    EXPECT_TRUE(failed(doc->load_file("/")));
    EXPECT_EQ(doc->put_charset("no-such-charset-x"), E_INVALIDARG);
    EXPECT_EQ(doc->html(), before);
    EXPECT_EQ(doc->ready_state(), 4);
}

// Enter in an empty item of a nested list makes it an item of the list one level up, as
// Outdent does, whether the inner list stands in an item or right in the list.
TEST_P(DocumentContract, enter_in_an_empty_nested_item_moves_it_a_level_up)
{
    struct sample {
        const char* page;
        const char* after;
    };
    const sample samples[] = {
        {"<ol><li>x</li><ol><li>y</li></ol></ol>", "<OL>\r\n<LI>x</LI>\r\n<OL>\r\n<LI>y</LI></OL>\r\n<LI>N</LI></OL>"},
        {"<ul><li>x<ul><li>y</li></ul></li></ul>", "<UL>\r\n<LI>x<UL>\r\n<LI>y</LI></UL></LI>\r\n<LI>N</LI></UL>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        select_text("y", "");
        doc->input().key_down(13);
        doc->input().key_down(13);
        doc->input().type_text("N");
        EXPECT_EQ(body_html(), s.after) << s.page;
    }
}

// What is typed after Enter in formatted text goes on in that formatting, at the end of the
// text as in its middle; a link the new line begins with is not entered.
TEST_P(DocumentContract, enter_in_formatted_text_goes_on_in_that_formatting)
{
    struct sample {
        const char* page;
        const char* before;
        const char* after;
    };
    const sample samples[] = {
        {"<p>a<b>bc</b>d</p>", "ab", "<P>a<B>b</B></P>\r\n<P><B>Xc</B>d</P>"},
        {"<p>a<b>bc</b></p>", "abc", "<P>a<B>bc</B></P>\r\n<P><B>X</B></P>"},
        {"<p><font color=red><i>bc</i></font></p>", "b", "<P><FONT color=\"red\"><I>b</I></FONT></P>\r\n<P><FONT color=\"red\"><I>Xc</I></FONT></P>"},
        {"<p>x<a href=y>link</a></p>", "x", "<P>x</P>\r\n<P>X<A href=\"y\">link</A></P>"},
        // A link or a bookmark does not go on onto the new line, at either end of it.
        {"<p><b><a href=y>link</a></b></p>", "link", "<P><B><A href=\"y\">link</A></B></P>\r\n<P><B>X</B></P>"},
        {"<ul><li><a href=y>one</a></li></ul>", "one", "<UL>\r\n<LI><A href=\"y\">one</A></LI>\r\n<LI>X</LI></UL>"},
        {"<p><a name=m>mark</a></p>", "mark", "<P><A name=\"m\">mark</A></P>\r\n<P>X</P>"},
        {"<p><a href=y>link</a></p>", "", "<P><BR></P>\r\n<P>X<A href=\"y\">link</A></P>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        select_text(s.before, "");
        doc->input().key_down(13);
        doc->input().type_text("X");
        EXPECT_EQ(body_html(), s.after) << s.page;
    }
}

// Bold, italic, underline and the font values over a selection of several blocks go inside
// each block, around its selected text: no block is split or put inside an inline element,
// and the command given again takes the format back from all of them.
TEST_P(DocumentContract, inline_formats_over_several_blocks_go_inside_each_block)
{
    struct sample {
        const char* page;
        const char* before; // nullptr: everything selected (Ctrl+A)
        const char* selected;
        command id;
        const char* after;
    };
    const value red(std::int32_t {0x0000FF});
    const sample samples[] = {
        {"<p>one</p><p>two</p>", "o", "netw", command::bold, "<P>o<B>ne</B></P>\r\n<P><B>tw</B>o</P>"},
        {"<p>one</p><p>two</p>", nullptr, "", command::italic, "<P><I>one</I></P>\r\n<P><I>two</I></P>"},
        {"<h1>Title</h1><ul><li>one</li><li>two</li></ul>", nullptr, "", command::underline,
            "<H1><U>Title</U></H1>\r\n<UL>\r\n<LI><U>one</U></LI>\r\n<LI><U>two</U></LI></UL>"},
        {"<p>one</p><table><tr><td>a</td><td>b</td></tr></table>", "o", "neab", command::fore_color,
            "<P>o<FONT color=\"#FF0000\">ne</FONT></P>\r\n<TABLE>\r\n<TR>\r\n<TD><FONT color=\"#FF0000\">a</FONT></TD>\r\n"
            "<TD><FONT color=\"#FF0000\">b</FONT></TD></TR></TABLE>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        const std::string before = body_html();
        if (s.before)
            select_text(s.before, s.selected);
        else
            doc->input().key_down('A', true);
        ASSERT_EQ(exec(s.id, s.id == command::fore_color ? &red : nullptr), S_OK) << s.page;
        EXPECT_EQ(body_html(), s.after) << s.page;
        if (s.id != command::fore_color) {
            EXPECT_NE(status(s.id) & OLECMDF_LATCHED, 0u) << s.page;
            ASSERT_EQ(exec(s.id), S_OK);
            EXPECT_EQ(body_html(), before) << "given again: " << s.page;
            ASSERT_EQ(exec(command::undo), S_OK);
        }
        ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_EQ(body_html(), before) << "undone: " << s.page;
    }
}

// A colour chosen over text that already is in its own FONT (the last colour chosen, or one the
// page had) replaces that one, in every block, instead of going round it: the text shows the
// colour chosen last.
TEST_P(DocumentContract, a_colour_chosen_again_replaces_the_last_one)
{
    const value red(std::int32_t {0x0000FF});
    const value blue(std::int32_t {0xFF0000});
    struct sample {
        const char* page;
        const char* selected; // nullptr: everything (Ctrl+A)
        bool red_first;
        const char* after;
    };
    const sample samples[] = {
        {"<p>one</p><p>two</p>", nullptr, true,
            "<P><FONT color=\"#0000FF\">one</FONT></P>\r\n<P><FONT color=\"#0000FF\">two</FONT></P>"},
        {"<p>one two</p>", "two", true, "<P>one <FONT color=\"#0000FF\">two</FONT></P>"},
        {"<p><font color=red>one</font></p><p><font color=red>two</font></p>", nullptr, false,
            "<P><FONT color=\"#0000FF\">one</FONT></P>\r\n<P><FONT color=\"#0000FF\">two</FONT></P>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        if (s.selected)
            select_text("one ", s.selected);
        else
            doc->input().key_down('A', true);
        if (s.red_first)
            ASSERT_EQ(exec(command::fore_color, &red), S_OK);
        ASSERT_EQ(exec(command::fore_color, &blue), S_OK);
        EXPECT_EQ(body_html(), s.after) << s.page;
    }
}

// Alignment, lists and indent over a selection from one table cell into another act inside
// each cell: the table keeps its rows and cells, nothing is put round a cell.
TEST_P(DocumentContract, block_commands_across_cells_keep_the_table_whole)
{
    struct sample {
        command id;
        const char* after;
    };
    const sample samples[] = {
        {command::justify_right, "<TABLE><TR><TD><P align=\"right\">a</P></TD><TD><P align=\"right\">b</P></TD></TR></TABLE>"},
        {command::unordered_list, "<TABLE><TR><TD><UL><LI>a</LI></UL></TD><TD><UL><LI>b</LI></UL></TD></TR></TABLE>"},
        {command::indent, "<TABLE><TR><TD><BLOCKQUOTE><P>a</P></BLOCKQUOTE></TD><TD><P>b</P></TD></TR></TABLE>"},
    };
    for (const sample& s : samples) {
        load("<table><tr><td>a</td><td>b</td></tr></table>");
        select_text("", "ab");
        ASSERT_EQ(exec(s.id), S_OK) << static_cast<int>(s.id);
        EXPECT_EQ(body_html_on_one_line(), s.after) << static_cast<int>(s.id);
    }
    // Nor does a list take in a table between the lines it is made of.
    load("<p>one</p><table><tr><td>a</td></tr></table><p>two</p>");
    doc->input().key_down('A', true);
    ASSERT_EQ(exec(command::unordered_list), S_OK);
    EXPECT_EQ(body_html_on_one_line(), "<UL><LI>one</LI></UL><TABLE><TR><TD>a</TD></TR></TABLE><UL><LI>two</LI></UL>");
}


// Spaces typed where the page would fold them away (at a line's start or end, after another
// space) are no-break spaces, so each shows as typed; the words typed after them make them
// plain spaces again where they no longer need to be.
TEST_P(DocumentContract, typed_spaces_show_as_typed)
{
    struct sample {
        const char* page;
        const char* before;
        const char* keys;
        const char* body;
    };
    const sample samples[] = {
        {"<p>x</p>", "x", " ", "<P>x&nbsp;</P>"},
        {"<p>x</p>", "x", " a", "<P>x a</P>"},
        {"<p>x</p>", "x", "  a", "<P>x &nbsp;a</P>"},
        {"<p>x</p>", "x", "   ", "<P>x &nbsp;&nbsp;</P>"},
        {"<p>x</p>", "", " ", "<P>&nbsp;x</P>"},
        {"<p>ab</p>", "a", "  ", "<P>a &nbsp;b</P>"},
        {"<p>a<br>b</p>", "a", " ", "<P>a&nbsp;<BR>b</P>"},
        {"<p><b>bold</b></p>", "bold", " ", "<P><B>bold&nbsp;</B></P>"},
        {"<p><b>bold</b></p>", "bold", " x", "<P><B>bold x</B></P>"},
        {"<p><b>bold</b> </p>", "bold", " ", "<P><B>bold&nbsp;</B> </P>"},
        {"<p><b>a</b><i>b</i></p>", "a", " ", "<P><B>a </B><I>b</I></P>"},
        {"<p><b>a</b> <i>b</i></p>", "a", " ", "<P><B>a </B> <I>b</I></P>"},
        {"<p>caf\xC3\xA9</p>", "caf\xC3\xA9", " \xC3\xA9t\xC3\xA9", "<P>caf\xC3\xA9 \xC3\xA9t\xC3\xA9</P>"},
    };
    for (const sample& s : samples) {
        load(s.page);
        select_text(s.before, "");
        for (const char* key = s.keys; *key;) {
            // One character at a time, as keys come.
            const std::size_t size = (*key & 0x80) ? 2 : 1;
            doc->input().type_text(std::string_view(key, size));
            key += size;
        }
        EXPECT_EQ(body_html(), s.body) << s.page << " + \"" << s.keys << "\"";
    }
    // A character deleted between spaces or before the line's end leaves its spaces shown,
    // and what is typed next stands where the character was.
    struct deleted {
        const char* page;
        const char* before;
        int key;
        const char* after_key;
        const char* typed; // after "Z" typed then
    };
    const deleted deletions[] = {
        {"<p>word x</p>", "word x", 8, "<P>word&nbsp;</P>", "<P>word Z</P>"},
        {"<p>a b c</p>", "a b", 8, "<P>a &nbsp;c</P>", "<P>a Z&nbsp;c</P>"},
        {"<p>x y</p>", "", 46, "<P>&nbsp;y</P>", "<P>Z&nbsp;y</P>"},
    };
    for (const deleted& d : deletions) {
        load(d.page);
        select_text(d.before, "");
        doc->input().key_down(d.key);
        EXPECT_EQ(body_html(), d.after_key) << d.page;
        // Undone and redone whole: the removal may have split the text, and the balancing
        // changes the part split off.
        const std::string loaded = "<P>" + std::string(d.page).substr(3, std::strlen(d.page) - 7) + "</P>";
        ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_EQ(body_html(), loaded) << d.page;
        ASSERT_EQ(exec(command::redo), S_OK);
        EXPECT_EQ(body_html(), d.after_key) << d.page << " redone";
        doc->input().type_text("Z");
        EXPECT_EQ(body_html(), d.typed) << d.page;
    }
    // So does a selection taken out by Delete, Backspace or Cut: the space it leaves at the
    // line's start or end, or beside another, shows, so the next key acts on what is seen.
    // Typed over, it leaves the plain spaces beside the typing.
    struct removed {
        const char* page;
        const char* before;
        const char* selected;
        std::function<void()> remove;
        const char* after_removal;
        const char* typed; // after "Z" typed then
    };
    const auto key = [this](int code) { return [this, code] { doc->input().key_down(code); }; };
    const removed removals[] = {
        {"<p>We meet on Monday</p>", "", "We meet", key(46), "<P>&nbsp;on Monday</P>", "<P>Z&nbsp;on Monday</P>"},
        {"<p>a b c</p>", "a ", "b", key(8), "<P>a &nbsp;c</P>", "<P>a Z&nbsp;c</P>"},
        {"<p>word xy</p>", "word ", "xy", [this] { ASSERT_EQ(exec(command::cut), S_OK); }, "<P>word&nbsp;</P>",
            "<P>word Z</P>"},
        {"<p>a b c</p>", "a ", "b", [this] { doc->input().type_text("Y"); }, "<P>a Y c</P>", "<P>a YZ c</P>"},
    };
    for (const removed& r : removals) {
        load(r.page);
        select_text(r.before, r.selected);
        r.remove();
        EXPECT_EQ(body_html(), r.after_removal) << r.page;
        ASSERT_EQ(exec(command::undo), S_OK);
        EXPECT_EQ(body_html(), "<P>" + std::string(r.page).substr(3, std::strlen(r.page) - 7) + "</P>") << r.page;
        ASSERT_EQ(exec(command::redo), S_OK);
        EXPECT_EQ(body_html(), r.after_removal) << r.page << " redone";
        doc->input().type_text("Z");
        EXPECT_EQ(body_html(), r.typed) << r.page;
    }
    // Spaces of the page's source layout beside the typing or a deletion stay as they are.
    const std::pair<const char*, const char*> typed_beside_source[] = {
        {"x", "<P><SPAN id=\"s\">a    x</SPAN>b</P>"},
        {" ", "<P><SPAN id=\"s\">a    &nbsp;</SPAN>b</P>"},
    };
    for (const auto& [keys, body] : typed_beside_source) {
        load("<p><span id=s>a    </span>b</p>");
        caret_in("s", false);
        doc->input().type_text(keys);
        EXPECT_EQ(body_html(), body) << "\"" << keys << "\"";
    }
    load("<p><span id=s>a    </span><b id=b>xy</b></p>");
    caret_in("b", true);
    doc->input().key_down(46);
    EXPECT_EQ(body_html(), "<P><SPAN id=\"s\">a    </SPAN><B id=\"b\">y</B></P>");
    // What is put in after typed spaces leaves them as the page shows them then, in the
    // paste's step; a run of the source's spaces stays as it is.
    load("<p>x</p>");
    select_text("x", "");
    doc->input().type_text(" ");
    ASSERT_EQ(doc->selection()->create_range()->paste_html("<a href=\"m.htm\">l</a>"), S_OK);
    EXPECT_EQ(body_html(), "<P>x <A href=\"m.htm\">l</A></P>");
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P>x&nbsp;</P>");
    load("<p><span id=s>a    </span></p>");
    caret_in("s", false);
    ASSERT_EQ(doc->selection()->create_range()->paste_html("<b>b</b>"), S_OK);
    EXPECT_EQ(body_html(), "<P><SPAN id=\"s\">a    <B>b</B></SPAN></P>");
    // The caret stays after what was typed, and Undo takes the typing back whole.
    load("<p>ab</p>");
    select_text("a", "");
    for (const char* key : {" ", " ", "c"})
        doc->input().type_text(key);
    doc->input().type_text("d");
    EXPECT_EQ(body_html(), "<P>a &nbsp;cdb</P>");
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html(), "<P>ab</P>");
}


// A list command over the lines of a list of the other kind, one of them a block inside an
// item, makes the list one of this kind once, with that block still inside its item.
TEST_P(DocumentContract, a_list_of_the_other_kind_with_a_block_in_an_item_is_converted_once)
{
    load("<ul><li>a<div>b</div></li><li>c</li></ul>");
    select_text("", "abc");
    ASSERT_EQ(exec(command::ordered_list), S_OK);
    EXPECT_EQ(body_html_on_one_line(), "<OL><LI>a<DIV>b</DIV></LI><LI>c</LI></OL>");
    ASSERT_EQ(exec(command::undo), S_OK);
    EXPECT_EQ(body_html_on_one_line(), "<UL><LI>a<DIV>b</DIV></LI><LI>c</LI></UL>");
}
}
