// Our reading of HTML beside libxml2's: both trees are written in one normalised form and
// compared. The differences we accept are normalised away here and listed, with the reason
// for each, in data/allowed_differences.txt.

#include "core/markup/copying_callback.h"
#include "html/headless/tree.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace html::headless {
namespace {

// Every run of white space one blank, none at the ends.
std::string collapsed_white_space(std::string_view text)
{
    std::string collapsed;
    bool space = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        if (space && !collapsed.empty())
            collapsed += ' ';
        space = false;
        collapsed += c;
    }
    return collapsed;
}

// One event per line: "<NAME", ">NAME" (end) or "'text".
class normal_form {
public:
    void start(std::string name)
    {
        flush();
        name = to_upper(name);
        if (skipped(name)) {
            return;
        }
        lines_.push_back("<" + name);
    }
    void end(std::string name)
    {
        flush();
        name = to_upper(name);
        if (skipped(name))
            return;
        lines_.push_back(">" + name);
    }
    void text(std::string_view t) { pending_ += t; }
    std::string finish()
    {
        flush();
        std::string out;
        for (auto& l : lines_)
            out += l + "\n";
        return out;
    }

private:
    // Elements the two readers nest differently are left out, keeping their content:
    // libxml2 nests what follows BGSOUND and EMBED inside them; the implied TBODY and the
    // page's outer elements are placed differently too.
    static bool skipped(const std::string& name)
    {
        return name == "BGSOUND" || name == "EMBED" || name == "TBODY"
            || name == "HTML" || name == "HEAD" || name == "BODY" || name == "WBR";
    }
    void flush()
    {
        const std::string collapsed = collapsed_white_space(pending_);
        pending_.clear();
        if (!collapsed.empty())
            lines_.push_back("'" + collapsed);
    }
    std::vector<std::string> lines_;
    std::string pending_;
};

// Prefixed tags ("<o:p>", "</o:p>") taken out of the page: libxml2 reads them as P.
std::string without_prefixed_tags(std::string_view page)
{
    std::string out;
    out.reserve(page.size());
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '<') {
            std::size_t j = i + 1 + (i + 1 < page.size() && page[i + 1] == '/');
            std::size_t k = j;
            while (k < page.size() && (std::isalnum(static_cast<unsigned char>(page[k])) || page[k] == '-' || page[k] == '_'))
                ++k;
            if (k > j && k < page.size() && page[k] == ':') {
                std::size_t close = page.find('>', k);
                if (close != std::string_view::npos) {
                    i = close;
                    continue;
                }
            }
        }
        out += page[i];
    }
    return out;
}

// Our tree of the page, in document order, into `out` (start, end and text).
template <typename Sink>
void walk_our_tree(std::string_view page, Sink& out)
{
    node_ptr root = parse_html(page);
    struct frame { const node* n; std::size_t i; };
    std::vector<frame> stack {{root.get(), 0}};
    while (!stack.empty()) {
        frame& f = stack.back();
        if (f.i >= f.n->children.size()) {
            if (f.n->is_element() && !info(f.n->name).is_void)
                out.end(f.n->name);
            stack.pop_back();
            continue;
        }
        const node& c = *f.n->children[f.i++];
        if (c.is_text()) {
            out.text(c.data());
        } else if (c.is_element()) {
            out.start(c.name);
            if (info(c.name).is_void)
                out.end(c.name);
            else
                stack.push_back({&c, 0});
        }
    }
}

// libxml2's tree of the page, the same way.
template <typename Sink>
void walk_their_tree(std::string_view page, Sink& out)
{
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "utf-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    struct frame { xmlNodePtr n; xmlNodePtr next; };
    std::vector<frame> stack {{reinterpret_cast<xmlNodePtr>(doc), doc ? doc->children : nullptr}};
    while (!stack.empty()) {
        frame& f = stack.back();
        if (!f.next) {
            if (f.n->type == XML_ELEMENT_NODE)
                out.end(reinterpret_cast<const char*>(f.n->name));
            stack.pop_back();
            continue;
        }
        xmlNodePtr c = f.next;
        f.next = c->next;
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            out.text(reinterpret_cast<const char*>(c->content));
        } else if (c->type == XML_ELEMENT_NODE) {
            out.start(reinterpret_cast<const char*>(c->name));
            stack.push_back({c, c->children});
        }
    }
    xmlFreeDoc(doc);
}

std::string ours(std::string_view given)
{
    normal_form out;
    walk_our_tree(without_prefixed_tags(given), out);
    return out.finish();
}

std::string theirs(std::string_view given)
{
    normal_form out;
    walk_their_tree(without_prefixed_tags(given), out);
    return out.finish();
}

std::string first_difference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string l, r;
    int line = 1;
    while (true) {
        bool more_l = static_cast<bool>(std::getline(x, l));
        bool more_r = static_cast<bool>(std::getline(y, r));
        if (!more_l && !more_r)
            return {};
        if (!more_l || !more_r || l != r)
            return "event " + std::to_string(line) + ": ours \"" + (more_l ? l : "(end)") + "\", libxml2 \"" + (more_r ? r : "(end)") + "\"";
        ++line;
    }
}

// The text a reader sees: text outside SCRIPT and STYLE, a blank at the edges of block elements
// (where the two readers keep or drop white space differently), every run of white space one
// blank.
class visible_text {
public:
    void start(const std::string& name) { edge(name, 1); }
    void end(const std::string& name) { edge(name, -1); }
    void text(std::string_view t)
    {
        if (hidden_ == 0)
            raw_ += t;
    }
    std::string finish() const { return collapsed_white_space(raw_); }

private:
    void edge(const std::string& given, int step)
    {
        const std::string name = to_upper(given);
        if (name == "SCRIPT" || name == "STYLE")
            hidden_ += step;
        else if (info(name).block)
            raw_ += ' ';
    }
    std::string raw_;
    int hidden_ = 0;
};

std::string our_visible_text(std::string_view page)
{
    visible_text out;
    walk_our_tree(page, out);
    return out.finish();
}

std::string their_visible_text(std::string_view page)
{
    visible_text out;
    walk_their_tree(page, out);
    return out.finish();
}

// The page as the markup tokenizer and the copying receiver write it back.
std::string tokenizer_copy(std::string_view page)
{
    std::string out;
    hevtools::markup::copying_parser_callback copy(out);
    core::markup_parser parser(true);
    core::run_markup_parser(copy, page.data(), page.data() + page.size(), hevtools::markup::html::html_dtd(), parser);
    return out;
}

std::string written(std::string_view page)
{
    return serialise(*parse_html(page));
}

// What every page must keep: our document shows the text libxml2 shows; the tokenizer's copy
// shows libxml2 the text the page shows it; our written page, read and written again, is
// byte for byte the same.
void expect_text_kept(const std::string& page, const std::string& where)
{
    const std::string theirs = their_visible_text(page);
    EXPECT_EQ(our_visible_text(page), theirs) << where;
    EXPECT_EQ(their_visible_text(tokenizer_copy(page)), theirs) << where << " (tokenizer copy)";
    const std::string once = written(page);
    EXPECT_EQ(written(once), once) << where << " (written twice)";
}

// Pages of the kinds that real documentation holds, from a seeded generator.
class page_generator {
public:
    explicit page_generator(unsigned seed) : random_(seed) { }

    std::string page()
    {
        std::string out;
        if (pick(4) == 0)
            out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
        // Some text first: libxml2 alone drops a "<" that opens no tag before the page's first
        // element.
        out += "Intro ";
        const int pieces = 4 + pick(24);
        for (int i = 0; i < pieces; ++i)
            piece(out);
        // A tag a stray "<" opened is closed: unfinished at the end, libxml2 drops it where we
        // keep it as text.
        out += "<br>";
        return out;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void piece(std::string& out)
    {
        static const char* words[] = {"Press", "M-x", "a&amp;b", "5 > 3", "x = 1;", "don't", "\"q\"", "&lt;tag&gt;",
            "Caf\xc3\xa9", "\r\n", "  ", "&copy; 2024", "a&b", "&nbsp;"};
        switch (pick(9)) {
        case 0:
        case 1:
            out += words[pick(static_cast<int>(std::size(words)))];
            out += ' ';
            return;
        case 2: {
            // A "<" before a printable byte. Left out: "!", "/" and "?", which libxml2 alone
            // reads apart from browsers ("<!x" as text, "</" before a non-letter dropped, "<?"
            // before a non-name dropped and what follows as text).
            char c;
            do
                c = static_cast<char>(33 + pick(94));
            while (c == '!' || c == '/' || c == '?');
            out += '<';
            out += c;
            out += ", HOME ";
            return;
        }
        case 3: {
            // A tag with a "<" at one place in it.
            std::string tag = "<font color=red face=\"A B\" size=2>";
            tag.insert(static_cast<std::size_t>(1 + pick(static_cast<int>(tag.size()) - 1)), 1, '<');
            out += tag + "styled</font> ";
            return;
        }
        case 4:
            out += "<pre>  int a = 1;\r\n  <b>if</b> (a < b && c > d) <i>x</i>\r\n\r\n<code>end</code></pre>";
            return;
        case 5: {
            static const char* self_closed[] = {"<br/>", "<br />", "<img src=a.gif alt=\"pic\"/>", "<hr/>",
                "<p class=\"c\"/>", "<span/>", "<input type=checkbox checked/>"};
            out += self_closed[pick(static_cast<int>(std::size(self_closed)))];
            return;
        }
        case 6:
            out += "<a href=page.php?id=5&amp;x=y title=a=b>link</a> ";
            return;
        case 7:
            // No "</" inside: libxml2 alone ends a script there.
            out += pick(2) ? "<script>if (a<b) { x(\"<p>\"); }</script>" : "<style>p > b { margin: 0 }</style>";
            return;
        default: {
            static const char* blocks[] = {"<p>", "</p>", "<div>", "</div>", "<b>", "</b>", "<table><tr><td>",
                "</td><td>", "</td></tr></table>", "<ul><li>", "</li></ul>", "<h2>", "</h2>"};
            out += blocks[pick(static_cast<int>(std::size(blocks)))];
            return;
        }
        }
    }

    std::mt19937 random_;
};

TEST(differential, generated_pages_keep_their_visible_text)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const std::string page = page_generator(seed).page();
        expect_text_kept(page, "seed " + std::to_string(seed) + ": " + page);
        if (HasFailure())
            break;
    }
}

TEST(differential, fixtures_read_as_libxml2_reads_them)
{
    const char* pages[] = {
        "<p>one <b>two</b> three</p><p>four</p>",
        "<ul><li>a<li>b</ul><dl><dt>t<dd>d</dl>",
        "<table><tr><td>a<td>b<tr><td>c</table>",
        "<p>a<bgsound src=s.wav>b</p><p>c<embed src=m.swf>d</p>",
        "<div><p>x<p>y</div><pre>p\n r</pre>",
        "<p>a<o:p></o:p></p><select><option>1<option>2</select>",
        "<h1>h</h1><blockquote><p>q</blockquote><font color=red>f</font>",
    };
    for (const char* page : pages)
        EXPECT_EQ(first_difference(ours(page), theirs(page)), "") << page;
}

TEST(differential, corpus_pages_read_as_libxml2_reads_them)
{
    std::filesystem::path folder = TALVERIN_HTML_CORPUS;
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder << " (set TALVERIN_HTML_CORPUS)";
    // Pages listed as allowed differ for the reasons written beside them.
    std::ifstream allowed_file(TALVERIN_HTML_ALLOWED_DIFFERENCES);
    std::vector<std::string> allowed;
    for (std::string line; std::getline(allowed_file, line);)
        if (!line.empty() && line[0] != '#')
            allowed.push_back(line.substr(0, line.find(' ')));
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".html" && extension != ".htm"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string page = decode_page_bytes(bytes.str(), nullptr);
        std::string name = entry.path().filename().string();
        std::string difference = first_difference(ours(page), theirs(page));
        expect_text_kept(page, name);
        ++compared;
        if (std::find(allowed.begin(), allowed.end(), name) != allowed.end())
            continue;
        EXPECT_EQ(difference, "") << entry.path();
    }
    EXPECT_GT(compared, 0);
}

}
}
