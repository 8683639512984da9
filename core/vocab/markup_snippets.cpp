/*
 * Builds markup snippets: a fixed class identifier text, and bookmark anchors whose background is
 * the bookmark picture, found on disk and turned into a file URL with its quotes encoded.
 */
#include "core/vocab/markup_snippets.h"

#include "core/files/file_path.h"
#include "core/markup/escape.h"
#include "core/url/file_url.h"

namespace core {

std::string GetFlashClassId()
{
    return "clsid:D27CDB6E-AE6D-11CF-96B8-444553540000";
}

std::string bookmark_picture_url()
{
    auto url = make_file_url(standard_folder_file_path(1, "bookmark.bmp"));
    // The URL stands in single quotes inside a double-quoted attribute.
    std::string safe_url;
    // Percent-encoding keeps either kind of quote from ending the url('...') or the style
    // attribute; every other character is copied unchanged.
    for (char c : url) {
        if (c == '\'')
            safe_url += "%27";
        else if (c == '"')
            safe_url += "%22";
        else
            safe_url += c;
    }
    return safe_url;
}

std::string MakeBookmarkAnchor(std::string_view name, std::string_view picture_url)
{
    // Only the name is escaped. picture_url goes in as given, so it must already have its quotes
    // encoded, as bookmark_picture_url does.
    return "<a name=\"" + escape_attribute_value(name) + "\" style=\"background-image: url('" + std::string(picture_url)
        + "'); background-repeat: no-repeat; background-position: center\">&nbsp;&nbsp;&nbsp;&nbsp;</a>";
}

std::string MakeBookmarkAnchor(std::string_view name)
{
    // Finds the picture again on every call.
    return MakeBookmarkAnchor(name, bookmark_picture_url());
}

}
