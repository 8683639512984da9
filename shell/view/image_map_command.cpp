/*
 * Edits the image map of a picture on the page with an external map editor and rebuilds the page's
 * MAP from the result. OnEditImageMap offers the known pictures that the page shows and collects
 * the chosen picture's current AREA elements. It writes them to a temporary map file and runs the
 * editor hidden, waiting for it to exit. When the file comes back changed, each area's link is
 * matched to, or registered as, one of the message's objects. The old MAP is then removed and a
 * new one, under a name no other map uses, is inserted before the picture.
 */
#include "shell/view/image_map_command.h"

#include "broadcast/child/run_hidden_and_wait.h"
#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/url/file_url.h"
#include "core/url/mailto.h"
#include "core/vocab/object_names.h"
#include "imagemap/map_file.h"
#include "platform/files/atomic_write.h"
#include "shell/app_context.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/link_dialogs/link_dialogs.h"
#include "shell/view/talverin_view.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace shell {

namespace {

bool is_name_character(char c)
{
    // Characters kept in a map name; image_map_name replaces every other character with '_'.
    return core::is_ascii_letter(c) || core::is_ascii_digit(c) || c == '_' || c == '-';
}

std::string attribute_of(const html::element_ptr& element, std::string_view name)
{
    html::value value;
    // A missing attribute reads as empty text.
    if (element->get_attribute(name, value) != html::S_OK)
        return {};
    return value.to_text();
}

// The MAP element of that name (case counts, as a "usemap" reference does); null for none.
html::element_ptr find_map(const html::document& page, std::string_view name)
{
    // Every MAP in the document is searched, not only one beside the picture.
    const auto all = page.all();
    const auto maps = all ? all->tags("MAP") : nullptr;
    for (long i = 0; maps && i < maps->length(); ++i) {
        auto map = maps->item(i);
        // Names match without regard to case, as the hit test matches a picture's usemap.
        if (map && core::equal_ignoring_case(attribute_of(map, "name"), name))
            return map;
    }
    return nullptr;
}

// The picture's side in pixels as its attribute gives it; 0 for none or a share of the page
// ("50%"), which leaves the side to the picture itself.
int pixel_size(html::element& picture, const char* side)
{
    html::value value;
    picture.get_attribute(side, value);
    const auto text = value.to_text();
    // For example, width="50%" gives 0 and "120" gives 120; a negative reading is clamped to 0.
    if (text.find('%') != std::string::npos)
        return 0;
    return std::max(imagemap::read_coord(text), 0);
}

std::string read_whole_file(const std::string& path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    // `found` reports whether the file opened; an empty file that exists still counts as found.
    found = static_cast<bool>(in);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr unsigned IDS_IMAGE_MAP_EDITOR_FAILED = 298; // "The image map editor could not be started:\n%1"

}

std::string image_map_name(std::string_view picture_path)
{
    const auto dot = picture_path.rfind('.');
    const auto stem_end = dot == std::string_view::npos ? picture_path.size() : dot;
    // Worked example: "/tmp/m/logo.jpeg" has stem "logo" after the last '/', and the first three
    // extension letters are added, giving "logo_jpe". A backslash is no separator: in "C:\a\b.gif"
    // the ':' and '\' become '_', giving "C__a_b_gif".
    const auto separator = picture_path.substr(0, stem_end).find_last_of("/= ");
    const auto stem_start = separator == std::string_view::npos ? 0 : separator + 1;
    std::string name(picture_path.substr(stem_start, stem_end - stem_start));
    if (dot != std::string_view::npos)
        name += "_" + std::string(picture_path.substr(dot + 1, 3));
    for (auto& c : name) {
        if (!is_name_character(c))
            c = '_';
    }
    return name;
}

std::string picture_path_of(std::string_view source, std::string_view page_folder)
{
    // Decoding first lets an encoded "file:" URL be recognised. A relative source is joined to the
    // folder, so "img/a.gif" in "/tmp/m" gives "/tmp/m/img/a.gif".
    const std::string decoded = core::percent_decode(source);
    if (core::starts_with_ignoring_case(decoded, "file:"))
        return core::FileUrlToPath(decoded);
    if (decoded.starts_with("/") || page_folder.empty())
        return decoded;
    return std::string(page_folder) + "/" + decoded;
}

area_address normalise_area_address(std::string_view href)
{
    area_address normal;
    normal.address = core::percent_decode(href);
    if (core::starts_with_ignoring_case(normal.address, "file:"))
        normal.address = core::FileUrlToPath(normal.address);
    // A file's path is as local as its "file:" URL: the file goes with the message.
    normal.local = !is_internet_address(normal.address);
    if (normal.address.size() > 1 && normal.address.back() == '/')
        normal.address.pop_back();
    return normal;
}

std::string map_markup(std::string_view name, const std::vector<page_area>& areas)
{
    std::string markup = "<map name=\"";
    markup += core::escape_attribute_value(name, '"', core::escape_mode::exact);
    markup += "\">";
    for (const auto& area : areas)
        markup += imagemap::write_area_tag(area.record, area.quorbis_id);
    return markup + "</map>";
}

// The command: the picture chosen, its map handed to the editor, the edited map taken back.
void CTalverinView::OnEditImageMap()
{
    auto pair = GetHTMLDocument();
    auto* documents = manager();
    auto& context = this->context();
    auto* queue = context.services.ui.ui_queue();
    // Without a document, a document manager, or a UI queue to wait on the editor with, the
    // command does nothing.
    if (!pair.document || !documents || !queue)
        return;
    const auto all = pair.document->all();
    const auto pictures = all ? all->tags("IMG") : nullptr;
    if (!pictures)
        return;
    auto source_of = [](const html::element_ptr& picture) { return core::percent_decode(attribute_of(picture, "src")); };

    // The known pictures that the page shows, by title.
    CChooseImgDialog chooser(context.services.dialogs.get(CChooseImgDialog::IDD), context.services.ui);
    // Only titles of record 0's pictures that occur in some IMG's src (case ignored) are offered.
    // The break lists a title once even when several IMGs show it.
    for (const auto& [number, record] : documents->dictionary().known(0).pictures) {
        const auto title = get_object_title(record);
        for (long i = 0; !title.empty() && i < pictures->length(); ++i) {
            if (core::find_ignoring_case(source_of(pictures->item(i)), title) != std::string::npos) {
                chooser.choices.push_back(title);
                break;
            }
        }
    }
    if (chooser.DoModal() != platform::ui::IDOK || chooser.selected.empty())
        return;
    html::element_ptr picture;
    // The first IMG in document order whose src contains the selected title is the one edited.
    for (long i = 0; !picture && i < pictures->length(); ++i) {
        if (core::find_ignoring_case(source_of(pictures->item(i)), chooser.selected) != std::string::npos)
            picture = pictures->item(i);
    }
    if (!picture)
        return;

    const auto picture_path = picture_path_of(attribute_of(picture, "src"), documents->GetTempFolder());
    const auto name = image_map_name(picture_path);
    auto& clicktos = documents->dictionary().known(0).clicktos;

    // The old map, a click-to's page shown as its target.
    std::vector<imagemap::area_record> old_areas;
    auto usemap = attribute_of(picture, "usemap");
    // Only a usemap of the form "#name" finds the old map; otherwise the editor starts with no
    // areas.
    const auto old_map = usemap.starts_with("#") ? find_map(*pair.document, std::string_view(usemap).substr(1)) : nullptr;
    if (old_map) {
        const auto children = old_map->children();
        for (long i = 0; children && i < children->length(); ++i) {
            auto area = children->item(i);
            if (!area || !core::equal_ignoring_case(area->tag_name(), "AREA"))
                continue;
            imagemap::area_record record {imagemap::area_shape(attribute_of(area, "shape")), attribute_of(area, "coords"),
                attribute_of(area, "alt"), attribute_of(area, "href"), imagemap::kind_from_word(attribute_of(area, "qbo"))};
            // A known click-to's href is replaced by its target, so the editor shows the page it
            // leads to. An unknown id or a different kind keeps the href.
            if (record.kind == imagemap::click_to) {
                const auto id = core::parse_object_id(attribute_of(area, "quorbis_id"));
                if (auto known = clicktos.find(id.number); id.kind == core::clickto && known != clicktos.end())
                    record.href = known->second.target;
            }
            old_areas.push_back(std::move(record));
        }
    }
    const auto handed = imagemap::write_map_file(old_areas);
    core::file_path map_file = core::temp_file_path_init(0, "", "htm", true);
    if (const auto error = platform::files::atomic_replace(map_file.path(), handed, 0600)) {
        context.services.ui.message_box(IDS_IMAGE_MAP_EDITOR_FAILED, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION,
            {map_file.path() + ": " + error.message()});
        return;
    }

    const auto result = broadcast::run_hidden_and_wait(*queue, context.services.ui, context.kestrom_program,
        {"-i" + picture_path, "-f" + map_file.path(), "-w" + std::to_string(pixel_size(*picture, "width")),
            "-h" + std::to_string(pixel_size(*picture, "height"))});
    TRACE_LOG("CTalverinView::OnEditImageMap() -- %s ran: %s, exit %d\n", context.kestrom_program.c_str(),
        result.started ? "started" : result.error.c_str(), result.exit_code);
    // Only a failure to start is reported; the exit code is only logged, and the file is read
    // regardless.
    if (!result.started) {
        context.services.ui.message_box(IDS_IMAGE_MAP_EDITOR_FAILED, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, {result.error});
        return;
    }
    bool found = false;
    const auto edited = read_whole_file(map_file.path(), found);
    if (!found || edited == handed)
        return; // not saved: the page stays as it was

    // The new map's areas, each link registered with the message's objects.
    auto& dictionary = documents->dictionary();
    auto& counters = context.object_counters;
    std::vector<page_area> areas;
    for (auto& record : imagemap::read_map_bytes(edited).records) {
        page_area area {std::move(record), {}};
        auto& link = area.record;
        // An area with no href or no kind is kept as the editor wrote it, without a quorbis_id.
        if (link.href.empty() || !link.has_kind()) {
            areas.push_back(std::move(area));
            continue;
        }
        const auto normal = normalise_area_address(link.href);
        const std::string& address = normal.address;
        const bool local = normal.local;
        const int kind = imagemap::object_kind_of(link.kind);
        switch (link.kind) {
        case imagemap::hyperlink:
        case imagemap::mail_to:
            // Hyperlinks and mail-tos always take a fresh number; they are never matched against
            // existing objects.
            area.quorbis_id = core::make_object_name(counters, kind, counters.next(kind));
            break;
        case imagemap::click_to: {
            auto known = std::find_if(clicktos.begin(), clicktos.end(),
                [&](const auto& entry) { return core::equal_ignoring_case(entry.second.target, address); });
            // A click-to whose target matches a known one (case ignored) reuses that number and
            // takes its file source as href; negative numbers are never reused.
            if (known != clicktos.end() && known->first >= 0) {
                link.href = known->second.file.source;
                area.quorbis_id = core::make_object_name(counters, kind, known->first);
                break;
            }
            const auto number = counters.next(kind);
            area.quorbis_id = core::make_object_name(counters, kind, number);
            // If UpdateClickTo gives nothing, the href stays the edited address, but the new id is
            // kept.
            if (auto made = dictionary.UpdateClickTo(0, "", address, "", link.alt, 0, number))
                link.href = made->file.source;
            break;
        }
        case imagemap::pull_file: {
            auto& pullfiles = dictionary.known(0).pullfiles;
            // Pull files match by exact source, unlike the case-ignoring click-to match.
            auto known = std::find_if(pullfiles.begin(), pullfiles.end(),
                [&](const auto& entry) { return entry.second.file.source == address; });
            if (known != pullfiles.end() && known->first >= 0) {
                area.quorbis_id = core::make_object_name(counters, kind, known->first);
                break;
            }
            const auto number = counters.next(kind);
            area.quorbis_id = core::make_object_name(counters, kind, number);
            // A new pull file is recorded as local (0) or remote (1), and its download starts at
            // once under the new number.
            if (auto made = dictionary.UpdatePullFile(0, address, local ? 0 : 1, "", link.alt, 1, 0, number)) {
                link.href = made->file.source;
                StartPullFileDownload(made->file.source.str(), made->picture.source.str(), address, "", number, local, false);
            }
            break;
        }
        default:
            break;
        }
        areas.push_back(std::move(area));
    }

    // The old map goes wherever it stood. A map of the new name still there is another
    // picture's (its file gives the same name): it stays, and this map takes a name of its
    // own. The new map stands right before the picture.
    if (old_map)
        old_map->put_outer_html("");
    // Removing the old map first frees its name, so a map that carried the derived name can take
    // it again.
    std::string map_name = name;
    // For example, with "logo_jpe" taken, "logo_jpe_2" and then "logo_jpe_3" are tried until no
    // map has the name.
    for (int n = 2; find_map(*pair.document, map_name); ++n)
        map_name = name + "_" + std::to_string(n);
    picture->set_attribute("usemap", html::value("#" + map_name), 1);
    picture->insert_adjacent_html(html::adjacency::before_begin, map_markup(map_name, areas));
    // Marking the document modified makes the rebuilt map part of what gets saved.
    if (auto* document = GetDocument())
        document->SetModifiedFlag(true);
}

}
