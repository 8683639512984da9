// The editing commands and the default actions of keys and typing.

#include "core/markup/css_text.h"
#include "core/markup/html_tag.h"
#include "html/headless/state.h"
#include "html/headless/table_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace html::headless {

namespace {

bool is_block_name(std::string_view n)
{
    return n == "P" || n == "DIV" || n == "LI" || n == "H1" || n == "H2" || n == "H3" || n == "H4" || n == "H5"
        || n == "H6" || n == "BLOCKQUOTE" || n == "PRE" || n == "ADDRESS" || n == "CENTER";
}

// The nearest element above a place (the container included) that passes the test,
// not looking beyond the body.
template <class F>
node* nearest(const position& p, F&& test)
{
    for (node* n = p.container; n; n = n->parent) {
        if (n->is_element() && test(*n))
            return n;
        if (n->name == "BODY")
            return nullptr;
    }
    return nullptr;
}

bool editable(const position& p)
{
    if (in_text_only_element(p))
        return false;
    for (node* n = p.container; n; n = n->parent) {
        const attribute* a = n->find("contenteditable");
        if (n->is_element() && a && equal_ignoring_case(a->value, "false"))
            return false;
    }
    return true;
}

struct selection_span {
    position first;
    position last;
    bool empty() const { return first == last; }
};

selection_span current(doc_state& doc)
{
    if (node_ptr c = doc.selected_control()) {
        std::size_t at = index_in_parent(*c);
        return {{c->parent, at, 0}, {c->parent, at + 1, 0}};
    }
    // Places at an element's edge are taken inside it, as far as the selection reaches,
    // so a selection of a cell's or a B's text is in that cell or B.
    position first = doc.sel_first();
    position last = doc.sel_last();
    while (first.offset == 0 && compare(first, last) < 0) {
        node* c = first.container;
        if (first.index >= c->children.size()) {
            if (!c->parent || c->name == "BODY")
                break;
            first = {c->parent, index_in_parent(*c) + 1, 0};
            continue;
        }
        node* child = c->children[first.index].get();
        if (!child->is_element() || info_of(*child).is_void || compare({child, 0, 0}, last) > 0)
            break;
        first = {child, 0, 0};
    }
    while (last.offset == 0 && last.index > 0 && compare(first, last) < 0) {
        node* child = last.container->children[last.index - 1].get();
        if (!child->is_element() || info_of(*child).is_void || compare(first, {child, child->children.size(), 0}) > 0)
            break;
        last = {child, child->children.size(), 0};
    }
    return {first, last};
}

// Puts a new element around [first, last); returns it.
node* wrap(doc_state& doc, const std::string& name, std::vector<attribute> attrs, const position& first, const position& last)
{
    tracked_place a(doc.shared_from_this()), b(doc.shared_from_this());
    a.t = {first, true, gravity::left};
    b.t = {last, true, gravity::right};
    auto span = doc.m.isolate(a.t, b.t);
    node_ptr n = make_element(name);
    n->change_attributes() = std::move(attrs);
    doc.m.insert_nodes(span.container, span.first, {n});
    doc.m.move_nodes(span.container, span.first + 1, span.last - span.first, n.get(), 0);
    return n.get();
}

// An inline element formatted whole, never inside: one that holds text only (a SCRIPT, a
// STYLE), or a form field, an object or a frame.
bool whole_inline(const node& n)
{
    static constexpr std::string_view whole[] = {"SELECT", "OBJECT", "APPLET", "IFRAME", "BUTTON", "MAP", "EMBED"};
    return in_text_only_element({const_cast<node*>(&n), 0, 0})
        || std::find(std::begin(whole), std::end(whole), std::string_view(n.name)) != std::end(whole);
}

// The runs of [first, last) that lie in one block's own line content each (text and the
// inline elements around it): an inline format goes around each of them, never around a
// block, a table's rows or a list's items. Runs of nothing but blanks and comments are left
// out. In document order. With `apart_at_links` a run does not cross the edge of a link the
// range holds part of: a format then goes inside that link (or round whole links), and never
// splits one in two.
std::vector<std::pair<position, position>> inline_runs(const position& first, const position& last, bool apart_at_links = false)
{
    const auto link_held_in_part = [&](const node& n) {
        if (!apart_at_links || n.name != "A" || !n.parent)
            return false;
        const std::size_t at = index_in_parent(n);
        return compare({n.parent, at, 0}, first) < 0 || compare({n.parent, at + 1, 0}, last) > 0;
    };
    const auto edge_of_run = [&](const node& n) { return n.is_element() && (info_of(n).block || link_held_in_part(n)); };
    std::vector<std::pair<position, position>> runs;
    std::optional<position> start;
    position end;
    bool shows = false;
    const auto close = [&] {
        if (start && shows)
            runs.emplace_back(*start, end);
        start.reset();
        shows = false;
    };
    const auto extend = [&](const position& from, const position& to, bool visible) {
        if (!start)
            start = from;
        end = to;
        shows = shows || visible;
    };
    position p = first;
    while (!(p == last)) {
        node* c = p.container;
        if (p.index >= c->children.size()) {
            if (!c->parent)
                break;
            if (edge_of_run(*c))
                close();
            else if (start)
                end = {c->parent, index_in_parent(*c) + 1, 0};
            p = {c->parent, index_in_parent(*c) + 1, 0};
            continue;
        }
        node& child = *c->children[p.index];
        const position next {c, p.index + 1, 0};
        // The head and what holds text only (a SCRIPT, a STYLE) are never formatted.
        if (child.is_element() && (child.name == "HEAD" || in_text_only_element({&child, 0, 0}))) {
            close();
            p = next;
            continue;
        }
        if (child.is_text()) {
            const bool ends_here = last.container == c && last.index == p.index && last.offset > p.offset;
            const std::string_view part = std::string_view(child.data()).substr(p.offset, ends_here ? last.offset - p.offset : std::string_view::npos);
            extend(p, ends_here ? last : next, part.find_first_not_of(" \t\r\n\f") != std::string_view::npos);
            p = ends_here ? last : next;
            continue;
        }
        if (child.is_element() && info_of(child).block) {
            close();
            p = info_of(child).is_void ? next : position {&child, 0, 0};
            continue;
        }
        if (child.is_element() && !info_of(child).is_void && !whole_inline(child)) {
            if (edge_of_run(child))
                close();
            else if (!start)
                start = p;
            p = {&child, 0, 0};
            continue;
        }
        extend(p, next, child.is_element());
        p = next;
    }
    close();
    return runs;
}

// A range's ends held while a command changes the tree (a selection's, put back after it).
class kept_selection {
public:
    kept_selection(doc_state& doc, const selection_span& s) : doc_(doc), start_(doc.shared_from_this()), end_(doc.shared_from_this())
    {
        start_.t = {s.first, true, gravity::left};
        end_.t = {s.last, true, gravity::right};
    }
    const position& first() const { return start_.t.at; }
    const position& last() const { return end_.t.at; }
    void restore() { doc_.select(start_.t.at, end_.t.at); }

private:
    doc_state& doc_;
    tracked_place start_;
    tracked_place end_;
};

// Whether an element's content is exactly [first, last) (normalised places): they lead into
// its start and its end through the elements that begin and end there.
bool holds_exactly(const node& element, position first, position last)
{
    for (;;) {
        if (first == position {const_cast<node*>(&element), 0, 0})
            break;
        if (first.offset != 0 || first.index >= first.container->children.size()
            || !first.container->children[first.index]->is_element())
            return false;
        first = {first.container->children[first.index].get(), 0, 0};
    }
    for (;;) {
        if (last == position {const_cast<node*>(&element), element.children.size(), 0})
            return true;
        if (last.offset != 0 || last.index == 0 || !last.container->children[last.index - 1]->is_element())
            return false;
        node* before = last.container->children[last.index - 1].get();
        last = {before, before->children.size(), 0};
    }
}

// A place moved into the inline elements that begin (or end) right there, so that what holds
// the text beside it is known: "<P>|<B>x</B>" is "<P><B>|x</B>".
position inner_start(position p)
{
    while (p.offset == 0 && p.index < p.container->children.size()) {
        node* child = p.container->children[p.index].get();
        if (!child->is_element() || info_of(*child).block || info_of(*child).is_void || whole_inline(*child))
            break;
        p = {child, 0, 0};
    }
    return p;
}
position inner_end(position p)
{
    while (p.offset == 0 && p.index > 0) {
        node* child = p.container->children[p.index - 1].get();
        if (!child->is_element() || info_of(*child).block || info_of(*child).is_void || whole_inline(*child))
            break;
        p = {child, child->children.size(), 0};
    }
    return p;
}

void unwrap(doc_state& doc, node* n)
{
    node* p = n->parent;
    std::size_t at = index_in_parent(*n);
    doc.m.move_nodes(n, 0, n->children.size(), p, at + 1);
    doc.m.remove_nodes(p, at, 1);
}

// Makes `p`, inside `holder`, a place among the children of the holder's parent: the
// elements from p's container up to the holder are split there, none at its edge (the place
// then stands before or after it).
position lift_out(doc_state& doc, position p, const node* holder)
{
    p = doc.m.split_at(p);
    for (;;) {
        node* c = p.container;
        node* parent = c->parent;
        const std::size_t at = index_in_parent(*c);
        if (p.index == 0) {
            p = {parent, at, 0};
        } else {
            if (p.index < c->children.size())
                doc.m.split_element(c, p.index);
            p = {parent, at + 1, 0};
        }
        if (c == holder)
            return p;
    }
}

void set_attr(doc_state& doc, node* n, std::string_view name, std::string text)
{
    std::vector<attribute> attrs = n->attributes();
    for (attribute& a : attrs)
        if (equal_ignoring_case(a.name, name)) {
            a.value = std::move(text);
            a.bare = false;
            doc.m.set_attributes(n, std::move(attrs));
            return;
        }
    insert_attribute(attrs, {std::string(name), std::move(text), false});
    doc.m.set_attributes(n, std::move(attrs));
}

void drop_attr(doc_state& doc, node* n, std::string_view name)
{
    std::vector<attribute> attrs = n->attributes();
    std::erase_if(attrs, [&](const attribute& a) { return equal_ignoring_case(a.name, name); });
    if (attrs.size() != n->attributes().size())
        doc.m.set_attributes(n, std::move(attrs));
}

// The blocks the selection touches: the block holding its start, then every block that
// begins inside it, in document order.
std::vector<node*> selected_blocks(doc_state& doc, const selection_span& s)
{
    std::vector<node*> out;
    if (node* b = nearest(s.first, [](const node& n) { return is_block_name(n.name) && n.name != "BLOCKQUOTE"; }))
        out.push_back(b);
    if (s.empty())
        return out;
    position p = s.first;
    std::size_t guard = 0;
    while (compare(p, s.last) < 0 && ++guard < 10000000) {
        node* c = p.container;
        if (p.index < c->children.size()) {
            node* child = c->children[p.index].get();
            if (child->is_element() && !info_of(*child).is_void) {
                if (is_block_name(child->name) && child->name != "BLOCKQUOTE"
                    && std::find(out.begin(), out.end(), child) == out.end())
                    out.push_back(child);
                p = {child, 0, 0};
            } else {
                p = {c, p.index + 1, 0};
            }
        } else {
            if (!c->parent)
                break;
            p = {c->parent, index_in_parent(*c) + 1, 0};
        }
    }
    (void)doc;
    return out;
}

// A line no block holds: text right in the body, a quote, a cell or a form, between the
// blocks and line breaks around it. Children [first, last) of the host.
struct bare_line {
    node* host = nullptr;
    std::size_t first = 0;
    std::size_t last = 0;
};

bool ends_line(const node& n) { return n.is_element() && (info_of(n).block || n.name == "BR"); }

std::optional<bare_line> line_at(const position& p)
{
    static constexpr std::string_view hosts[] = {"BODY", "BLOCKQUOTE", "TD", "TH", "FORM", "DD", "DT"};
    node* host = p.container;
    std::size_t at = p.index;
    while (std::find(std::begin(hosts), std::end(hosts), std::string_view(host->name)) == std::end(hosts)) {
        if (!host->is_element() || info_of(*host).block || !host->parent)
            return std::nullopt;
        at = index_in_parent(*host);
        host = host->parent;
    }
    const auto& children = host->children;
    bare_line line {host, at, at};
    while (line.first > 0 && !ends_line(*children[line.first - 1]))
        --line.first;
    while (line.last < children.size() && !ends_line(*children[line.last]))
        ++line.last;
    return line;
}

// The lines from the one at `first` to the one at `last` become paragraphs of their own (an
// empty line at a bare caret too), the line breaks that ended them going: the blocks a block
// command acts on. The selection stays on the same text. None when the places are not in
// such lines of one host.
std::vector<node*> make_line_paragraphs(doc_state& doc, const position& first, const position& last)
{
    const auto from = line_at(first);
    const auto to = line_at(last);
    if (!from || !to || from->host != to->host || from->first > to->first)
        return {};
    node* host = from->host;
    const bool at_empty_line = first == last && from->first == from->last;
    // Lines that are all empty make nothing, and nothing is changed for them.
    const bool has_text = std::any_of(host->children.begin() + static_cast<std::ptrdiff_t>(from->first),
        host->children.begin() + static_cast<std::ptrdiff_t>(to->last), [](const node_ptr& child) { return !ends_line(*child); });
    if (!has_text && !at_empty_line)
        return {};
    std::vector<node*> made;
    // From the last line back, so the places of those before stay.
    for (std::size_t end = to->last;;) {
        std::size_t start = end;
        while (start > from->first && !ends_line(*host->children[start - 1]))
            --start;
        if (end < host->children.size() && host->children[end]->name == "BR")
            doc.m.remove_nodes(host, end, 1);
        if (start < end || at_empty_line) {
            // A selection's end at the line's edge goes into the paragraph with the text.
            std::vector<std::pair<tracked*, position>> inside;
            for (tracked* end_of_selection : {&doc.sel_start, &doc.sel_end})
                if (const position& at = end_of_selection->at; end_of_selection->positioned && at.container == host
                    && at.index >= start && (at.index < end || (at.index == end && at.offset == 0)))
                    inside.emplace_back(end_of_selection, at);
            node_ptr paragraph = make_element("P");
            doc.m.insert_nodes(host, start, {paragraph});
            doc.m.move_nodes(host, start + 1, end - start, paragraph.get(), 0);
            for (auto& [end_of_selection, at] : inside)
                end_of_selection->at = {paragraph.get(), at.index - start, at.offset};
            made.push_back(paragraph.get());
        }
        if (start <= from->first)
            break;
        end = start - 1; // the line break or block before this line
    }
    std::reverse(made.begin(), made.end());
    return made;
}

// The blocks a block command acts on: the selection's, else its lines made paragraphs. A
// selection over lines of several hosts (the cells of a table) makes them in each host, for
// the part of it there: no paragraph ever goes round a cell.
std::vector<node*> blocks_to_format(doc_state& doc, const selection_span& s)
{
    auto blocks = selected_blocks(doc, s);
    if (blocks.empty())
        blocks = make_line_paragraphs(doc, s.first, s.last);
    if (!blocks.empty() || s.empty())
        return blocks;
    // The runs' ends are held while the lines of the later ones become paragraphs: a line
    // may hold two runs (a script between them), and its paragraph then holds both.
    std::vector<std::unique_ptr<kept_selection>> runs;
    for (const auto& [first, last] : inline_runs(s.first, s.last))
        runs.push_back(std::make_unique<kept_selection>(doc, selection_span {first, last}));
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const position first = (*run)->first();
        const position last = (*run)->last();
        if (std::any_of(blocks.begin(), blocks.end(), [&](node* b) { return is_ancestor_or_self(b, first.container); }))
            continue;
        auto made = make_line_paragraphs(doc, first, last);
        if (made.empty())
            made.push_back(wrap(doc, "P", {}, first, last));
        blocks.insert(blocks.begin(), made.begin(), made.end());
    }
    return blocks;
}

// An element's start tag as the markup writes it.
std::string start_tag(const node& n)
{
    std::string tag = serialise(*clone_shell(n));
    return tag.substr(0, tag.rfind("</"));
}

// Markup of the stream between two places: elements cut by the range are written whole
// around its part of them.
std::string serialise_range(const position& start, const position& end)
{
    struct visitor {
        std::string body;
        std::vector<const node*> opened; // entered inside the range
        std::vector<const node*> outer;  // left without being entered: ancestors of start

        void text(node& container, std::string_view part)
        {
            node_ptr piece = make_text(std::string(part));
            piece->parent = &container; // the container decides how the text is escaped
            body += serialise(*piece);
        }
        void enter(const node& child)
        {
            if (child.is_element() && !info_of(child).is_void) {
                body += start_tag(child);
                opened.push_back(&child);
            } else {
                body += serialise(child);
            }
        }
        void leave(const node& n)
        {
            if (!n.is_element() || info_of(n).is_void)
                return;
            if (!opened.empty() && opened.back() == &n)
                opened.pop_back();
            else
                outer.push_back(&n);
            body += "</" + n.name + ">";
        }
    } v;
    walk_range(start, end, v);
    std::string out;
    for (auto it = v.outer.rbegin(); it != v.outer.rend(); ++it)
        out += start_tag(**it);
    out += v.body;
    for (auto it = v.opened.rbegin(); it != v.opened.rend(); ++it)
        out += "</" + (*it)->name + ">";
    return out;
}

// The inline elements holding the whole range, innermost first, up to its block: a copy of
// words keeps the formatting and the link the user saw them in (a line's Home and Shift+End
// select inside its formatting). A bookmark (an A without an address) stays behind: its
// name would be the page's twice.
std::vector<const node*> enclosing_inlines(const node* common)
{
    std::vector<const node*> chain;
    for (const node* n = common; n && n->is_element() && !info_of(*n).block && n->name != "BODY"; n = n->parent)
        if (n->name != "A" || n->find("href"))
            chain.push_back(n);
    return chain;
}

bool is_list(const node* n);

// The table or list holding a range that runs from one of its cells or items into another,
// with the parts between (row, row group), innermost first: cells or items copied without
// them would stand where no page can hold them.
std::vector<const node*> enclosing_structure(const node* common)
{
    std::vector<const node*> chain;
    if (is_list(common) || (common && common->name == "DL"))
        return {common};
    for (const node* n = common; n && (n->name == "TR" || is_row_group(n) || n->name == "TABLE"); n = n->parent) {
        chain.push_back(n);
        if (n->name == "TABLE")
            return chain;
    }
    return {};
}

// What a copy puts on the clipboard as markup: the range, inside the formatting, or the
// table or list, holding it.
std::string copied_markup(const position& start, const position& end)
{
    std::vector<const node*> above_start;
    for (const node* n = start.container; n; n = n->parent)
        above_start.push_back(n);
    const node* common = end.container;
    while (common && std::find(above_start.begin(), above_start.end(), common) == above_start.end())
        common = common->parent;
    auto chain = enclosing_inlines(common);
    if (chain.empty())
        chain = enclosing_structure(common);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out += start_tag(**it);
    out += serialise_range(start, end);
    for (const node* n : chain)
        out += "</" + n->name + ">";
    return out;
}

const char* inline_tag(int id)
{
    switch (id) {
    case 28: return "B";
    case 43: return "I";
    case 57: return "U";
    }
    return nullptr;
}

bool same_inline(std::string_view tag, const node& n)
{
    if (tag == "B")
        return n.name == "B" || n.name == "STRONG";
    if (tag == "I")
        return n.name == "I" || n.name == "EM";
    return n.name == tag;
}

struct cell_place {
    node* cell = nullptr;
    node* row = nullptr;
    node* table = nullptr;
};

cell_place current_cell(const position& p)
{
    cell_place c;
    c.cell = nearest(p, [](const node& n) { return n.name == "TD" || n.name == "TH"; });
    if (!c.cell)
        return c;
    c.row = c.cell->parent && c.cell->parent->name == "TR" ? c.cell->parent : nullptr;
    // A row counts in the table above it only with no other row between them, as the table's
    // rows are found.
    for (node* t = c.row ? c.row->parent : nullptr; t && t->name != "TR"; t = t->parent)
        if (t->name == "TABLE") {
            c.table = t;
            break;
        }
    if (!c.row || !c.table)
        c = {};
    return c;
}

// The outermost table holding the place that does not hold the other one too; none when the
// place is in no such table.
node* table_cut_at(const position& inside, const position& other)
{
    node* cut = nullptr;
    for (node* n = inside.container; n && n->name != "BODY"; n = n->parent)
        if (n->name == "TABLE" && !is_ancestor_or_self(n, other.container))
            cut = n;
    return cut;
}

// Removes what lies between the places. A table the range only partly covers keeps its rows
// and cells: only what the range covers inside its cells goes. The range is cut into parts
// that cross no cell's edge (without recursion: tables may nest deep), which go from the last.
void remove_span(doc_state& doc, const position& first, const position& last)
{
    std::vector<std::pair<position, position>> parts;
    std::vector<std::pair<position, position>> pending {{first, last}};
    const auto cell_here = [](const position& at) { return nearest(at, [](const node& n) { return is_cell(&n); }); };
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        if (compare(from, to) >= 0)
            continue;
        node* ending = table_cut_at(to, from);
        node* starting = ending ? nullptr : table_cut_at(from, to);
        node* table = ending ? ending : starting;
        if (!table) {
            node* a = cell_here(from);
            node* b = cell_here(to);
            node* holder = a && b && a != b ? nearest({a, 0, 0}, [](const node& n) { return n.name == "TABLE"; }) : nullptr;
            if (holder && is_ancestor_or_self(holder, b))
                table = holder;
        }
        if (!table) {
            parts.emplace_back(from, to);
            continue;
        }
        // A range from before the table to its last cell's end, or from its first cell's start
        // to after it (as everything selected gives), covers the table whole: it goes.
        if (ending || starting) {
            const auto rows = rows_of(table);
            const auto first_cells = rows.empty() ? std::vector<node*> {} : cells_of(rows.front());
            const auto last_cells = rows.empty() ? std::vector<node*> {} : cells_of(rows.back());
            const position table_start {table->parent, index_in_parent(*table), 0};
            if (ending && !last_cells.empty()
                && compare(to, {last_cells.back(), last_cells.back()->children.size(), 0}) >= 0) {
                pending.emplace_back(from, position {table->parent, table_start.index + 1, 0});
                continue;
            }
            if (starting && !first_cells.empty() && compare(from, {first_cells.front(), 0, 0}) <= 0) {
                pending.emplace_back(table_start, to);
                continue;
            }
        }
        // The range's part in each of the table's cells; before or after the table, the rest.
        // A range one cell holds whole (cells nested in a cell without a table of their own)
        // is cut no further.
        std::vector<std::pair<position, position>> in_cells;
        bool within_one_cell = false;
        for (node* row : rows_of(table))
            for (node* cell : cells_of(row)) {
                position cell_from {cell, 0, 0};
                position cell_to {cell, cell->children.size(), 0};
                in_cells.emplace_back(compare(cell_from, from) < 0 ? from : cell_from, compare(to, cell_to) < 0 ? to : cell_to);
                within_one_cell = within_one_cell || (compare(in_cells.back().first, from) == 0 && compare(in_cells.back().second, to) == 0);
            }
        if (within_one_cell) {
            parts.emplace_back(from, to);
            continue;
        }
        pending.insert(pending.end(), in_cells.begin(), in_cells.end());
        if (ending)
            pending.emplace_back(from, position {ending->parent, index_in_parent(*ending), 0});
        if (starting)
            pending.emplace_back(position {starting->parent, index_in_parent(*starting) + 1, 0}, to);
    }
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return compare(a.first, b.first) > 0; });
    for (const auto& [from, to] : parts) {
        tracked_place a(doc.shared_from_this()), b(doc.shared_from_this());
        a.t = {from, true, gravity::left};
        b.t = {to, true, gravity::right};
        auto span = doc.m.isolate(a.t, b.t);
        doc.m.remove_nodes(span.container, span.first, span.last - span.first);
    }
}

void remove_range(doc_state& doc, const position& first, const position& last)
{
    tracked_place a(doc.shared_from_this());
    a.t = {first, true, gravity::left};
    remove_span(doc, first, last);
    doc.select(a.t.at, a.t.at);
}

// Cells of the current row that the selection touches.
std::vector<node*> selected_cells(const selection_span& s, const cell_place& at)
{
    std::vector<node*> out;
    for (node* c : cells_of(at.row)) {
        position begin {c, 0, 0}, end {c, c->children.size(), 0};
        if (compare(end, s.first) >= 0 && compare(begin, s.last) <= 0)
            out.push_back(c);
    }
    return out;
}

// Cells side by side merge into one only when they span the same rows: one cell reaching
// lower than the others would push the cells of the rows below out of their columns.
bool mergeable(const std::vector<node*>& cells)
{
    return cells.size() >= 2 && std::all_of(cells.begin(), cells.end(), [&](const node* c) {
        return span_of(c, "rowspan") == span_of(cells.front(), "rowspan");
    });
}

void set_span(doc_state& doc, node* cell, std::string_view name, std::size_t span)
{
    if (span > 1)
        set_attr(doc, cell, name, std::to_string(span));
    else
        drop_attr(doc, cell, name);
}

node_ptr new_cell(std::size_t rows = 1, std::size_t columns = 1)
{
    node_ptr cell = make_element("TD");
    std::vector<attribute> spans;
    if (columns > 1)
        insert_attribute(spans, {"colspan", std::to_string(columns), false});
    if (rows > 1)
        insert_attribute(spans, {"rowspan", std::to_string(rows), false});
    cell->change_attributes() = std::move(spans);
    return cell;
}

// Takes a row out of its table. Cells spanning into it from above get one row shorter; a
// cell that starts in it and spans further moves down into the next row, so the rows below
// keep their shape.
void remove_table_row(doc_state& doc, node* table, std::size_t r)
{
    const table_grid grid(table);
    node* row = grid.rows()[r];
    std::vector<const table_grid::placed*> down;
    for (std::size_t c = 0; c < grid.width(); ++c) {
        const table_grid::placed* p = grid.at(r, c);
        if (!p || p->column != c)
            continue;
        if (p->row < r)
            set_span(doc, p->cell, "rowspan", p->rows - 1);
        else if (p->rows > 1)
            down.push_back(p);
    }
    // From the last, so that the places in the next row counted before stay true.
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        const table_grid::placed* p = *it;
        set_span(doc, p->cell, "rowspan", p->rows - 1);
        doc.m.move_nodes(row, index_in_parent(*p->cell), 1, grid.rows()[r + 1], grid.insertion_index(r + 1, p->column));
    }
    doc.m.remove_nodes(row->parent, index_in_parent(*row), 1);
}

// Takes a column out: a cell spanning it gets one column narrower, a cell only in it goes.
void remove_table_column(doc_state& doc, node* table, std::size_t column)
{
    const table_grid grid(table);
    for (std::size_t r = 0; r < grid.rows().size(); ++r) {
        const table_grid::placed* p = grid.at(r, column);
        if (!p || p->row != r)
            continue;
        if (p->columns > 1)
            set_span(doc, p->cell, "colspan", p->columns - 1);
        else
            doc.m.remove_nodes(p->cell->parent, index_in_parent(*p->cell), 1);
    }
}

// Rows left without cells go (the cells spanning into them get shorter); a table left
// without rows goes, with the caret where it stood.
void remove_empty_table_parts(doc_state& doc, node* table)
{
    const auto rows = rows_of(table);
    for (std::size_t r = rows.size(); r-- > 0;)
        if (cells_of(rows[r]).empty())
            remove_table_row(doc, table, r);
    if (rows_of(table).empty()) {
        node* p = table->parent;
        std::size_t at = index_in_parent(*table);
        doc.m.remove_nodes(p, at, 1);
        doc.select({p, at, 0}, {p, at, 0});
    }
}

// The rows or columns from the cell at the selection's start to the cell at its end (that
// one alone when the end is in no cell of the same table).
std::pair<std::size_t, std::size_t> selected_lines(const table_grid& grid, const selection_span& s,
    const cell_place& at, bool rows)
{
    const table_grid::placed* first = grid.of(at.cell);
    const cell_place end = current_cell(s.last);
    const table_grid::placed* last = end.table == at.table ? grid.of(end.cell) : nullptr;
    if (!last)
        last = first;
    const std::size_t a = rows ? first->row : first->column;
    const std::size_t b = rows ? last->row : last->column;
    return {std::min(a, b), std::max(a, b)};
}

hresult table_command(doc_state& doc, int id, bool run)
{
    selection_span s = current(doc);
    cell_place at = current_cell(s.first);
    if (!at.cell)
        return OLECMDERR_E_DISABLED;
    if (id == 18 && !mergeable(selected_cells(s, at)))
        return OLECMDERR_E_DISABLED;
    if (id == 19 && span_of(at.cell, "colspan") < 2 && span_of(at.cell, "rowspan") < 2)
        return OLECMDERR_E_DISABLED;
    if (!run)
        return S_OK;
    const table_grid grid(at.table);
    const table_grid::placed& here = *grid.of(at.cell);
    switch (id) {
    case 14: { // insert a row shaped like the current one before it
        node_ptr row = make_element("TR");
        for (std::size_t c = 0; c < grid.width();) {
            const table_grid::placed* p = grid.at(here.row, c);
            if (p && p->row < here.row) {
                set_span(doc, p->cell, "rowspan", p->rows + 1);
                c = p->column + p->columns;
                continue;
            }
            const std::size_t columns = p ? p->column + p->columns - c : 1;
            row->children.push_back(new_cell(1, columns));
            row->children.back()->parent = row.get();
            c += columns;
        }
        doc.m.insert_nodes(at.row->parent, index_in_parent(*at.row), {row});
        return S_OK;
    }
    case 15: { // insert a column before the current cell's first one
        const std::size_t column = here.column;
        for (std::size_t r = 0; r < grid.rows().size(); ++r) {
            const table_grid::placed* p = grid.at(r, column);
            if (!p)
                continue; // a row ending short stays as it is
            if (p->column < column) {
                if (p->row == r)
                    set_span(doc, p->cell, "colspan", p->columns + 1);
            } else if (p->row == r) {
                doc.m.insert_nodes(grid.rows()[r], grid.insertion_index(r, column), {new_cell(p->rows)});
            }
        }
        return S_OK;
    }
    case 16: { // delete the selected rows
        const auto [first, last] = selected_lines(grid, s, at, true);
        for (std::size_t r = last + 1; r-- > first;)
            remove_table_row(doc, at.table, r);
        remove_empty_table_parts(doc, at.table);
        return S_OK;
    }
    case 17: { // delete the selected columns
        const auto [first, last] = selected_lines(grid, s, at, false);
        for (std::size_t c = last + 1; c-- > first;)
            remove_table_column(doc, at.table, c);
        remove_empty_table_parts(doc, at.table);
        return S_OK;
    }
    case 18: { // merge the selected cells into the first
        auto cells = selected_cells(s, at);
        node* first = cells.front();
        std::size_t span = static_cast<std::size_t>(span_of(first, "colspan"));
        for (std::size_t i = 1; i < cells.size(); ++i) {
            span += static_cast<std::size_t>(span_of(cells[i], "colspan"));
            doc.m.move_nodes(cells[i], 0, cells[i]->children.size(), first, first->children.size());
            doc.m.remove_nodes(at.row, index_in_parent(*cells[i]), 1);
        }
        set_span(doc, first, "colspan", span);
        doc.select({first, 0, 0}, {first, 0, 0});
        return S_OK;
    }
    case 19: { // split a spanning cell into one cell per slot it took
        drop_attr(doc, at.cell, "colspan");
        drop_attr(doc, at.cell, "rowspan");
        for (std::size_t r = here.row + here.rows; r-- > here.row;) {
            std::vector<node_ptr> extra;
            for (std::size_t c = r == here.row ? 1 : 0; c < here.columns; ++c)
                extra.push_back(make_element(at.cell->name));
            const std::size_t place = r == here.row ? index_in_parent(*at.cell) + 1 : grid.insertion_index(r, here.column);
            doc.m.insert_nodes(grid.rows()[r], place, std::move(extra));
        }
        return S_OK;
    }
    case 20: // insert a cell before the current one
        doc.m.insert_nodes(at.row, index_in_parent(*at.cell), {make_element("TD")});
        return S_OK;
    case 21: // delete the current cell
        doc.m.remove_nodes(at.row, index_in_parent(*at.cell), 1);
        remove_empty_table_parts(doc, at.table);
        return S_OK;
    }
    return OLECMDERR_E_NOTSUPPORTED;
}

// A place at a text, told by that text, so that it goes where the text goes when the
// text's container is taken apart (a paragraph unwrapped into a list item): a place after a
// text's end belongs to that text, not to its paragraph.
struct text_anchor {
    node_ptr text;
    std::size_t offset = 0;
};

std::optional<text_anchor> anchor_of(const position& p)
{
    const auto& children = p.container->children;
    if (p.index < children.size() && children[p.index]->is_text())
        return text_anchor {children[p.index], p.offset};
    if (p.offset == 0 && p.index > 0 && p.index <= children.size() && children[p.index - 1]->is_text())
        return text_anchor {children[p.index - 1], children[p.index - 1]->data().size()};
    return std::nullopt;
}

std::optional<position> place_of(const doc_state& doc, const std::optional<text_anchor>& a)
{
    if (!a || !a->text->parent || !doc.attached(a->text.get()) || a->offset > a->text->data().size())
        return std::nullopt;
    return doc.m.normalise({a->text->parent, index_in_parent(*a->text), a->offset});
}

node* sibling_shown(const node& n, bool after);
hresult make_or_end_list(doc_state& doc, const std::string& list, const selection_span& s, node* item);

hresult list_command(doc_state& doc, const std::string& list, bool run, bool* latched)
{
    selection_span s = current(doc);
    node* item = nearest(s.first, [&](const node& n) { return n.name == "LI" && n.parent && n.parent->name == list; });
    if (latched)
        *latched = item != nullptr;
    if (!run)
        return S_OK;
    // A selection at text stays on that text, wherever the lines go.
    const auto first = anchor_of(s.first);
    const auto last = anchor_of(s.last);
    const hresult done = make_or_end_list(doc, list, s, item);
    const auto from = place_of(doc, first);
    const auto to = place_of(doc, last);
    if (done == S_OK && from && to)
        doc.select(*from, *to);
    return done;
}

// Bullets or numbering on: the lines of the selection become the items of a new list.
// Off, on an item of such a list: its items become paragraphs and the list goes.
hresult make_or_end_list(doc_state& doc, const std::string& list, const selection_span& s, node* item)
{
    if (item) {
        // Off: each item becomes a paragraph, the list goes.
        node* l = item->parent;
        for (std::size_t i = l->children.size(); i-- > 0;) {
            node* li = l->children[i].get();
            if (li->name != "LI")
                continue;
            wrap(doc, "P", {}, {li, 0, 0}, {li, li->children.size(), 0});
            unwrap(doc, li);
        }
        unwrap(doc, l);
        return S_OK;
    }
    std::vector<node*> blocks = blocks_to_format(doc, s);
    // Items of a list of the other kind count as that list: it becomes one of this kind, with
    // the lines selected beside it.
    for (node*& b : blocks)
        if (b->name == "LI" && is_list(b->parent) && b->parent->name != list)
            b = b->parent;
    // Such a list counts once, and a line inside it goes with it.
    std::vector<node*> kept;
    for (node* b : blocks)
        if (std::find(kept.begin(), kept.end(), b) == kept.end()
            && std::none_of(blocks.begin(), blocks.end(), [b](node* other) { return other != b && is_ancestor_or_self(other, b); }))
            kept.push_back(b);
    blocks = std::move(kept);
    if (blocks.empty())
        return OLECMDERR_E_DISABLED;
    // Blocks side by side make one list; a list never takes in what stands between them (a
    // table, a rule) nor reaches from one cell into another.
    std::vector<std::vector<node*>> groups;
    for (node* b : blocks) {
        if (!groups.empty() && sibling_shown(*groups.back().back(), true) == b)
            groups.back().push_back(b);
        else
            groups.push_back({b});
    }
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        node* first = group->front();
        node* last = group->back();
        node* l = wrap(doc, list, {}, {first->parent, index_in_parent(*first), 0}, {last->parent, index_in_parent(*last) + 1, 0});
        for (node* b : *group) {
            if (b->parent != l || b->name == "LI")
                continue;
            if (is_list(b)) {
                unwrap(doc, b);
                continue;
            }
            wrap(doc, "LI", {}, {b, 0, 0}, {b, b->children.size(), 0});
            unwrap(doc, b);
        }
    }
    return S_OK;
}

std::string colour_text(std::int32_t colorref)
{
    auto v = static_cast<std::uint32_t>(colorref);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    return text;
}

// The value an element's style attribute gives a CSS property (the last declaration of it).
std::optional<std::string> style_value(const node& n, std::string_view property)
{
    const attribute* style = n.find("style");
    if (!style)
        return std::nullopt;
    std::optional<std::string> found;
    for (auto& [name, text] : parse_declarations(style->value))
        if (name == property)
            found = std::move(text);
    return found;
}

// The HTML size 1-7 of a CSS font size: its keyword, or a length in points or pixels
// by the nearest of the sizes 8, 10, 12, 14, 18, 24 and 36 points. None for a size relative
// to its parent's.
std::optional<std::int32_t> html_size_of_css(std::string_view size)
{
    static constexpr std::pair<std::string_view, std::int32_t> keywords[] = {{"xx-small", 1}, {"x-small", 1},
        {"small", 2}, {"medium", 3}, {"large", 4}, {"x-large", 5}, {"xx-large", 6}, {"xxx-large", 7}};
    const auto text = to_lower(core::trim_view(size));
    for (const auto& [keyword, html_size] : keywords)
        if (text == keyword)
            return html_size;
    double amount = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (error != std::errc() || amount <= 0 || (unit != "pt" && unit != "px"))
        return std::nullopt;
    const double points = unit == "pt" ? amount : amount * 3 / 4;
    static constexpr double sizes[] = {8, 10, 12, 14, 18, 24, 36};
    std::int32_t best = 0;
    for (std::int32_t i = 1; i < 7; ++i)
        if (std::abs(points - sizes[i]) < std::abs(points - sizes[best]))
            best = i;
    return best + 1;
}

std::vector<doc_state::typing_tag>& typing_tags_here(doc_state& doc)
{
    // Tags chosen at another place than the caret's (the tree changed under it) are stale.
    if (!doc.typing_tags.empty() && doc.typing_at != doc.sel_first())
        doc.typing_tags.clear();
    return doc.typing_tags;
}

// The font name (text), HTML size (number) or colour (a COLORREF, -1 for none) at the
// selection's start, from the nearest element that sets it: by its style's font-family or
// font-size (which win over a FONT's own attribute), or a FONT's face, size or color. Empty
// for no name or size, and for a size relative to the parent's.
hresult font_value(doc_state& doc, int id, value& out)
{
    const char* name = id == 36 ? "face" : id == 37 ? "size" : "color";
    const char* property = id == 36 ? "font-family" : id == 37 ? "font-size" : nullptr;
    selection_span s = current(doc);
    std::optional<std::string> styled;
    node* font = nearest(s.first, [&](const node& n) {
        if (property && (styled = style_value(n, property)))
            return true;
        return n.name == "FONT" && n.find(name);
    });
    const attribute* set = font && !styled ? font->find(name) : nullptr;
    if (s.empty())
        for (const auto& pending : typing_tags_here(doc))
            for (const auto& a : pending.attributes)
                if (pending.name == "FONT" && a.name == name) {
                    set = &a;
                    styled.reset();
                }
    out = id == 38 ? value(std::int32_t {-1}) : value();
    if (styled) {
        if (id == 36 && !core::css_first_family(*styled).empty())
            out = value(core::css_first_family(*styled));
        else if (const auto size = id == 37 ? html_size_of_css(*styled) : std::nullopt)
            out = value(*size);
        return S_OK;
    }
    if (!set)
        return S_OK;
    if (id == 36) {
        out = value(set->value.str());
    } else if (id == 37) {
        if (set->value.size() == 1 && set->value[0] >= '1' && set->value[0] <= '7')
            out = value(std::int32_t {set->value[0] - '0'});
    } else if (set->value.size() == 7 && set->value[0] == '#') {
        const std::string colour = set->value.str();
        char* end = nullptr;
        const auto rgb = std::strtoul(colour.c_str() + 1, &end, 16);
        if (end == colour.c_str() + 7)
            out = value(static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)));
    }
    return S_OK;
}

hresult font_command(doc_state& doc, int id, const value* in)
{
    if (!in || in->empty())
        return E_INVALIDARG;
    std::string name, text;
    if (id == 36) {
        name = "face";
        text = in->to_text();
        if (text.empty())
            return E_INVALIDARG;
    } else if (id == 37) {
        name = "size";
        std::int32_t size = in->to_int32();
        if (size < 1 || size > 7)
            return E_INVALIDARG;
        text = std::to_string(size);
    } else {
        name = "color";
        text = in->is_text() ? in->text() : colour_text(in->to_int32());
    }
    selection_span s = current(doc);
    if (s.empty()) {
        // At a bare caret the value is for the text typed next there, in one FONT.
        if (!editable(s.first))
            return OLECMDERR_E_DISABLED;
        auto& tags = typing_tags_here(doc);
        auto font = std::find_if(tags.begin(), tags.end(), [](const auto& t) { return t.name == "FONT"; });
        if (font == tags.end())
            font = tags.insert(tags.end(), {"FONT", {}});
        std::erase_if(font->attributes, [&](const attribute& a) { return a.name == name; });
        font->attributes.push_back({name, text, false});
        doc.typing_at = s.first;
        return S_OK;
    }
    // Each line run of the selection: a FONT whose content is exactly that run takes the
    // value itself, so fonts chosen one after another do not pile up; else a FONT goes round it.
    kept_selection kept(doc, s);
    const auto runs = inline_runs(s.first, s.last, true);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        node* font = nearest(inner_start(run->first), [](const node& n) { return n.name == "FONT"; });
        if (font && holds_exactly(*font, doc.m.normalise(run->first), doc.m.normalise(run->second)))
            set_attr(doc, font, name, text);
        else
            wrap(doc, "FONT", {{name, text, false}}, run->first, run->second);
    }
    kept.restore();
    return S_OK;
}

}

// Plain text as the markup that shows it: markup characters escaped, each line end (LF,
// CR LF or CR) a line break, and the spaces a page would fold (one after another, at a
// line's start or end, a tab as four) kept as no-break spaces.
std::string markup_of_plain_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool line_start = true;
    bool after_space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool line_end_next = i + 1 == text.size() || text[i + 1] == '\n' || text[i + 1] == '\r';
        switch (c) {
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            [[fallthrough]];
        case '\n':
            out += "<BR>";
            line_start = true;
            after_space = false;
            continue;
        case '\t':
            out += "&nbsp;&nbsp;&nbsp;&nbsp;";
            line_start = false;
            after_space = true;
            continue;
        case ' ':
            out += line_start || line_end_next || after_space ? "&nbsp;" : " ";
            line_start = false;
            after_space = true;
            continue;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
        line_start = false;
        after_space = false;
    }
    return out;
}

// What a paste puts in: the fragment of "HTML Format" when its offsets hold, else the text
// as the markup that shows it; false when there is neither.
bool clipboard_markup(const clipboard& clip, std::string& html)
{
    const auto formatted = clip.get(html_clipboard_format);
    if (formatted && extract_fragment(*formatted, html))
        return true;
    const auto text = clip.get(text_clipboard_format);
    if (!text || text->empty())
        return false;
    html = markup_of_plain_text(*text);
    return true;
}

namespace {
bool shows_nothing(const node& n);
void balance_spaces_before(doc_state& doc, node* c, std::size_t index);
}

namespace {

bool blank_text(const node& n);

// The element a cell, a row or a list item needs around it to stand in a page.
std::string_view holder_needed(const node& n)
{
    if (!n.is_element())
        return {};
    if (is_cell(&n))
        return "TR";
    if (n.name == "TR" || is_row_group(&n) || n.name == "CAPTION")
        return "TABLE";
    if (n.name == "LI")
        return "UL";
    if (n.name == "DT" || n.name == "DD")
        return "DL";
    return {};
}

bool holds(const node& container, std::string_view holder)
{
    if (holder == "UL")
        return is_list(&container);
    if (holder == "TABLE")
        return container.name == "TABLE" || is_row_group(&container);
    return container.name == holder;
}

// Cells, rows or list items another program put on the clipboard without their table or
// list (a browser's copy of some items of a list): each run of them goes into the table or
// list a page read again would give them, unless they go right into one that holds them.
void give_parts_their_holders(std::vector<node_ptr>& nodes, const node& container)
{
    for (int round = 0; round < 2; ++round) { // cells get their row, then rows their table
        std::vector<node_ptr> out;
        for (std::size_t i = 0; i < nodes.size();) {
            const std::string_view holder = holder_needed(*nodes[i]);
            if (holder.empty() || holds(container, holder)) {
                out.push_back(std::move(nodes[i++]));
                continue;
            }
            node_ptr made = make_element(holder);
            std::size_t end = i;
            for (std::size_t j = i; j < nodes.size() && (holder_needed(*nodes[j]) == holder || blank_text(*nodes[j])); ++j)
                if (!blank_text(*nodes[j]))
                    end = j + 1;
            for (; i < end; ++i) {
                made->children.push_back(std::move(nodes[i]));
                made->children.back()->parent = made.get();
            }
            out.push_back(std::move(made));
        }
        nodes = std::move(out);
    }
}

}

void paste_over(doc_state& doc, tracked& start, tracked& end, std::string_view html)
{
    // A selection inside the pasted-over range (a caret at its place too) is replaced by
    // the paste: it becomes the caret behind the pasted content, so that what is pasted or
    // typed next goes after it instead of replacing it.
    const bool replaces_selection = doc.sel_start.positioned && doc.sel_end.positioned
        && doc.attached(doc.sel_start.at.container) && doc.attached(doc.sel_end.at.container)
        && compare(doc.m.normalise(start.at), doc.sel_first()) <= 0
        && compare(doc.sel_last(), doc.m.normalise(end.at)) <= 0;
    auto nodes = parse_fragment(html);
    auto span = doc.m.isolate(start, end);
    doc.m.remove_nodes(span.container, span.first, span.last - span.first);
    node* c = span.container;
    std::size_t at = span.first;
    if (c->kind() == node_kind::document || c->name == "HTML") {
        node* body = doc.body();
        if (!body)
            return;
        c = body;
        at = body->children.size();
    }
    give_parts_their_holders(nodes, *c);
    // Blocks pasted inside a paragraph split it, as a page read again would end it there (a
    // table too): the paragraph's text before and after stays in its two halves.
    const bool ends_a_paragraph = std::any_of(nodes.begin(), nodes.end(), [](const node_ptr& n) {
        return n->is_element() && info_of(*n).closes_paragraph;
    });
    if (node* paragraph = ends_a_paragraph ? nearest({c, at, 0}, [](const node& n) {
            return n.name == "P"
                || std::find(paragraph_scope_ends.begin(), paragraph_scope_ends.end(), n.name) != paragraph_scope_ends.end();
        }) : nullptr; paragraph && paragraph->name == "P") {
        if (shows_nothing(*paragraph)) {
            // An empty line (Enter's, held open by a break): what is pasted takes its place.
            c = paragraph->parent;
            at = index_in_parent(*paragraph);
            doc.m.remove_nodes(c, at, 1);
        } else {
            const position place = lift_out(doc, {c, at, 0}, paragraph);
            c = place.container;
            at = place.index;
        }
    }
    std::size_t count = nodes.size();
    doc.m.insert_nodes(c, at, std::move(nodes));
    balance_spaces_before(doc, c, at);
    start.at = end.at = {c, at + count, 0};
    if (replaces_selection)
        doc.select(start.at, end.at);
}

namespace {

// The characters a page folds into one space.
constexpr std::string_view folding_spaces = " \t\r\n\f";

bool blank_text(const node& n)
{
    return n.is_text() && n.data().view().find_first_not_of(folding_spaces) == std::string_view::npos;
}

// A block the caret can go into: an element that holds lines, not a void, a raw-text or a
// form-field one.
bool enterable_block(const node* n)
{
    if (!n || !n->is_element())
        return false;
    const auto& info = info_of(*n);
    return info.block && !info.is_void && !info.raw && !info.escapable_raw && n->name != "SELECT";
}

// A caret between blocks, with nothing on a line of its own there (as a page written anew
// leaves it at the body's start), moved into the block a browser shows it in: the start of
// the block after it, or at the end the end of the block before it, unless that is a table:
// what is typed after a table (the caret an inserted table leaves) goes after it.
position into_shown_block(position q)
{
    while (q.offset == 0 && q.container->is_element()) {
        const auto& children = q.container->children;
        std::size_t next = q.index;
        while (next < children.size() && blank_text(*children[next]))
            ++next;
        std::size_t before = q.index;
        while (before > 0 && blank_text(*children[before - 1]))
            --before;
        const node* prev = before > 0 ? children[before - 1].get() : nullptr;
        if (next < children.size() && enterable_block(children[next].get()) && (!prev || info_of(*prev).block)) {
            q = {children[next].get(), 0, 0};
        } else if (next == children.size() && prev && enterable_block(prev) && prev->name != "TABLE") {
            node* block = children[before - 1].get();
            q = {block, block->children.size(), 0};
        } else {
            break;
        }
        if (!editable(q))
            break;
    }
    return q;
}

// A comment or blank text: nothing a reader sees on its own.
bool unseen(const node& n) { return n.kind() == node_kind::comment || blank_text(n); }

// The place of the first thing shown from a place on, into the elements that begin there
// (past blanks and comments between blocks): what a selection starting there starts with.
position first_shown(position p)
{
    while (p.offset == 0 && p.index < p.container->children.size()) {
        node* child = p.container->children[p.index].get();
        if (unseen(*child))
            ++p.index;
        else if (child->is_element() && !info_of(*child).is_void && !whole_inline(*child))
            p = {child, 0, 0};
        else
            break;
    }
    return p;
}

// Nothing a reader would see: blank text, line breaks and comments only.
bool shows_nothing(const node& n)
{
    for (const auto& child : n.children) {
        if (unseen(*child) || child->name == "BR")
            continue;
        if (!child->is_element() || info_of(*child).is_void || !shows_nothing(*child))
            return false;
    }
    return true;
}

// Whether nothing a reader would see follows a place up to the end of its line: the
// place's container and the inline elements around it end there.
bool ends_its_line(const position& p)
{
    const node* c = p.container;
    std::size_t next = p.index;
    while (true) {
        for (std::size_t i = next; i < c->children.size(); ++i) {
            const node& after = *c->children[i];
            if (unseen(after))
                continue;
            if (after.is_element() && info_of(after).block)
                return true;
            if (!after.is_element() || info_of(after).is_void || !shows_nothing(after))
                return false;
        }
        if (!c->is_element() || info_of(*c).block || !c->parent || c->name == "BODY")
            return true;
        next = index_in_parent(*c) + 1;
        c = c->parent;
    }
}

// The sibling before or after a node that a reader would see, skipping blank text and
// comments; null when there is none.
node* sibling_shown(const node& n, bool after)
{
    const node* holder = n.parent;
    if (!holder)
        return nullptr;
    for (std::size_t i = index_in_parent(n); after ? i + 1 < holder->children.size() : i > 0;) {
        i = after ? i + 1 : i - 1;
        node* sibling = holder->children[i].get();
        if (!unseen(*sibling))
            return sibling;
    }
    return nullptr;
}

// A line break that only holds open the empty line a place starts: a line break (or the
// block's start) right before the place, and right after it a line break that ends its line.
node* break_holding_line_at(const position& q)
{
    if (q.offset > 0)
        return nullptr;
    node* c = q.container;
    std::size_t after = q.index;
    while (after < c->children.size() && unseen(*c->children[after]))
        ++after;
    if (after == c->children.size() || c->children[after]->name != "BR" || !ends_its_line({c, after + 1, 0}))
        return nullptr;
    for (std::size_t before = q.index; before > 0; --before) {
        const node& b = *c->children[before - 1];
        if (!unseen(b))
            return b.name == "BR" || (b.is_element() && info_of(b).block) ? c->children[after].get() : nullptr;
    }
    return c->is_element() && info_of(*c).block ? c->children[after].get() : nullptr;
}

bool is_list(const node* n)
{
    return n && (n->name == "UL" || n->name == "OL" || n->name == "MENU" || n->name == "DIR");
}

// A list one level below another: inside it, or inside one of its items.
bool is_inner_list(const node& n)
{
    return is_list(&n) && n.parent && (is_list(n.parent) || (n.parent->name == "LI" && is_list(n.parent->parent)));
}

// Takes the items of an inner list that the selection touches one level up, into the list
// above, right after the inner list (or the item holding it). Items before them stay where
// they are; items after them follow as an inner list of their own below the last one moved.
void outdent_items(doc_state& doc, node* inner, const selection_span& s)
{
    std::size_t first = inner->children.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < inner->children.size(); ++i) {
        node* item = inner->children[i].get();
        const position begin {item, 0, 0};
        const position end {item, item->children.size(), 0};
        if (item->name == "LI" && compare(end, s.first) >= 0 && compare(begin, s.last) <= 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first > last)
        return;
    node* holder = inner->parent->name == "LI" ? inner->parent : inner;
    node* outer = holder->parent;
    const std::size_t at = index_in_parent(*holder) + 1;
    if (const std::size_t after = inner->children.size() - last - 1) {
        node* below = inner->children[last].get();
        node_ptr rest = make_element(inner->name);
        node* list = rest.get();
        doc.m.insert_nodes(below, below->children.size(), {rest});
        doc.m.move_nodes(inner, last + 1, after, list, 0);
    }
    doc.m.move_nodes(inner, first, last - first + 1, outer, at);
    if (std::none_of(inner->children.begin(), inner->children.end(), [](const node_ptr& c) { return c->is_element(); }))
        doc.m.remove_nodes(inner->parent, index_in_parent(*inner), 1);
}

// The blocks Enter splits.
bool splits_on_enter(const node& n)
{
    return n.name == "P" || n.name == "DIV" || n.name == "LI"
        || (n.name.size() == 2 && n.name[0] == 'H' && n.name[1] >= '1' && n.name[1] <= '6');
}

// The one line break in a block that shows nothing else: what holds its line open.
node* line_holder(node& block)
{
    if (!shows_nothing(block))
        return nullptr;
    node* found = nullptr;
    std::vector<node*> open {&block};
    while (!open.empty()) {
        node* n = open.back();
        open.pop_back();
        for (const auto& child : n->children) {
            if (child->name == "BR") {
                if (found)
                    return nullptr;
                found = child.get();
            } else if (child->is_element()) {
                open.push_back(child.get());
            }
        }
    }
    return found;
}

// An empty block has no height on the page, nor in the message sent: a line break inside
// it (in its innermost formatting, so typing there keeps it) holds its line open, as
// editors do, until something is typed there.
// Answers where typing goes on in the block: before that line break, else the block's start.
position hold_line_open(doc_state& doc, node* block)
{
    if (!shows_nothing(*block))
        return {block, 0, 0};
    if (node* holder = line_holder(*block))
        return {holder->parent, index_in_parent(*holder), 0};
    // Not into an element that holds text only (a SCRIPT): a line break there is no markup.
    node* into = block;
    while (into->children.size() == 1 && into->children.front()->is_element() && !info_of(*into->children.front()).is_void
        && !in_text_only_element({into->children.front().get(), 0, 0}))
        into = into->children.front().get();
    const std::size_t at = into->children.size();
    doc.m.insert_nodes(into, at, {make_element("BR")});
    return {into, at, 0};
}

// The empty copies of a link or a bookmark that Enter left on a line showing nothing go: what
// is typed on the new line is no part of the link, and a bookmark's name stays the page's once.
void drop_empty_anchors(doc_state& doc, node& line)
{
    if (!shows_nothing(line))
        return;
    std::vector<node*> empty;
    std::vector<node*> pending {&line};
    while (!pending.empty()) {
        node* n = pending.back();
        pending.pop_back();
        for (const node_ptr& child : n->children)
            if (child->is_element() && child->name == "A" && child->children.empty())
                empty.push_back(child.get());
            else if (child->is_element())
                pending.push_back(child.get());
    }
    for (node* a : empty)
        doc.m.remove_nodes(a->parent, index_in_parent(*a), 1);
}

// A block's start inside the formatting its text begins with (not inside a link), so what
// is typed there takes that formatting: bold text that Enter split goes on bold.
position start_in_formatting(node* block)
{
    node* into = block;
    while (!into->children.empty()) {
        node* first = into->children.front().get();
        if (!first->is_element() || info_of(*first).block || info_of(*first).is_void || first->name == "A"
            || in_text_only_element({first, 0, 0}))
            break;
        into = first;
    }
    return {into, 0, 0};
}

// Containers whose text a browser moves out of them: a caret left there stays where it was.
bool holds_text(const node& n)
{
    static constexpr std::string_view structure[] = {"TABLE", "TBODY", "THEAD", "TFOOT", "TR", "COLGROUP", "UL", "OL", "DL",
        "DIR", "MENU", "FRAMESET"};
    return std::find(std::begin(structure), std::end(structure), std::string_view(n.name)) == std::end(structure);
}

// What a text node's line shows right before (or after) it.
enum class beside_text { line_edge, folding_space, shown };

beside_text shown_beside(const node& text, bool after)
{
    const node* n = &text;
    bool look_at_sibling = true;
    for (;;) {
        if (look_at_sibling) {
            const node* parent = n->parent;
            if (!parent)
                return beside_text::line_edge;
            const std::size_t i = index_in_parent(*n);
            if (after ? i + 1 >= parent->children.size() : i == 0) {
                if (!parent->is_element() || info_of(*parent).block || parent->name == "BODY")
                    return beside_text::line_edge;
                n = parent; // out of the inline element, on to what stands beside it
                continue;
            }
            n = parent->children[after ? i + 1 : i - 1].get();
        }
        look_at_sibling = true;
        if (n->is_text()) {
            // Blanks after it show only between words, where a space of its own shows too.
            if (n->data().empty() || (after && blank_text(*n)))
                continue;
            const char c = after ? n->data()[0] : n->data()[n->data().size() - 1];
            return folding_spaces.find(c) != std::string_view::npos ? beside_text::folding_space : beside_text::shown;
        }
        if (!n->is_element() || info_of(*n).raw)
            continue; // comments and scripts show nothing
        if (info_of(*n).block || n->name == "BR")
            return beside_text::line_edge;
        if (info_of(*n).is_void || whole_inline(*n))
            return beside_text::shown;
        if (!n->children.empty()) {
            n = after ? n->children.front().get() : n->children.back().get();
            look_at_sibling = false;
        }
    }
}

constexpr std::string_view no_break_space = "\xC2\xA0";

bool space_at(std::string_view data, std::size_t i)
{
    return data[i] == ' ' || data.substr(i, 2) == no_break_space;
}

// The spaces of typed text show as typed: one the page would fold away (at its line's start
// or end, or after another space) is a no-break space, and the others plain spaces, so that
// the line can still wrap there. Only the runs of spaces the typing [start, end) touches
// change; `end` follows them.
std::string balanced_spaces(std::string_view data, std::size_t start, std::size_t& end, bool folded_before,
    bool line_ends_after)
{
    std::size_t from = start;
    while (from > 0) {
        if (data[from - 1] == ' ')
            --from;
        else if (from >= 2 && data.substr(from - 2, 2) == no_break_space)
            from -= 2;
        else
            break;
    }
    std::size_t to = end;
    while (to < data.size() && space_at(data, to))
        to += data[to] == ' ' ? 1 : 2;
    // The spaces beside the typing are balanced with it when they are the user's own (one
    // space, or a run holding a no-break one); a run of plain spaces is the page's source
    // layout, shown as one space, and stays so.
    const auto users_own = [&](std::size_t first, std::size_t last) {
        return last - first == 1 || data.substr(first, last - first).find(no_break_space) != std::string_view::npos;
    };
    if (from < start && !users_own(from, start))
        from = start;
    if (end < to && !users_own(end, to))
        to = end;
    std::string out(data.substr(0, from));
    bool after_space = from == 0 ? folded_before : data[from - 1] == ' ';
    std::size_t new_end = end;
    for (std::size_t i = from; i < to;) {
        if (i == end)
            new_end = out.size();
        if (!space_at(data, i)) {
            out += data[i++];
            after_space = false;
            continue;
        }
        i += data[i] == ' ' ? 1 : 2;
        const bool ends_line = i == data.size() && line_ends_after;
        if (after_space || ends_line) {
            out += no_break_space;
            after_space = false;
        } else {
            out += ' ';
            after_space = true;
        }
    }
    if (to == end)
        new_end = out.size();
    out += data.substr(to);
    end = new_end;
    return out;
}

// Gives a text node its data with the typed text [start, end) in it, the typed spaces
// balanced; the typed text's end there.
std::size_t set_typed_data(doc_state& doc, node* text, std::string_view data, std::size_t start, std::size_t end)
{
    const bool folded_before = shown_beside(*text, false) != beside_text::shown;
    const bool line_ends_after = shown_beside(*text, true) == beside_text::line_edge;
    std::string balanced = balanced_spaces(data, start, end, folded_before, line_ends_after);
    if (balanced != text->data().view())
        doc.m.set_data(text, std::move(balanced));
    return end;
}

// The spaces typed at the end of the text before child `index` show as the page shows them
// with what now stands there: one typed at a line's end and held with a no-break space is a
// plain one again once a link is put in after it.
void balance_spaces_before(doc_state& doc, node* c, std::size_t index)
{
    if (index > 0 && c->children[index - 1]->is_text()) {
        node* before = c->children[index - 1].get();
        set_typed_data(doc, before, before->data(), before->data().size(), before->data().size());
    }
}

// After a character's removal, or a selection's by a key or Cut, the spaces it leaves side by
// side or at the line's end show as they stand, as typed ones do, so that the next key acts on
// what the user sees; the removal may have left them in two text nodes.
void balance_spaces_at_caret(doc_state& doc)
{
    const position caret = doc.sel_first();
    if (caret != doc.sel_last())
        return;
    node* c = caret.container;
    if (caret.offset > 0) {
        node* text = c->children[caret.index].get();
        const std::size_t end = set_typed_data(doc, text, text->data(), caret.offset, caret.offset);
        if (end != caret.offset) {
            const position moved = doc.m.normalise({c, caret.index, end});
            doc.select(moved, moved);
        }
        return;
    }
    balance_spaces_before(doc, c, caret.index);
    if (caret.index < c->children.size() && c->children[caret.index]->is_text()) {
        node* after = c->children[caret.index].get();
        set_typed_data(doc, after, after->data(), 0, 0);
    }
}

// A cell holding one no-break space and nothing else (how a saved message keeps an empty cell
// open) takes what is typed in the space's place: the space is taken out, and the place to
// type is the cell's start. Any other place stays as it is.
position into_blank_cell(doc_state& doc, position q)
{
    node* cell = q.container;
    if (!cell->is_element() || (cell->name != "TD" && cell->name != "TH") || cell->children.size() != 1
        || !cell->children[0]->is_text() || cell->children[0]->data() != no_break_space)
        return q;
    doc.m.remove_nodes(cell, 0, 1);
    return {cell, 0, 0};
}

// Typed text at a place, in the formatting chosen for it; the caret goes after it.
void insert_text_at(doc_state& doc, position q, std::string_view text, const std::vector<doc_state::typing_tag>& tags)
{
    node* c = q.container;
    if (!tags.empty()) {
        // The typed text goes out of the tags it leaves, then in the chosen ones, the first
        // outermost; the caret ends inside.
        position at = doc.m.split_at(q);
        for (const auto& tag : tags)
            if (const node* holder = tag.off ? nearest(at, [&](const node& n) { return same_inline(tag.name, n); }) : nullptr)
                at = lift_out(doc, at, holder);
        doc.m.insert_nodes(at.container, at.index, {make_text(std::string(text))});
        node* typed = at.container->children[at.index].get();
        for (const auto& tag : tags) {
            if (tag.off)
                continue;
            const std::size_t i = index_in_parent(*typed);
            wrap(doc, tag.name, tag.attributes, {typed->parent, i, 0}, {typed->parent, i + 1, 0});
        }
        set_typed_data(doc, typed, text, 0, text.size());
        const position after {typed->parent, index_in_parent(*typed) + 1, 0};
        doc.select(after, after);
        return;
    }
    if (q.offset > 0) {
        node* t = c->children[q.index].get();
        std::string data = t->data();
        data.insert(q.offset, text);
        const std::size_t end = set_typed_data(doc, t, data, q.offset, q.offset + text.size());
        position after = doc.m.normalise({c, q.index, end});
        doc.select(after, after);
    } else if (q.index > 0 && c->children[q.index - 1]->is_text()) {
        node* t = c->children[q.index - 1].get();
        set_typed_data(doc, t, t->data() + std::string(text), t->data().size(), t->data().size() + text.size());
        doc.select({c, q.index, 0}, {c, q.index, 0});
    } else {
        doc.m.insert_nodes(c, q.index, {make_text(std::string(text))});
        set_typed_data(doc, c->children[q.index].get(), text, 0, text.size());
        doc.select({c, q.index + 1, 0}, {c, q.index + 1, 0});
    }
}

// A line of its own that a removal emptied before a block (a page's first words above a
// table) shows nothing, and the caret would be taken into that block: a line break holds
// it open, with the caret before it.
void hold_line_before_block(doc_state& doc)
{
    const position q = doc.sel_first();
    node* c = q.container;
    if (q.offset > 0 || !c->is_element() || !info_of(*c).block)
        return;
    const auto& children = c->children;
    std::size_t next = q.index;
    while (next < children.size() && unseen(*children[next]))
        ++next;
    if (next == children.size() || !children[next]->is_element() || !info_of(*children[next]).block)
        return;
    std::size_t before = q.index;
    while (before > 0 && unseen(*children[before - 1]))
        --before;
    if (before > 0) {
        const node& b = *children[before - 1];
        if (b.name != "BR" && !(b.is_element() && info_of(b).block))
            return;
    }
    doc.m.insert_nodes(c, q.index, {make_element("BR")});
    doc.select(q, q);
}

// Joins two blocks: the later one's content goes to the end of the earlier one, and a list
// or quote it leaves empty goes with it. The caret stands where they meet.
void join_blocks(doc_state& doc, node* a, node* b)
{
    // A line break that held either line open is no longer needed.
    for (node* held : {a, b}) {
        if (node* holder = line_holder(*held))
            doc.m.remove_nodes(holder->parent, index_in_parent(*holder), 1);
    }
    const std::size_t join = a->children.size();
    doc.m.move_nodes(b, 0, b->children.size(), a, join);
    for (node* gone = b; gone->name != "BODY" && gone->parent;) {
        node* holder = gone->parent;
        doc.m.remove_nodes(holder, index_in_parent(*gone), 1);
        const bool holder_empty = std::all_of(holder->children.begin(), holder->children.end(),
            [](const node_ptr& child) { return blank_text(*child); });
        if (!holder_empty || !(is_list(holder) || holder->name == "BLOCKQUOTE") || is_ancestor_or_self(holder, a))
            break;
        gone = holder;
    }
    doc.select({a, join, 0}, {a, join, 0});
}

// The block a place lies in, and the table cell or caption, if any, around that.
node* text_block_of(const position& p) { return nearest(p, [](const node& n) { return is_block_name(n.name); }); }
node* cell_or_caption_of(const position& p)
{
    return nearest(p, [](const node& n) { return is_cell(&n) || n.name == "CAPTION"; });
}

// The block Enter splits at a place: none beyond the table cell or caption the place is in,
// since a block around a table is no block of the cell's lines.
node* line_block_in_cell(const position& p)
{
    node* block = nearest(p, splits_on_enter);
    node* cell = cell_or_caption_of(p);
    return block && cell && is_ancestor_or_self(block, cell) ? nullptr : block;
}

// A selection deleted, cut or typed over whole out of a line leaves nothing to show it:
// the line is held open (as Enter's new line is), with the caret in it. One that began in
// one block and ended in another joins what is left of the two, as Delete at a block's end
// does; never across a table cell's edge.
// Whether a range runs from one block into another (in the same cell, if any).
bool spans_blocks(const position& first, const position& last)
{
    node* here = text_block_of(first);
    node* there = text_block_of(last);
    return here && there && here != there && !is_ancestor_or_self(here, there) && !is_ancestor_or_self(there, here)
        && cell_or_caption_of(first) == cell_or_caption_of(last);
}

void remove_selection(doc_state& doc, const position& first, const position& last)
{
    const bool joins = spans_blocks(first, last);
    tracked_place end(doc.shared_from_this());
    end.t = {last, true, gravity::right};
    remove_range(doc, first, last);
    // What is left of each block: the removal splits a block it ends in, and the end then
    // stands right before the part left.
    node* here = text_block_of(doc.sel_first());
    const position e = end.t.at;
    node* after_end = e.offset == 0 && e.index < e.container->children.size() ? e.container->children[e.index].get() : nullptr;
    node* there = after_end && after_end->is_element() && is_block_name(after_end->name) ? after_end : text_block_of(e);
    if (joins && here && there && here != there && !is_ancestor_or_self(here, there) && !is_ancestor_or_self(there, here))
        join_blocks(doc, here, there);
    else if (joins && !here && there) // the first block went whole: the caret goes on in the last
        doc.select({there, 0, 0}, {there, 0, 0});
    node* block = nearest(doc.sel_first(), splits_on_enter);
    // A list left without items keeps one, empty, for its line.
    if (const position q = doc.sel_first(); !block && is_list(q.container)
        && std::none_of(q.container->children.begin(), q.container->children.end(), [](const node_ptr& c) { return c->is_element(); })) {
        doc.m.insert_nodes(q.container, q.index, {make_element("LI")});
        block = q.container->children[q.index].get();
    }
    if (!block || !shows_nothing(*block)) {
        hold_line_before_block(doc);
        return;
    }
    const position typing = hold_line_open(doc, block);
    doc.select(typing, typing);
}

}

void insert_typed_text(doc_state& doc, std::string_view text)
{
    const std::vector<doc_state::typing_tag> tags = typing_tags_here(doc);
    selection_span s = current(doc);
    if (!editable(s.first) || !editable(s.last))
        return;
    // What the selection leaves holds its line open, so the typing goes on that line.
    if (!s.empty())
        remove_selection(doc, s.first, s.last);
    position q = s.empty() ? s.first : doc.sel_first();
    if (!editable(q))
        return;
    if (q.container->kind() == node_kind::document || q.container->name == "HTML" || q.container->name == "HEAD") {
        node* body = doc.body();
        if (!body)
            return;
        q = {body, body->children.size(), 0};
    }
    if (const position shown = into_shown_block(q); shown != q && editable(shown) && holds_text(*shown.container))
        q = shown;
    // What is typed on an empty line held open by a line break takes the break's place.
    node* block = nearest(q, splits_on_enter);
    node* holder = block ? line_holder(*block) : nullptr;
    node* held_line = holder ? nullptr : break_holding_line_at(q);
    q = into_blank_cell(doc, q);
    insert_text_at(doc, q, text, tags);
    if (holder && holder->parent && !shows_nothing(*block))
        doc.m.remove_nodes(holder->parent, index_in_parent(*holder), 1);
    // Only when the text went right before it (not out of the formatting around it).
    if (held_line && held_line->parent) {
        const std::size_t at = index_in_parent(*held_line);
        if (at > 0 && !blank_text(*held_line->parent->children[at - 1]))
            doc.m.remove_nodes(held_line->parent, at, 1);
    }
}

namespace {

// Enter in an empty list item ends the list there, as editors do: the item leaves its
// list (split in two when items follow) and becomes a paragraph after it, or an item of the
// list around it when the list is nested. The caret goes into it. Backspace at the start of
// a list's first item does the same with the item's text (the bullet goes, the text stays),
// the caret at its start.
void end_list_at(doc_state& doc, node* item, bool keep_text = false)
{
    node* list = item->parent;
    const std::size_t at = index_in_parent(*item);
    if (at + 1 < list->children.size())
        doc.m.split_element(list, at + 1);
    // A list nested in an item of a list, or right in a list, ends in an item of that list.
    const bool in_item = list->parent && list->parent->name == "LI" && is_list(list->parent->parent);
    const bool nested = in_item || is_list(list->parent);
    node* after = in_item ? list->parent : list;
    node* host = after->parent;
    const std::size_t place = index_in_parent(*after) + 1;
    doc.m.insert_nodes(host, place, {make_element(nested ? "LI" : "P")});
    node* made = host->children[place].get();
    if (keep_text)
        doc.m.move_nodes(item, 0, item->children.size(), made, 0);
    doc.m.remove_nodes(list, at, 1);
    // The list held only this item: it goes, and the new line takes its place.
    if (list->children.empty())
        doc.m.remove_nodes(list->parent, index_in_parent(*list), 1);
    const position typing = keep_text ? position {made, 0, 0} : hold_line_open(doc, made);
    doc.select(typing, typing);
}

// The first item of a list, no other item before it.
bool first_item(const node& item)
{
    const node* list = item.parent;
    for (std::size_t i = 0, at = index_in_parent(item); i < at; ++i)
        if (list->children[i]->name == "LI")
            return false;
    return true;
}

// The caret at the edge of inline formatting, on the side a key acts towards, stands where the
// formatting's edge is: what is beside that edge (a picture, a field) is what the key takes,
// not a character found by walking out of the formatting and over it.
position caret_out_of_formatting_edges(position p, bool forward)
{
    if (p.offset != 0 && p.index < p.container->children.size() && p.offset == p.container->children[p.index]->data().size())
        p = {p.container, p.index + 1, 0};
    while (p.offset == 0 && p.container->is_element() && p.container->parent && p.container->parent->is_element()
        && (forward ? p.index == p.container->children.size() : p.index == 0)) {
        if (info_of(*p.container).block || whole_inline(*p.container))
            break;
        p = {p.container->parent, index_in_parent(*p.container) + (forward ? 1 : 0), 0};
    }
    return p;
}

// What a key's step out of its block passes before the character it reaches: a table's,
// a row's or a cell's edge, and the blocks that hold no character of their own, only a
// picture or a field (the one nearest the caret first).
struct passed_on_the_way {
    bool table_edge = false;
    node* block_without_text = nullptr;
};

passed_on_the_way passed_between(const position& caret, const position& reached, bool forward)
{
    struct visitor {
        passed_on_the_way passed;
        bool forward;
        static bool table_part(const node& n)
        {
            return n.name == "TABLE" || n.name == "TR" || n.name == "CAPTION" || is_cell(&n) || is_row_group(&n);
        }
        void text(node&, std::string_view) { }
        void enter(node& n)
        {
            passed.table_edge = passed.table_edge || table_part(n);
            if (!n.is_element() || !info_of(n).is_void || !n.parent)
                return;
            node* block = text_block_of({n.parent, index_in_parent(n), 0});
            if (block && (!forward || !passed.block_without_text))
                passed.block_without_text = block;
        }
        void leave(node& n) { passed.table_edge = passed.table_edge || table_part(n); }
    } v {{}, forward};
    walk_range(forward ? caret : reached, forward ? reached : caret, v);
    return v.passed;
}

void act_on_key(doc_state& doc, int key, bool shift)
{
    selection_span s = current(doc);
    if (!editable(s.first) || !editable(s.last))
        return;
    switch (key) {
    case 13: { // Enter
        // A selection from one block into another leaves one line, which Enter then splits.
        if (!s.empty() && spans_blocks(s.first, s.last))
            remove_selection(doc, s.first, s.last);
        else if (!s.empty())
            remove_range(doc, s.first, s.last);
        // A selection holding nothing but edges is the place it was taken to, which was
        // checked above; its own ends may lie in a place nothing edits (a TITLE's end).
        position caret = s.empty() ? s.first : doc.sel_first();
        if (!editable(caret))
            return;
        // Between blocks, Enter acts in the block the caret is shown in, as typing does.
        if (const position shown = into_shown_block(caret); shown != caret && editable(shown) && holds_text(*shown.container))
            caret = shown;
        node* block = shift ? nullptr : line_block_in_cell(caret);
        // A line no block holds becomes a paragraph, which Enter then splits: the new line
        // is a paragraph of its own, shown at once, where a line break at the end of the
        // text would show nothing until something is typed after it.
        if (!block && !shift) {
            doc.select(caret, caret); // carried into the paragraph with its line
            if (!make_line_paragraphs(doc, caret, caret).empty()) {
                caret = doc.sel_first();
                block = line_block_in_cell(caret);
            }
        }
        if (!block) {
            position at = doc.m.split_at(caret);
            // A line break with nothing after it in its line shows no new line: a second
            // one holds the new line open.
            const bool last_in_line = ends_its_line(at);
            doc.m.insert_nodes(at.container, at.index, {make_element("BR")});
            if (last_in_line)
                doc.m.insert_nodes(at.container, at.index + 1, {make_element("BR")});
            doc.select({at.container, at.index + 1, 0}, {at.container, at.index + 1, 0});
            return;
        }
        if (block->name == "LI" && is_list(block->parent) && shows_nothing(*block)) {
            end_list_at(doc, block);
            return;
        }
        tracked_place p(doc.shared_from_this());
        p.t = {caret, true, gravity::right};
        p.t.at = doc.m.split_at(p.t.at);
        while (p.t.at.container != block->parent) {
            node* c = p.t.at.container;
            std::size_t at = p.t.at.index;
            std::size_t place = index_in_parent(*c);
            doc.m.split_element(c, at);
            p.t.at = {c->parent, place + 1, 0};
        }
        node* second = block->parent->children[p.t.at.index].get();
        if (second->name.size() == 2 && second->name[0] == 'H' && second->children.empty()) {
            // Enter at a heading's end goes on in a paragraph, not in another heading.
            node* holder = block->parent;
            const std::size_t place = index_in_parent(*second);
            node_ptr paragraph = make_element("P");
            doc.m.insert_nodes(holder, place, {paragraph});
            doc.m.remove_nodes(holder, place + 1, 1);
            second = paragraph.get();
        }
        drop_empty_anchors(doc, *block);
        drop_empty_anchors(doc, *second);
        hold_line_open(doc, block);
        const position typing = shows_nothing(*second) ? hold_line_open(doc, second) : start_in_formatting(second);
        doc.select(typing, typing);
        return;
    }
    case 8:
    case 46: { // Backspace, Delete
        if (!s.empty()) {
            remove_selection(doc, s.first, s.last);
            balance_spaces_at_caret(doc);
            return;
        }
        bool forward = key == 46;
        position p = caret_out_of_formatting_edges(s.first, forward);
        node* body = doc.body();
        // Backspace at the start of a list's first item takes its bullet away: the item
        // becomes a paragraph (an item of the list around it, in a nested list).
        if (!forward) {
            node* item = nearest(p, [](const node& n) { return n.name == "LI"; });
            position before = p;
            if (item && is_list(item->parent) && first_item(*item)
                && (!step_character(before, false) || !is_ancestor_or_self(item, before.container))) {
                end_list_at(doc, item, true);
                return;
            }
        }
        // An empty line held open goes whole, the one the caret is on, else the one beside
        // the caret's line when the key would cross into it: the caret goes to the end of
        // the line before (Backspace) or the start of the line after (Delete).
        node* line = nearest(p, splits_on_enter);
        if (line && !line_holder(*line)) {
            position q = p;
            node* beside = sibling_shown(*line, forward);
            line = step_character(q, forward) && !is_ancestor_or_self(line, q.container) && beside
                    && splits_on_enter(*beside) && line_holder(*beside) ? beside : nullptr;
        } else if (line && !sibling_shown(*line, forward)) {
            line = nullptr; // nothing on that side to go to
        }
        if (line && line->parent) {
            const bool own = is_ancestor_or_self(line, p.container);
            node* holder = line->parent;
            node* before = sibling_shown(*line, false);
            node* after = sibling_shown(*line, true);
            doc.m.remove_nodes(holder, index_in_parent(*line), 1);
            if (own) {
                node* to = forward ? after : before;
                position caret {holder, to ? index_in_parent(*to) + (forward ? 0 : 1) : 0, 0};
                if (to && splits_on_enter(*to)) {
                    node* held = line_holder(*to);
                    caret = held ? position {held->parent, index_in_parent(*held), 0}
                                 : position {to, forward ? 0 : to->children.size(), 0};
                }
                doc.select(caret, caret);
            }
            return;
        }
        node* c = p.container;
        // A void element or comment right beside the caret: the void element goes; comments
        // are stepped over and never deleted alone.
        std::size_t i = p.index;
        if (p.offset == 0) {
            while (true) {
                std::size_t look = forward ? i : i - 1;
                if ((forward && i >= c->children.size()) || (!forward && i == 0))
                    break;
                node* item = c->children[look].get();
                if (item->kind() == node_kind::comment) {
                    i = forward ? i + 1 : i - 1;
                    continue;
                }
                if (item->is_element() && info_of(*item).is_void) {
                    const bool line_break = item->name == "BR";
                    doc.m.remove_nodes(c, look, 1);
                    // A break that held open the line just taken back now only ends the line
                    // before, where it shows nothing: it goes too.
                    if (line_break && look > 0 && !break_holding_line_at({c, look, 0})) {
                        std::size_t next = look;
                        while (next < c->children.size() && unseen(*c->children[next]))
                            ++next;
                        if (next < c->children.size() && c->children[next]->name == "BR" && ends_its_line({c, next + 1, 0})
                            && c->children[look - 1]->name != "BR")
                            doc.m.remove_nodes(c, next, 1);
                    }
                    return;
                }
                break;
            }
        }
        if (!body)
            return;
        // Past the last character, the body's edge: a picture's block may still lie on the way.
        position q = p;
        const bool character_reached = step_character(q, forward);
        if (!character_reached)
            q = {body, forward ? body->children.size() : 0, 0};
        if (!is_ancestor_or_self(body, q.container))
            return;
        // A table cell's edge, or its caption's, is not crossed: nothing outside the cell goes,
        // nor the table; nor is a table the step passes over, its cells empty.
        const passed_on_the_way passed = passed_between(p, q, forward);
        if (cell_or_caption_of(p) != cell_or_caption_of(q) || passed.table_edge)
            return;
        // Crossing into another block joins the two: the later one's content goes to the end of
        // the earlier one, and a list or quote it leaves empty goes with it. A block holding
        // only a picture or a field is the one crossed into, not passed over.
        node* here = text_block_of(p);
        node* there = text_block_of(q);
        if (node* between = passed.block_without_text;
            between && here && !is_ancestor_or_self(between, here) && !is_ancestor_or_self(here, between))
            there = between;
        else if (!character_reached)
            return;
        if (here != there && here && there && !is_ancestor_or_self(here, there) && !is_ancestor_or_self(there, here)) {
            // A rule (an element without content) between the two is what stands beside the
            // caret: it goes, and the blocks stay apart.
            if (node* beside = sibling_shown(*here, forward);
                beside && beside->is_element() && info_of(*beside).is_void && is_ancestor_or_self(here->parent, there)) {
                doc.m.remove_nodes(here->parent, index_in_parent(*beside), 1);
                return;
            }
            join_blocks(doc, forward ? here : there, forward ? there : here);
            return;
        }
        position from = forward ? p : q;
        position to = forward ? q : p;
        // Only the character itself: step back from the far side to the character's edge.
        position edge = to;
        if (step_character(edge, false))
            from = doc.m.normalise(edge);
        remove_range(doc, from, to);
        balance_spaces_at_caret(doc);
        return;
    }
    case 37:
    case 38:
    case 39:
    case 40: { // arrows: the caret moves by a character (no layout here)
        position p = (key == 37 || key == 38) ? s.first : s.last;
        if (s.empty())
            step_character(p, key == 39 || key == 40);
        node* body = doc.body();
        if (body && is_ancestor_or_self(body, p.container))
            doc.select(p, p);
        return;
    }
    default:
        return;
    }
}

}

bool default_key_action(doc_state& doc, int key, bool shift)
{
    const bool acts = key == 13 || key == 8 || key == 46 || (key >= 37 && key <= 40);
    if (acts)
        act_on_key(doc, key, shift);
    return acts;
}

int formatting_key_command(int key_code)
{
    switch (key_code) {
    case 'B':
        return static_cast<int>(command::bold);
    case 'I':
        return static_cast<int>(command::italic);
    case 'U':
        return static_cast<int>(command::underline);
    default:
        return 0;
    }
}

hresult run_command(doc_state& doc, int id, const value* in, value* out)
{
    // With an output the font commands answer the value at the selection instead.
    if (out && (id == 36 || id == 37 || id == 38))
        return font_value(doc, id, *out);
    // What is typed after a command is a step of Undo of its own.
    doc.typed_edits = -1;
    if (id == 58)
        return doc.m.undo() ? S_OK : OLECMDERR_E_DISABLED;
    if (id == 52)
        return doc.m.redo() ? S_OK : OLECMDERR_E_DISABLED;
    if (id == 23 || id == 56) {
        bool flag = in && !in->empty() && (in->type() == value::kind::boolean ? in->boolean() : in->to_int32() != 0);
        (id == 23 ? doc.display_option_23 : doc.display_option_56) = flag;
        return S_OK;
    }
    if (id >= 14 && id <= 21)
        return table_command(doc, id, true);
    selection_span s = current(doc);
    if (id != 50 && (!editable(s.first) || !editable(s.last)))
        return OLECMDERR_E_DISABLED;
    switch (id) {
    case 28:
    case 43:
    case 57: {
        std::string tag = inline_tag(id);
        node* on = nearest(s.empty() ? s.first : first_shown(s.first), [&](const node& n) { return same_inline(tag, n); });
        if (s.empty()) {
            // At a bare caret the command decides how the text typed next is formatted: in the
            // tag, or out of the one the caret stands in; a second command takes that back.
            auto& tags = typing_tags_here(doc);
            if (std::erase_if(tags, [&](const auto& t) { return t.name == tag; }) == 0)
                tags.push_back({tag, {}, on != nullptr});
            doc.typing_at = s.first;
            return S_OK;
        }
        kept_selection kept(doc, s);
        const auto runs = inline_runs(s.first, s.last, true);
        // Each line run of the selection, from the last: with the selection's start in the
        // tag, the selected text leaves it (its element split at the run's ends and the
        // part between them unwrapped); else a run not in the tag yet goes into it.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const position from = inner_start(run->first);
            const position to = inner_end(run->second);
            node* in = nearest(from, [&](const node& n) { return same_inline(tag, n); });
            const bool whole = in && is_ancestor_or_self(in, to.container);
            if (!on) {
                if (!whole)
                    wrap(doc, tag, {}, run->first, run->second);
                continue;
            }
            if (!in)
                continue;
            tracked_place run_end(doc.shared_from_this());
            run_end.t = {to, true, gravity::right};
            if (whole)
                run_end.t.at = lift_out(doc, to, in);
            const position first = lift_out(doc, from, in);
            if (first.index < first.container->children.size()) {
                if (node* part = first.container->children[first.index].get(); same_inline(tag, *part))
                    unwrap(doc, part);
            }
        }
        kept.restore();
        return S_OK;
    }
    case 44:
    case 45:
    case 46: {
        auto blocks = blocks_to_format(doc, s);
        if (blocks.empty())
            return OLECMDERR_E_DISABLED;
        for (node* b : blocks) {
            if (id == 45)
                drop_attr(doc, b, "align");
            else
                set_attr(doc, b, "align", id == 44 ? "center" : "right");
        }
        return S_OK;
    }
    case 42: {
        auto blocks = blocks_to_format(doc, s);
        std::erase_if(blocks, [&](node* b) { return b->parent != blocks.front()->parent; });
        if (blocks.empty())
            return OLECMDERR_E_DISABLED;
        node* first = blocks.front();
        node* last = blocks.back();
        // Items of a list go one level down, into a list of its kind; other blocks into a quote.
        const bool items = is_list(first->parent)
            && std::all_of(blocks.begin(), blocks.end(), [](const node* b) { return b->name == "LI"; });
        wrap(doc, items ? first->parent->name.str() : "BLOCKQUOTE", {},
            {first->parent, index_in_parent(*first), 0}, {last->parent, index_in_parent(*last) + 1, 0});
        return S_OK;
    }
    case 48: {
        node* level = nearest(s.first, [](const node& n) { return n.name == "BLOCKQUOTE" || is_inner_list(n); });
        if (!level)
            return OLECMDERR_E_DISABLED;
        if (level->name == "BLOCKQUOTE")
            unwrap(doc, level);
        else
            outdent_items(doc, level, s);
        return S_OK;
    }
    case 60:
    case 47:
        return list_command(doc, id == 60 ? "UL" : "OL", true, nullptr);
    case 36:
    case 37:
    case 38:
        return font_command(doc, id, in);
    case 30:
    case 31: {
        if (s.empty())
            return OLECMDERR_E_DISABLED;
        doc.ports.clip->clear();
        doc.ports.clip->set(html_clipboard_format, make_html_format(copied_markup(s.first, s.last)));
        doc.ports.clip->set(text_clipboard_format, plain_text(s.first, s.last));
        if (id == 31) {
            remove_selection(doc, s.first, s.last);
            balance_spaces_at_caret(doc);
        }
        return S_OK;
    }
    case 50: {
        std::string html;
        if (!clipboard_markup(*doc.ports.clip, html))
            return OLECMDERR_E_DISABLED;
        if (!editable(s.first) || !editable(s.last))
            return OLECMDERR_E_DISABLED;
        doc.control.reset();
        // What a selection from one block into another leaves is one line, pasted into.
        if (!s.empty() && spans_blocks(s.first, s.last))
            remove_selection(doc, s.first, s.last);
        paste_over(doc, doc.sel_start, doc.sel_end, html);
        return S_OK;
    }
    default:
        return OLECMDERR_E_NOTSUPPORTED;
    }
}

hresult command_status(doc_state& doc, int id, std::uint32_t& flags)
{
    flags = OLECMDF_SUPPORTED;
    auto enable = [&](bool on) {
        if (on)
            flags |= OLECMDF_ENABLED;
        return S_OK;
    };
    selection_span s = current(doc);
    switch (id) {
    case 58: return enable(doc.m.can_undo());
    case 52: return enable(doc.m.can_redo());
    case 23: case 56: case 36: case 37: case 38: return enable(true);
    case 30: case 31: return enable(!s.empty());
    case 50: return enable(doc.ports.clip->offers_paste());
    case 28: case 43: case 57: {
        std::string tag = inline_tag(id);
        const auto& pending = typing_tags_here(doc);
        const auto chosen = std::find_if(pending.begin(), pending.end(), [&](const auto& t) { return t.name == tag; });
        const bool on = chosen != pending.end()
            ? !chosen->off
            : nearest(s.empty() ? s.first : first_shown(s.first), [&](const node& n) { return same_inline(tag, n); }) != nullptr;
        if (on)
            flags |= OLECMDF_LATCHED;
        return enable(on || !s.empty() || (editable(s.first) && editable(s.last)));
    }
    case 44: case 45: case 46: {
        auto blocks = selected_blocks(doc, s);
        if (!blocks.empty()) {
            const attribute* a = blocks.front()->find("align");
            std::string align = a ? to_lower(a->value) : std::string();
            if ((id == 44 && align == "center") || (id == 46 && align == "right") || (id == 45 && (align.empty() || align == "left")))
                flags |= OLECMDF_LATCHED;
        }
        return enable(!blocks.empty() || !s.empty() || line_at(s.first));
    }
    case 42: return enable(!s.empty() || !selected_blocks(doc, s).empty() || line_at(s.first));
    case 48: return enable(nearest(s.first, [](const node& n) { return n.name == "BLOCKQUOTE" || is_inner_list(n); }) != nullptr);
    case 60: case 47: {
        bool latched = false;
        list_command(doc, id == 60 ? "UL" : "OL", false, &latched);
        if (latched)
            flags |= OLECMDF_LATCHED;
        return enable(latched || !s.empty() || !selected_blocks(doc, s).empty() || line_at(s.first));
    }
    default:
        if (id >= 14 && id <= 21)
            return enable(table_command(doc, id, false) == S_OK);
        flags = 0;
        return OLECMDERR_E_NOTSUPPORTED;
    }
}

}
