// Any text as a colour for the colour combo box, as a stored size for the size-with-unit
// exchange, and as an attribute value for the markup writers. The combo's entry is 0-17;
// a text that is no colour selects "Automatic", leaves the custom colour alone and is given
// back as it came; the custom entry holds exactly the colour read. The size loads into the
// controls and saves either refused or as a number in range with its unit. The written
// attribute reads back through the headless document as the text, for texts a page can
// carry (UTF-8 without NUL, CR or other control bytes but tab and line feed).
#include "core/util/utf8.h"
#include "editing/dialogs/link_markup.h"
#include "html/contract/recording_host.h"
#include "html/headless/headless_document.h"
#include "platform/gfx/color_text.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"
#include "widgets/color_combo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform::ui;

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "color_and_size_text: %s\n", what);
        std::abort();
    }
}

// A host that answers every question with its first button and shows nothing.
class silent_host final : public UiHost {
public:
    explicit silent_host(const platform::strings::string_table& strings) : UiHost(strings) { }
    using UiHost::message_box;
    int message_box(const message_box_request&) override { return IDOK; }
    int run_modal(Dialog&) override { return IDCANCEL; }
    int run_modal(PropertySheet&) override { return IDCANCEL; }
    std::optional<FileChoice> open_file(const OpenFileRequest&) override { return std::nullopt; }
    using UiHost::help;
    void help(int, help_style) override { }
    void help_key(const std::string&) override { }
    std::optional<std::string> browse_folder(const std::string&, const std::string&) override { return std::nullopt; }
};

const DialogTemplates& templates()
{
    static const auto loaded = DialogTemplates::parse(R"(
dialog 1 "fuzz"
combo 10 ownerdraw
check 20 "enabled"
edit 21
radio 22 "pixels" auto group
radio 23 "percent" auto
end
)",
        "fuzz");
    return loaded;
}

class size_dialog final : public Dialog {
public:
    using Dialog::Dialog;
    void DoDataExchange(DataExchange& exchange) override
    {
        editing::exchange_size_with_unit(exchange, 20, 21, value, 22, 10000, "px");
    }
    std::string value;
};

bool page_can_carry(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            return false;
    }
    return core::sanitize_utf8(text) == text;
}

void check_colour(silent_host& host, const std::string& text)
{
    Dialog dialog(templates().get(1), host);
    require(dialog.create(), "the dialog is made");
    widgets::CColorComboBox colours;
    colours.SubclassDlgItem(dialog, 10);
    for (int i = 0; i < widgets::CColorComboBox::entry_count; ++i)
        dialog.add_string(10, std::to_string(i));
    const widgets::color sentinel {1, 2, 3};
    colours.set_custom_color(sentinel);
    const int index = colours.FindColorIndex(text);
    require(index >= 0 && index < widgets::CColorComboBox::entry_count, "the entry is one of the 18");
    dialog.set_cur_sel(10, index);
    const auto read = widgets::read_color_text(text);
    if (!read) {
        require(index == 0, "an unreadable text selects Automatic");
        require(colours.custom_color() == sentinel, "an unreadable text leaves the custom colour alone");
        require(colours.GetSelectedColor() == text, "an unreadable text is given back");
        return;
    }
    require(colours.GetEntryColor(index) == *read, "the entry has exactly the colour read");
    require(colours.GetSelectedColor() == platform::gfx::color_text(*read), "the colour text is the colour's");
    if (index != 17)
        require(colours.custom_color() == sentinel, "a standard colour leaves the custom colour alone");
}

void check_size(silent_host& host, const std::string& text)
{
    size_dialog dialog(templates().get(1), host);
    dialog.value = text;
    require(dialog.create(), "the size loads");
    require(dialog.IsDlgButtonChecked(20) == !text.empty(), "the box is checked exactly for a value");
    require(dialog.IsDlgButtonChecked(22) != dialog.IsDlgButtonChecked(23), "one unit is chosen");
    if (!dialog.UpdateData(true))
        return;
    const std::string& saved = dialog.value;
    if (text.empty()) {
        require(saved.empty(), "no value saves none");
        return;
    }
    const bool percent = !saved.empty() && saved.back() == '%';
    const std::string number = saved.substr(0, saved.size() - (percent ? 1 : 2));
    require(percent || (saved.size() >= 2 && saved.compare(saved.size() - 2, 2, "px") == 0), "a saved size has its unit");
    require(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos, "a saved size is a number");
    require(number.size() <= 5 && std::stoi(number) <= (percent ? 100 : 10000), "a saved size is in its range");
}

void check_attribute(const std::string& text)
{
    if (!page_can_carry(text))
        return;
    std::string anchor = "<a id=\"z\"";
    editing::append_quoted_attribute(anchor, "title", text);
    anchor += ">x</a>";
    html::manual_ui_queue queue;
    html::contract::recording_host host;
    html::headless_ports ports;
    ports.queue = &queue;
    auto doc = html::make_headless_document(host, ports);
    doc->load_bytes("<html><body>" + anchor + "</body></html>");
    queue.run_pending();
    const auto element = doc->all()->item(std::string_view("z"));
    require(element != nullptr, "the written anchor is one element");
    html::value title;
    require(element->get_attribute("title", title) == html::S_OK && title.to_text() == text,
        "the written attribute reads back as the text");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto strings = platform::strings::string_table::parse("", "strings.txt");
    static silent_host host(strings);
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_colour(host, text);
    check_size(host, text);
    check_attribute(text);
    return 0;
}
