/*
 * Keeps, for each of the three document kinds, the managed objects known to the open message and
 * those its body refers to, and answers the body scanner's callbacks. Dialog edits create or
 * change records through ConversionServices, which copies files into the working folder or
 * rewrites records in place. Flash, pull-file and click-to edits keep the version they replaced,
 * and follow_link_file and follow_flash_movie bring back whichever version the page names. Scans
 * bracketed by begin_scan and end_scan look pictures up by source through a shared index.
 * SetAside, PutBack and Discard move all records and push files out and back.
 */
#include "shell/documents/object_dictionary.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/url/url_text.h"
#include "core/vocab/pull_placeholders.h"
#include "objects/object_file_name.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace shell {

namespace {

// Pull-file records keep their title and source in their file part; these overloads let the
// templates below read either record shape.
const shared_text& title_of(const object_record& record) { return record.title; }
const shared_text& title_of(const pullfile_record& record) { return record.file.title; }
const shared_text& source_of(const object_record& record) { return record.source; }
const shared_text& source_of(const pullfile_record& record) { return record.file.source; }

// An edit that gave the object another file keeps the version it replaced: the page may
// name that file again after an Undo.
template <class Record>
void keep_replaced(std::map<std::int32_t, std::vector<Record>>& replaced, std::int32_t id, Record before, const Record& now)
{
    // Only a change of source counts: an edit of the text alone keeps no version. Example: a movie
    // moved from a.swf to b.swf pushes the a.swf record under its id.
    if (source_of(now) != source_of(before))
        replaced[id].push_back(std::move(before));
}

// The replaced version of the record that names `file_name` becomes the known one, the
// known one taking its place among the replaced (a Redo may name it again).
template <class Record>
void take_version_named(std::map<std::int32_t, Record>& known, std::map<std::int32_t, std::vector<Record>>& replaced,
    std::int32_t id, std::string_view file_name)
{
    auto current = known.find(id);
    auto versions = replaced.find(id);
    // Nothing changes when the id has no known record, has no replaced versions, or its known
    // record already carries that title.
    if (current == known.end() || versions == replaced.end() || title_of(current->second) == file_name)
        return;
    auto& list = versions->second;
    auto named = std::find_if(list.begin(), list.end(), [&](const Record& r) { return title_of(r) == file_name; });
    // A swap rather than a copy: the record the page no longer names stays in the list at the same
    // spot, so a later Redo naming it finds it again. With no version of that title nothing
    // changes.
    if (named != list.end())
        std::swap(current->second, *named);
}

const char* found_word(bool found)
{
    // Fills the "%s" of the trace messages, which then read "was  found" or "was not found".
    return found ? "" : "not";
}

std::string attribute(const core::CHTMLTag& element, std::string_view name)
{
    std::string value;
    element.GetAttributes().GetValue(name, value);
    return value;
}

std::int32_t pulled_flag(std::string_view source)
{
    // 1 for a source that is a file link, 0 for anything else; the record constructors take it as
    // their pulled value.
    return core::IsFileLink(source) ? 1 : 0;
}

template <class Record>
void store(std::map<std::int32_t, Record>& map, std::int32_t id, Record record)
{
    // insert_or_assign: a record already stored under the id is replaced, not kept.
    map.insert_or_assign(id, std::move(record));
}

}

ObjectDictionary::ObjectDictionary(ConversionServices& conversion, std::string working_folder)
    : conversion_(conversion), working_folder_(std::move(working_folder))
{
}

ObjectDictionary::~ObjectDictionary()
{
    // Only the push files still held are removed; those handed out by SetAside go with the
    // set_aside value.
    ClearPushFiles();
}

std::string ObjectDictionary::resolve_object_source(const std::string& source) const
{
    // An empty source stays empty rather than naming the working folder.
    if (source.empty())
        return source;
    // The query string is dropped first. Example: "pic.gif?v=2" becomes "pic.gif", which has no
    // '/', '\' or ':', so it is taken as a bare name and placed in the working folder through
    // object_file_name. A source holding any of those characters is kept as it is.
    auto resolved = core::StripQueryString(source);
    if (resolved.find_first_of("/\\:") == std::string::npos)
        resolved = core::path_combine(working_folder_, object_file_name(resolved));
    return resolved;
}

std::optional<picture_record> ObjectDictionary::UpdatePicture(int kind, const std::string& source,
    const std::string& text, std::int32_t pulled, std::int32_t id)
{
    auto& pictures = known(kind).pictures;
    auto found = pictures.find(id);
    if (found == pictures.end()) {
        auto record = construct_picture_record_from_source(source, text, pulled);
        // A pulled picture (pulled non-zero) is not copied. When the copy of an unpulled one fails
        // nothing is stored, so a retry with the same id takes the new-record path again.
        if (pulled == 0 && !conversion_.copy_object_file(record, working_folder_))
            return std::nullopt;
        store(pictures, id, record);
        return record;
    }
    // An existing picture is rewritten in place with its source resolved against the working
    // folder. Pictures keep no replaced versions, since replaced_records has no picture map.
    if (!conversion_.update_picture_record(found->second, resolve_object_source(source), text, pulled, working_folder_))
        return std::nullopt;
    return found->second;
}

std::optional<flash_record> ObjectDictionary::UpdateFlashFile(int kind, const std::string& source,
    std::int32_t pulled, std::int32_t id)
{
    auto& flashfiles = known(kind).flashfiles;
    auto found = flashfiles.find(id);
    if (found == flashfiles.end()) {
        auto record = construct_flash_record_from_source(source, pulled);
        if (pulled == 0 && !conversion_.copy_object_file(record, working_folder_))
            return std::nullopt;
        store(flashfiles, id, record);
        return record;
    }
    // The copy is taken before the update changes the stored record in place, so keep_replaced can
    // compare the old source with the new one.
    auto before = found->second;
    if (!conversion_.update_flash_record(found->second, resolve_object_source(source), pulled, working_folder_))
        return std::nullopt;
    keep_replaced(replaced_.at(static_cast<std::size_t>(kind)).flashfiles, id, std::move(before), found->second);
    return found->second;
}

std::optional<pullfile_record> ObjectDictionary::UpdatePullFile(int kind, const std::string& source,
    std::int32_t pulled, const std::string& picture_source, const std::string& picture_text,
    std::int32_t picture_pulled, std::int32_t show_size, std::int32_t id)
{
    auto& pullfiles = known(kind).pullfiles;
    auto found = pullfiles.find(id);
    if (found == pullfiles.end()) {
        auto record = construct_pullfile_record_from_source(source, pulled, picture_source, picture_text,
            picture_pulled, show_size);
        // The pull file itself is copied whatever `pulled` is; only its picture's copy depends on
        // picture_pulled. Either failure stores nothing.
        if (!conversion_.copy_object_file(record.file, working_folder_))
            return std::nullopt;
        if (picture_pulled == 0 && !conversion_.copy_object_file(record.picture, working_folder_))
            return std::nullopt;
        store(pullfiles, id, record);
        return record;
    }
    auto before = found->second;
    if (!conversion_.update_clickto_record(found->second, resolve_object_source(source), pulled,
            resolve_object_source(picture_source), picture_text, picture_pulled, show_size, working_folder_))
        return std::nullopt;
    keep_replaced(replaced_.at(static_cast<std::size_t>(kind)).pullfiles, id, std::move(before), found->second);
    return found->second;
}

std::optional<clickto_record> ObjectDictionary::UpdateClickTo(int kind, const std::string& text,
    const std::string& target, const std::string& picture_source, const std::string& picture_text,
    std::int32_t picture_pulled, std::int32_t id)
{
    auto& clicktos = known(kind).clicktos;
    auto found = clicktos.find(id);
    if (found == clicktos.end()) {
        // The constructor asks for the click-to page through the callback, which can only hand
        // back text, so this flag carries a failure out. A failed page gives the constructor an
        // empty text, and nothing is stored afterward. When the callback runs more than once, the
        // last result decides.
        bool page_written = true;
        auto record = construct_clickto_record_from_target(true, target, picture_source, picture_text, picture_pulled,
            id, [&](std::string_view line, int number) {
                auto page = conversion_.write_clickto_page(line, number);
                page_written = page.has_value();
                return page.value_or(std::string());
            });
        // The file is moved rather than copied, and only once the page was written.
        if (!page_written || !conversion_.move_object_file(record, working_folder_))
            return std::nullopt;
        store(clicktos, id, record);
        return record;
    }
    auto before = found->second;
    if (!conversion_.change_clickto_object(found->second, id, target, text, picture_source, picture_text, picture_pulled,
            working_folder_))
        return std::nullopt;
    keep_replaced(replaced_.at(static_cast<std::size_t>(kind)).clicktos, id, std::move(before), found->second);
    return found->second;
}

void ObjectDictionary::begin_scan(int kind)
{
    // Only the outermost begin_scan builds the index, for its own kind; nested scans reuse it.
    // Example: begin_scan(0), begin_scan(2), end_scan, end_scan keep the kind-0 index throughout,
    // and kind-2 lookups by source use the linear search because scan_kind_ stays 0.
    if (scan_depth_++ > 0)
        return;
    scan_kind_ = kind;
    scan_index_ = std::make_unique<picture_source_index>(known(kind).pictures);
}

void ObjectDictionary::end_scan(int)
{
    // The kind argument is ignored: depth alone decides, and the index is dropped when the
    // outermost scan ends.
    if (--scan_depth_ == 0)
        scan_index_.reset();
}

bool ObjectDictionary::CopyPictureFromKnown(int kind, std::int32_t id, picture_map& target)
{
    const auto& pictures = known(kind).pictures;
    auto found = pictures.find(id);
    TRACE_LOG("Picture object id=%d was %s found in Dictionary\n", id, found_word(found != pictures.end()));
    if (found == pictures.end())
        return false;
    TRACE_LOG("Picture's title: %s\n", found->second.title.c_str());
    store(target, id, found->second);
    return true;
}

bool ObjectDictionary::CopyPictureBySourceFromKnown(int kind, std::string_view source, picture_map& target)
{
    const auto& pictures = known(kind).pictures;
    // The index answers only for the kind it was built on. Any other kind, or a lookup outside a
    // scan, searches the known pictures with first_picture_by_source.
    const auto id = scan_index_ && scan_kind_ == kind ? scan_index_->find(source) : first_picture_by_source(pictures, source);
    TRACE_LOG("Picture object id=%d was %s found in Dictionary\n", id.value_or(0), found_word(id.has_value()));
    if (!id)
        return false;
    // at() relies on the index naming only ids present in the known pictures; AddPicture keeps the
    // two in step by adding each new id to the index.
    const auto& record = pictures.at(*id);
    TRACE_LOG("Picture's title: %s\n", record.title.c_str());
    store(target, *id, record);
    return true;
}

bool ObjectDictionary::CopyFlashFromKnown(int kind, std::int32_t id, flash_map& target)
{
    const auto& flashfiles = known(kind).flashfiles;
    auto found = flashfiles.find(id);
    TRACE_LOG("Flashfile object id=%d was %s found in Dictionary\n", id, found_word(found != flashfiles.end()));
    if (found == flashfiles.end())
        return false;
    TRACE_LOG("Flashfile's pull source: %s\n", found->second.source.c_str());
    store(target, id, found->second);
    return true;
}

template <class Record>
bool ObjectDictionary::copy_linked_from_known(const std::map<std::int32_t, Record>& known_map, const char* word,
    std::int32_t id, std::map<std::int32_t, Record>& target, bool link)
{
    auto found = known_map.find(id);
    TRACE_LOG("%s object id=%d was %s found in Dictionary\n", word, id, found_word(found != known_map.end()));
    if (found == known_map.end())
        return false;
    TRACE_LOG("%s's title: %s; Picture's title: %s\n", word, found->second.file.title.c_str(),
        found->second.picture.title.c_str());
    auto record = found->second;
    // With `link`, only the copy is reset, not the known record. A failed reset leaves the target
    // untouched and returns false.
    if (link && !conversion_.reset_object_record(record))
        return false;
    store(target, id, std::move(record));
    return true;
}

bool ObjectDictionary::CopyPullFileFromKnown(int kind, std::int32_t id, pullfile_map& target, bool link)
{
    return copy_linked_from_known(known(kind).pullfiles, "Pullfile", id, target, link);
}

bool ObjectDictionary::CopyClickToFromKnown(int kind, std::int32_t id, clickto_map& target, bool link)
{
    return copy_linked_from_known(known(kind).clicktos, "Clickto", id, target, link);
}

void ObjectDictionary::AddPicture(int kind, std::int32_t id, picture_map& target, const core::CHTMLTag& element,
    bool also_known)
{
    std::string source;
    // SRC comes first, else BACKGROUND; an element with neither adds nothing.
    if (!element.GetAttributes().GetValue("SRC", source) && !element.GetAttributes().GetValue("BACKGROUND", source))
        return;
    TRACE_LOG("Adding new picture into dictionary.\n");
    // An id already used in the target moves past the largest one there. Example: target ids 3 and
    // 7, id 3 gives max(3, 7) + 1 = 8, and the record is stored, and also known, under 8.
    if (target.count(id) != 0)
        id = std::max(id, target.rbegin()->first) + 1;
    const auto record = construct_picture_record_from_source(source, attribute(element, "ALT"), pulled_flag(source));
    store(target, id, record);
    if (!also_known)
        return;
    store(known(kind).pictures, id, record);
    // The running scan's index learns the new id only when it indexes this kind, so source lookups
    // later in the same scan find the picture.
    if (scan_index_ && scan_kind_ == kind)
        scan_index_->add(id);
}

void ObjectDictionary::AddFlashFromObject(int kind, std::string_view object_text, std::int32_t id, flash_map& target,
    bool also_known)
{
    auto movie = conversion_.find_flash_movie(object_text);
    if (!movie)
        return;
    TRACE_LOG("Adding new flashfile into dictionary.\n");
    const auto record = construct_flash_record_from_source(*movie, pulled_flag(*movie));
    // Unlike AddPicture, a record already under the id in the target is overwritten.
    store(target, id, record);
    if (also_known)
        store(known(kind).flashfiles, id, record);
}

void ObjectDictionary::AddFlashFromLink(int kind, std::int32_t id, flash_map& target, const core::CHTMLTag& element,
    bool also_known)
{
    std::string source;
    if (!element.GetAttributes().GetValue("HREF", source))
        return;
    TRACE_LOG("Adding new flashfile into dictionary.\n");
    const auto record = construct_flash_record_from_source(source, pulled_flag(source));
    store(target, id, record);
    if (also_known)
        store(known(kind).flashfiles, id, record);
}

template <class Record>
std::optional<std::string> ObjectDictionary::linked_source(int kind, std::int32_t id,
    std::map<std::int32_t, Record>& target, const core::CHTMLTag& element, bool also_known, const char* word)
{
    const auto& name = element.GetName();
    // Element names compare without regard to case: "a", "Area" and "BGSound" all match.
    const bool link = core::equal_ignoring_case(name, "A") || core::equal_ignoring_case(name, "AREA");
    const bool sound = core::equal_ignoring_case(name, "BGSOUND");
    const auto& attributes = element.GetAttributes();
    std::string source;
    if (link)
        return attributes.GetValue("HREF", source) ? std::optional(source) : std::nullopt;
    if (sound) {
        // quorbis_src_bgsound wins over src when both are present.
        if (attributes.GetValue("quorbis_src_bgsound", source) || attributes.GetValue("src", source))
            return source;
        return std::nullopt;
    }
    // The picture inside a pull-file link completes the entry the link made.
    if (!core::equal_ignoring_case(name, "IMG") || !attributes.GetValue("SRC", source))
        return std::nullopt;
    // The IMG only completes an entry that the enclosing link made under the same id; a picture
    // with no such entry is ignored.
    auto entry = target.find(id);
    if (entry == target.end())
        return std::nullopt;
    TRACE_LOG("Adding new %s's picture into dictionary.\n", word);
    if (!conversion_.update_pullfile_record(entry->second, source, attribute(element, "ALT"), pulled_flag(source)))
        return std::nullopt;
    // With also_known the completed entry replaces the known record, so the known copy gains the
    // picture too; the record type picks the known map.
    if (also_known) {
        if constexpr (std::is_same_v<Record, clickto_record>)
            store(known(kind).clicktos, id, entry->second);
        else
            store(known(kind).pullfiles, id, entry->second);
    }
    // Nothing even after a successful update, so AddPullFile and AddClickTo do not overwrite the
    // completed entry with a bare link record.
    return std::nullopt;
}

void ObjectDictionary::AddPullFile(int kind, std::int32_t id, pullfile_map& target, const core::CHTMLTag& element,
    bool also_known)
{
    auto source = linked_source(kind, id, target, element, also_known, "pullfile");
    if (!source)
        return;
    TRACE_LOG("Adding new pullfile into dictionary.\n");
    const auto record = construct_pullfile_record_from_link(*source, pulled_flag(*source));
    store(target, id, record);
    if (also_known)
        store(known(kind).pullfiles, id, record);
}

void ObjectDictionary::AddClickTo(int kind, std::int32_t id, clickto_map& target, const core::CHTMLTag& element,
    bool also_known)
{
    auto source = linked_source(kind, id, target, element, also_known, "clickto");
    if (!source)
        return;
    TRACE_LOG("Adding new clickto into dictionary.\n");
    const auto record = construct_clickto_record_from_link(*source, pulled_flag(*source));
    store(target, id, record);
    if (also_known)
        store(known(kind).clicktos, id, record);
}

std::optional<std::string> ObjectDictionary::known_link_source(int kind, int object_kind, std::int32_t id)
{
    const auto& maps = known(kind);
    // object_kind 2 means pull files and 3 click-tos; any other value, including 1 for Flash
    // files, gives nothing.
    if (object_kind == 2) {
        auto found = maps.pullfiles.find(id);
        return found == maps.pullfiles.end() ? std::nullopt : std::optional(found->second.file.source.str());
    }
    if (object_kind == 3) {
        auto found = maps.clicktos.find(id);
        return found == maps.clicktos.end() ? std::nullopt : std::optional(found->second.file.source.str());
    }
    return std::nullopt;
}

void ObjectDictionary::follow_link_file(int kind, int object_kind, std::int32_t id, std::string_view file_name)
{
    auto& replaced = replaced_.at(static_cast<std::size_t>(kind));
    // The same numbering as known_link_source plus 1 for Flash files; other values do nothing.
    // replaced_.at throws std::out_of_range for a kind outside 0..2.
    if (object_kind == 1)
        take_version_named(known(kind).flashfiles, replaced.flashfiles, id, file_name);
    else if (object_kind == 2)
        take_version_named(known(kind).pullfiles, replaced.pullfiles, id, file_name);
    else if (object_kind == 3)
        take_version_named(known(kind).clicktos, replaced.clicktos, id, file_name);
}

void ObjectDictionary::follow_flash_movie(int kind, std::int32_t id, std::string_view object_text)
{
    // Only a movie whose record an edit replaced asks which movie the element names.
    if (!replaced_.at(static_cast<std::size_t>(kind)).flashfiles.contains(id))
        return;
    auto movie = conversion_.find_flash_movie(object_text);
    if (!movie)
        return;
    // The program names a movie it keeps with a query for the player ("?download=yes...").
    if (const auto end = movie->find("]?"); end != std::string::npos)
        movie->resize(end + 1);
    // resize(end + 1) keeps the "]" and drops the query, so "...]?download=yes" becomes "...]"
    // before its link file name is taken.
    follow_link_file(kind, 1, id, core::GetLinkFileName(*movie));
}

void ObjectDictionary::CollectReferencedObjects(int kind, std::string_view body, bool keep_recorded)
{
    auto& to = referenced(kind);
    // Without keep_recorded the kind's referenced set starts empty. With it, entries already there
    // stay, and matching pull files and click-tos are stored over them.
    if (!keep_recorded)
        to = {};
    const auto& from = known(kind);
    // One walk collects what follows each placeholder prefix up to the first "]": a title
    // without "]" is placed exactly when it is one of these texts.
    std::unordered_set<std::string_view> placed_titles;
    const auto prefix = core::pull_placeholder_prefix;
    // Searching again from at + 1 finds every occurrence, including one that starts inside the
    // previous one's text.
    for (auto at = body.find(prefix); at != std::string_view::npos; at = body.find(prefix, at + 1)) {
        const auto start = at + prefix.size();
        const auto close = body.find(']', start);
        // No "]" after this prefix means none after any later prefix either, so the walk can stop
        // here.
        if (close == std::string_view::npos)
            break;
        placed_titles.insert(body.substr(start, close - start));
    }
    // The set holds views into `body`, which outlives this call's use of them. A title containing
    // "]" can never equal a collected text, so it is searched for directly as prefix + title +
    // "]".
    auto placed = [&](std::string_view title) {
        if (title.find(']') == std::string_view::npos)
            return placed_titles.contains(title);
        return body.find(std::string(prefix).append(title).append("]")) != std::string_view::npos;
    };
    // Pictures and Flash files are collected only when the set was just emptied; with
    // keep_recorded they stay as already recorded.
    for (const auto& [id, record] : from.pictures) {
        if (!keep_recorded && placed(record.title))
            store(to.pictures, id, record);
    }
    for (const auto& [id, record] : from.flashfiles) {
        if (!keep_recorded && placed(record.title))
            store(to.flashfiles, id, record);
    }
    for (const auto& [id, record] : from.pullfiles) {
        if (placed(record.file.title))
            store(to.pullfiles, id, record);
    }
    for (const auto& [id, record] : from.clicktos) {
        if (placed(record.file.title))
            store(to.clicktos, id, record);
    }
}

void ObjectDictionary::CopyDictionaryFromHtml(int kind)
{
    // A copy first: for the HTML kind itself the source is one of the sets emptied.
    const object_maps html = known(0);
    // For kind 0 this assigns the HTML set to itself, and only the referenced set really changes.
    known(kind) = html;
    referenced(kind) = html;
    if (kind == 0)
        return;
    auto& to = referenced(kind);
    // Only the referenced copies lose their companion pictures; the known copies keep them. A
    // failed reset is only traced, and the record stays as copied.
    for (auto& [id, record] : to.pullfiles) {
        if (!conversion_.reset_object_record(record))
            TRACE_LOG("ObjectDictionary::CopyDictionaryFromHtml() -- pull file %d keeps its picture\n", id);
    }
    for (auto& [id, record] : to.clicktos) {
        if (!conversion_.reset_object_record(record))
            TRACE_LOG("ObjectDictionary::CopyDictionaryFromHtml() -- click-to %d keeps its picture\n", id);
    }
}

void ObjectDictionary::ClearPushFiles()
{
    // The records are needed to find the files, so the list is emptied only after each working
    // copy is removed.
    for (auto& record : push_files_)
        remove_working_copy(record);
    push_files_.clear();
}

ObjectDictionary::set_aside ObjectDictionary::SetAside()
{
    // std::exchange leaves each member default-constructed, so the dictionary is empty afterward.
    // No file is touched and the scan index is not reset.
    set_aside earlier {std::exchange(known_, {}), std::exchange(referenced_, {}), std::exchange(replaced_, {}),
        std::exchange(push_files_, {})};
    return earlier;
}

void ObjectDictionary::Discard(set_aside earlier)
{
    // Static: it removes only the set-aside push files' working copies, not those the dictionary
    // holds now.
    for (auto& record : earlier.push_files)
        remove_working_copy(record);
}

void ObjectDictionary::PutBack(set_aside earlier)
{
    // The current push files' working copies are removed first, because their records are
    // overwritten below and nothing else would lead to those files.
    ClearPushFiles();
    known_ = std::move(earlier.known);
    referenced_ = std::move(earlier.referenced);
    replaced_ = std::move(earlier.replaced);
    push_files_ = std::move(earlier.push_files);
}

}
