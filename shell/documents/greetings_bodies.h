#pragma once

#include <string>

namespace shell {

class ConversionServices;
class CTalverinDocManager;

// The form greetings editor edits the HTML page alone, while the broadcast that runs it
// sends the greetings in all three bodies: the HTML-lite and text body parts are made from
// the page, each as its own editor makes it (its ".htm" page and its body), and recorded
// with the manager. Empty when done, else what failed.
std::string make_greetings_bodies(CTalverinDocManager& manager, ConversionServices& conversion,
    const std::string& page);

}
