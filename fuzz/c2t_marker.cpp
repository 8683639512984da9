// Any text through the click-to-talk form and button marker readers: they stay in bounds
// and end. Then the same bytes, split at NUL bytes, as the values of a form and a button:
// whatever the marker accepts, written into its placeholder's comment and read back over
// settings preset otherwise, gives the values again (a mode other than 0 and 1, URLs not
// written and a cleared CGI flag leave the preset; an empty URL parameter clears its flag).
#include "editing/document/click_to_markers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace editing;

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "c2t_marker: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> fields(std::string_view bytes, std::size_t count)
{
    std::vector<std::string> out;
    while (out.size() < count) {
        const auto nul = bytes.find('\0');
        out.emplace_back(bytes.substr(0, nul));
        bytes = nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
    }
    return out;
}

std::string form_block(const std::string& marker)
{
    return "<p style=\"display:block;height:100%;\">This place will be substituted by Click-To-Talk form</p>"
           "<!--quorbis_c2t_form{" + marker + "}-->";
}

std::string button_block(const std::string& marker)
{
    return "<p style=\"display:block;height:100%;\">This place will be substituted by Click-To-Talk button</p>"
           "<!--quorbis_c2t_button{<img src=\"" + marker + "\">}-->";
}

void form_round_trip(const std::vector<std::string>& v, std::uint8_t flags)
{
    const c2t_form_settings written {v[0], v[1], v[2], v[3], (flags & 1) != 0};
    if (!is_writable(written))
        return;
    c2t_form_settings read {"preset", "preset", "preset", "preset", (flags & 1) == 0};
    read_c2t_form_marker(form_block(make_c2t_form_marker(written)), read);
    require(read.center == written.center && read.service == written.service, "form centre or service");
    require(read.name == (written.name.empty() ? "preset" : written.name), "form name");
    require(read.offer == (written.offer.empty() ? "preset" : written.offer), "form offer");
    require(read.force_url == written.force_url, "form force URL");
}

void button_round_trip(const std::vector<std::string>& v, std::uint8_t flags)
{
    c2t_button_settings written {v[0], v[1], static_cast<int>((flags >> 1) % 4), (flags & 8) != 0, v[2], v[3], v[4], v[5],
        (flags & 16) != 0 ? 7 : 0};
    if (!is_writable(written))
        return;
    const c2t_button_settings preset {"preset", "preset", 9, (flags & 8) == 0, "preset", "preset", "preset",
        "preset", 5};
    auto read = preset;
    read_c2t_button_marker(button_block(make_c2t_button_marker(written)), read);
    require(read.center == written.center && read.service == written.service, "button centre or service");
    require(read.mode == (written.mode <= 1 ? written.mode : preset.mode), "button mode");
    const bool param_written = written.use_url_param && !written.url_param.empty();
    require(read.use_url_param == param_written, "button URL-parameter flag");
    require(read.url_param == (param_written ? written.url_param : preset.url_param), "button URL parameter");
    auto url = [&](const std::string& value, const std::string& got) {
        const bool shown = !written.use_url_param && !value.empty();
        require(got == (shown ? value : std::string("preset")), "button URL");
    };
    url(written.on_url, read.on_url);
    url(written.off_url, read.off_url);
    url(written.sat_url, read.sat_url);
    require(read.cgi_data == (written.cgi_data != 0 ? 1 : preset.cgi_data), "button CGI data");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    c2t_form_settings form;
    read_c2t_form_marker(bytes, form);
    c2t_button_settings button;
    read_c2t_button_marker(bytes, button);
    if (size == 0)
        return 0;
    const auto flags = static_cast<std::uint8_t>(bytes[0]);
    const auto values = fields(bytes.substr(1), 6);
    form_round_trip(values, flags);
    button_round_trip(values, flags);
    return 0;
}
