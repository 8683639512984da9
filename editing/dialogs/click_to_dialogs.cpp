/*
 * Edits a link's properties and the click-to-talk form and button settings. CClickToPropDlg reads
 * an existing anchor and image, or starts empty for a new link. It keeps the destination, its type
 * list and the bookmark list in step while the user types. On OK it records the link in the object
 * store: a click-to's page and picture, or a hyperlink's picture only. The link number comes from
 * the counters only once that succeeds. The two click-to-talk dialogs check their fields with
 * checked_field before they close.
 */
#include "editing/dialogs/click_to_dialogs.h"

#include "core/markup/ascii.h"
#include "core/url/link_types.h"
#include "core/url/url_text.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/element_properties.h"
#include "editing/dialogs/link_markup.h"
#include "html/attribute_text.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

#include <vector>

namespace editing {

using namespace platform::ui;
using namespace detail;

namespace {

constexpr int IDC_BORDER_LABEL = 1154;
constexpr int IDC_CENTER = 1206;
constexpr int IDC_SERVICE = 1207;
constexpr int IDC_OFFER = 1208;
constexpr int IDC_TEMPLATE = 1209;
constexpr int IDC_GENERATE_URL = 1214;
constexpr int IDC_CALL_MODE = 1160;

// The required-field message when a value is empty, the marker's when it cannot carry it.
bool checked_field(Dialog& dialog, std::string_view field, const std::string& value, bool required, bool offer)
{
    // The field name is quoted so both messages can show it, e.g. "'Center'".
    const std::string quoted = "'" + std::string(field) + "'";
    // An optional field that is empty goes on to the carry test below, so even an empty Template
    // or Offer must be a value the marker can carry.
    if (required && value.empty()) {
        dialog.host().message_box(filled_string(dialog, IDS_FIELD_REQUIRED, {quoted}), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The Offer field is tested with the offer rule and every other field with the marker rule; a
    // failure keeps the dialog open.
    if (offer ? !is_c2t_offer_value(value) : !is_c2t_marker_value(value)) {
        dialog.host().message_box(filled_string(dialog, IDS_FIELD_NOT_CARRIED, {quoted}), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

}

CClickToPropDlg::CClickToPropDlg(const ObjectDialogContext& context, int message_kind, std::string caption,
    int object_kind, const document_pair& pair)
    : CColoredLinkPropDlg(context, IDD), object_kind(object_kind), message_kind(message_kind),
      caption(std::move(caption)), pair_(pair)
{
}

CClickToPropDlg::CClickToPropDlg(const ObjectDialogContext& context, const html::element_ptr& anchor,
    const html::element_ptr& image, int message_kind, const document_pair& pair)
    : CClickToPropDlg(context, message_kind, {}, 3, pair)
{
    // Constructed as a click-to (kind 3), then the anchor's stored id decides the kind: only a
    // hyperlink id stays a hyperlink, and anything else, including 0, becomes a click-to.
    read_link_color(anchor);
    int kind = 0;
    read_element_object_id(anchor, object_id, kind);
    object_kind = kind == core::hyperlink ? core::hyperlink : core::clickto;
    include_alternate_text = has_text_body_alt(anchor) ? 1 : 0;
    // The image's alt wins; the anchor's own text is the fallback only when there is no alt.
    alternate_text = attribute_text(image, "alt");
    if (alternate_text.empty() && anchor)
        (void)anchor->inner_text(alternate_text);
    destination = attribute_text(anchor, "href");
    // Whether the picture is pulled from outside comes from the store's known objects. A
    // click-to's recorded target also replaces the anchor's href as the shown destination.
    const auto& known = context.store.known(message_kind);
    if (object_kind == core::hyperlink) {
        caption = context.host.strings().text(IDS_HYPERLINK_CAPTION);
        const auto found = known.pictures.find(object_id);
        image_outside = found != known.pictures.end() && found->second.pulled != 0 ? 1 : 0;
    } else if (const auto found = known.clicktos.find(object_id); found != known.clicktos.end()) {
        image_outside = found->second.picture.pulled != 0 ? 1 : 0;
        destination = found->second.target;
    }
    read_link_image(image);
}

bool CClickToPropDlg::OnInitDialog()
{
    if (!CColoredLinkPropDlg::OnInitDialog())
        return false;
    const bool hyperlink = object_kind == core::hyperlink;
    ShowItem(IDC_BOOKMARK_LABEL, hyperlink);
    ShowItem(IDC_BOOKMARK, hyperlink);
    // The bookmark list is filled only for a hyperlink and only when there is a document to read
    // names from. Empty names are skipped.
    if (hyperlink && pair_.document) {
        WaitCursor wait(host());
        std::vector<std::string> names;
        collect_bookmark_names(*pair_.document, names);
        for (const auto& name : names) {
            if (!name.empty())
                add_string(IDC_BOOKMARK, name);
        }
        // Entry 0 is selected first; choosing it later writes an empty destination in OnCommand. A
        // "#name" destination reselects its bookmark only on an exact match.
        set_cur_sel(IDC_BOOKMARK, 0);
        if (destination.starts_with('#')) {
            if (const int found = find_string_exact(IDC_BOOKMARK, destination.substr(1)); found >= 0)
                set_cur_sel(IDC_BOOKMARK, found);
        }
    }
    // The caption replaces the template's title only when the caller gave one. The type list and
    // the OK state are then set from the destination just exchanged.
    init_link_image_controls(message_kind == 0, IDC_BORDER_LABEL);
    if (!caption.empty())
        SetWindowText(caption);
    show_type_of_destination();
    enable_ok();
    return true;
}

void CClickToPropDlg::show_type_of_destination()
{
    // An empty destination is given the "http:" type and its prefix. Otherwise the type list
    // follows the destination's prefix, up to and including its colon. An unknown prefix or
    // "mailto:" selects entry 0.
    const auto current = GetDlgItemText(IDC_DESTINATION);
    if (current.empty()) {
        set_cur_sel(IDC_TYPE, find_string_exact(IDC_TYPE, "http:"));
        SetDlgItemText(IDC_DESTINATION, core::switch_link_type(current, "http:"));
        return;
    }
    const auto prefix = core::link_prefix_of(current);
    const int entry = prefix.index < 0 ? -1
                                       : find_string_exact(IDC_TYPE, std::string(prefix.text.substr(0, prefix.text.find(':') + 1)));
    set_cur_sel(IDC_TYPE, entry < 0 || prefix.text == "mailto:" ? 0 : entry);
}

void CClickToPropDlg::enable_ok()
{
    // OK is allowed for an in-page "#bookmark" or for anything from which GetUrlPath can read a
    // path; leading blanks are ignored.
    const auto typed = without_leading_blanks(GetDlgItemText(IDC_DESTINATION));
    std::string path;
    EnableItem(IDOK, typed.starts_with('#') || core::GetUrlPath(typed, path));
}

void CClickToPropDlg::DoDataExchange(DataExchange& exchange)
{
    CColoredLinkPropDlg::DoDataExchange(exchange);
    exchange.text(IDC_ALT_TEXT, alternate_text);
    if (!exchange.saving() && core::starts_with_ignoring_case(destination, "file:///"))
        if (const auto hash = destination.find('#'); hash != std::string::npos)
            destination.erase(0, hash);
    exchange.text(IDC_DESTINATION, destination);
    exchange_link_image(exchange);
    // Runs after the alternate text is exchanged, so on load an empty text clears the include
    // flag.
    settle_include_flag(exchange, IDC_INCLUDE_ALT, alternate_text, include_alternate_text);
}

void CClickToPropDlg::OnCommand(int control, int code)
{
    // Link image commands are handled first; a command they take goes no further.
    if (on_link_image_command(control, code, message_kind == 0, IDS_SELECT_IMAGE)) {
        return;
    } else if (control == IDC_DESTINATION && code == EN_CHANGE) {
        enable_ok();
    } else if (control == IDC_TYPE && code == CBN_SELCHANGE) {
        // Changing the type swaps the destination's prefix for the selected entry's text and keeps
        // the rest.
        const int selected = get_cur_sel(IDC_TYPE);
        if (selected >= 0)
            SetDlgItemText(IDC_DESTINATION, core::switch_link_type(GetDlgItemText(IDC_DESTINATION),
                item(IDC_TYPE).items.at(static_cast<std::size_t>(selected))));
    } else if (control == IDC_BOOKMARK && code == CBN_SELCHANGE) {
        // Picking bookmark entry 0, or none, empties the destination; any other entry writes "#"
        // and its name.
        const int selected = get_cur_sel(IDC_BOOKMARK);
        SetDlgItemText(IDC_DESTINATION,
            selected <= 0 ? std::string() : "#" + item(IDC_BOOKMARK).items.at(static_cast<std::size_t>(selected)));
    } else if (control == IDC_BOOKMARK && code == CBN_EDITCHANGE) {
        // Typing in the bookmark box writes "#" and the typed text, or empties the destination
        // when nothing is typed.
        const auto typed = GetDlgItemText(IDC_BOOKMARK);
        SetDlgItemText(IDC_DESTINATION, typed.empty() ? std::string() : "#" + typed);
    } else {
        CColoredLinkPropDlg::OnCommand(control, code);
    }
}

std::optional<shell::clickto_record> CClickToPropDlg::record_click_to()
{
    // The number is only previewed here. It is taken from the counters after the store accepted
    // the files, so a failed placement uses no number.
    const std::int32_t number = coming_number(context_.counters, object_kind, object_id);
    shell::clickto_record record;
    if (object_kind == core::hyperlink) {
        auto picture = record_link_picture(*this, context_.store, message_kind, link_image, image_outside, number);
        if (!picture)
            return std::nullopt;
        record.picture = *picture;
        // A hyperlink keeps its destination as typed; only its picture is stored.
        record.target = destination;
    } else {
        // A click-to stores its page and picture together. The dialog's destination and link image
        // then become the stored sources, so later writes use the message's copies.
        auto stored = context_.store.UpdateClickTo(message_kind, alternate_text, destination, link_image,
            alternate_text, image_outside, number);
        if (!stored) {
            report_not_placed(*this, destination);
            return std::nullopt;
        }
        record = *stored;
        destination = record.file.source;
        link_image = record.picture.source;
    }
    take_number(context_.counters, object_kind, object_id);
    return record;
}

std::int32_t CClickToPropDlg::write_click_to_element(const html::element_ptr& anchor,
    const html::element_ptr& existing_image, shell::clickto_record& record)
{
    const auto stored = record_click_to();
    if (!stored)
        return 0;
    record = *stored;
    // A link without alternate text shows the hyperlink's destination or the click-to page's
    // title.
    const auto default_text = object_kind == core::hyperlink ? destination : record.file.title.str();
    (void)anchor->set_attribute("href", html::value(destination));
    write_link_content(anchor, existing_image, object_id, object_kind, alternate_text, default_text);
    // object_id is now the taken number, nonzero whenever the record succeeded.
    return object_id;
}

std::string CClickToPropDlg::MakeTargetReference()
{
    std::string reference = destination;
    // Only a click-to is recorded here; a hyperlink's reference is its destination as typed. With
    // alternate text "Visit", a click-to becomes "Visit [pull name=TITLE]".
    if (object_kind != core::hyperlink) {
        const auto stored = record_click_to();
        if (!stored)
            return {};
        reference = core::make_pull_placeholder(stored->file.title);
    }
    return alternate_text.empty() ? reference : alternate_text + " " + reference;
}

CC2TFormPropDlg::CC2TFormPropDlg(const DialogTemplates& dialogs, UiHost& host)
    : Dialog(dialogs.get(IDD), host), template_name(host.strings().text(IDS_C2T_TEMPLATE))
{
}

void CC2TFormPropDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_CENTER, center);
    exchange.text(IDC_SERVICE, service);
    exchange.text(IDC_TEMPLATE, template_name);
    exchange.text(IDC_OFFER, offer);
    exchange.check(IDC_GENERATE_URL, generate_url);
}

void CC2TFormPropDlg::OnCommand(int control, int code)
{
    if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

void CC2TFormPropDlg::OnOK()
{
    (void)UpdateData(true);
    // Checked in order: the first failing field shows its message and stops the rest. Center and
    // Service must be filled; Template and Offer may be empty.
    if (checked_field(*this, "Center", center, true, false) && checked_field(*this, "Service", service, true, false)
        && checked_field(*this, "Template", template_name, false, false)
        && checked_field(*this, "Offer", offer, false, true))
        Dialog::OnOK();
}

c2t_form_settings CC2TFormPropDlg::settings() const
{
    // The int check state becomes a bool here, and set_settings turns it back into 1 or 0.
    return {center, service, template_name, offer, generate_url != 0};
}

void CC2TFormPropDlg::set_settings(const c2t_form_settings& settings)
{
    center = settings.center;
    service = settings.service;
    template_name = settings.name;
    offer = settings.offer;
    generate_url = settings.force_url ? 1 : 0;
}

CC2TButtonPropDlg::CC2TButtonPropDlg(const DialogTemplates& dialogs, UiHost& host) : Dialog(dialogs.get(IDD), host) { }

void CC2TButtonPropDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_CENTER, center);
    exchange.text(IDC_SERVICE, service);
    exchange.combo_index(IDC_CALL_MODE, call_mode);
}

void CC2TButtonPropDlg::OnCommand(int control, int code)
{
    if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

void CC2TButtonPropDlg::OnOK()
{
    (void)UpdateData(true);
    // Only Center and Service are checked; the call mode is taken as chosen.
    if (checked_field(*this, "Center", center, true, false) && checked_field(*this, "Service", service, true, false))
        Dialog::OnOK();
}

}
