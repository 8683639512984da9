#include "shell/lite/object_identity.h"

#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/url/file_url.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/object_names.h"
#include "editing/document/editing_commands.h"
#include "editing/document/marked_objects.h"
#include "html/attribute_text.h"
#include "platform/ui/ui_host.h"
#include "shell/app_context.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/lite/image_map_hit_test.h"
#include "shell/lite/pointed_object.h"
#include "shell/view/wizard_view.h"

namespace shell {

namespace {

constexpr unsigned IDS_IDENTITY_CHANGED = 1139;      // "Object's identity was changed to %s"
constexpr unsigned IDS_HYPERLINK = 1169;             // "Hyperlink"
constexpr unsigned IDS_CLICKTO = 1170;               // "Clickto"
constexpr unsigned IDS_ALL_TO_CLICKTOS = 1180;       // "All Hyperlinks were changed to Clicktos"
constexpr unsigned IDS_NOTHING_TO_CHANGE = 1181;     // "Nothing to change in this document"
constexpr unsigned IDS_ALL_TO_HYPERLINKS = 1182;     // "All Clicktos were changed to Hyperlinks"
constexpr const char* id_attribute = "quorbis_id";

// The A elements of the page in document order.
html::collection_ptr links_of(CWizardView& view)
{
    auto pair = view.GetHTMLDocument();
    html::collection_ptr all;
    if (!editing::get_all_elements(pair, all) || !all)
        return nullptr;
    return all->tags("A");
}

// The A that carries the object's id; null when the page has none.
html::element_ptr link_of(CWizardView& view, std::string_view id)
{
    auto links = links_of(view);
    for (long i = 0, n = links ? links->length() : 0; i < n; ++i) {
        auto link = links->item(i);
        if (attribute_text(link, id_attribute) == id)
            return link;
    }
    return nullptr;
}

// The click-to and hyperlink tables of the view's document kind: 0 for the HTML message,
// 1 for the HTML-lite message, else 2.
int table_kind(CWizardView& view)
{
    const int kind = view.GetDocumentKind();
    return kind >= 0 && kind <= 2 ? kind : 2;
}

// One link object to the other kind; false when nothing changed.
bool convert(CWizardView& view, AppContext& context, CTalverinDocManager& manager, const std::string& id)
{
    const auto object = core::parse_object_id(id);
    if (object.kind != core::clickto && object.kind != core::hyperlink)
        return false;
    auto link = link_of(view, id);
    if (!link)
        return false;
    auto& clicktos = manager.dictionary().known(table_kind(view)).clicktos;
    const int new_kind = object.kind == core::clickto ? core::hyperlink : core::clickto;
    std::string href;
    std::int32_t number = 0;
    if (object.kind == core::clickto) {
        auto record = clicktos.find(object.number);
        if (record == clicktos.end())
            return false;
        // The record stays known, though no longer saved (the page no longer names it): an
        // Undo brings the click-to back, and it finds its target and page again.
        href = record->second.target;
        number = context.object_counters.next(new_kind);
    } else {
        // A link without an address (a named anchor's words) or to a place in the page has
        // nowhere for a click-to page to go.
        const auto written = attribute_text(link, "href");
        const auto address = core::trim_view(written);
        if (address.empty() || address.front() == '#')
            return false;
        const auto target = clickto_target_of_href(written);
        number = context.object_counters.next(new_kind);
        std::string text;
        (void)link->inner_text(text);
        auto made = manager.dictionary().UpdateClickTo(table_kind(view), text, target, {}, {}, 0, number);
        if (!made) {
            TRACE_LOG("CHTMLLiteWizardView -- no click-to page for %s\n", target.c_str());
            return false;
        }
        href = made->file.source;
    }
    const auto name = core::make_object_name(context.object_counters, new_kind, number);
    (void)link->set_attribute("href", html::value(href));
    (void)link->set_attribute(id_attribute, html::value(name));
    // A picture inside the link carries the object's id too.
    html::collection_ptr inside = link->all();
    for (long i = 0, n = inside ? inside->length() : 0; i < n; ++i) {
        auto element = inside->item(i);
        if (attribute_text(element, id_attribute) == id)
            (void)element->set_attribute(id_attribute, html::value(name));
    }
    return true;
}

std::string text_of(AppContext& context, unsigned id)
{
    try {
        return context.services.ui.strings().text(id);
    } catch (const std::exception&) {
        return {};
    }
}

void OnChangeIdentity(CWizardView& view, AppContext& context, CTalverinDocManager& manager)
{
    const auto pointed = object_at_point(view);
    const auto& id = pointed.id_text;
    const auto object = pointed.id;
    if (id.empty() || (object.kind != core::clickto && object.kind != core::hyperlink))
        return;
    platform::ui::WaitCursor wait(context.services.ui);
    if (!convert(view, context, manager, id))
        return;
    auto text = text_of(context, IDS_IDENTITY_CHANGED);
    const auto became = text_of(context, object.kind == core::clickto ? IDS_HYPERLINK : IDS_CLICKTO);
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, became);
    context.services.ui.message_box(text, platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION);
}

void OnConvertAll(CWizardView& view, AppContext& context, CTalverinDocManager& manager, int from_kind)
{
    platform::ui::WaitCursor wait(context.services.ui);
    int converted = 0;
    // The ids first: each conversion renames its link.
    std::vector<std::string> ids;
    auto links = links_of(view);
    for (long i = 0, n = links ? links->length() : 0; i < n; ++i) {
        auto id = attribute_text(links->item(i), id_attribute);
        if (!id.empty() && core::parse_object_id(id).kind == from_kind)
            ids.push_back(std::move(id));
    }
    for (const auto& id : ids)
        converted += convert(view, context, manager, id) ? 1 : 0;
    const unsigned said = converted == 0 ? IDS_NOTHING_TO_CHANGE
        : from_kind == core::hyperlink   ? IDS_ALL_TO_CLICKTOS
                                         : IDS_ALL_TO_HYPERLINKS;
    context.services.ui.message_box(said, platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION);
}

void OnUpdateChangeIdentity(CWizardView& view, platform::ui::CmdUI& ui)
{
    const auto object = object_at_point(view).id;
    if (object.kind == core::clickto || object.kind == core::hyperlink) {
        ui.Enable(true);
        return;
    }
    html::element_ptr selected;
    std::string tag_name;
    view.GetSelectionElement(selected, tag_name);
    int kind = 0;
    std::string href;
    std::string alt;
    ui.Enable(core::equal_ignoring_case(tag_name, "IMG") && HitTestImageMap(view, kind, href, alt, nullptr)
        && kind == core::clickto);
}

}

std::string clickto_target_of_href(std::string_view href)
{
    auto target = core::FileUrlToPath(core::DecodeUrlEscapes(href));
    if (!target.empty() && target.back() == '/')
        target.pop_back();
    return target;
}

void register_identity_commands(CWizardView& view, AppContext& context, CTalverinDocManager* manager)
{
    auto& router = view.commands();
    router.on_command(ID_CHANGE_IDENTITY, [&view, &context, manager](int) {
        if (manager)
            OnChangeIdentity(view, context, *manager);
    });
    router.on_update(ID_CHANGE_IDENTITY, [&view, manager](platform::ui::CmdUI& ui) {
        if (!manager) {
            ui.Enable(false);
            return;
        }
        OnUpdateChangeIdentity(view, ui);
    });
    router.on_command(ID_HYPERLINKS_TO_CLICKTOS, [&view, &context, manager](int) {
        if (manager)
            OnConvertAll(view, context, *manager, core::hyperlink);
    });
    router.on_command(ID_CLICKTOS_TO_HYPERLINKS, [&view, &context, manager](int) {
        if (manager)
            OnConvertAll(view, context, *manager, core::clickto);
    });
}

}
