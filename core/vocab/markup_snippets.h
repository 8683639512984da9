#pragma once

#include <string>
#include <string_view>

namespace core {

// The class identifier text of the Flash player object.
std::string GetFlashClassId();

// An anchor that shows the bookmark picture: <a name="NAME" style="...">&nbsp;x4</a>.
// The name is escaped for the attribute; character references in it stand as written.
std::string MakeBookmarkAnchor(std::string_view name);
// The same with the picture's address as bookmark_picture_url gives it, for callers that
// write many anchors (finding the picture looks at the disk).
std::string MakeBookmarkAnchor(std::string_view name, std::string_view picture_url);
// The file URL of the bookmark picture, quotes written as %27 and %22.
std::string bookmark_picture_url();

}
