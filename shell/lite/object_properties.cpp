/*
 * Runs the Properties command and its enable state for objects in the edited message page.
 * OnObjectProperties takes what object_at_point finds under the context-menu point and tries
 * several cases in order, stopping at the first that applies. It gives click-to-talk placeholders
 * their dialogs first, then map areas found by HitTestImageMap, then marked objects located by
 * their "quorbis_id" or at the selection. On OK, each dialog writes attributes or markup back into
 * the page. Some also register objects in the document manager's dictionary and start downloads on
 * the view. New object numbers come from context.object_counters, which other commands share.
 */
#include "shell/lite/object_properties.h"

#include "core/markup/ascii.h"
#include "core/url/mailto.h"
#include "core/vocab/object_names.h"
#include "editing/dialogs/click_to_dialogs.h"
#include "editing/dialogs/link_dialogs.h"
#include "editing/dialogs/picture_dialogs.h"
#include "editing/document/click_to_markers.h"
#include "editing/document/marked_objects.h"
#include "html/attribute_text.h"
#include "shell/app_context.h"
#include "shell/config/wizard_config_set.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/link_dialogs/link_dialogs.h"
#include "shell/lite/image_map_hit_test.h"
#include "shell/lite/pointed_object.h"
#include "shell/view/image_map_command.h"
#include "shell/view/wizard_view.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace shell {

namespace {

using platform::ui::IDOK;

// Tag names compare case-insensitively. A null element never matches, so callers can pass a parent
// or lookup result that may be empty.
bool is_tag(const html::element_ptr& element, std::string_view tag)
{
    return element && core::equal_ignoring_case(element->tag_name(), tag);
}

// Climbs from element through its parents. A null block gives false, so a page without the
// placeholder div never matches.
bool lies_in(html::element_ptr element, const html::element_ptr& block)
{
    for (; element && block; element = element->parent()) {
        if (element.get() == block.get())
            return true;
    }
    return false;
}

// The name keeps the case it is given. The result is discarded, so a failed write leaves the old
// value with no report.
void set_attribute(const html::element_ptr& element, std::string_view name, const std::string& text)
{
    (void)element->set_attribute(name, html::value(text), html::attribute_keep_case);
}

// The centre and service the click-to-talk dialogs chose become the current
// configuration's, saved at once.
void store_click_to_talk_choice(AppContext& context, const std::string& center, const std::string& service)
{
    // The set lives in an optional so that config, which may point into it, stays valid until the
    // save. Without a stored configuration, only context.current_config changes and nothing is
    // saved.
    std::optional<CWizardConfigSet> set;
    CWizardConfig* config = &context.current_config;
    if (context.configuration) {
        set.emplace(*context.configuration);
        if (auto* current = set->GetCurrentConfig())
            config = current;
    }
    config->SetC2TCenter(center);
    config->SetC2TService(service);
    if (context.configuration)
        (void)config->SaveToRegistry(*context.configuration);
}

// The returned reference can point into set, so the caller must keep set alive while it reads the
// config.
const CWizardConfig& current_config(AppContext& context, std::optional<CWizardConfigSet>& set)
{
    if (context.configuration) {
        set.emplace(*context.configuration);
        if (const auto* current = set->GetCurrentConfig())
            return *current;
    }
    return context.current_config;
}

// False when the user cancelled: the command ends.
bool edit_click_to_talk_form(AppContext& context, const editing::document_pair& pair)
{
    // The dialog opens with the settings parsed from the form's marker.
    editing::c2t_form_settings settings;
    editing::parse_c2t_form_marker(pair, settings);
    editing::CC2TFormPropDlg dialog(context.services.dialogs, context.services.ui);
    dialog.set_settings(settings);
    // Cancel returns false. OK returns true even when the write fails, but the centre and service
    // are stored only after a successful write.
    if (dialog.DoModal() != IDOK)
        return false;
    if (editing::write_c2t_form_object(pair, context.services.ui.strings(), dialog.settings()))
        store_click_to_talk_choice(context, dialog.center, dialog.service);
    return true;
}

bool edit_click_to_talk_button(AppContext& context, const editing::document_pair& pair)
{
    editing::c2t_button_settings settings;
    editing::parse_c2t_button_marker(pair, settings);
    editing::CC2TButtonPropDlg dialog(context.services.dialogs, context.services.ui);
    dialog.center = settings.center;
    dialog.service = settings.service;
    dialog.call_mode = settings.mode;
    if (dialog.DoModal() != IDOK)
        return false;
    // Only centre, service and call mode come from the dialog. The URL options are taken from the
    // current configuration, not from the marker.
    std::optional<CWizardConfigSet> set;
    const auto& config = current_config(context, set);
    const editing::c2t_button_settings button {dialog.center, dialog.service, dialog.call_mode,
        config.GetC2TUseURLParam() != 0, config.GetC2TURLParam(), config.GetC2TOnURL(), config.GetC2TOffURL(),
        config.GetC2TSatURL(), config.GetC2TCgiData()};
    // The set is released after button has been filled from config and before
    // store_click_to_talk_choice opens its own set.
    set.reset();
    if (editing::write_c2t_button_object(pair, context.services.ui.strings(), button))
        store_click_to_talk_choice(context, dialog.center, dialog.service);
    return true;
}

// A link area (hyperlink or click-to) through the link dialog. A click-to's tables are the
// HTML message's, whatever the view.
void edit_link_area(AppContext& context, CTalverinDocManager& manager, const html::element_ptr& area, int kind,
    const std::string& href, const std::string& alt)
{
    auto& ui = context.services.ui;
    // Both kinds use the click-to table of document kind 0, keyed by object number. Negative keys
    // are skipped when a target is matched below.
    auto& clicktos = manager.dictionary().known(0).clicktos;
    const bool hyperlink = kind == core::hyperlink;
    // The caption is empty for a click-to.
    const auto caption = hyperlink ? ui.strings().text(editing::CClickToPropDlg::IDS_HYPERLINK_CAPTION) : std::string();
    CClickToDialog dialog(context.services.dialogs.get(CClickToDialog::IDD), ui, caption.c_str());
    dialog.destination = href;
    // For a click-to, the href holds the record's file. The dialog therefore shows the known
    // record's target instead, when the area's id names a click-to in the table.
    if (!hyperlink) {
        const auto id = core::parse_object_id(attribute_text(area, "quorbis_id"));
        if (auto known = clicktos.find(id.number); id.kind == core::clickto && known != clicktos.end())
            dialog.destination = known->second.target;
    }
    dialog.alternate_text = alt;
    if (dialog.DoModal() != IDOK)
        return;
    // The typed destination is normalised before it is compared or stored.
    const auto address = normalise_area_address(dialog.destination).address;
    auto& counters = context.object_counters;
    std::string new_href;
    std::string object_name;
    // A click-to whose target matches an existing record (case-insensitively) reuses that record's
    // file and number, so two areas with one target share a click-to. A hyperlink never matches
    // and takes a fresh number.
    const auto shared = hyperlink ? clicktos.end() : std::find_if(clicktos.begin(), clicktos.end(), [&](const auto& entry) {
        return entry.first >= 0 && core::equal_ignoring_case(entry.second.target, address);
    });
    if (shared != clicktos.end()) {
        new_href = shared->second.file.source;
        object_name = core::make_object_name(counters, kind, shared->first);
    } else {
        // The number is taken from the counters before the click-to is registered.
        const auto number = counters.next(kind);
        if (hyperlink) {
            new_href = address;
        } else {
            // Registers the click-to under the new number. If nothing is returned, the area keeps
            // all its attributes.
            const auto made = manager.dictionary().UpdateClickTo(0, "", address, "", dialog.alternate_text, 0, number);
            if (!made)
                return;
            new_href = made->file.source;
        }
        object_name = core::make_object_name(counters, kind, number);
    }
    // The three attributes are written only after OK, and only once the reused or new object is
    // known.
    set_attribute(area, "quorbis_id", object_name);
    set_attribute(area, "href", new_href);
    set_attribute(area, "alt", dialog.alternate_text);
}

void edit_pull_file_area(CWizardView& view, AppContext& context, CTalverinDocManager& manager,
    const html::element_ptr& area, const std::string& href, const std::string& alt)
{
    CPullFileDialog dialog(context.services.dialogs.get(CPullFileDialog::IDD), context.services.ui);
    dialog.pull_source = href;
    dialog.hosted_outside = href.find("://") != std::string::npos ? 1 : 0;
    dialog.alternate_text = alt;
    if (dialog.DoModal() != IDOK)
        return;
    const auto normal = normalise_area_address(dialog.pull_source);
    // Any view kind other than 0 uses the table of kind 1.
    const int document_kind = view.GetDocumentKind() == 0 ? 0 : 1;
    auto& counters = context.object_counters;
    auto& pullfiles = manager.dictionary().known(document_kind).pullfiles;
    // The source match here is exact and case-sensitive, unlike the click-to target match. A
    // reused pull file keeps its number and is not downloaded again.
    auto known = std::find_if(pullfiles.begin(), pullfiles.end(),
        [&](const auto& entry) { return entry.first >= 0 && entry.second.file.source == normal.address; });
    std::int32_t number = 0;
    std::string source;
    if (known != pullfiles.end()) {
        number = known->first;
        source = known->second.file.source;
    } else {
        number = counters.next(core::pullfile);
        // Only a newly registered pull file starts its download, with the picture source the
        // record was given.
        const auto made = manager.dictionary().UpdatePullFile(document_kind, normal.address, normal.local ? 0 : 1, "",
            dialog.alternate_text, 1, 0, number);
        if (!made)
            return;
        source = made->file.source.str();
        view.StartPullFileDownload(source, made->picture.source.str(), normal.address, "", number, false, false);
    }
    set_attribute(area, "quorbis_id", core::make_object_name(counters, core::pullfile, number));
    set_attribute(area, "href", source);
    set_attribute(area, "alt", dialog.alternate_text);
}

void edit_mail_to_area(AppContext& context, const html::element_ptr& area, const std::string& href,
    const std::string& alt)
{
    // The edited link is rebuilt from the parsed one, so fields the dialog does not touch are
    // written back as they were read.
    auto link = core::read_mailto(href);
    CMailToDialog dialog(context.services.dialogs.get(CMailToDialog::IDD), context.services.ui);
    dialog.email_address = link.address;
    dialog.subject = link.subject;
    dialog.alternate_text = alt;
    if (dialog.DoModal() != IDOK)
        return;
    link.address = dialog.email_address;
    link.subject = dialog.subject;
    set_attribute(area, "alt", dialog.alternate_text);
    set_attribute(area, "href", core::write_mailto(link));
}

// The page's element whose "quorbis_id" names the object, with the picture and link it
// makes: an A and the first IMG in it, or an IMG and the A around it.
editing::marked_object object_by_name(const editing::document_pair& pair, core::object_id id)
{
    editing::marked_object found;
    const auto all = pair.document->all();
    // The name is the kind's word followed by the number, compared case-insensitively. A kind
    // outside object_kind_words makes at() throw std::out_of_range.
    const auto name = std::string(core::object_kind_words.at(static_cast<std::size_t>(id.kind))) + std::to_string(id.number);
    for (long i = 0; all && i < all->length(); ++i) {
        auto element = all->item(i);
        if (!element || !core::equal_ignoring_case(attribute_text(element, "quorbis_id"), name))
            continue;
        // The scan stops at the first A or IMG with the name and skips other tags. An A without an
        // IMG inside gives a null image. An IMG whose parent is not an A gives a null anchor.
        if (is_tag(element, "A")) {
            found.anchor = element;
            const auto inner = element->all();
            const auto pictures = inner ? inner->tags("IMG") : nullptr;
            found.image = pictures && pictures->length() > 0 ? pictures->item(0L) : nullptr;
        } else if (is_tag(element, "IMG")) {
            found.image = element;
            const auto parent = element->parent();
            found.anchor = is_tag(parent, "A") ? parent : nullptr;
        } else {
            continue;
        }
        break;
    }
    return found;
}

// Only comment nodes (tag "!") count. A failed outer_html counts as no match.
bool is_comment_starting(const html::element_ptr& element, std::string_view start)
{
    std::string text;
    return element && element->tag_name() == "!" && !html::failed(element->outer_html(text)) && text.starts_with(start);
}

// The pull link's size behind it (as make_pull_size_markup writes it) replaced by the new
// markup; none written when it is empty.
void replace_pull_size_markup(const editing::document_pair& pair, const html::element_ptr& anchor,
    const std::string& markup)
{
    auto& services = pair.document->markup();
    auto start = services.create_pointer();
    auto end = services.create_pointer();
    // Both pointers start right after the anchor. Only end walks, so a removal covers everything
    // from the anchor's end through the closing comment.
    if (html::failed(start->move_adjacent_to_element(anchor, html::adjacency::after_end))
        || html::failed(end->move_to_pointer(*start)))
        return;
    html::context what = html::context::none;
    html::element_ptr passed;
    // Only when the first item after the anchor is the "<!--with{" comment does end look at most
    // two items further for "<!--replace-->". If that comment is not found there, nothing is
    // removed, but the new markup is still inserted.
    if (!html::failed(end->right(true, what, &passed)) && is_comment_starting(passed, "<!--with{")) {
        // The shown size, then the closing comment.
        for (int step = 0; step < 2; ++step) {
            passed = nullptr;
            if (html::failed(end->right(true, what, &passed)))
                break;
            if (is_comment_starting(passed, "<!--replace-->")) {
                (void)services.remove(*start, *end);
                break;
            }
        }
    }
    // The new block goes right after the anchor, where the removed one stood.
    if (!markup.empty())
        (void)anchor->insert_adjacent_html(html::adjacency::after_end, markup);
}

// These overloads let edit_link read the stored picture path from either record type.
std::string linked_picture_path(const clickto_record& record) { return record.picture.source.str(); }
std::string linked_picture_path(const picture_record& record) { return record.source.str(); }

// A link object's dialog on its anchor; OK rewrites the link and fetches a picture it shows
// from an Internet address under the link's kind.
template <class Dialog, class Record>
void edit_link(CWizardView& view, Dialog& dialog,
    std::int32_t (Dialog::*write)(const html::element_ptr&, const html::element_ptr&, Record&), int kind,
    const editing::marked_object& object)
{
    if (dialog.DoModal() != IDOK)
        return;
    // A picture hosted outside yields an empty address, and so no download.
    const auto picture_address = dialog.image_outside != 0 ? std::string() : dialog.link_image;
    Record record;
    // The write returns the object number. Zero means nothing was written, so no download starts.
    const auto number = (dialog.*write)(object.anchor, object.image, record);
    if (number != 0 && !picture_address.empty())
        view.StartObjectDownload(linked_picture_path(record), picture_address, number, kind, false);
}

void edit_marked_object(CWizardView& view, const editing::ObjectDialogContext& dialogs, const editing::document_pair& pair,
    int kind, const editing::marked_object& object)
{
    const int document_kind = view.GetDocumentKind();
    // Every object but a picture is a link.
    if (kind != core::picture && !object.anchor)
        return;
    switch (kind) {
    case core::picture: {
        if (!object.image)
            return;
        editing::CPictureDlg dialog(dialogs, object.image);
        if (dialog.DoModal() != IDOK)
            return;
        const auto address = dialog.picture_source;
        const bool outside = dialog.hosted_outside != 0;
        picture_record record;
        const auto number = dialog.write_picture_element(object.image, record);
        // Zero means the dialog wrote no picture.
        if (number == 0)
            return;
        (void)editing::ensure_object_end_marker(pair, object.image);
        // Only a picture kept with the message is fetched: from the address the user gave into the
        // record's source.
        if (!outside)
            view.StartObjectDownload(record.source.str(), address, number, core::picture, false);
        return;
    }
    case core::pullfile: {
        editing::CPullFileDlg dialog(dialogs, document_kind, object.image, object.anchor);
        if (dialog.DoModal() != IDOK)
            return;
        // A part hosted outside is passed with an empty address.
        const auto pull_address = dialog.pull_outside != 0 ? std::string() : dialog.pull_source;
        const auto picture_address = dialog.image_outside != 0 ? std::string() : dialog.link_image;
        pullfile_record record;
        const auto number = dialog.write_pull_file_element(object.anchor, object.image, record);
        if (number == 0)
            return;
        std::string size_text;
        std::string placeholder;
        editing::make_pull_size_texts(dialog.show_size != 0, record.file.title.str(), record.file.source.str(), size_text,
            placeholder);
        // The size block after the link is rebuilt from the new title, source and show-size
        // choice.
        replace_pull_size_markup(pair, object.anchor, editing::make_pull_size_markup(placeholder, size_text));
        view.StartPullFileDownload(record.file.source.str(), record.picture.source.str(), pull_address, picture_address, number,
            false, false);
        return;
    }
    case core::clickto:
    case core::hyperlink: {
        // Only a hyperlink's dialog gets the document pair. A click-to's dialog gets an empty one.
        editing::CClickToPropDlg dialog(dialogs, object.anchor, object.image, document_kind,
            kind == core::hyperlink ? pair : editing::document_pair {});
        edit_link(view, dialog, &editing::CClickToPropDlg::write_click_to_element, kind, object);
        return;
    }
    case core::mailto: {
        editing::CEmailLink dialog(dialogs, document_kind, object.image, object.anchor);
        edit_link(view, dialog, &editing::CEmailLink::write_email_link_element, kind, object);
        return;
    }
    case core::sendfriend: {
        editing::CSendFriendPropsDlg dialog(dialogs, document_kind, object.image, object.anchor);
        edit_link(view, dialog, &editing::CSendFriendPropsDlg::write_send_friend_element, kind, object);
        return;
    }
    default: // a Flash file has no dialog
        return;
    }
}

}

void OnObjectProperties(CWizardView& view, AppContext& context, CTalverinDocManager& manager,
    const editing::ObjectDialogContext& dialogs)
{
    const auto pair = view.GetHTMLDocument();
    // Without an editing document the command does nothing.
    if (!pair.document)
        return;
    auto pointed = object_at_point(view);
    // A paragraph inside a placeholder div opens that click-to-talk dialog first, and a cancel
    // ends the command. After OK, the pointed object is read again so the checks below see the
    // page as rewritten.
    if (is_tag(pointed.element, "P")) {
        if (lies_in(pointed.element, editing::find_c2t_form_div(pair)) && !edit_click_to_talk_form(context, pair))
            return;
        if (lies_in(pointed.element, editing::find_c2t_button_div(pair)) && !edit_click_to_talk_button(context, pair))
            return;
        pointed = object_at_point(view);
    }

    int area_kind = 0;
    std::string href;
    std::string alt;
    html::element_ptr area;
    if (HitTestImageMap(view, area_kind, href, alt, &area)) {
        if (href.ends_with('/'))
            href.pop_back();
        switch (area_kind) {
        case core::hyperlink:
        case core::clickto:
            edit_link_area(context, manager, area, area_kind, href, alt);
            break;
        case core::pullfile:
            edit_pull_file_area(view, context, manager, area, href, alt);
            break;
        case core::mailto:
            edit_mail_to_area(context, area, href, alt);
            break;
        default:
            break;
        }
        return;
    }

    // An element without an id gives kind unknown.
    int kind = pointed.has_id() ? pointed.id.kind : core::unknown;
    editing::marked_object object;
    // The object the menu was opened on is the one meant: a click on a picture leaves the
    // caret where it was, maybe in another object. Without one, the object at the selection.
    bool found = false;
    if (pointed.has_id()) {
        object = object_by_name(pair, pointed.id);
        found = object.anchor || object.image;
    }
    // The selection is searched only when the pointed kind is unknown, picture or pull file. A
    // named object that is missing from the page ends here for other kinds.
    if (!found && (kind == core::unknown || kind == core::picture || kind == core::pullfile))
        found = editing::find_object_at_selection(pair, object);
    // Last resort: when the pointed kind is picture, a selected IMG is edited as a bare picture.
    if (!found) {
        html::element_ptr selected;
        std::string tag_name;
        view.GetSelectionElement(selected, tag_name);
        if (kind != core::picture || !is_tag(selected, "IMG"))
            return;
        object = {};
        object.image = selected;
    }
    // The kind of an unnamed object is inferred from the elements found.
    if (kind == core::unknown)
        kind = editing::get_element_object_kind(object.image, object.anchor);
    edit_marked_object(view, dialogs, pair, kind, object);
}

void OnUpdateObjectProperties(CWizardView& view, platform::ui::CmdUI& ui)
{
    const auto pointed = object_at_point(view);
    // A named object decides the state on its own, even when its element is not found in the page.
    if (pointed.has_id()) {
        ui.Enable(pointed.id.kind != core::flashfile);
        return;
    }
    html::element_ptr selected;
    std::string tag_name;
    view.GetSelectionElement(selected, tag_name);
    // Without a control selection, the text range's parent element is used.
    if (!selected) {
        const auto pair = view.GetHTMLDocument();
        const auto range = editing::get_selection_text_range(pair);
        selected = range ? range->parent_element() : nullptr;
    }
    // An OBJECT anywhere above the selection enables the command before any map test.
    for (auto element = selected; element; element = element->parent()) {
        if (is_tag(element, "OBJECT")) {
            ui.Enable(true);
            return;
        }
    }
    int kind = 0;
    std::string href;
    std::string alt;
    // The hit test gets no area pointer because only its result is needed.
    ui.Enable(HitTestImageMap(view, kind, href, alt, nullptr));
}

}
