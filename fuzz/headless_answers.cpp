// Any bytes as the headless host's answers (TALVERIN_HEADLESS_ANSWERS): parsing never fails,
// every line is taken or reported, and what is taken is well formed: a box answer names a
// box by a positive string id or a non-empty text and gives a button; a sheet step is on a
// page counted from 0.
#include "platform/prompts/message_box.h"
#include "platform/ui/headless_answers.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto answers = platform::ui::parse_headless_answers(text);
    for (const auto& box : answers.boxes) {
        if ((box.string_id <= 0 && box.text_start.empty()) || platform::ui::box_button_word(box.button).empty())
            std::abort();
    }
    for (const auto& [id, sheet] : answers.sheets) {
        for (const auto& step : sheet.steps)
            if (step.page < 0)
                std::abort();
        if (sheet.button != 0 && sheet.button != platform::prompts::IDOK && sheet.button != platform::prompts::IDCANCEL)
            std::abort();
    }
    return 0;
}
