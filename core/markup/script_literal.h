#pragma once

#include <string>
#include <string_view>

namespace core {

// A double-quoted JavaScript string literal of the text, for a script element: the quote, the
// backslash and control characters escaped, and "<" too, so that the text can neither end the
// literal nor close the element ("</script>"). Other bytes (UTF-8) stay as they are.
std::string script_string_literal(std::string_view text);

}
