/*
 * Builds the markup of a link's picture and of a pull file's size, and implements the picture and
 * pull-file dialogs together with the link-colour base that the pull-file dialog extends. The
 * constructors that take an element read its attributes, and the store's record under its object
 * number, into public fields. DoDataExchange moves those fields to and from the controls. The
 * write methods first record the object in context_.store under the number that coming_number
 * predicts, then call take_number only after the store accepts it, and only then write attributes,
 * so a rejected file leaves the element as it was. The free functions produce the anchor's inner
 * markup and the size placeholder text.
 */
#include "editing/dialogs/picture_dialogs.h"

#include "core/files/file_text.h"
#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/element_properties.h"
#include "html/attribute_text.h"
#include "platform/gfx/color_text.h"
#include "platform/registry/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;
using namespace detail;

namespace {

// Given to init_link_image_controls as the border label, so it is enabled and disabled along with
// the picture's other controls.
constexpr int IDC_BORDER_LABEL = 1154;
constexpr unsigned IDS_PULL_IMAGE_TITLE = 20009;
constexpr unsigned IDS_PULL_TITLE = 20001;
// Profile section and key of the folder where the pull file's Browse starts; after each chosen
// file its folder is written back here.
constexpr const char* save_settings = "SaveSettings";
constexpr const char* pull_last_path = "PullLastPath";

// The style's declarations less the border colour's.
std::string without_border_color(const std::string& css)
{
    // Splits on ';', trims each piece and keeps every non-empty one whose property is not
    // border-color in any case, joined by "; ". For example "width: 5px; Border-Color: red;" gives
    // the pieces "width: 5px", "Border-Color: red" and "", and returns "width: 5px".
    std::string kept;
    std::size_t start = 0;
    // "<=" lets the text after the last ';' be read. An empty css makes one pass with an empty
    // declaration, which is dropped.
    while (start <= css.size()) {
        auto end = css.find(';', start);
        if (end == std::string::npos)
            end = css.size();
        const auto declaration = trimmed(css.substr(start, end - start));
        const auto colon = declaration.find(':');
        // Without a colon, find returns npos and the whole declaration counts as the property, so
        // it is kept unless it is exactly "border-color".
        const auto property = trimmed(declaration.substr(0, colon));
        if (!declaration.empty() && !core::equal_ignoring_case(property, "border-color"))
            kept += (kept.empty() ? "" : "; ") + declaration;
        start = end + 1;
    }
    return kept;
}

}

// Example: link_image "a.gif", link_text "Get", include set and image not outside gives "<img"
// with src, border, alt and text_body_alt, then the extra attributes, ">" and "Get". Under the
// include flag, text_body_alt is appended even when the text is empty.
std::string make_link_markup(std::int32_t number, const std::string& link_image, const std::string& link_text,
    const std::string& border, bool include, const std::string& default_text, int object_kind, bool image_outside,
    const std::string& extra_attributes)
{
    std::string content;
    if (!link_image.empty()) {
        content = "<img";
        append_markup_attribute(content, image_outside ? "quorbis_src_href" : "src", link_image);
        append_markup_attribute(content, "border", border);
        if (number != 0)
            append_markup_attribute(content, "quorbis_id", object_name(object_kind, number));
        if (!link_text.empty())
            append_markup_attribute(content, "alt", link_text);
        if (include)
            append_markup_attribute(content, "text_body_alt", link_text);
        content += extra_attributes + ">";
    }
    // The default text is used only when there is neither a picture nor a text. A picture with no
    // text gives the tag alone, because the escaped empty text adds nothing.
    if (link_image.empty() && link_text.empty())
        return core::escape_text(default_text, core::escape_mode::exact);
    return content + core::escape_text(link_text, core::escape_mode::exact);
}

// Example: an existing style of "border-color: red; margin: 2px" with border_color_style
// "border-color: #0000FF" gives style "margin: 2px; border-color: #0000FF", so the dialog's colour
// comes last. With no existing image the style is border_color_style alone.
std::string make_link_image_attributes(const html::element_ptr& existing_image, const std::string& border_color_style)
{
    std::string attributes;
    std::string style = border_color_style;
    if (existing_image) {
        for (const char* size : {"height", "width"}) {
            // A height or width that is missing or reads as 0 is not copied.
            if (const auto value = html::value(attribute_text(existing_image, size)).to_int32(); value != 0)
                attributes += " " + std::string(size) + "=\"" + std::to_string(value) + "\"";
        }
        auto own = existing_image->style();
        const auto kept = own ? without_border_color(own->css_text()) : std::string();
        if (!kept.empty())
            style = border_color_style.empty() ? kept : kept + "; " + border_color_style;
    }
    if (!style.empty())
        append_markup_attribute(attributes, "style", style);
    return attributes;
}

void make_pull_size_texts(bool show_size, const std::string& name, const std::string& path, std::string& size_text,
    std::string& placeholder)
{
    // Both outputs are cleared first, so a caller that reuses its strings gets both empty when
    // show_size is off.
    size_text.clear();
    placeholder.clear();
    if (!show_size)
        return;
    placeholder = "([pullsize name=" + name + "])";
    // With show_size on, the placeholder is set even when the path is empty or its size cannot be
    // read; only size_text stays empty then.
    const auto size = path.empty() ? std::nullopt : core::read_file_size(path);
    if (size)
        size_text = "(" + core::format_size(*size, "%s Mb", "%s Kb", "%s b", core::grouped_number_format(",")) + ")";
}

std::string make_pull_size_markup(const std::string& placeholder, const std::string& size_text)
{
    if (placeholder.empty())
        return {};
    // Without a placeholder the result is empty, even when size_text is not.
    return "<!--with{" + placeholder + "}-->" + core::escape_text(size_text) + "<!--replace-->";
}

// context_ is a reference, so the context must outlive the dialog.
CColoredLinkPropDlg::CColoredLinkPropDlg(const ObjectDialogContext& context, int template_id,
    bool outside_box_follows_image)
    : CWizardPropDlg(context.dialogs.get(template_id), context.host), context_(context),
      outside_box_follows_image_(outside_box_follows_image)
{
}

bool CColoredLinkPropDlg::OnInitDialog()
{
    // The combo is subclassed and filled before color_index is selected; selecting an entry in an
    // unfilled combo would have no effect.
    color_combo_.SubclassDlgItem(*this, IDC_LINK_COLOR);
    color_combo_.FillColors();
    set_cur_sel(IDC_LINK_COLOR, color_index);
    return CWizardPropDlg::OnInitDialog();
}

void CColoredLinkPropDlg::DoDataExchange(DataExchange& exchange)
{
    // Colour values only flow outward. OnInitDialog and the Custom Color button set the selection
    // when the dialog loads or the user picks a colour.
    if (!exchange.saving())
        return;
    color_index = get_cur_sel(IDC_LINK_COLOR);
    color_text = color_combo_.GetSelectedColor();
    // "Automatic" writes no colour, unless it stands for a colour the box could not show.
    if (color_index == widgets::CColorComboBox::automatic_index && widgets::read_color_text(color_text))
        color_text.clear();
}

void CColoredLinkPropDlg::OnCommand(int control, int code)
{
    // The chosen colour's text is looked up in the combo and whatever index FindColorIndex returns
    // becomes the selection, so DoDataExchange later reads the colour from the combo.
    if (control == IDC_CUSTOM_COLOR && code == BN_CLICKED) {
        auto colour = color_combo_.custom_color();
        if (color_picker_.ChooseColor(host(), colour))
            set_cur_sel(IDC_LINK_COLOR, color_combo_.FindColorIndex(platform::gfx::color_text(colour)));
        return;
    }
    CWizardPropDlg::OnCommand(control, code);
}

std::string CColoredLinkPropDlg::border_color_style() const
{
    // Example: a non-automatic index with color_text "#FF0000" gives "border-color: #FF0000". An
    // empty colour text also gives nothing.
    if (color_index == widgets::CColorComboBox::automatic_index || color_text.empty())
        return {};
    return "border-color: " + color_text;
}

void CColoredLinkPropDlg::read_link_color(const html::element_ptr& anchor)
{
    // Starts at Automatic, so an anchor with no style or no colour leaves the index there and
    // color_text unchanged.
    color_index = widgets::CColorComboBox::automatic_index;
    auto style = anchor ? anchor->style() : nullptr;
    const auto colour = style ? style->get("color") : std::string();
    if (!colour.empty()) {
        color_index = color_combo_.FindColorIndex(colour);
        color_text = colour;
    }
}

void CColoredLinkPropDlg::set_link_color(const html::element_ptr& anchor) const
{
    // Writes color_text even when it is empty, which is the Automatic case after DoDataExchange.
    // An anchor without a style is left untouched.
    if (auto style = anchor ? anchor->style() : nullptr)
        (void)style->put("color", color_text);
}

// image_outside must already be set, because it decides whether the stored address replaces the
// shown source. The pull-file constructor therefore reads the store's flags before calling this.
void CColoredLinkPropDlg::read_link_image(const html::element_ptr& image)
{
    link_image = shown_image_source(image);
    border = attribute_text(image, "border");
    if (const auto address = read_element_source_href(image); image_outside && !address.empty())
        link_image = address;
}

void CColoredLinkPropDlg::init_link_image_controls(bool html_message, int border_label)
{
    // The border accepts 0 to 10000.
    set_range(IDC_BORDER_SPIN, 0, 10000);
    for (int id : {IDC_IMAGE_FILE, IDC_IMAGE_LABEL, IDC_IMAGE_OUTSIDE, border_label, IDC_BORDER, IDC_BORDER_SPIN,
             IDC_COLOR_LABEL, IDC_LINK_COLOR, IDC_CUSTOM_COLOR})
        EnableItem(id, html_message);
    ShowItem(IDC_INCLUDE_ALT, html_message);
    // Browse needs both an HTML message and a picture not hosted outside; the hosted-outside box's
    // click handler keeps this in step later.
    EnableItem(IDC_IMAGE_BROWSE, html_message && !image_outside);
    enable_include_box(*this);
    // Border enabling is refreshed only in the HTML message; otherwise the loop above has already
    // disabled it.
    if (html_message)
        enable_link_image_border();
}

void CColoredLinkPropDlg::exchange_link_image(DataExchange& exchange)
{
    exchange.check(IDC_IMAGE_OUTSIDE, image_outside);
    exchange_file_source(exchange, IDC_IMAGE_FILE, link_image, image_outside);
    exchange.check(IDC_INCLUDE_ALT, include_alternate_text);
    exchange.text(IDC_BORDER, border);
}

// True means the command was handled and the caller should stop. False lets the caller try its own
// controls.
bool CColoredLinkPropDlg::on_link_image_command(int control, int code, bool html_message, unsigned browse_title)
{
    if (control == IDC_ALT_TEXT && code == EN_CHANGE)
        enable_include_box(*this);
    else if (control == IDC_IMAGE_FILE && code == EN_CHANGE && html_message)
        enable_link_image_border();
    else if (control == IDC_IMAGE_OUTSIDE && code == BN_CLICKED)
        EnableItem(IDC_IMAGE_BROWSE, !IsDlgButtonChecked(IDC_IMAGE_OUTSIDE));
    else if (control == IDC_IMAGE_BROWSE && code == BN_CLICKED)
        browse_link_image(*this, context_.last_picture_folder, browse_title);
    else
        return false;
    return true;
}

void CColoredLinkPropDlg::enable_link_image_border()
{
    // A name of only blanks counts as no picture.
    const bool image = !trimmed(GetDlgItemText(IDC_IMAGE_FILE)).empty();
    EnableItem(IDC_BORDER, image);
    EnableItem(IDC_BORDER_SPIN, image);
    if (outside_box_follows_image_)
        EnableItem(IDC_IMAGE_OUTSIDE, image);
}

void CColoredLinkPropDlg::write_link_content(const html::element_ptr& anchor, const html::element_ptr& existing_image,
    std::int32_t number, int object_kind, const std::string& link_text, const std::string& default_text)
{
    // The extra attributes combine the existing image's sizes and style with the current border
    // colour, so reopening a link keeps its sizes.
    const auto content = make_link_markup(number, link_image, link_text, border, include_alternate_text != 0,
        default_text, object_kind, image_outside != 0, make_link_image_attributes(existing_image, border_color_style()));
    (void)anchor->put_inner_html(content);
    // With neither a picture nor an alternate text, text_body_alt carries the default text, which
    // matches the content make_link_markup falls back to.
    const bool bare = link_image.empty() && alternate_text.empty();
    set_or_remove(anchor, "text_body_alt", include_alternate_text != 0, bare ? default_text : alternate_text);
    (void)anchor->set_attribute("quorbis_id", html::value(object_name(object_kind, number)));
    set_link_color(anchor);
}

CPictureDlg::CPictureDlg(const ObjectDialogContext& context)
    : CWizardPropDlg(context.dialogs.get(IDD), context.host), context_(context)
{
}

CPictureDlg::CPictureDlg(const ObjectDialogContext& context, const html::element_ptr& image) : CPictureDlg(context)
{
    // Reading starts from the element; the store's record below can replace the source with the
    // outside address.
    picture_source = shown_image_source(image);
    alternate_text = attribute_text(image, "alt");
    border = attribute_text(image, "border");
    vertical_spacing = std::to_string(html::value(attribute_text(image, "vspace")).to_int32());
    horizontal_spacing = std::to_string(html::value(attribute_text(image, "hspace")).to_int32());
    alignment_text = attribute_text(image, "align");
    alignment_index = image_align_index(alignment_text);
    int kind = 0;
    read_element_object_id(image, object_id, kind);
    include_alternate_text = has_text_body_alt(image) ? 1 : 0;
    // The pulled flag comes from the pictures of document kind 0, keyed by the element's object
    // number. A picture with no record counts as not hosted outside.
    const auto& pictures = context.store.known(0).pictures;
    const auto found = pictures.find(object_id);
    hosted_outside = found != pictures.end() && found->second.pulled != 0 ? 1 : 0;
    if (const auto address = read_element_source_href(image); hosted_outside && !address.empty())
        picture_source = address;
}

bool CPictureDlg::OnInitDialog()
{
    if (!CWizardPropDlg::OnInitDialog())
        return false;
    // All three spin controls get the range 0 to 10000.
    for (int spin : {IDC_BORDER_SPIN, 1133, 1134})
        set_range(spin, 0, 10000);
    fill_image_align_combo(*this, IDC_ALIGN);
    set_cur_sel(IDC_ALIGN, alignment_index);
    // A stored alignment text takes precedence over the index: a loading exchange selects the
    // combo entry by its string.
    if (!alignment_text.empty()) {
        DataExchange in(*this, false);
        in.combo_string(IDC_ALIGN, alignment_text);
    }
    // OK stays disabled until the source ends in a plain file name, and the source edit's change
    // handler keeps this in step.
    EnableItem(IDOK, is_plain_file_name(GetDlgItemText(IDC_SOURCE)));
    enable_include_box(*this);
    EnableItem(IDC_IMAGE_BROWSE, !hosted_outside);
    return true;
}

void CPictureDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.check(IDC_IMAGE_OUTSIDE, hosted_outside);
    exchange_file_source(exchange, IDC_SOURCE, picture_source, hosted_outside);
    exchange.text(IDC_ALT_TEXT, alternate_text);
    exchange.combo_index(IDC_ALIGN, alignment_index);
    exchange.text(IDC_BORDER, border);
    exchange.text(IDC_HSPACE, horizontal_spacing);
    exchange.text(IDC_VSPACE, vertical_spacing);
    exchange.check(IDC_INCLUDE_ALT, include_alternate_text);
    // When saving, alignment_text always takes the visible entry. When loading, a text is selected
    // only if there is one, so an empty text does not disturb the index selection.
    if (exchange.saving() || !alignment_text.empty())
        exchange.combo_string(IDC_ALIGN, alignment_text);
    // Runs after both the alternate text and the include box have been exchanged, so it works on
    // their current values.
    settle_include_flag(exchange, IDC_INCLUDE_ALT, alternate_text, include_alternate_text);
}

void CPictureDlg::OnCommand(int control, int code)
{
    if (control == IDC_ALT_TEXT && code == EN_CHANGE)
        enable_include_box(*this);
    else if (control == IDC_SOURCE && code == EN_CHANGE)
        EnableItem(IDOK, is_plain_file_name(GetDlgItemText(IDC_SOURCE)));
    else if (control == IDC_IMAGE_OUTSIDE && code == BN_CLICKED)
        EnableItem(IDC_IMAGE_BROWSE, !IsDlgButtonChecked(IDC_IMAGE_OUTSIDE));
    else if (control == IDC_IMAGE_BROWSE && code == BN_CLICKED)
        browse_link_image(*this, context_.last_picture_folder, IDS_SELECT_IMAGE);
    else
        CWizardPropDlg::OnCommand(control, code);
}

std::int32_t CPictureDlg::write_picture_element(const html::element_ptr& image, shell::picture_record& record)
{
    // The predicted number goes to the store first, and take_number runs only after the store
    // succeeds. A rejected file therefore leaves the counter as it was.
    std::int32_t number = coming_number(context_.counters, core::picture, object_id);
    const auto stored = context_.store.UpdatePicture(0, picture_source, alternate_text, hosted_outside, number);
    if (!stored) {
        report_not_placed(*this, picture_source);
        return 0;
    }
    number = take_number(context_.counters, core::picture, object_id);
    // The store's record is authoritative: its source, such as the copy's path, replaces what was
    // typed, so a later exchange shows it.
    record = *stored;
    picture_source = record.source;
    (void)image->set_attribute("alt", html::value(alternate_text));
    (void)image->set_attribute("border", html::value(border));
    (void)image->set_attribute("vspace", html::value(html::value(vertical_spacing).to_int32()));
    (void)image->set_attribute("hspace", html::value(html::value(horizontal_spacing).to_int32()));
    (void)image->set_attribute("align", html::value(alignment_text));
    // An outside picture keeps an empty src and its address in quorbis_src_href. A local one gets
    // the record's source as src and loses quorbis_src_href.
    if (hosted_outside) {
        // The element shows nothing of its own; the address travels for the service.
        (void)image->set_attribute("src", html::value(std::string()));
        (void)image->set_attribute("quorbis_src_href", html::value(record.source.str()));
    } else {
        // The copy's path, as the importer writes it: the editor shows the copy, and the
        // body scan finds the record by it.
        (void)image->set_attribute("src", html::value(record.source.str()));
        set_or_remove(image, "quorbis_src_href", false, {});
    }
    // text_body_alt follows the include box, using the alternate text.
    set_or_remove(image, "text_body_alt", include_alternate_text != 0, alternate_text);
    (void)image->set_attribute("quorbis_id", html::value(object_name(core::picture, number)));
    return number;
}

CPullFileDlg::CPullFileDlg(const ObjectDialogContext& context, int kind)
    : CColoredLinkPropDlg(context, IDD, true), document_kind(kind)
{
}

CPullFileDlg::CPullFileDlg(const ObjectDialogContext& context, int kind, const html::element_ptr& image,
    const html::element_ptr& anchor)
    : CPullFileDlg(context, kind)
{
    // The anchor's object number selects the pull record below. Its kind is read but not used.
    int object_kind = 0;
    read_element_object_id(anchor, object_id, object_kind);
    read_link_color(anchor);
    pull_source = shown_source(attribute_text(anchor, "href"));
    alternate_text = link_alternate_text(anchor, image);
    include_alternate_text = has_text_body_alt(anchor) ? 1 : 0;
    // Records are looked up under this document kind. Without a record, pull_outside,
    // image_outside and show_size keep their 0 defaults.
    const auto& pulls = context.store.known(kind).pullfiles;
    if (const auto found = pulls.find(object_id); found != pulls.end()) {
        pull_outside = found->second.file.pulled != 0 ? 1 : 0;
        image_outside = found->second.picture.pulled != 0 ? 1 : 0;
        show_size = found->second.show_size != 0 ? 1 : 0;
    }
    // Called after image_outside is set from the record, so an outside picture shows its address.
    read_link_image(image);
    if (const auto address = read_element_source_href(anchor); pull_outside && !address.empty())
        pull_source = address;
}

bool CPullFileDlg::OnInitDialog()
{
    if (!CColoredLinkPropDlg::OnInitDialog())
        return false;
    EnableItem(IDOK, is_plain_file_name(GetDlgItemText(IDC_SOURCE)));
    // Only document kind 0, treated as the HTML message, shows the size box and enables the
    // picture controls.
    ShowItem(IDC_SHOW_SIZE, document_kind == 0);
    EnableItem(IDC_BROWSE, !pull_outside);
    init_link_image_controls(document_kind == 0, IDC_BORDER_LABEL);
    return true;
}

void CPullFileDlg::DoDataExchange(DataExchange& exchange)
{
    CColoredLinkPropDlg::DoDataExchange(exchange);
    exchange.check(IDC_PULL_OUTSIDE, pull_outside);
    exchange_file_source(exchange, IDC_SOURCE, pull_source, pull_outside);
    exchange.text(IDC_ALT_TEXT, alternate_text);
    exchange.check(IDC_SHOW_SIZE, show_size);
    exchange_link_image(exchange);
    settle_include_flag(exchange, IDC_INCLUDE_ALT, alternate_text, include_alternate_text);
}

void CPullFileDlg::OnCommand(int control, int code)
{
    // The picture and alternate-text commands are tried first; anything else falls through to the
    // pull file's own controls and then to the base.
    if (on_link_image_command(control, code, document_kind == 0, IDS_PULL_IMAGE_TITLE)) {
        return;
    } else if (control == IDC_SOURCE && code == EN_CHANGE) {
        EnableItem(IDOK, is_plain_file_name(GetDlgItemText(IDC_SOURCE)));
    } else if (control == IDC_PULL_OUTSIDE && code == BN_CLICKED) {
        EnableItem(IDC_BROWSE, !IsDlgButtonChecked(IDC_PULL_OUTSIDE));
    } else if (control == IDC_BROWSE && code == BN_CLICKED) {
        // Starts from the saved folder, or an empty path when none is saved. The folder is written
        // back only when a file was chosen.
        const auto start = context_.profile.get_string(save_settings, pull_last_path, "");
        const auto path = prompt_open_file(*this, IDS_PULL_TITLE, 0, start, true);
        if (!path.empty()) {
            SetDlgItemText(IDC_SOURCE, path);
            (void)context_.profile.write_string(save_settings, pull_last_path, folder_of(path));
        }
    } else {
        CColoredLinkPropDlg::OnCommand(control, code);
    }
}

std::optional<shell::pullfile_record> CPullFileDlg::record_pull_file()
{
    // The same order as the picture: predict a number, store, and take the number only on success.
    std::int32_t number = coming_number(context_.counters, core::pullfile, object_id);
    auto stored = context_.store.UpdatePullFile(document_kind, pull_source, pull_outside, link_image, alternate_text,
        image_outside, show_size, number);
    if (!stored) {
        report_not_placed(*this, pull_source);
        return std::nullopt;
    }
    take_number(context_.counters, core::pullfile, object_id);
    return stored;
}

std::string CPullFileDlg::MakePullReference()
{
    const auto stored = record_pull_file();
    if (!stored)
        return {};
    // Example: alternate text "Manual" gives "Manual " followed by the placeholder built from the
    // stored title; with no alternate text the result is the placeholder alone.
    const auto reference = core::make_pull_placeholder(stored->file.title);
    return alternate_text.empty() ? reference : alternate_text + " " + reference;
}

std::int32_t CPullFileDlg::write_pull_file_element(const html::element_ptr& anchor,
    const html::element_ptr& existing_image, shell::pullfile_record& record)
{
    const auto stored = record_pull_file();
    if (!stored)
        return 0;
    record = *stored;
    // The record's file and picture sources replace the dialog's, so the anchor points at what the
    // store keeps.
    pull_source = record.file.source;
    link_image = record.picture.source;
    const auto title = record.file.title.str();
    // An outside pull file keeps an empty href and its address in quorbis_src_href; a local one
    // gets the source as href.
    if (pull_outside) {
        (void)anchor->set_attribute("href", html::value(std::string()));
        (void)anchor->set_attribute("quorbis_src_href", html::value(pull_source));
    } else {
        (void)anchor->set_attribute("href", html::value(pull_source));
        set_or_remove(anchor, "quorbis_src_href", false, {});
    }
    // The link text is the alternate text, or the file's title when that is empty. The title is
    // also the default text used when there is neither text nor picture.
    write_link_content(anchor, existing_image, object_id, core::pullfile, alternate_text.empty() ? title : alternate_text,
        title);
    return object_id;
}

}
