#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace broadcast {

// The bodies of a job as they go out and the charset their bytes are in: the command file's
// "charset" line names exactly that.
struct labelled_bodies {
    std::string charset;
    std::map<int, std::string> bytes; // by body kind (0 HTML, 1 HTML-lite, 2 text)
    std::vector<std::string> lines;   // the plain texts asked for, in that charset, in order
};

// A body file's bytes as well-formed UTF-8 text: an HTML body as a page is read (byte-order
// mark, its META charset, UTF-8, else Windows-1252), a text body as plain text is (byte-order
// mark, UTF-8, else Windows-1252).
std::string body_text(std::string_view bytes, int kind);

// The bodies (UTF-8 text by kind) in the charset the user chose: every body is converted to
// it where each character fits, an HTML body writing the characters the charset lacks as
// numeric character references (outside scripts, style sheets and comments, where a
// reference is not read) and declaring the charset in its META elements. The plain `lines`
// (the command file's subject and the like, which the service reads in the same charset) are
// converted as a text body is. When a text body or line, or an HTML body where no reference is
// read, holds a character the charset lacks, or iconv does not know the charset, everything
// goes as UTF-8 and the label says "UTF-8". Nothing for an empty choice: the bodies go as they
// are, with no charset line.
std::optional<labelled_bodies> label_bodies(const std::string& chosen, const std::map<int, std::string>& texts,
    const std::vector<std::string>& lines = {});

}
