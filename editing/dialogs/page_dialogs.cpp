/*
 * Implements the background picture, background sound and character set dialogs. The picture and
 * sound dialogs exchange a location and an outside flag and keep OK and Browse in step with the
 * controls. On apply they record the file in the object store under kind 0 before writing the
 * element; a failed placement is reported and nothing is written. The character set dialog matches
 * the given name against charset_entries and returns a listed entry's own spelling or the typed
 * text.
 */
#include "editing/dialogs/page_dialogs.h"

#include "core/markup/ascii.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/element_properties.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;

namespace {

constexpr int IDC_IMAGE_OUTSIDE = 1084;
constexpr int IDC_SOUND_LOCATION = 1206;
constexpr int IDC_SOUND_OUTSIDE = 1085;
constexpr int IDC_FOREVER = 1214;
constexpr int IDC_LOOP = 1163;
constexpr int IDC_LOOP_SPIN = 1220;
constexpr int IDC_SOUND_BROWSE = 3;
constexpr int IDC_CHARSET = 1038;
constexpr unsigned IDS_SOUND_FILTER = 20081;
constexpr unsigned IDS_SELECT_SOUND = 20082;
constexpr int all_audios_filter = 2;

}

CBgImgPropsDlg::CBgImgPropsDlg(const ObjectDialogContext& context, std::string location)
    : CWizardPropDlg(context.dialogs.get(IDD), context.host), location(std::move(location)), context_(context)
{
    // A location that is a file link starts as outside.
    hosted_outside = core::IsFileLink(this->location) ? 1 : 0;
}

bool CBgImgPropsDlg::OnInitDialog()
{
    if (!CWizardPropDlg::OnInitDialog())
        return false;
    enable_controls();
    return true;
}

void CBgImgPropsDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_IMAGE_FILE, location);
    exchange.check(IDC_IMAGE_OUTSIDE, hosted_outside);
}

void CBgImgPropsDlg::enable_controls()
{
    // OK needs a location accepted by is_plain_file_name; Browse is off while the picture is
    // outside.
    EnableItem(IDOK, is_plain_file_name(GetDlgItemText(IDC_IMAGE_FILE)));
    EnableItem(IDC_IMAGE_BROWSE, !IsDlgButtonChecked(IDC_IMAGE_OUTSIDE));
}

void CBgImgPropsDlg::OnCommand(int control, int code)
{
    if ((control == IDC_IMAGE_FILE && code == EN_CHANGE) || (control == IDC_IMAGE_OUTSIDE && code == BN_CLICKED))
        enable_controls();
    else if (control == IDC_IMAGE_BROWSE && code == BN_CLICKED)
        detail::browse_link_image(*this, context_.last_picture_folder, detail::IDS_SELECT_IMAGE);
    else
        CWizardPropDlg::OnCommand(control, code);
}

bool CBgImgPropsDlg::ApplyToBody(const html::element_ptr& body)
{
    if (!body)
        return false;
    int number = 0;
    int kind = core::unknown;
    read_element_object_id(body, number, kind);
    // The body's number is reused only when its object kind is picture; for any other kind 0 goes
    // to coming_number.
    std::int32_t picture = kind == core::picture ? number : 0;
    const auto record = context_.store.UpdatePicture(0, location, "", hosted_outside,
        detail::coming_number(context_.counters, core::picture, picture));
    // take_number runs only after the store returned a record; on failure the body is left
    // unchanged.
    if (!record) {
        detail::report_not_placed(*this, location);
        return false;
    }
    // The body's object name and background are written next, the background from the record's
    // source rather than the typed location.
    detail::take_number(context_.counters, core::picture, picture);
    (void)body->set_attribute("quorbis_id", html::value(detail::object_name(core::picture, picture)));
    (void)body->put(html::facet::body, "background", html::value(record->source.str()));
    return true;
}

CBgSound::CBgSound(const ObjectDialogContext& context, std::string& last_sound_folder, int loop,
    std::int32_t object_id, std::string location)
    : Dialog(context.dialogs.get(IDD), context.host), location(std::move(location)), forever(loop == -1 ? 1 : 0),
      loop_count(loop == -1 ? 0 : loop), object_id(object_id), context_(context), last_sound_folder_(last_sound_folder)
{
    const auto& pulls = context.store.known(0).pullfiles;
    // The outside flag comes from a known pull-file record; number 0 or a number the store does
    // not know leaves the default.
    if (const auto found = pulls.find(object_id); object_id != 0 && found != pulls.end())
        hosted_outside = found->second.file.pulled != 0 ? 1 : 0;
}

bool CBgSound::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    set_range(IDC_LOOP_SPIN, 0, 10000);
    enable_controls();
    return true;
}

void CBgSound::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_SOUND_LOCATION, location);
    exchange.check(IDC_SOUND_OUTSIDE, hosted_outside);
    exchange.check(IDC_FOREVER, forever);
    exchange.text(IDC_LOOP, loop_count);
}

void CBgSound::enable_controls()
{
    EnableItem(IDOK, !GetDlgItemText(IDC_SOUND_LOCATION).empty());
    // The loop count edit and spin are off while Forever is checked.
    const bool counted = !IsDlgButtonChecked(IDC_FOREVER);
    EnableItem(IDC_LOOP, counted);
    EnableItem(IDC_LOOP_SPIN, counted);
    EnableItem(IDC_SOUND_BROWSE, !IsDlgButtonChecked(IDC_SOUND_OUTSIDE));
}

void CBgSound::OnCommand(int control, int code)
{
    if ((control == IDC_SOUND_LOCATION && code == EN_CHANGE)
        || (code == BN_CLICKED && (control == IDC_FOREVER || control == IDC_SOUND_OUTSIDE))) {
        enable_controls();
        return;
    }
    if (control == IDC_SOUND_BROWSE && code == BN_CLICKED) {
        OpenFileRequest request;
        request.title = host().strings().text(IDS_SELECT_SOUND);
        request.filter = host().strings().text(IDS_SOUND_FILTER);
        request.filter_index = all_audios_filter;
        request.initial_folder = last_sound_folder_;
        request.file_must_exist = true;
        // A cancelled or empty choice changes nothing; a chosen file also sets the shared last
        // sound folder.
        if (const auto chosen = host().open_file(request); chosen && !chosen->path.empty()) {
            SetDlgItemText(IDC_SOUND_LOCATION, chosen->path);
            last_sound_folder_ = detail::folder_of(chosen->path);
        }
        return;
    }
    Dialog::OnCommand(control, code);
}

bool CBgSound::ApplyToBgSound(const html::element_ptr& bgsound)
{
    if (!bgsound)
        return false;
    const auto number = detail::coming_number(context_.counters, core::pullfile, object_id);
    // The pull file carries no picture: empty source and text, with pulled and show size 0.
    const auto record = context_.store.UpdatePullFile(0, location, hosted_outside, "", "", 0, 0, number);
    if (!record) {
        detail::report_not_placed(*this, location);
        return false;
    }
    detail::take_number(context_.counters, core::pullfile, object_id);
    (void)bgsound->set_attribute("quorbis_id", html::value(detail::object_name(core::pullfile, object_id)));
    // The location becomes the record's source; the src attribute is emptied and the source kept
    // in quorbis_src_bgsound, with loop -1 for forever.
    location = record->file.source;
    (void)bgsound->put(html::facet::bgsound, "src", html::value(std::string()));
    (void)bgsound->set_attribute("quorbis_src_bgsound", html::value(location));
    (void)bgsound->put(html::facet::bgsound, "loop", html::value(static_cast<std::int32_t>(forever ? -1 : loop_count)));
    return true;
}

CCharsetDlg::CCharsetDlg(const DialogTemplates& dialogs, UiHost& host) : Dialog(dialogs.get(IDD), host) { }

bool CCharsetDlg::OnInitDialog()
{
    // Runs before the base initialisation, so a name differing only in case takes the entry's
    // spelling and the exact match below finds it.
    for (const auto& entry : charset_entries) {
        if (core::equal_ignoring_case(charset, entry.name)) {
            charset = entry.name;
            break;
        }
    }
    if (!Dialog::OnInitDialog())
        return false;
    set_cur_sel(IDC_CHARSET, -1);
    for (std::size_t i = 0; i < charset_entries.size(); ++i)
        if (charset == charset_entries[i].name)
            set_cur_sel(IDC_CHARSET, static_cast<int>(i));
    // With no listed match the combo's text shows the given name as it is.
    if (get_cur_sel(IDC_CHARSET) < 0)
        item(IDC_CHARSET).text = charset;
    // OK needs a text or a selection; an empty name with no match leaves it off.
    EnableItem(IDOK, !item(IDC_CHARSET).text.empty() || get_cur_sel(IDC_CHARSET) >= 0);
    return true;
}

void CCharsetDlg::DoDataExchange(DataExchange& exchange)
{
    // Only saving reads the combo; loading is done in OnInitDialog.
    if (exchange.saving())
        exchange.combo_string(IDC_CHARSET, charset);
}

void CCharsetDlg::OnCommand(int control, int code)
{
    // Typing judges OK by the text, a list choice by the selection.
    if (control == IDC_CHARSET && code == CBN_EDITCHANGE)
        EnableItem(IDOK, !item(IDC_CHARSET).text.empty());
    else if (control == IDC_CHARSET && code == CBN_SELENDOK)
        EnableItem(IDOK, get_cur_sel(IDC_CHARSET) >= 0);
    else
        Dialog::OnCommand(control, code);
}

void CCharsetDlg::OnOK()
{
    if (!UpdateData(true)) {
        ui_trace("UpdateData failed during dialog termination.\n");
        return;
    }
    // A selected entry overrides the saved text with the entry's own name.
    if (const int chosen = get_cur_sel(IDC_CHARSET); chosen >= 0 && chosen < static_cast<int>(charset_entries.size()))
        charset = charset_entries[static_cast<std::size_t>(chosen)].name;
    EndDialog(IDOK);
}

}
