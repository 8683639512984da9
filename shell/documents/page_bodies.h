#pragma once

// The HTML-lite and text bodies a message's page makes, as their own editors make them when
// opened on the page and saved untouched. A save makes them for the bodies it is to create
// that the user never saved from their editors, and makes them again at every save, so that
// they follow the page; a body saved from its own editor is the user's and stays as it is.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

class ConversionServices;
class CTalverinDocManager;

// Scan flags of an HTML-lite body: 0x20 asks the conversion for entities in place of plain
// characters; the body as its editor saves it is normalised, recorded, known objects first,
// with entities.
inline constexpr unsigned aol_entities_flag = 0x20;
inline constexpr unsigned lite_save_flags = 0x27;

// The HTML-lite body of a page: the page through the manager's scan for the kind with the
// flags (without a manager, as it is), then the HTML-lite conversion. Nothing when the
// conversion failed.
std::optional<std::string> lite_body_of_page(CTalverinDocManager* manager, ConversionServices& conversion, int kind,
    std::string_view page, unsigned flags);

// The text body of a page: its text once its links are rewritten for a text body, as the
// off-screen page loader reads it. Throws std::runtime_error naming the step that failed.
std::string text_body_of_page(ConversionServices& conversion, const std::string& page);

// Whether the body of a kind (1 HTML-lite, 2 text) follows the message's page: the manager
// has no file for it, or no ".htm" page beside that file (its editor never saved it), or that
// page is the message's HTML body itself (make_bodies_from_page made it). The page an editor
// saves is its own (the editor writes it without the message's editing style block).
bool body_follows_page(const CTalverinDocManager& manager, int kind);

// Makes the bodies of the kinds (1, 2) from the page, the message's HTML body as saved: each
// kind's ".htm" page is that page and its body what its editor makes of it (a text body
// without text is `empty_text`), written where the manager keeps them (the kind's file made
// when it has none yet), with the objects the body refers to recorded for the kind as its
// editor records them. Empty when done, else what failed.
std::string make_bodies_from_page(CTalverinDocManager& manager, ConversionServices& conversion,
    const std::string& page, std::span<const int> kinds, const std::string& empty_text);

}
