/*
 * Wraps an HTML editing document and its command target, both held in a document_pair, in small
 * operations for the editor. Each operation checks for a missing document or target first and then
 * answers false, null, an empty result or E_POINTER. Selection helpers tell a "control" selection
 * (elements picked whole) from a text one and move the caret. Other helpers tidy the page, flatten
 * the body into one-line HTML, read object ids and marker comments, and split content into DIVs,
 * adding a line break wherever an element would be left empty.
 */
#include "editing/document/editing_commands.h"

#include "core/markup/html_tag.h"
#include "core/vocab/object_kinds.h"

#include <algorithm>
#include <cctype>

namespace editing {

using namespace html;

namespace {

// Compares byte by byte through tolower, with no regard to case; texts of different length never
// match, so "div" equals "DIV" but not "DIV ".
bool same_text(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// Walks the document's DIV collection in order and returns the first DIV whose id matches exactly,
// with case counting.
element_ptr first_div_with_id(const document_pair& pair, std::string_view id)
{
    if (!pair.document)
        return nullptr;
    auto divs = pair.document->all()->tags("DIV");
    for (long i = 0; i < divs->length(); ++i) {
        auto e = divs->item(i);
        if (e && e->id() == id)
            return e;
    }
    return nullptr;
}

}

hresult exec_edit_command(const document_pair& pair, int id, int option)
{
    // Without a command target the call fails with E_POINTER and nothing is run.
    if (!pair.target)
        return E_POINTER;
    return pair.target->exec(edit_command_group, id, option, nullptr, nullptr);
}

hresult exec_edit_command_with_arg(const document_pair& pair, int id, int option, value in, value* out)
{
    if (!pair.target)
        return E_POINTER;
    // An empty value is passed on as no input at all rather than as an empty argument.
    return pair.target->exec(edit_command_group, id, option, in.empty() ? nullptr : &in, out);
}

void browser_font_command::execute(document_pair& pair)
{
    // The results of the name and size commands are ignored; only the style commands below report
    // failure.
    if (!name_.empty())
        exec_edit_command_with_arg(pair, 36, OLECMDEXECOPT_DONTPROMPTUSER, value(name_));
    if (size_ != font_size_unset)
        exec_edit_command_with_arg(pair, 37, OLECMDEXECOPT_DONTPROMPTUSER, value(size_));
    if (flags_ == 0)
        return;
    // Each bit set in flags_ runs the command paired with it. A failure throws com_error, so
    // commands for later bits are skipped while those already run stay applied.
    const std::pair<std::uint32_t, int> styles[] = {{0x1, 28}, {0x2, 43}, {0x4, 57}};
    for (auto [flag, id] : styles) {
        if (!(flags_ & flag))
            continue;
        hresult hr = exec_edit_command(pair, id, OLECMDEXECOPT_DONTPROMPTUSER);
        if (failed(hr))
            throw platform::com::com_error(hr);
    }
}

std::shared_ptr<text_range> get_selection_text_range(const document_pair& pair)
{
    if (!pair.document)
        return nullptr;
    auto sel = pair.document->selection();
    // A control selection gives no text range, so callers that paste or read text do nothing
    // there.
    if (!sel || same_text(sel->type(), "control"))
        return nullptr;
    return sel->create_range();
}

bool collapse_selection_at(const document_pair& pair, const markup_pointer& at)
{
    if (!pair.document)
        return false;
    auto sel = pair.document->selection();
    // A control selection must be emptied first so that its range becomes a text range; if
    // emptying fails, the caret is not moved.
    if (!sel || (same_text(sel->type(), "control") && failed(sel->empty())))
        return false;
    const auto range = sel->create_range();
    // Moving the range to the same pointer at both ends collapses it into a caret; false if any
    // step fails.
    return range && !failed(pair.document->markup().move_range_to_pointers(at, at, *range)) && !failed(range->select());
}

bool select_after_element(const document_pair& pair, const element_ptr& element)
{
    if (!pair.document || !element)
        return false;
    auto after = pair.document->markup().create_pointer();
    // The caret is placed just after the element's end tag.
    return !failed(after->move_adjacent_to_element(element, html::adjacency::after_end))
        && collapse_selection_at(pair, *after);
}

bool get_selection_range(const document_pair& pair, std::shared_ptr<text_range>& range, element_ptr& parent)
{
    // Both outputs are reset first. A control selection yields its common parent and a null range;
    // a text selection yields the range and a null parent.
    range = nullptr;
    parent = nullptr;
    if (!pair.document)
        return false;
    auto sel = pair.document->selection();
    if (!sel)
        return false;
    if (same_text(sel->type(), "control")) {
        auto controls = sel->create_control_range();
        parent = controls ? controls->common_parent() : nullptr;
        return parent != nullptr;
    }
    range = sel->create_range();
    return range != nullptr;
}

void get_selected_control(const document_pair& pair, element_ptr& control, std::string& tag_name)
{
    control = nullptr;
    tag_name.clear();
    if (!pair.document || !is_control_selection(pair))
        return;
    auto controls = pair.document->selection()->create_control_range();
    // Only the first element of a control selection is reported; with several selected, the others
    // are ignored.
    if (!controls || controls->length() < 1)
        return;
    control = controls->item(0);
    if (control)
        tag_name = control->tag_name();
}

void element_from_point(const document_pair& pair, point at, element_ptr& found, std::string& tag_name)
{
    found = pair.document ? pair.document->element_from_point(at) : nullptr;
    tag_name = found ? found->tag_name() : std::string();
}

bool is_control_selection(const document_pair& pair)
{
    if (!pair.document)
        return false;
    auto sel = pair.document->selection();
    return sel && same_text(sel->type(), "control");
}

bool is_non_body_element_active(const document_pair& pair)
{
    if (!pair.document)
        return false;
    // With no active element both this and is_body_active answer false, so they are not each
    // other's opposite.
    auto active = pair.document->active_element();
    return active && !same_text(active->tag_name(), "BODY");
}

bool is_body_active(const document_pair& pair)
{
    if (!pair.document)
        return false;
    auto active = pair.document->active_element();
    return active && same_text(active->tag_name(), "BODY");
}

bool is_object_tag(std::string_view tag_name)
{
    return same_text(tag_name, "IMG") || same_text(tag_name, "A") || same_text(tag_name, "OBJECT");
}

bool is_comment_tag(const core::CHTMLTag& tag)
{
    return tag.GetName() == "!--";
}

bool is_in_table_cell(const element_ptr& start)
{
    // The walk stops with false at BODY or at an element with no tag name, so a TD outside the
    // body is not found; TH does not count.
    for (element_ptr e = start; e; e = e->parent()) {
        std::string tag = e->tag_name();
        if (tag.empty() || same_text(tag, "body"))
            return false;
        if (same_text(tag, "TD"))
            return true;
    }
    return false;
}

bool get_all_elements(const document_pair& pair, collection_ptr& all)
{
    all = pair.document ? pair.document->all() : nullptr;
    return all != nullptr;
}

bool element_name_exists(const document_pair& pair, std::string_view name, const html::element_ptr& except)
{
    collection_ptr all;
    if (!get_all_elements(pair, all))
        return false;
    // Without an element to skip, the collection's own name lookup decides.
    if (!except)
        return all->item(name) != nullptr;
    // The collection's lookup gives only the first match, which may be the element itself.
    for (long i = 0; i < all->length(); ++i) {
        auto e = all->item(i);
        if (!e || e == except)
            continue;
        value element_name;
        // The id and the name attribute are compared exactly, with case counting.
        if (e->id() == name || (e->get_attribute("name", element_name) == S_OK && element_name.to_text() == name))
            return true;
    }
    return false;
}

bool object_name_exists(const document_pair& pair, std::string_view name)
{
    collection_ptr all;
    // Only OBJECT elements are searched, so a DIV with that name does not count.
    return get_all_elements(pair, all) && all->tags("OBJECT")->item(name) != nullptr;
}

bool form_has_submit_button(const document_pair& pair)
{
    collection_ptr all;
    if (!get_all_elements(pair, all))
        return false;
    for (long i = 0; i < all->length(); ++i) {
        auto e = all->item(i);
        value type;
        // Every element of the document is scanned, not one form: any input whose type is
        // "submit", in any case, answers true.
        if (e && e->has(facet::input) && e->get(facet::input, "type", type) == S_OK && same_text(type.to_text(), "submit"))
            return true;
    }
    return false;
}

element_ptr find_bgsound_element(const document_pair& pair)
{
    collection_ptr all;
    if (!get_all_elements(pair, all))
        return nullptr;
    // Only the first BGSOUND is returned, so remove_bgsound removes one per call.
    return all->tags("BGSOUND")->item(0L);
}

bool remove_bgsound(const document_pair& pair)
{
    auto sound = find_bgsound_element(pair);
    return sound && succeeded(pair.document->markup().remove_element(sound));
}

void remove_scripts(const document_pair& pair, std::optional<std::string_view> name)
{
    if (!pair.document)
        return;
    auto scripts = pair.document->scripts();
    auto& markup = pair.document->markup();
    if (name) {
        auto script = scripts->item(*name);
        if (!script)
            return;
        // The program's scripts are written with a no-break space before them: it goes with
        // the script, or each new one would leave another behind. A page read again may have
        // joined it to the text before it.
        constexpr std::string_view no_break_space = "\xC2\xA0";
        auto start = markup.create_pointer();
        auto end = markup.create_pointer();
        context what = context::none;
        std::string before;
        // The end pointer stands just before the script, and the start steps back once from there.
        // Only when that step crosses text ending in a no-break space is the whole text run
        // removed and then reinserted without it: "Hello" plus the space becomes "Hello", and a
        // run holding only the space is not reinserted.
        if (succeeded(end->move_adjacent_to_element(script, adjacency::before_begin)) && succeeded(start->move_to_pointer(*end))
            && succeeded(start->left(true, what, nullptr, &before)) && what == context::text
            && before.ends_with(no_break_space) && succeeded(markup.remove(*start, *end))
            && before.size() > no_break_space.size())
            (void)markup.insert_text(std::string_view(before).substr(0, before.size() - no_break_space.size()), *start);
        (void)markup.remove_element(script);
        return;
    }
    // Walking from the last index down means that any shift caused by a removal falls on indexes
    // already visited.
    for (long i = scripts->length() - 1; i >= 0; --i)
        if (auto script = scripts->item(i))
            (void)markup.remove_element(script);
}

bool remove_redirect_script(const document_pair& pair)
{
    if (!pair.document)
        return false;
    remove_scripts(pair, std::string_view("quorbis_redirection_script"));
    auto body = pair.document->body();
    if (!body)
        return false;
    bool removed = false;
    // When the body had no onload to remove, an empty onload is set instead; the result is true
    // only if that succeeds.
    if (failed(body->remove_attribute("onload", removed)))
        return false;
    if (!removed)
        return succeeded(body->set_attribute("onload", value(""), 0));
    return true;
}

void set_body_color(const document_pair& pair, std::string_view colour)
{
    if (!pair.document)
        return;
    if (auto body = pair.document->body())
        (void)body->style()->put("color", colour);
}

void add_edit_style(const document_pair& pair)
{
    if (!pair.document)
        return;
    auto& markup = pair.document->markup();
    auto body = pair.document->body();
    element_ptr style;
    // Each call adds a new STYLE before the body; has_edit_style tells whether one is already
    // there. The property writes below ignore failure.
    if (!body || failed(markup.create_element(tag_id::style, "", style)))
        return;
    auto at = markup.create_pointer();
    if (failed(at->move_adjacent_to_element(body, adjacency::before_begin)) || failed(markup.insert_element(style, *at, *at)))
        return;
    (void)style->put(facet::style_element, "cssText", value("<!--\r\nOBJECT {border: 1 solid}\r\n-->"));
    (void)style->put(facet::style_element, "type", value("text/css"));
    (void)style->put(facet::style_element, "title", value("Quorbis_EDIT_style"));
}

bool has_edit_style(const document_pair& pair)
{
    collection_ptr all;
    if (!get_all_elements(pair, all))
        return false;
    auto styles = all->tags("STYLE");
    for (long i = 0; i < styles->length(); ++i) {
        value title;
        auto s = styles->item(i);
        // A STYLE counts by its title alone, compared without regard to case.
        if (s && s->get(facet::style_element, "title", title) == S_OK && same_text(title.to_text(), "Quorbis_EDIT_style"))
            return true;
    }
    return false;
}

bool get_page_html(const document_pair& pair, std::string& html_text)
{
    if (!pair.document)
        return false;
    auto body = pair.document->body();
    std::string outer;
    if (!body || failed(body->outer_html(outer)))
        return false;
    // Only the body's outer HTML is taken, trimmed and later wrapped in HTML tags, so the head is
    // never part of the result.
    std::string t = trimmed(outer);
    // One line: breaks between tags go; inside PRE, TEXTAREA, SCRIPT, STYLE and attribute
    // values they stay; any other run of breaks becomes one space.
    std::string out;
    out.reserve(t.size());
    std::string keep_until; // the end tag that closes a kept region
    char quote = 0;
    bool in_tag = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (!keep_until.empty()) {
            // Inside a kept region every byte is copied until a "<" begins its end tag, in any
            // case; that "<" then opens a tag as usual.
            if (c == '<' && t.size() - i >= keep_until.size() && same_text(std::string_view(t).substr(i, keep_until.size()), keep_until))
                keep_until.clear();
            else {
                out += c;
                continue;
            }
        }
        if (in_tag) {
            if (quote) {
                if (c == quote)
                    quote = 0;
                out += c;
                continue;
            }
            // Inside a quoted attribute value the branch above copies every byte, line breaks
            // included, until the same quote closes it.
            if (c == '"' || c == '\'')
                quote = c;
            if (c == '>') {
                in_tag = false;
                // A start tag of a kept element opens a kept region.
                std::size_t open = out.rfind('<');
                std::string name;
                // The name is the letters right after the tag's "<"; an end tag has "/" first, so
                // its name reads empty and opens no kept region.
                for (std::size_t k = open + 1; k < out.size() && std::isalpha(static_cast<unsigned char>(out[k])); ++k)
                    name += static_cast<char>(std::toupper(static_cast<unsigned char>(out[k])));
                if (name == "PRE" || name == "TEXTAREA" || name == "SCRIPT" || name == "STYLE")
                    keep_until = "</" + name;
            }
            // A line break inside a tag but outside quotes becomes a space.
            if (c == '\r' || c == '\n')
                c = ' ';
            out += c;
            continue;
        }
        if (c == '<') {
            in_tag = true;
            out += c;
            continue;
        }
        if (c == '\r' || c == '\n') {
            std::size_t j = i;
            while (j < t.size() && (t[j] == '\r' || t[j] == '\n'))
                ++j;
            // The whole run of breaks is dropped only between a ">" and a "<": "</P>\r\n<P>" joins
            // to "</P><P>", while "b\r\n\r\nc" becomes "b c".
            bool after_tag = !out.empty() && out.back() == '>';
            bool before_tag = j < t.size() && t[j] == '<';
            if (!(after_tag && before_tag))
                out += ' ';
            i = j - 1;
            continue;
        }
        out += c;
    }
    html_text = "<HTML>" + out + "</HTML>";
    return true;
}

bool read_object_id(const element_ptr& e, int& kind, int& number)
{
    // These defaults stand whenever false is returned.
    kind = 7;
    number = 0;
    value v;
    if (!e || e->get_attribute("quorbis_id", v) != S_OK)
        return false;
    std::string text = v.to_text();
    if (text.empty())
        return false;
    // True once the attribute has text, whatever parse_object_id makes of it.
    core::parse_object_id(text, number, kind);
    return true;
}

// The same DIV ids that click_to_markers.cpp writes into the page.
element_ptr find_c2t_form_div(const document_pair& pair) { return first_div_with_id(pair, "div_c2t_form"); }
element_ptr find_c2t_button_div(const document_pair& pair) { return first_div_with_id(pair, "div_c2t_button"); }

int classify_object_comment(const element_ptr& e)
{
    std::string outer;
    if (!e || failed(e->outer_html(outer)))
        return 0;
    // The comment's text, as the tag parser reads it, is one attribute: the marker words
    // count only when they are the whole text.
    core::CHTMLTag tag;
    tag.Parse(outer, 0);
    if (!is_comment_tag(tag))
        return 0;
    // The start marker is tested first, so a comment holding both words counts as a start (1); an
    // end alone gives 2; anything else, including a failed read, gives 0.
    if (tag.GetAttributes().Has("Quorbis-object-start"))
        return 1;
    if (tag.GetAttributes().Has("Quorbis-object-end"))
        return 2;
    return 0;
}

void move_range_into_new_div(const document_pair& pair, markup_pointer& insert_at, markup_pointer& start,
    markup_pointer& end, element_ptr& made)
{
    made = nullptr;
    if (!pair.document)
        return;
    auto& markup = pair.document->markup();
    auto p = markup.create_pointer();
    element_ptr div;
    // The new DIV goes in at insert_at, and the content from start to end is moved to just inside
    // its start tag.
    if (failed(markup.create_element(tag_id::div, "", div)) || failed(markup.insert_element(div, insert_at, insert_at)))
        return;
    if (failed(p->move_adjacent_to_element(div, adjacency::after_begin)) || failed(markup.move(start, end, *p)))
        return;
    std::string text;
    // Only when the moved content has no text at all are its FONT children removed, so an empty
    // part does not carry font settings alone.
    if (succeeded(div->inner_text(text)) && text.empty()) {
        // From the last child down: lifting a FONT's content out shifts the later children.
        auto children = div->children();
        for (long i = children->length() - 1; i >= 0; --i) {
            auto child = children->item(i);
            if (child && same_text(child->tag_name(), "FONT"))
                (void)markup.remove_element(child);
        }
    }
    // A part left with nothing inside gets a line break so its line stays on the page.
    refresh_empty_element(pair, div);
    made = div;
}

// An element with nothing inside has no line on the page, nor in the message sent: a line
// break holds its line open (what is typed there takes its place).
void refresh_empty_element(const document_pair& pair, const element_ptr& e)
{
    if (!pair.document || !e)
        return;
    auto& markup = pair.document->markup();
    auto a = markup.create_pointer();
    auto b = markup.create_pointer();
    bool same = false;
    // The element counts as empty only when the point just inside its start tag equals the point
    // just before its end tag; any child, even an empty one, keeps them apart.
    if (failed(a->move_adjacent_to_element(e, adjacency::after_begin)) || failed(b->move_adjacent_to_element(e, adjacency::before_end))
        || failed(a->is_equal_to(*b, same)) || !same)
        return;
    insert_line_break_at(pair, *a);
}

void insert_line_break_at(const document_pair& pair, markup_pointer& at)
{
    if (!pair.document)
        return;
    auto& markup = pair.document->markup();
    element_ptr br;
    // A failure to create or insert the BR is ignored, and the caller is not told.
    if (succeeded(markup.create_element(tag_id::br, "", br)))
        (void)markup.insert_element(br, at, at);
}

html::document* get_edit_document(const document_pair& pair) { return pair.document; }

element_ptr find_selected_object(const document_pair& pair)
{
    if (!pair.document)
        return nullptr;
    element_ptr start;
    if (is_control_selection(pair)) {
        std::string tag;
        get_selected_control(pair, start, tag);
    } else if (auto range = get_selection_text_range(pair)) {
        // For a text selection the search starts at the range's parent element.
        start = range->parent_element();
    }
    // The nearest OBJECT at or above the start is returned, so a selection inside an object's
    // content still finds the object.
    for (element_ptr e = start; e; e = e->parent())
        if (same_text(e->tag_name(), "OBJECT"))
            return e;
    return nullptr;
}

}
