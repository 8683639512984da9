/*
 * Builds and edits the markup of an embedded Flash movie: an OBJECT element holding PARAM lines,
 * any alternative HTML and an EMBED fallback. read_flash_params turns existing inner markup into
 * flash_settings, and build_flash_params writes those settings back as params. The movie page and
 * the tag page are each filled either from an existing element or from defaults, and each checks
 * its fields when the user leaves it. CFlashPropSheet joins them: BuildObjectMarkup first asks the
 * movie page for params, which when recording registers the movie with the message store and takes
 * an object number, then adds the tag page's attributes. ReplaceObjectElement writes the result as
 * the element's outer HTML.
 */
#include "editing/dialogs/flash_dialogs.h"

#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/markup/html_tag.h"
#include "core/url/url_text.h"
#include "core/util/utf8.h"
#include "core/vocab/markup_snippets.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/element_properties.h"
#include "editing/dialogs/link_markup.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "platform/registry/profile.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"
#include "platform/ui/text_int_range.h"

namespace editing {

using namespace platform::ui;

namespace {

// Where the player's installer and the plug-in's download page live.
constexpr std::string_view flash_code_source = "http://download.flashplayer.example/pub/shockwave/cabs/flash/swflash.cab";
constexpr std::string_view flash_plugin_page
    = "http://www.flashplayer.example/shockwave/download/index.cgi?P1_Prod_Version=ShockwaveFlash";

// An address with a host name: the web's, not a file of this computer.
bool is_web_address(std::string_view movie)
{
    // A successful GetUrlPath is taken to mean the text names a host; the path it extracts is not
    // used.
    std::string path;
    return core::GetUrlPath(movie, path);
}

// Control ids of the two page templates; IDC_ALIGN and IDC_TAG_ALIGN share a value but are used by
// different pages.
constexpr int IDC_BACKGROUND = 1173;
constexpr int IDC_MOVIE = 1168;
constexpr int IDC_BASE = 1169;
constexpr int IDC_PLAY = 1084;
constexpr int IDC_DEVICE_FONT = 1164;
constexpr int IDC_EMBED_MOVIE = 1166;
constexpr int IDC_LOOP = 1163;
constexpr int IDC_MENU = 1165;
constexpr int IDC_QUALITY = 1170;
constexpr int IDC_SCALE = 1085;
constexpr int IDC_WINDOW_MODE = 1162;
constexpr int IDC_ALIGN = 1171;
constexpr int IDC_OUTSIDE = 1174;
constexpr int IDC_BROWSE = 3;
constexpr int IDC_CUSTOM_COLOR = 1183;
constexpr int IDC_NAME = 1019;
constexpr int IDC_HEIGHT = 1064;
constexpr int IDC_WIDTH = 1063;
constexpr int IDC_HSPACE = 1011;
constexpr int IDC_VSPACE = 1012;
constexpr int IDC_CODE_SOURCE = 1049;
constexpr int IDC_ALT_HTML = 1066;
constexpr int IDC_TAG_ALIGN = 1171;
constexpr unsigned IDS_SELECT_FLASH = 20055;
constexpr unsigned IDS_FLASH_FILTER = 20012;
// Profile section and key that remember the folder of the last movie chosen with Browse.
constexpr const char* save_settings = "SaveSettings";
constexpr const char* flash_last_path = "FlashLastPath";

// Like a plain position search, but with a caller-chosen fallback, so an unknown param word keeps
// a default such as quality 3.
template <std::size_t N>
int index_of(const std::array<std::string_view, N>& words, std::string_view word, int fallback)
{
    for (std::size_t i = 0; i < N; ++i)
        if (core::equal_ignoring_case(words[i], word))
            return static_cast<int>(i);
    return fallback;
}

template <std::size_t N>
std::string_view word_at(const std::array<std::string_view, N>& words, int index)
{
    // An out-of-range index, such as -1 from a combo box with nothing selected, writes the list's
    // first word instead of reading past the array.
    return index >= 0 && static_cast<std::size_t>(index) < N ? words[static_cast<std::size_t>(index)] : words[0];
}

// Params write a set flag as "-1" and a clear one as "0"; read_flash_params treats any non-zero
// number as set.
const char* flag(int on) { return on ? "-1" : "0"; }

bool is_script_name(std::string_view name)
{
    // ASCII letters, digits and underscores, not starting with a digit: "movie_1" passes, while
    // "1movie" and "my movie" fail.
    if (name.empty() || !(core::is_ascii_letter(name[0]) || name[0] == '_'))
        return false;
    for (char c : name.substr(1))
        if (!core::is_ascii_letter(c) && !core::is_ascii_digit(c) && c != '_')
            return false;
    return true;
}

// Six hexadecimal digits: a colour the BGColor param writes without its "#".
bool is_hex_colour(std::string_view text)
{
    // "00ff00" passes; "#00ff00" and "0f0" do not.
    return text.size() == 6 && std::all_of(text.begin(), text.end(), core::is_ascii_hex_digit);
}

std::string member_text(const html::element_ptr& element, std::string_view member)
{
    return detail::facet_member(element, html::facet::object, member).to_text();
}

}

flash_settings read_flash_params(std::string_view inner_html)
{
    flash_settings read;
    // Each '<' starts a tag parse, and the scan resumes where the parse ended; when Parse makes no
    // progress the scan moves one character on, so malformed markup cannot loop forever.
    for (std::size_t at = inner_html.find('<'); at != std::string_view::npos; at = inner_html.find('<', at)) {
        core::CHTMLTag tag;
        const std::size_t next = tag.Parse(inner_html, at);
        at = next > at ? next : at + 1;
        std::string name;
        std::string value;
        // Tags without a name attribute, such as the EMBED fallback, are skipped; a missing value
        // leaves it empty.
        if (!tag.GetAttributes().GetValue("name", name))
            continue;
        (void)tag.GetAttributes().GetValue("value", value);
        // Decoded texts lose the white space the tag reader takes off raw ones, so a value
        // written again reads back the same.
        name = std::string(core::trim_view(core::decode_basic_references(name)));
        value = std::string(core::trim_view(core::decode_basic_references(value)));
        // Param names match with case ignored, and a param that appears twice keeps its last
        // value. atoi makes "-1" and "1" set, while "true" reads as 0 and so clears the flag.
        const auto is = [&](std::string_view param) { return core::equal_ignoring_case(name, param); };
        const auto number = [&] { return std::atoi(value.c_str()) != 0 ? 1 : 0; };
        // Unknown words fall back to quality 3 and to 0 for the other lists; params that are
        // absent keep flash_settings' own defaults.
        if (is("Quality"))
            read.quality = index_of(flash_qualities, value, 3);
        else if (is("Scale"))
            read.scale = index_of(flash_scales, value, 0);
        else if (is("WMode"))
            read.window_mode = index_of(flash_window_modes, value, 0);
        else if (is("SAlign"))
            read.align = index_of(flash_align_values, value, 0);
        else if (is("Base"))
            read.base = value;
        else if (is("Movie"))
            read.movie = value;
        else if (is("Play"))
            read.play = number();
        else if (is("Loop"))
            read.loop = number();
        else if (is("Menu"))
            read.show_menu = number();
        else if (is("DeviceFont"))
            read.device_font = number();
        else if (is("EmbedMovie"))
            read.embed_movie = number();
        else if (is("BGColor"))
            read.background = is_hex_colour(value) ? "#" + value : value;
    }
    // The suffix the markup gives a travelling movie is no part of its source.
    if (read.movie.ends_with(flash_download_suffix))
        read.movie.resize(read.movie.size() - flash_download_suffix.size());
    return read;
}

std::string build_flash_params(const flash_settings& settings, const std::string& movie)
{
    std::string params;
    append_param_line(params, "Quality", word_at(flash_qualities, settings.quality));
    append_param_line(params, "Scale", word_at(flash_scales, settings.scale));
    append_param_line(params, "WMode", word_at(flash_window_modes, settings.window_mode));
    // Movie takes the caller's text, which may carry the download suffix, not settings.movie.
    append_param_line(params, "Movie", movie);
    append_param_line(params, "Base", settings.base);
    append_param_line(params, "SAlign", word_at(flash_align_values, settings.align));
    append_param_line(params, "Play", flag(settings.play));
    append_param_line(params, "Loop", flag(settings.loop));
    append_param_line(params, "Menu", flag(settings.show_menu));
    append_param_line(params, "DeviceFont", flag(settings.device_font));
    append_param_line(params, "EmbedMovie", flag(settings.embed_movie));
    // A colour written as "#" plus six hex digits loses its "#", and read_flash_params adds it
    // back: "#00ff00" is written "00ff00" and read as "#00ff00". Any other text, such as "red", is
    // written unchanged.
    if (!settings.background.empty()) {
        const auto& colour = settings.background;
        const bool hex = colour.starts_with('#') && is_hex_colour(std::string_view(colour).substr(1));
        append_param_line(params, "BGColor", hex ? std::string_view(colour).substr(1) : std::string_view(colour));
    }
    return params;
}

unsigned flash_name_problem(std::string& name, std::string_view old_name, const document_pair& pair)
{
    // Returns 0 when the name is accepted, otherwise the id of the message to show. The name is
    // trimmed in place so the caller can show it, and even an unchanged name must still be a
    // script name.
    name = detail::without_leading_blanks(name);
    if (!is_script_name(name))
        return IDS_FLASH_NAME_NOT_VALID;
    if (name == old_name)
        return 0;
    return object_name_exists(pair, name) ? IDS_FLASH_NAME_NOT_UNIQUE : 0;
}

std::string flash_size_from_style(std::string_view value)
{
    // "50px" and "50PX" both give "50"; "50%" stays as it is, and the tag page's range check then
    // refuses it.
    if (core::ends_with_ignoring_case(value, "px"))
        value.remove_suffix(2);
    return std::string(value);
}

CFlashPropPage::CFlashPropPage(const ObjectDialogContext& context)
    : PropertyPage(context.dialogs.get(IDD), context.host), context_(context)
{
}

CFlashPropPage::CFlashPropPage(const ObjectDialogContext& context, const html::element_ptr& object)
    : CFlashPropPage(context)
{
    std::string inner;
    // Without an element, or when its inner HTML cannot be read, the page keeps its defaults.
    if (!object || html::failed(object->inner_html(inner)))
        return;
    settings = read_flash_params(inner);
    if (!settings.background.empty())
        background_index = color_combo_.FindColorIndex(settings.background);
    std::string movie = settings.movie;
    // The placeholder is looked for in a copy, so settings.movie keeps its text. A movie holding
    // the placeholder starts with hosted_outside 0, any other with 1, and the store's record below
    // may change that.
    hosted_outside = core::ExtractPullPlaceholder(movie, false) ? 0 : 1;
    int kind = core::unknown;
    int number = 0;
    read_element_object_id(object, number, kind);
    // Only an id of the flashfile kind gives a number; any other kind leaves 0, which the store
    // lookups treat as not known.
    object_id = kind == core::flashfile ? number : 0;
    // A movie the message knows keeps where it is hosted.
    const auto& movies = context.store.known(0).flashfiles;
    if (const auto found = movies.find(object_id); object_id != 0 && found != movies.end())
        hosted_outside = found->second.pulled != 0 ? 1 : 0;
}

bool CFlashPropPage::OnInitDialog()
{
    // The colour combo box is attached to its control before the base initialisation runs, then
    // filled with colours and given the stored selection.
    color_combo_.SubclassDlgItem(*this, IDC_BACKGROUND);
    if (!PropertyPage::OnInitDialog())
        return false;
    EnableToolTips(true);
    color_combo_.FillColors();
    set_cur_sel(IDC_BACKGROUND, background_index);
    // Browse is enabled only for a movie that travels with the message (hosted_outside 0);
    // OnCommand keeps it in step with the checkbox.
    EnableItem(IDC_BROWSE, hosted_outside == 0);
    return true;
}

void CFlashPropPage::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_MOVIE, settings.movie);
    exchange.text(IDC_BASE, settings.base);
    exchange.check(IDC_PLAY, settings.play);
    exchange.check(IDC_DEVICE_FONT, settings.device_font);
    exchange.check(IDC_EMBED_MOVIE, settings.embed_movie);
    exchange.check(IDC_LOOP, settings.loop);
    exchange.check(IDC_MENU, settings.show_menu);
    exchange.check(IDC_OUTSIDE, hosted_outside);
    exchange.combo_index(IDC_QUALITY, settings.quality);
    exchange.combo_index(IDC_SCALE, settings.scale);
    exchange.combo_index(IDC_WINDOW_MODE, settings.window_mode);
    exchange.combo_index(IDC_ALIGN, settings.align);
    // The colour is read back only when saving; on loading, OnInitDialog has already selected
    // background_index.
    if (!exchange.saving())
        return;
    background_index = get_cur_sel(IDC_BACKGROUND);
    settings.background = color_combo_.GetChosenColor();
}

void CFlashPropPage::OnCommand(int control, int code)
{
    // Only button clicks are handled here; every other notification goes to the base page.
    if (code != BN_CLICKED) {
        PropertyPage::OnCommand(control, code);
        return;
    }
    if (control == IDC_OUTSIDE) {
        EnableItem(IDC_BROWSE, !IsDlgButtonChecked(IDC_OUTSIDE));
    } else if (control == IDC_CUSTOM_COLOR) {
        auto chosen = color_combo_.custom_color();
        if (color_picker_.ChooseColor(host(), chosen)) {
            color_combo_.set_custom_color(chosen);
            // A colour picked in the picker becomes the combo box's custom entry, which is then
            // selected.
            set_cur_sel(IDC_BACKGROUND, widgets::CColorComboBox::custom_index);
        }
    } else if (control == IDC_BROWSE) {
        auto& profile = context_.profile;
        OpenFileRequest request;
        request.title = host().strings().text(IDS_SELECT_FLASH);
        auto filter = host().strings().text(IDS_FLASH_FILTER);
        // The string table separates filter parts with line breaks; they become '|' and the list
        // ends with "||", so "a\nb" becomes "a|b||".
        std::replace(filter.begin(), filter.end(), '\n', '|');
        request.filter = filter + "||";
        request.filter_index = 1;
        // The open dialog starts in the folder last used, and after a choice the new folder is
        // saved; a failed write is ignored.
        request.initial_folder = profile.get_string(save_settings, flash_last_path, "");
        request.file_must_exist = true;
        if (const auto chosen = host().open_file(request); chosen && !chosen->path.empty()) {
            SetDlgItemText(IDC_MOVIE, chosen->path);
            (void)profile.write_string(save_settings, flash_last_path, detail::folder_of(chosen->path));
        }
    } else {
        PropertyPage::OnCommand(control, code);
    }
}

bool CFlashPropPage::OnKillActive()
{
    // When the exchange fails, for example on a failed range check, the page stays open without
    // further checks.
    if (!UpdateData(true))
        return false;
    // A movie that travels with the message is a file of this computer: nothing fetches one
    // given by an address, and the message would be saved without it.
    unsigned problem = 0;
    // A movie is always required; an address is accepted only for a movie hosted outside.
    if (settings.movie.empty())
        problem = IDS_FLASH_NO_MOVIE;
    else if (!hosted_outside && is_web_address(settings.movie))
        problem = IDS_FLASH_ADDRESS_NOT_OUTSIDE;
    if (problem == 0)
        return true;
    host().message_box(host().strings().text(problem), MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_MOVIE);
    return false;
}

std::optional<std::string> CFlashPropPage::OnToolTipNeedText(int control)
{
    // The hint appears only on the movie box and only while Browse is disabled, that is, while the
    // movie is hosted outside; it is cut to hint_bytes bytes.
    if (control != IDC_MOVIE || item(IDC_BROWSE).enabled)
        return std::nullopt;
    return std::string(core::utf8_prefix(host().strings().text(IDS_PULL_URL_HINT), hint_bytes));
}

bool CFlashPropPage::BuildParams(bool record, std::string& params, std::string& movie_written)
{
    // Without recording, the movie is written as typed and the store is left unchanged.
    movie_written = settings.movie;
    if (record) {
        const auto& movies = context_.store.known(0).flashfiles;
        const auto known = movies.find(object_id);
        // A movie the message holds already is not copied again.
        const bool recorded = object_id != 0 && known != movies.end() && known->second.source == settings.movie
            && known->second.pulled == hosted_outside;
        if (!recorded) {
            // UpdateFlashFile is given the number the counter would hand out next; only after it
            // succeeds is that number taken, so a failed placement uses up no number. The stored
            // source then replaces the typed movie.
            const auto result = context_.store.UpdateFlashFile(0, settings.movie, hosted_outside,
                detail::coming_number(context_.counters, core::flashfile, object_id));
            if (!result) {
                detail::report_not_placed(*this, settings.movie);
                return false;
            }
            detail::take_number(context_.counters, core::flashfile, object_id);
            movie_written = result->source;
        }
        // The suffix is added only when recording a movie that travels with the message, and
        // read_flash_params strips it again.
        if (!hosted_outside)
            movie_written += flash_download_suffix;
    }
    params = build_flash_params(settings, movie_written);
    return true;
}

// A new tag page is named from the shared counter with the "ShockwaveFlash" prefix and starts with
// the default code source; OnKillActive still checks that the name is unique.
CObjectTagPage::CObjectTagPage(const ObjectDialogContext& context, element_name_counter& names,
    const document_pair& pair)
    : PropertyPage(context.dialogs.get(IDD), context.host),
      name(make_unique_element_name(names, "ShockwaveFlash")), code_source(flash_code_source), pair_(pair)
{
}

CObjectTagPage::CObjectTagPage(const ObjectDialogContext& context, const html::element_ptr& object,
    const document_pair& pair)
    : PropertyPage(context.dialogs.get(IDD), context.host), pair_(pair)
{
    // A null element leaves every field at its default.
    if (!object)
        return;
    alignment = index_of(flash_object_alignments, member_text(object, "align"), 0);
    const auto spacing = [&](std::string_view member) {
        const auto text = member_text(object, member);
        // A spacing of "0" is shown as empty, so BuildTagAttributes leaves it out.
        return text == "0" ? std::string() : text;
    };
    hspace = spacing("hspace");
    vspace = spacing("vspace");
    alternative_html = member_text(object, "altHtml");
    code_source = member_text(object, "codeBase");
    // old_name keeps the element's id, so leaving the name unchanged never counts as a duplicate.
    name = old_name = object->id();
    auto style = object->style();
    height = style ? flash_size_from_style(style->get("height")) : std::string();
    width = style ? flash_size_from_style(style->get("width")) : std::string();
}

bool CObjectTagPage::OnInitDialog()
{
    if (!PropertyPage::OnInitDialog())
        return false;
    SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, property_text_limit);
    // Three characters are enough for the 0 to 999 range the exchange enforces.
    for (int id : {IDC_HSPACE, IDC_VSPACE, IDC_WIDTH, IDC_HEIGHT})
        SendDlgItemMessage(id, EM_LIMITTEXT, 3);
    return true;
}

void CObjectTagPage::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    // Sizes in whole pixels: a text with anything after its number ("50%") is out of range too.
    const auto pixels = [&](int id, std::string& text, bool required) {
        if (required)
            DDX_RequiredTextIntRange(exchange, id, text, 0, 999);
        else
            DDX_TextIntRange(exchange, id, text, 0, 999);
        // The extra range call reports a failure for a saved text that is not all digits.
        if (exchange.saving() && !std::all_of(text.begin(), text.end(), core::is_ascii_digit))
            exchange.int_range(-1, 0, 999);
    };
    pixels(IDC_HEIGHT, height, true);
    pixels(IDC_WIDTH, width, true);
    pixels(IDC_HSPACE, hspace, false);
    pixels(IDC_VSPACE, vspace, false);
    exchange.combo_index(IDC_TAG_ALIGN, alignment);
    exchange.text(IDC_CODE_SOURCE, code_source);
    exchange.text(IDC_ALT_HTML, alternative_html);
}

bool CObjectTagPage::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    const unsigned problem = flash_name_problem(name, old_name, pair_);
    // The trimmed name goes back into the control even when it is refused, so the user sees what
    // was checked.
    SetDlgItemText(IDC_NAME, name);
    if (problem == 0)
        return true;
    host().message_box(host().strings().text(problem), MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_NAME);
    return false;
}

std::string CObjectTagPage::BuildTagAttributes() const
{
    std::string attributes;
    append_quoted_attribute(attributes, "id", name);
    // Alignment 0 writes no align attribute, and empty spacings or an empty code source are left
    // out.
    if (alignment != 0)
        append_quoted_attribute(attributes, "align", word_at(flash_object_alignments, alignment));
    for (auto [attribute, text] : {std::pair {"hspace", &hspace}, {"vspace", &vspace}, {"codebase", &code_source}})
        if (!text->empty())
            append_quoted_attribute(attributes, attribute, *text);
    // Height "50" and width "80" give the style " HEIGHT: 50px; WIDTH: 80px".
    std::string style;
    if (!height.empty())
        style = " HEIGHT: " + height + "px";
    if (!width.empty())
        style += (style.empty() ? "" : ";") + std::string(" WIDTH: ") + width + "px";
    if (!style.empty())
        append_quoted_attribute(attributes, "style", style);
    return attributes;
}

CFlashPropSheet::CFlashPropSheet(const ObjectDialogContext& context, element_name_counter& names,
    const document_pair& pair)
    : PropertySheet(static_cast<int>(IDS_FLASH_CAPTION), context.host.strings().text(IDS_FLASH_CAPTION), context.host),
      flash_page(context), tag_page(context, names, pair), context_(context)
{
    AddPage(flash_page);
    AddPage(tag_page);
}

CFlashPropSheet::CFlashPropSheet(const ObjectDialogContext& context, const html::element_ptr& object,
    const document_pair& pair)
    : PropertySheet(static_cast<int>(IDS_FLASH_CAPTION), context.host.strings().text(IDS_FLASH_CAPTION), context.host),
      flash_page(context, object), tag_page(context, object, pair), context_(context)
{
    AddPage(flash_page);
    AddPage(tag_page);
}

std::string CFlashPropSheet::BuildObjectMarkup(bool record)
{
    std::string params;
    std::string movie;
    // When the movie cannot be placed, the markup is empty, and ReplaceObjectElement then changes
    // nothing.
    if (!flash_page.BuildParams(record, params, movie))
        return {};
    std::string attributes;
    append_quoted_attribute(attributes, "classid", core::GetFlashClassId());
    attributes += tag_page.BuildTagAttributes();
    // The object-id attribute is written only when recording, after BuildParams has settled the
    // number.
    if (record)
        append_quoted_attribute(attributes, "quorbis_id", detail::object_name(core::flashfile, flash_page.object_id));
    // The EMBED fallback repeats the movie and the tag page's width and height, each with "px"
    // added.
    std::string markup = "<object" + attributes + ">" + params + tag_page.alternative_html + "<EMBED";
    append_quoted_attribute(markup, "SRC", movie);
    append_quoted_attribute(markup, "pluginspage", flash_plugin_page);
    append_quoted_attribute(markup, "type", "application/x-shockwave-flash");
    append_quoted_attribute(markup, "WIDTH", tag_page.width + "px");
    append_quoted_attribute(markup, "HEIGHT", tag_page.height + "px");
    markup += "></EMBED></object>";
    return markup;
}

bool CFlashPropSheet::ReplaceObjectElement(const html::element_ptr& object)
{
    const auto markup = BuildObjectMarkup(true);
    // The markup is built, and when recording the store is updated, before the element is checked
    // for null; false means no element, empty markup or a failed put_outer_html.
    return object && !markup.empty() && !html::failed(object->put_outer_html(markup));
}

}
