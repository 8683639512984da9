/*
 * Implements four link dialogs of the message views. The e-mail dialog splits a mailto address
 * into address, subject and other parameters when loading, joins them again when saving, and
 * writes the anchor only after its picture is recorded through the shared context. The
 * send-to-a-friend dialog writes a link to the marker in the same way. The redirection dialog
 * edits only a link text. The bookmark dialog lists the document's named anchors, selects one with
 * Goto, and rejects bad or duplicate names on OK.
 */
#include "editing/dialogs/link_dialogs.h"

#include "core/markup/ascii.h"
#include "core/url/mailto.h"
#include "core/vocab/markup_snippets.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/element_properties.h"
#include "editing/dialogs/link_markup.h"
#include "html/attribute_text.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;
using namespace detail;

namespace {

constexpr int IDC_BORDER_LABEL = 1153;
constexpr int subject_limit = 260;
constexpr unsigned IDS_FORWARD_TO_FRIEND = 1177;
constexpr unsigned IDS_FOLLOW_LINK = 21086;
constexpr unsigned IDS_BAD_BOOKMARK = 33161;
constexpr unsigned IDS_DUPLICATE_BOOKMARK = 1164;
constexpr std::string_view mailto_prefix = "mailto:";

// Tested by ranges, so the result does not depend on the locale and is false for every byte
// outside ASCII.
bool is_ascii_alphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}

CEmailLink::CEmailLink(const ObjectDialogContext& context, int kind) : CColoredLinkPropDlg(context, IDD), document_kind(kind)
{
}

CEmailLink::CEmailLink(const ObjectDialogContext& context, int kind, const html::element_ptr& image,
    const html::element_ptr& anchor)
    : CEmailLink(context, kind)
{
    int object_kind = 0;
    read_element_object_id(anchor, object_id, object_kind);
    read_link_color(anchor);
    // The include flag is 1 only when the anchor's body is a text alternate.
    include_alternate_text = has_text_body_alt(anchor) ? 1 : 0;
    alternate_text = link_alternate_text(anchor, image);
    const auto& pictures = context.store.known(kind).pictures;
    const auto found = pictures.find(object_id);
    // Outside only when the store knows the number and its record's pulled value is nonzero; a
    // number the store does not know gives 0.
    image_outside = found != pictures.end() && found->second.pulled != 0 ? 1 : 0;
    address = attribute_text(anchor, "href");
    if (core::starts_with_ignoring_case(address, mailto_prefix))
        address.erase(0, mailto_prefix.size());
    read_link_image(image);
}

bool CEmailLink::OnInitDialog()
{
    if (!CColoredLinkPropDlg::OnInitDialog())
        return false;
    SendDlgItemMessage(IDC_SUBJECT, EM_LIMITTEXT, subject_limit);
    // OK needs an address; OnCommand keeps this in step on each edit change.
    EnableItem(IDOK, !GetDlgItemText(IDC_ADDRESS).empty());
    init_link_image_controls(document_kind == 0, IDC_BORDER_LABEL);
    return true;
}

void CEmailLink::DoDataExchange(DataExchange& exchange)
{
    CColoredLinkPropDlg::DoDataExchange(exchange);
    exchange.text(IDC_ALT_TEXT, alternate_text);
    // On load the edit shows only the parsed address, while the subject gets its own edit and the
    // other parameters are held until saving.
    if (!exchange.saving()) {
        auto link = core::read_mailto(address);
        address = link.address;
        subject = link.subject;
        other_parameters_ = link.other_parameters;
    }
    exchange.text(IDC_ADDRESS, address);
    // An empty alternate text takes the address as typed, before the subject is joined to it
    // below.
    if (exchange.saving() && alternate_text.empty())
        alternate_text = address;
    exchange_link_image(exchange);
    exchange.text(IDC_SUBJECT, subject);
    if (exchange.saving()) {
        // A query typed into the address keeps its parameters before the link's own.
        auto link = core::read_mailto(address);
        if (!subject.empty() || link.subject.empty())
            link.subject = subject;
        // Held parameters are appended after the typed ones, joined by "&".
        if (!other_parameters_.empty())
            link.other_parameters += (link.other_parameters.empty() ? "" : "&") + other_parameters_;
        // A bare address stays bare; with other parameters an empty subject is written too,
        // so that none of them reads as the subject.
        if (!link.subject.empty() || !link.other_parameters.empty())
            address = core::write_mailto(link);
    }
    settle_include_flag(exchange, IDC_INCLUDE_ALT, alternate_text, include_alternate_text);
}

void CEmailLink::OnCommand(int control, int code)
{
    // Picture commands are tried first; the image controls work only for HTML documents (kind 0).
    if (on_link_image_command(control, code, document_kind == 0, IDS_SELECT_IMAGE))
        return;
    if (control == IDC_ADDRESS && code == EN_CHANGE)
        EnableItem(IDOK, !GetDlgItemText(IDC_ADDRESS).empty());
    else
        CColoredLinkPropDlg::OnCommand(control, code);
}

std::string CEmailLink::target() const
{
    const auto bare = without_leading_blanks(address);
    return core::starts_with_ignoring_case(bare, mailto_prefix) ? bare : std::string(mailto_prefix) + bare;
}

std::int32_t CEmailLink::write_email_link_element(const html::element_ptr& anchor,
    const html::element_ptr& existing_image, shell::picture_record& record)
{
    // Number 0 means the picture could not be placed; the anchor is then left untouched.
    const auto number = record_numbered_link_picture(*this, context_, document_kind, core::mailto, object_id, link_image,
        image_outside, record);
    if (number == 0)
        return 0;
    (void)anchor->set_attribute("href", html::value(target()));
    write_link_content(anchor, existing_image, number, core::mailto, alternate_text, address);
    return number;
}

std::string CEmailLink::GetHref() const
{
    return alternate_text.empty() ? target() : alternate_text + " " + target();
}

CSendFriendPropsDlg::CSendFriendPropsDlg(const ObjectDialogContext& context, int kind)
    : CWizardPropDlg(context.dialogs.get(IDD), context.host), document_kind(kind), context_(context)
{
    // A new link starts with the string table's text; only HTML messages get the default picture
    // from the resources folder.
    alternate_text = context.host.strings().text(IDS_FORWARD_TO_FRIEND);
    if (kind == 0)
        link_image = context.resources_folder + "/STF.GIF";
}

CSendFriendPropsDlg::CSendFriendPropsDlg(const ObjectDialogContext& context, int kind, const html::element_ptr& image,
    const html::element_ptr& anchor)
    : CSendFriendPropsDlg(context, kind)
{
    int object_kind = 0;
    read_element_object_id(anchor, object_id, object_kind);
    // An existing anchor's text replaces the default; with no anchor the text stays empty.
    alternate_text.clear();
    if (anchor)
        (void)anchor->inner_text(alternate_text);
    link_image = shown_image_source(image);
    const auto address = read_element_source_href(image);
    // A file link in the image's source href marks the picture as outside and becomes the location
    // shown.
    image_outside = core::IsFileLink(address) ? 1 : 0;
    if (image_outside)
        link_image = address;
}

bool CSendFriendPropsDlg::OnInitDialog()
{
    if (!CWizardPropDlg::OnInitDialog())
        return false;
    const bool html_message = document_kind == 0;
    for (int id : {1152, IDC_IMAGE_FILE, IDC_IMAGE_OUTSIDE})
        EnableItem(id, html_message);
    // Browse is enabled only for HTML messages whose picture is not outside.
    EnableItem(IDC_IMAGE_BROWSE, html_message && !image_outside);
    return true;
}

void CSendFriendPropsDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_FRIEND_TEXT, alternate_text);
    exchange.text(IDC_IMAGE_FILE, link_image);
    exchange.check(IDC_IMAGE_OUTSIDE, image_outside);
}

void CSendFriendPropsDlg::OnCommand(int control, int code)
{
    if (control == IDC_IMAGE_OUTSIDE && code == BN_CLICKED)
        EnableItem(IDC_IMAGE_BROWSE, !IsDlgButtonChecked(IDC_IMAGE_OUTSIDE));
    else if (control == IDC_IMAGE_BROWSE && code == BN_CLICKED)
        browse_link_image(*this, context_.last_picture_folder, IDS_SELECT_IMAGE);
    else
        CWizardPropDlg::OnCommand(control, code);
}

std::int32_t CSendFriendPropsDlg::write_send_friend_element(const html::element_ptr& anchor,
    const html::element_ptr& existing_image, shell::picture_record& record)
{
    const auto number = record_numbered_link_picture(*this, context_, document_kind, core::sendfriend, object_id, link_image,
        image_outside, record);
    if (number == 0)
        return 0;
    // The anchor's content is rebuilt from the number, picture and text, then its href and object
    // name point to the marker and the recorded number.
    const auto content = make_link_markup(number, link_image, alternate_text, "0", false,
        std::string(core::send_friend_link), core::sendfriend, image_outside != 0,
        make_link_image_attributes(existing_image, {}));
    (void)anchor->set_attribute("href", html::value(std::string(core::send_friend_link)));
    (void)anchor->put_inner_html(content);
    (void)anchor->set_attribute("quorbis_id", html::value(object_name(core::sendfriend, number)));
    return number;
}

std::string CSendFriendPropsDlg::GetMarkedText() const
{
    return alternate_text.empty() ? std::string(core::send_friend_link)
                                  : alternate_text + " " + std::string(core::send_friend_link);
}

CRedirectLinkPropsDlg::CRedirectLinkPropsDlg(const DialogTemplates& dialogs, UiHost& host)
    : Dialog(dialogs.get(IDD), host), link_text(host.strings().text(IDS_FOLLOW_LINK))
{
}

CRedirectLinkPropsDlg::CRedirectLinkPropsDlg(const DialogTemplates& dialogs, UiHost& host,
    const html::element_ptr& anchor)
    : Dialog(dialogs.get(IDD), host)
{
    // An existing link reads the anchor's text; with no anchor the text stays empty.
    if (anchor)
        (void)anchor->inner_text(link_text);
}

bool CRedirectLinkPropsDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    SendDlgItemMessage(IDC_ALT_TEXT, EM_LIMITTEXT, property_text_limit);
    return true;
}

void CRedirectLinkPropsDlg::DoDataExchange(DataExchange& exchange) { exchange.text(IDC_ALT_TEXT, link_text); }

void CRedirectLinkPropsDlg::WriteLinkText(const html::element_ptr& anchor) const
{
    if (anchor)
        (void)anchor->put_inner_text(link_text);
}

CBookmarkDlg::CBookmarkDlg(const DialogTemplates& dialogs, UiHost& host, const document_pair& pair)
    : Dialog(dialogs.get(IDD), host), pair_(pair)
{
}

bool CBookmarkDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    std::vector<std::string> names;
    // Without a document the list stays empty; the empty entries of unnamed anchors are added too.
    if (pair_.document)
        collect_bookmark_names(*pair_.document, names);
    for (const auto& entry : names)
        add_string(IDC_LIST, entry);
    return true;
}

void CBookmarkDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    // Names are checked only when saving; an empty name passes.
    if (!exchange.saving())
        return;
    for (char c : name) {
        // Each character outside ASCII letters and digits, such as the blank in "my mark", reports
        // the error and fails the exchange, which keeps the dialog open through OnOK.
        if (!is_ascii_alphanumeric(c)) {
            host().message_box(IDS_BAD_BOOKMARK, MB_OK | MB_ICONSTOP);
            exchange.Fail();
        }
    }
}

void CBookmarkDlg::OnCommand(int control, int code)
{
    if (control == IDC_LIST && code == LBN_SELCHANGE)
        EnableItem(IDC_GOTO, true);
    else if ((control == IDC_LIST && code == LBN_DBLCLK) || (control == IDC_GOTO && code == BN_CLICKED))
        go_to_selected();
    else if (control == IDC_CLEAR && code == BN_CLICKED)
        EndDialog(IDC_CLEAR);
    else
        Dialog::OnCommand(control, code);
}

void CBookmarkDlg::go_to_selected()
{
    const int selected = get_cur_sel(IDC_LIST);
    const auto& items = item(IDC_LIST).items;
    // No selection, a stale index or no document does nothing.
    if (selected < 0 || static_cast<std::size_t>(selected) >= items.size() || !pair_.document)
        return;
    const auto wanted = items[static_cast<std::size_t>(selected)];
    const auto anchors = pair_.document->anchors();
    // The first anchor whose name equals the selected entry, ignoring case, is taken.
    for (long i = 0; anchors && i < anchors->length(); ++i) {
        const auto anchor = anchors->item(i);
        html::value anchor_name;
        if (!anchor || anchor->get(html::facet::anchor, "name", anchor_name) != html::S_OK
            || !core::equal_ignoring_case(anchor_name.to_text(), wanted))
            continue;
        // The caret moves to the anchor only when a selection range exists and the move succeeds;
        // the anchor is chosen either way.
        if (auto range = get_selection_text_range(pair_); range && html::succeeded(range->move_to_element_text(anchor)))
            (void)range->select();
        chosen = anchor;
        SetDlgItemText(IDC_NAME, wanted);
        GotoDlgCtrl(IDC_NAME);
        // The list selection is cleared and Goto disabled until another entry is picked; Clear
        // becomes available for the chosen anchor.
        set_cur_sel(IDC_LIST, -1);
        EnableItem(IDC_GOTO, false);
        EnableItem(IDC_CLEAR, true);
        return;
    }
}

void CBookmarkDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // Only a new bookmark is checked for a duplicate, by exact match in the list; a chosen anchor
    // may keep its own name.
    if (!chosen && !name.empty() && find_string_exact(IDC_LIST, name) >= 0) {
        host().message_box(IDS_DUPLICATE_BOOKMARK, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(IDOK);
}

std::string CBookmarkDlg::GetAnchorHtml() const { return core::MakeBookmarkAnchor(name); }

}
