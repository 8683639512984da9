#pragma once

// The click-to-talk form and button of a page: grey placeholder blocks the service later
// replaces, each carrying its settings as a marker text inside a comment. The marker
// grammar is pure text here; the document operations put the placeholders into the page
// and read them back.

#include "editing/document/editing_commands.h"

#include <string>
#include <string_view>

namespace platform::strings {
class string_table;
}

namespace editing {

inline constexpr unsigned IDS_C2T_FORM_PLACEHOLDER = 33151;
inline constexpr unsigned IDS_C2T_BUTTON_PLACEHOLDER = 33152;

struct c2t_form_settings {
    std::string center;
    std::string service;
    std::string name;  // may be empty
    std::string offer; // may be empty; may hold blanks
    bool force_url = false;
};

struct c2t_button_settings {
    std::string center;
    std::string service;
    int mode = 0;               // 0 "CALL1", 1 "CALL2"; any other is written "undefined_mode"
    bool use_url_param = false; // the URL parameter instead of the on, off and sat URLs
    std::string url_param;
    std::string on_url;
    std::string off_url;
    std::string sat_url;
    int cgi_data = 0;           // written only as 1
};

// "(c2t_form center=C service=S[ name=N][ offer="O"][ forceurl])".
std::string make_c2t_form_marker(const c2t_form_settings& settings);
// "(c2t_button center=C service=S mode=M[ onurl=..][ offurl=..][ saturl=..] | [ urlparam=..][ cgidata=1])".
std::string make_c2t_button_marker(const c2t_button_settings& settings);

// Whether a marker carries the value whole: no white space, ")", "}", double quote or "--"
// (the offer may hold blanks and ")": it ends at its double quote).
bool is_c2t_marker_value(std::string_view value);
bool is_c2t_offer_value(std::string_view value);
// Every value of the settings is one the marker carries.
bool is_writable(const c2t_form_settings& settings);
bool is_writable(const c2t_button_settings& settings);

// Read the settings of a marker out of a text (a placeholder's inner HTML). A key counts
// where a blank stands before it; its value ends at a blank or ")" (the offer at its
// double quote, searched apart from the other keys). A key not found leaves its setting as
// it was; force URL is set exactly when " forceurl" stands there; a mode other than
// "CALL1" and "CALL2" (any case) leaves the mode; without "urlparam=" the URL-parameter
// flag is cleared, with its value it is set; "cgidata=" gives the leading digits behind it.
void read_c2t_form_marker(std::string_view text, c2t_form_settings& settings);
void read_c2t_button_marker(std::string_view text, c2t_button_settings& settings);

// Build the marker and its placeholder (string 33151 or 33152) and put it into the page: in
// place of the page's placeholder of that kind, else at the selection. False, with a trace
// line and nothing written, when a value cannot be carried or there is neither a
// placeholder nor a selection.
bool write_c2t_form_object(const document_pair& pair, const platform::strings::string_table& strings,
    const c2t_form_settings& settings);
bool write_c2t_button_object(const document_pair& pair, const platform::strings::string_table& strings,
    const c2t_button_settings& settings);
// The click-to form or button placeholder that is the element or holds it; null when none does.
html::element_ptr enclosing_c2t_placeholder(html::element_ptr element);
// Read the page's placeholder back; without one every setting stays as the caller set it.
void parse_c2t_form_marker(const document_pair& pair, c2t_form_settings& settings);
void parse_c2t_button_marker(const document_pair& pair, c2t_button_settings& settings);

}
