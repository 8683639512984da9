/*
 * Reads and rewrites HTML and SGML tags. CHTMLTag::Parse reads the tag name and hands the rest of
 * the tag to CTagAttributes::Parse, which splits it into name and value pairs; the text of a
 * comment becomes a single attribute. GetText writes the tag back, and it reuses a declaration's
 * original text while the name and attributes still equal the snapshot taken when it was parsed.
 * CSGMLTag builds on this for "!ENTITY" and "!ELEMENT" declarations. Attribute lookups trim names
 * and compare them ignoring case: single lookups take the first match, and RemoveEvery drops them
 * all.
 */
#include "core/markup/html_tag.h"

#include "core/url/file_url.h"

#include <algorithm>

namespace core {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_quote(char c) { return c == '"' || c == '\''; }

std::size_t skip_spaces(std::string_view text, std::size_t position)
{
    while (position < text.size() && is_space(text[position]))
        ++position;
    return position;
}

bool name_matches(const CAttribute& attribute, std::string_view name)
{
    return equal_ignoring_case(trim_view(attribute.name), name);
}

}

std::string_view trim_view(std::string_view text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && is_space(text[first]))
        ++first;
    while (last > first && is_space(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Both parts are trimmed here, so a stored name or value never has blanks around it.
CAttribute::CAttribute(std::string_view name_text, std::string_view value_text)
    : name(trim_view(name_text)), value(trim_view(value_text))
{
}

// Equal only with the same count, in the same order and with names compared exactly.
bool operator==(const CTagAttributes& a, const CTagAttributes& b)
{
    return std::equal(a.attributes_.begin(), a.attributes_.end(), b.attributes_.begin(), b.attributes_.end(),
        [](const CAttribute& x, const CAttribute& y) { return x.name == y.name && x.value == y.value; });
}

// Reads attributes up to and past the closing ">", returning the position after it, or the end of
// the text. A comment instead gives one attribute holding everything up to "-->" and returns the
// position after "-->".
std::size_t CTagAttributes::Parse(std::string_view text, std::size_t position, bool is_comment)
{
    const std::size_t size = text.size();
    position = std::min(position, size);
    if (is_comment) {
        const std::size_t close = text.find("-->", position);
        const std::size_t end = close == std::string_view::npos ? size : close;
        attributes_.emplace_back(text.substr(position, end - position), std::string_view());
        return close == std::string_view::npos ? size : close + 3;
    }
    while (position < size && text[position] != '>') {
        position = skip_spaces(text, position);
        if (position >= size)
            break;
        std::string_view name;
        bool quoted_name = false;
        // A quoted name takes no value: the "=" test below is skipped for it.
        if (is_quote(text[position])) {
            const char quote = text[position];
            const std::size_t close = text.find(quote, position + 1);
            const std::size_t end = close == std::string_view::npos ? size : close;
            name = text.substr(position + 1, end - position - 1);
            position = close == std::string_view::npos ? size : close + 1;
            quoted_name = true;
        } else {
            const std::size_t begin = position;
            while (position < size && text[position] != '=' && text[position] != '>' && !is_space(text[position]))
                ++position;
            name = text.substr(begin, position - begin);
            // An "=" with no name before it becomes an attribute named "=". For example, "=x>"
            // gives "=" with no value, then "x".
            if (name.empty() && position < size && text[position] == '=') {
                name = text.substr(position, 1);
                ++position;
            }
        }
        position = skip_spaces(text, position);
        std::string_view value;
        if (!quoted_name && position < size && text[position] == '=') {
            position = skip_spaces(text, position + 1);
            if (position < size && is_quote(text[position])) {
                const char quote = text[position];
                const std::size_t close = text.find(quote, position + 1);
                // With no closing quote, the value keeps its opening quote and runs to the end of
                // the text; for example, a="b> gives "b>.
                if (close == std::string_view::npos) {
                    value = text.substr(position);
                    position = size;
                } else {
                    value = text.substr(position + 1, close - position - 1);
                    position = close + 1;
                }
            } else {
                // An unquoted value ends at a blank or at ">".
                const std::size_t begin = position;
                while (position < size && text[position] != '>' && !is_space(text[position]))
                    ++position;
                value = text.substr(begin, position - begin);
            }
        }
        attributes_.emplace_back(name, value);
    }
    if (position < size && text[position] == '>')
        ++position;
    return position;
}

// Returns the first matching attribute's value; when none matches, the value is left empty.
bool CTagAttributes::GetValue(std::string_view name, std::string& value) const
{
    value.clear();
    for (const auto& attribute : attributes_) {
        if (name_matches(attribute, name)) {
            value = attribute.value;
            return true;
        }
    }
    return false;
}

bool CTagAttributes::Has(std::string_view name) const
{
    return std::any_of(attributes_.begin(), attributes_.end(), [&](const CAttribute& a) { return name_matches(a, name); });
}

bool CTagAttributes::HasValue(std::string_view name) const
{
    std::string value;
    return GetValue(name, value) && !value.empty();
}

// An index out of range clears the value and leaves the name as it was.
void CTagAttributes::GetAt(std::size_t index, std::string& name, std::string& value) const
{
    value.clear();
    if (index >= attributes_.size())
        return;
    name = attributes_[index].name;
    value = attributes_[index].value;
}

// Takes one pair of matching quotes off the value, so "'x'" is stored as x. It replaces the first
// match, or appends a new attribute when there is none.
void CTagAttributes::SetValue(std::string_view name, std::string_view value)
{
    value = trim_view(value);
    if (value.size() >= 2 && is_quote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    for (auto& attribute : attributes_) {
        if (name_matches(attribute, name)) {
            attribute.value = trim_view(value);
            return;
        }
    }
    attributes_.emplace_back(name, value);
}

// Drops only the first match; RemoveEvery drops all of them.
void CTagAttributes::Remove(std::string_view name)
{
    const auto it = std::find_if(attributes_.begin(), attributes_.end(), [&](const CAttribute& a) { return name_matches(a, name); });
    if (it != attributes_.end())
        attributes_.erase(it);
}

void CTagAttributes::RemoveEvery(std::string_view name)
{
    std::erase_if(attributes_, [&](const CAttribute& a) { return name_matches(a, name); });
}

void CTagAttributes::RemoveAt(std::size_t index)
{
    if (index < attributes_.size())
        attributes_.erase(attributes_.begin() + static_cast<std::ptrdiff_t>(index));
}

// For HREF, SRC and BACKGROUND, URL escapes are undone first, then the file URL is turned into a
// path.
void CTagAttributes::DecodeLocalLinks()
{
    for (auto& attribute : attributes_) {
        const std::string_view name = trim_view(attribute.name);
        if (equal_ignoring_case(name, "HREF") || equal_ignoring_case(name, "SRC") || equal_ignoring_case(name, "BACKGROUND"))
            attribute.value = FileUrlToPath(DecodeUrlEscapes(attribute.value));
    }
}

// RemoveEventHandlers drops every attribute with one of these names, compared ignoring case.
const std::array<std::string_view, 61> event_handler_names {"onabort", "onafterprint", "onafterupdate",
    "onbeforecopy", "onbeforecut", "onbeforeeditfocus", "onbeforepaste", "onbeforeprint", "onbeforeunload",
    "onbeforeupdate", "onblur", "onbounce", "oncellchange", "onchange", "onclick", "oncontextmenu", "oncopy",
    "oncut", "ondataavailable", "ondatasetchanged", "ondatasetcomplete", "ondblclick", "ondrag", "ondragend",
    "ondragenter", "ondragleave", "ondragover", "ondragstart", "ondrop", "onerror", "onerrorupdate",
    "onfilterchange", "onfinish", "onfocus", "onhelp", "onkeydown", "onkeypress", "onkeyup", "onload",
    "onlosecapture", "onmousedown", "onmousemove", "onmouseout", "onmouseover", "onmouseup", "onpaste",
    "onpropertychange", "onreadystatechange", "onreset", "onresize", "onrowenter", "onrowexit", "onrowsdelete",
    "onrowsinserted", "onscroll", "onselect", "onselectstart", "onstart", "onstop", "onsubmit", "onunload"};

// Clears the previous tag before reading. Leading blanks and the "<" are optional. "<!--", and
// also "<! --", become the name "!--", with the comment's text as the only attribute.
std::size_t CHTMLTag::Parse(std::string_view text, std::size_t position)
{
    name_.clear();
    attributes_.RemoveAll();
    declaration_text_.clear();
    const std::size_t size = text.size();
    position = skip_spaces(text, std::min(position, size));
    if (position >= size)
        return position;
    if (text[position] == '<')
        ++position;
    const std::size_t inner_begin = position;
    bool comment = false;
    if (position < size && text[position] == '!') {
        const std::size_t after = skip_spaces(text, position + 1);
        if (text.substr(after, 2) == "--") {
            comment = true;
            name_ = "!--";
            position = after + 2;
        }
    }
    bool ended = false;
    if (!comment) {
        const std::size_t begin = position;
        // The slash of an XHTML-style empty tag ("<br/>") ends the name; it is read then as
        // the slash of "<br />" is.
        const auto empty_tag_slash = [&](std::size_t at) {
            return at > begin && text[at] == '/' && at + 1 < size && text[at + 1] == '>';
        };
        while (position < size && text[position] != '>' && !is_space(text[position]) && !empty_tag_slash(position))
            ++position;
        name_ = std::string(text.substr(begin, position - begin));
        while (!name_.empty() && is_space(name_.back()))
            name_.pop_back();
        // At ">" the tag is finished. At a blank, the blank is stepped over. A "/" before ">" is
        // left for the attribute parser, which reads it as an attribute named "/", so "<br/>" and
        // "<br />" read alike.
        if (position < size && !empty_tag_slash(position)) {
            ended = text[position] == '>';
            ++position;
        }
    }
    if (comment || !ended)
        position = attributes_.Parse(text, position, comment);
    // A declaration such as "<!DOCTYPE html>" also keeps its inner text exactly as written,
    // without "<" and ">".
    if (!comment && !name_.empty() && name_[0] == '!') {
        std::size_t inner_end = position;
        if (inner_end > inner_begin && inner_end <= size && text[inner_end - 1] == '>')
            --inner_end;
        declaration_text_ = std::string(text.substr(inner_begin, inner_end - inner_begin));
        keep_declaration_snapshot();
    }
    return position;
}

std::size_t CHTMLTag::Parse(const char* buffer, std::size_t position, std::size_t length)
{
    return Parse(std::string_view(buffer, length), position);
}

// Records what GetText compares against to decide whether the declaration is unchanged.
void CHTMLTag::keep_declaration_snapshot()
{
    if (declaration_text_.empty())
        return;
    declaration_name_ = name_;
    declaration_attributes_ = attributes_;
}

std::string CHTMLTag::GetText() const
{
    // An unchanged declaration is written exactly as it was read, with its spacing and quotes
    // intact.
    if (!declaration_text_.empty() && name_ == declaration_name_ && attributes_ == declaration_attributes_)
        return "<" + declaration_text_ + ">";
    const bool comment = name_ == "!--";
    std::string text = "<" + name_;
    // A comment's single attribute holds its text, which goes straight after "<!--" with no blank
    // added.
    for (const auto& attribute : attributes_.items()) {
        if (!comment)
            text.push_back(' ');
        text += attribute.name;
        if (attribute.value.empty())
            continue;
        const bool has_double = attribute.value.find('"') != std::string::npos;
        const bool has_single = attribute.value.find('\'') != std::string::npos;
        // A value holding only double quotes goes inside single quotes, so a"b is written ='a"b'.
        if (has_double && !has_single) {
            text += "='" + attribute.value + "'";
        } else {
            // Double quotes; a value holding both kinds writes its double quotes as entities so
            // that it cannot end the attribute early.
            text += "=\"";
            for (char c : attribute.value) {
                if (c == '"')
                    text += "&quot;";
                else
                    text.push_back(c);
            }
            text.push_back('"');
        }
    }
    text += comment ? "-->" : ">";
    return text;
}

void CHTMLTag::RemoveEventHandlers()
{
    for (std::string_view name : event_handler_names)
        attributes_.RemoveEvery(name);
}

// In "<!ENTITY % n "t">" the "%" would be read as the first attribute. It is moved into the name
// instead, which leaves the entity's name first and its text second, and the snapshot is taken
// again so an unchanged declaration is still written as read.
std::size_t CSGMLTag::Parse(std::string_view text, std::size_t position)
{
    position = CHTMLTag::Parse(text, position);
    if (equal_ignoring_case(name_, "!ENTITY") && attributes_.GetCount() > 0 && attributes_.items()[0].name == "%") {
        name_ = "!ENTITY %";
        attributes_.RemoveAt(0);
        keep_declaration_snapshot();
    }
    return position;
}

std::size_t CSGMLTag::Parse(const char* buffer, std::size_t position, std::size_t length)
{
    return Parse(std::string_view(buffer, length), position);
}

// Returns the first attribute's name, but only when the tag's name matches, ignoring case.
std::string CSGMLTag::first_attribute_name_if(std::string_view tag_name) const
{
    if (!equal_ignoring_case(name_, tag_name) || attributes_.GetCount() == 0)
        return {};
    return attributes_.items()[0].name;
}

std::string CSGMLTag::GetElementName() const { return first_attribute_name_if("!ELEMENT"); }
std::string CSGMLTag::GetParameterEntityName() const { return first_attribute_name_if("!ENTITY %"); }
std::string CSGMLTag::GetEntityName() const { return first_attribute_name_if("!ENTITY"); }

// Parse already drops the quotes of a quoted name; any pair of double quotes still around the text
// is taken off here.
std::string CSGMLTag::GetParameterEntityText() const
{
    if (!equal_ignoring_case(name_, "!ENTITY %") || attributes_.GetCount() < 2)
        return {};
    std::string_view text = trim_view(attributes_.items()[1].name);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// Moves to the next "<" if it lies at or before last. Otherwise it moves just past last, never
// backwards, or to the end when last is npos. For example, "ab<c" with position 0 and last 0 gives
// 1.
void SkipToNextTag(std::string_view text, std::size_t& position, std::size_t last)
{
    const std::size_t found = position < text.size() ? text.find('<', position) : std::string_view::npos;
    if (found != std::string_view::npos && found <= last)
        position = found;
    else
        position = last == std::string_view::npos ? text.size() : std::max(position, last + 1);
}

// Returns the text before the next "<", or up to the end, and leaves position on that "<".
std::string GetTextToNextTag(std::string_view text, std::size_t& position)
{
    if (position >= text.size())
        return {};
    const std::size_t found = text.find('<', position);
    const std::size_t end = found == std::string_view::npos ? text.size() : found;
    std::string result(text.substr(position, end - position));
    position = end;
    return result;
}

}
