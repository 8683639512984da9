#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace conversion {

// Takes the wrapper form out of a page being loaded. Pages written before version 3 lose
// every FORM and every "/FORM" after the first FORM; later pages lose the FORM named
// "quorbis_form" and, after it, every FORM and "/FORM". True when the wrapper was found;
// otherwise the page is left as it was.
bool read_page_forms(std::string& page);
// The page as read_page_forms leaves it, when it holds the wrapper; nothing, and no copy made,
// when it holds none.
std::optional<std::string> page_without_forms(std::string_view page);
// Whether the page's wrapper form (the first FORM read_page_forms takes out) posts its answers
// over https, as a Submit button set to a secure connection makes it; false without one.
bool wrapper_posts_securely(std::string_view page);

}
