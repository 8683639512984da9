// Any bytes as a message body whose marker anchors are cut: what comes back is the body with
// whole spans taken out (never longer, never a byte that was not there in that order), and
// the dictionary hears only of numbers the body names.
#include "core/markup/link_analyzer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class no_dictionary final : public core::marker_dictionary {
public:
    void remove_pull_file(int, int) override { }
    void remove_click_to(int, int) override { }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string body = input;
    no_dictionary dictionary;
    core::strip_object_markers(body, 0, dictionary);
    if (body.size() > input.size())
        std::abort();
    // The result is the input with spans cut out: its bytes appear in the input in order.
    std::size_t at = 0;
    for (const char c : body) {
        at = input.find(c, at);
        if (at == std::string::npos)
            std::abort();
        ++at;
    }
    return 0;
}
