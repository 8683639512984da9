/*
 * Runs the view's object dialogs for the program and turns their results into edits.
 * DictionaryObjectStore forwards each record update to the document manager's object dictionary.
 * ObjectDialogBinding builds one dialog context around that store from the application's services.
 * ObjectDialogServices uses that context for the insert, bookmark and click-to-talk dialogs, the
 * plain-text preview and the spellers. An insert dialog runs modally at once. For a text message
 * it yields reference text. For other documents it yields a write closure that fills the inserted
 * element later and records the object's number and any download.
 */
#include "shell/view/object_dialog_services.h"

#include "core/log/trace_log.h"
#include "editing/dialogs/click_to_dialogs.h"
#include "editing/dialogs/link_dialogs.h"
#include "editing/dialogs/picture_dialogs.h"
#include "editing/document/click_to_markers.h"
#include "editing/spelling/speller_engines.h"
#include "platform/spell/dictionary_catalogue.h"
#include "platform/strings/string_table.h"
#include "shell/app_context.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/view/preview/shown_preview.h"
#include "shell/view/wizard_view.h"

namespace shell {

namespace {

// The result DoModal is compared with to count a dialog as confirmed; any other result is treated
// as cancelled.
constexpr int IDOK_ = 1;

// The integrated speller's dictionary, whatever the language setting says.
const char* const own_dictionary = "en_US";

// A download for an object that travels with the message from an Internet address: the
// file recorded for it in the working folder is fetched there.
std::optional<InsertChoice::Download> travelling_download(const std::string& address, int outside,
    const std::string& local_path)
{
    // A download is made only when the outside flag is zero and the address is an Internet one. A
    // nonzero flag or a non-Internet address gives none, and the picture or file is left where it
    // is.
    if (outside != 0 || !is_internet_address(address))
        return std::nullopt;
    return InsertChoice::Download {local_path, address, false};
}

// The words a new link is made on, which stay its text unless the user writes another: the
// selected text when it is one line, else none.
std::string selected_words(const editing::document_pair& pair)
{
    // Only a selection of type "Text" gives a range. A missing document, no selection or any other
    // selection type gives no words.
    auto selection = pair.document ? pair.document->selection() : nullptr;
    auto range = selection && selection->type() == "Text" ? selection->create_range() : nullptr;
    std::string text;
    // A failed text read or any CR or LF in the text gives no words, so a link is never made on a
    // multi-line selection. Otherwise the words are trimmed before they become the dialog's
    // alternate text.
    if (!range || html::failed(range->text(text)) || text.find_first_of("\r\n") != std::string::npos)
        return {};
    return std::string(core::trim_view(text));
}

// These overloads let link_writer take the picture source from either record type that a link
// dialog's write fills.
std::string picture_source_of(const picture_record& record) { return record.source.str(); }
std::string picture_source_of(const clickto_record& record) { return record.picture.source.str(); }

// The write of a link dialog's element: its number, whether it shows a picture, and the
// download of a picture that travels from an Internet address.
template <class Dialog, class Record>
auto link_writer(std::shared_ptr<Dialog> dialog,
    std::int32_t (Dialog::*write)(const html::element_ptr&, const html::element_ptr&, Record&))
{
    // The closure holds the dialog by shared pointer, so the dialog outlives run_insert_dialog
    // until the view calls the write on the new element.
    return [dialog, write](const editing::document_pair&, const html::element_ptr& element, InsertChoice& made) {
        // The address is read before the write call, and the download decision uses that value
        // together with the source the write puts in the record.
        const auto address = dialog->link_image;
        Record record;
        // The write gets no second element. The insertion counts as made only when it returns a
        // nonzero object number.
        made.object_id = ((*dialog).*write)(element, nullptr, record);
        made.has_picture = !dialog->link_image.empty();
        made.object_download = travelling_download(address, dialog->image_outside, picture_source_of(record));
        return made.object_id != 0;
    };
}

}

// Each Update method passes its arguments unchanged to the document manager's dictionary and
// returns whatever record it gives, or nothing.
std::optional<picture_record> DictionaryObjectStore::UpdatePicture(int kind, const std::string& source,
    const std::string& text, std::int32_t pulled, std::int32_t id)
{
    return manager_.dictionary().UpdatePicture(kind, source, text, pulled, id);
}

std::optional<flash_record> DictionaryObjectStore::UpdateFlashFile(int kind, const std::string& source,
    std::int32_t pulled, std::int32_t id)
{
    return manager_.dictionary().UpdateFlashFile(kind, source, pulled, id);
}

std::optional<pullfile_record> DictionaryObjectStore::UpdatePullFile(int kind, const std::string& source,
    std::int32_t pulled, const std::string& picture_source, const std::string& picture_text,
    std::int32_t picture_pulled, std::int32_t show_size, std::int32_t id)
{
    return manager_.dictionary().UpdatePullFile(kind, source, pulled, picture_source, picture_text, picture_pulled,
        show_size, id);
}

std::optional<clickto_record> DictionaryObjectStore::UpdateClickTo(int kind, const std::string& text,
    const std::string& target, const std::string& picture_source, const std::string& picture_text,
    std::int32_t picture_pulled, std::int32_t id)
{
    return manager_.dictionary().UpdateClickTo(kind, text, target, picture_source, picture_text, picture_pulled, id);
}

const object_maps& DictionaryObjectStore::known(int kind) { return manager_.dictionary().known(kind); }

// The working folder downloads are recorded against is the document manager's temporary folder.
std::string DictionaryObjectStore::GetTempFolder() { return manager_.GetTempFolder(); }

// The dialog context takes the store by reference, so the store must be built before it. The
// resources folder is extended with "/talverin" for the dialogs' files.
ObjectDialogBinding::ObjectDialogBinding(AppContext& context, CTalverinDocManager& manager)
    : store(manager), dialog_context {context.services.dialogs, context.services.ui, store, context.object_counters,
                          context.services.profile, context.last_picture_folder,
                          context.services.locations.resources + "/talverin"}
{
}

ObjectDialogServices::ObjectDialogServices(AppContext& context, CTalverinDocManager& manager)
    : context_(context), manager_(manager), binding_(context, manager)
{
}

// Only the commands listed here report true. Bookmarks go through run_bookmark_dialog even though
// ID_INSERT_BOOKMARK is listed, and any other command is left to other services.
bool ObjectDialogServices::has(int command) const
{
    switch (command) {
    case ID_INSERT_HYPERLINK:
    case ID_INSERT_PICTURE:
    case ID_INSERT_PULLFILE:
    case ID_INSERT_CLICKTO:
    case ID_INSERT_SENDFRIEND:
    case ID_INSERT_MAILTO:
    case ID_INSERT_BOOKMARK:
    case ID_INSERT_C2T_FORM:
    case ID_INSERT_C2T_BUTTON:
    case ID_PREVIEW_AS_TEXT:
    case ID_CHECK_SPELLING:
        return true;
    default:
        return false;
    }
}

// Returns nothing when the command is not an insert command or the dialog is cancelled. Otherwise
// it returns either reference text or a write closure, never both from one branch.
std::optional<InsertChoice> ObjectDialogServices::run_insert_dialog(int command, int document_kind,
    const editing::document_pair& pair)
{
    using namespace editing;
    const auto& c = binding_.dialog_context;
    // Document kind 2 is taken as a text message. There the dialogs give text to insert at once
    // instead of writing an element.
    const bool text_message = document_kind == 2;
    InsertChoice choice;
    switch (command) {
    case ID_INSERT_PICTURE: {
        auto dialog = std::make_shared<CPictureDlg>(c);
        if (dialog->DoModal() != IDOK_)
            return std::nullopt;
        // A picture insert always sets has_picture. It reports success only when the element was
        // given a nonzero object number.
        choice.write = [dialog](const document_pair&, const html::element_ptr& element, InsertChoice& made) {
            const auto address = dialog->picture_source;
            picture_record record;
            made.object_id = dialog->write_picture_element(element, record);
            made.object_download = travelling_download(address, dialog->hosted_outside, record.source.str());
            made.has_picture = true;
            return made.object_id != 0;
        };
        return choice;
    }
    case ID_INSERT_PULLFILE: {
        auto dialog = std::make_shared<CPullFileDlg>(c, document_kind);
        if (dialog->DoModal() != IDOK_)
            return std::nullopt;
        if (text_message) {
            choice.reference_text = dialog->MakePullReference();
            // An empty pull reference counts as nothing to insert. The send-to-friend and mail-to
            // branches below return their text even when it is empty.
            return choice.reference_text.empty() ? std::nullopt : std::optional(choice);
        }
        choice.write = [dialog](const document_pair&, const html::element_ptr& element, InsertChoice& made) {
            const auto pull_address = dialog->pull_source;
            const auto picture_address = dialog->link_image;
            pullfile_record record;
            made.object_id = dialog->write_pull_file_element(element, nullptr, record);
            // A failed write stops before the size texts and downloads are filled, leaving those
            // fields of the choice as they were.
            if (made.object_id == 0)
                return false;
            // The size text and its placeholder are made from the show-size flag and the pulled
            // file's title and source.
            make_pull_size_texts(dialog->show_size != 0, record.file.title.str(), record.file.source.str(), made.size_text,
                made.size_placeholder);
            made.object_download = travelling_download(pull_address, dialog->pull_outside, record.file.source.str());
            // The pulled file and its picture are judged separately, each with its own address and
            // outside flag, so either, both or neither may be downloaded.
            made.picture_download = travelling_download(picture_address, dialog->image_outside, record.picture.source.str());
            made.has_picture = !record.picture.source.empty();
            return true;
        };
        return choice;
    }
    case ID_INSERT_HYPERLINK:
    case ID_INSERT_CLICKTO: {
        const bool hyperlink = command == ID_INSERT_HYPERLINK;
        // Only the hyperlink command gets a caption from the string table. The click-to command
        // passes an empty caption, and the two commands pass different integer arguments.
        auto dialog = std::make_shared<CClickToPropDlg>(c, document_kind,
            hyperlink ? context_.services.ui.strings().text(CClickToPropDlg::IDS_HYPERLINK_CAPTION) : std::string(),
            hyperlink ? 4 : 3, pair);
        // The one-line selection is offered as the link's text before the dialog opens.
        dialog->alternate_text = selected_words(pair);
        if (dialog->DoModal() != IDOK_)
            return std::nullopt;
        if (text_message) {
            choice.reference_text = dialog->MakeTargetReference();
            return choice.reference_text.empty() ? std::nullopt : std::optional(choice);
        }
        choice.write = link_writer(dialog, &CClickToPropDlg::write_click_to_element);
        return choice;
    }
    case ID_INSERT_SENDFRIEND: {
        auto dialog = std::make_shared<CSendFriendPropsDlg>(c, document_kind);
        if (dialog->DoModal() != IDOK_)
            return std::nullopt;
        if (text_message) {
            choice.reference_text = dialog->GetMarkedText();
            return choice;
        }
        choice.write = link_writer(dialog, &CSendFriendPropsDlg::write_send_friend_element);
        return choice;
    }
    case ID_INSERT_MAILTO: {
        auto dialog = std::make_shared<CEmailLink>(c, document_kind);
        if (dialog->DoModal() != IDOK_)
            return std::nullopt;
        if (text_message) {
            choice.reference_text = dialog->GetHref();
            return choice;
        }
        choice.write = link_writer(dialog, &CEmailLink::write_email_link_element);
        return choice;
    }
    default:
        return std::nullopt;
    }
}

// The chosen element is handed back whatever the result. The anchor markup is set only on
// confirmation, and it is empty when no name was given. The raw DoModal result is returned so the
// caller can tell cancel from OK.
int ObjectDialogServices::run_bookmark_dialog(const editing::document_pair& pair, std::string& anchor_html,
    html::element_ptr& existing)
{
    editing::CBookmarkDlg dialog(context_.services.dialogs, context_.services.ui, pair);
    const int result = dialog.DoModal();
    existing = dialog.chosen;
    if (result == IDOK_)
        anchor_html = dialog.name.empty() ? std::string() : dialog.GetAnchorHtml();
    return result;
}

bool ObjectDialogServices::has_click_to_talk(int command, const editing::document_pair& pair)
{
    // Any command other than the form command is tested as the button.
    return command == ID_INSERT_C2T_FORM ? editing::find_c2t_form_div(pair) != nullptr
                                         : editing::find_c2t_button_div(pair) != nullptr;
}

// Both dialogs start from the configuration's center and service. The configuration is updated
// only after the object was written, so a cancel or a failed write leaves it untouched.
bool ObjectDialogServices::run_click_to_talk_dialog(int command, const editing::document_pair& pair,
    CWizardConfig& config)
{
    const auto& strings = context_.services.ui.strings();
    std::string center;
    std::string service;
    if (command == ID_INSERT_C2T_FORM) {
        editing::CC2TFormPropDlg dialog(context_.services.dialogs, context_.services.ui);
        dialog.center = config.GetC2TCenter();
        dialog.service = config.GetC2TService();
        if (dialog.DoModal() != IDOK_ || !editing::write_c2t_form_object(pair, strings, dialog.settings()))
            return false;
        center = dialog.center;
        service = dialog.service;
    } else {
        editing::CC2TButtonPropDlg dialog(context_.services.dialogs, context_.services.ui);
        dialog.center = config.GetC2TCenter();
        dialog.service = config.GetC2TService();
        if (dialog.DoModal() != IDOK_)
            return false;
        // The button combines what the dialog chose with the configuration's URL settings. A
        // nonzero use-URL-parameter value becomes true.
        editing::c2t_button_settings button {dialog.center, dialog.service, dialog.call_mode,
            config.GetC2TUseURLParam() != 0, config.GetC2TURLParam(), config.GetC2TOnURL(), config.GetC2TOffURL(),
            config.GetC2TSatURL(), config.GetC2TCgiData()};
        if (!editing::write_c2t_button_object(pair, strings, button))
            return false;
        center = dialog.center;
        service = dialog.service;
    }
    config.SetC2TCenter(center);
    config.SetC2TService(service);
    return true;
}

void ObjectDialogServices::show_text_preview(const std::string& html, const std::string& title,
    const std::optional<platform::ui::rect>& view_area)
{
    const auto& settings = context_.settings;
    // The preview's font is the current font at the point size chosen from the same settings.
    special_text_preview preview(html, title, {settings.current_font, chosen_font_points(settings)});
    preview.show(make_preview_window(context_.services.ui, context_.temporary_paths, view_area));
}

std::unique_ptr<editing::CSpellChecker> ObjectDialogServices::make_speller(int engine,
    const std::string& user_dictionary, int lcid)
{
    // The services capture this object, so a speller made here must not outlive these services.
    // The entity test asks the document manager's markup declarations whether a reference is a
    // known entity.
    editing::speller_services services {context_.services.ui, context_.services.dialogs, spell_place_,
        [this](std::string_view reference) {
            return manager_.markup_declarations().IsKnownEntity(reference);
        }};
    // Any nonzero engine gets the speller that takes the dictionary folders and the language
    // number.
    if (engine != 0)
        return std::make_unique<editing::CCSSpell>(std::move(services), context_.services.dictionary_folders,
            user_dictionary, lcid);
    return std::make_unique<editing::CVSSpellChk>(std::move(services),
        platform::spell::dictionary_files_of(platform::spell::system_dictionary_folder, own_dictionary),
        user_dictionary, [this](const std::string& message, std::uint32_t error) {
            TRACE_LOG("ObjectDialogServices -- %s (error %u)\n", message.c_str(), error);
            if (context_.services.warn)
                context_.services.warn(message);
        });
}

}
