#pragma once

#include "core/markup/dtd_strict.h"
#include "core/markup/html_tag.h"
#include "core/vocab/object_names.h"
#include "objects/object_records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// What the scanner asks of the object dictionary: the document manager's operations of
// the same names, for the document kind given. Lookups answer whether the record was found
// and copied into the target map.
class BodyScanDictionary {
public:
    virtual ~BodyScanDictionary() = default;

    // Around each scan, nested ones too: meanwhile the known objects change only through
    // this interface, so a dictionary may index them for the scan's lookups.
    virtual void begin_scan(int /*kind*/) { }
    virtual void end_scan(int /*kind*/) { }

    virtual bool CopyPictureFromKnown(int kind, std::int32_t id, picture_map& target) = 0;
    virtual bool CopyPictureBySourceFromKnown(int kind, std::string_view source, picture_map& target) = 0;
    virtual bool CopyFlashFromKnown(int kind, std::int32_t id, flash_map& target) = 0;
    // is_link: the element is an "A" or "AREA", whose picture is recorded by its own element.
    virtual bool CopyPullFileFromKnown(int kind, std::int32_t id, pullfile_map& target, bool is_link) = 0;
    virtual bool CopyClickToFromKnown(int kind, std::int32_t id, clickto_map& target, bool is_link) = 0;

    virtual void AddPicture(int kind, std::int32_t id, picture_map& target, const core::CHTMLTag& element,
        bool also_to_known) = 0;
    // object_text: the OBJECT element with what it holds, up to its end tag.
    virtual void AddFlashFromObject(int kind, std::string_view object_text, std::int32_t id, flash_map& target,
        bool also_to_known) = 0;
    virtual void AddFlashFromLink(int kind, std::int32_t id, flash_map& target, const core::CHTMLTag& element,
        bool also_to_known) = 0;
    virtual void AddPullFile(int kind, std::int32_t id, pullfile_map& target, const core::CHTMLTag& element,
        bool also_to_known) = 0;
    virtual void AddClickTo(int kind, std::int32_t id, clickto_map& target, const core::CHTMLTag& element,
        bool also_to_known) = 0;

    // The source of the known pull file (object kind 2) or click-to (3) of that id.
    virtual std::optional<std::string> known_link_source(int kind, int object_kind, std::int32_t id) = 0;
    // A link names the file `file_name` for the Flash movie (object kind 1), pull file (2) or
    // click-to (3) of that id: when the known record names another file and a version an edit
    // replaced names this one (an Undo brought the link back), that version is the known one
    // again.
    virtual void follow_link_file(int /*kind*/, int /*object_kind*/, std::int32_t /*id*/, std::string_view /*file_name*/) { }
    // The same for the Flash movie of that id, by the movie its OBJECT element names.
    virtual void follow_flash_movie(int /*kind*/, std::int32_t /*id*/, std::string_view /*object_text*/) { }
};

// Flags of a scan.
enum body_scan_flags : unsigned {
    scan_normalise = 0x01,       // drop unknown elements, fix references, rewrite Flash movie sources
    scan_record = 0x02,          // record objects in the target maps
    scan_known_first = 0x04,     // look objects up among the known ones first; new ones join them
    scan_drop_handlers = 0x08,   // remove script event-handler attributes (not from SCRIPT)
    scan_redirector = 0x10,      // name the redirector in links that ask for it
    scan_keep_xmp = 0x40,        // pass XMP sections unchanged
    scan_keep_sources = 0x80,    // keep stored sources, bookmark text and the editing style block
};

// Where a scan hands its normalised body in pieces as it goes, so that no whole copy of it is
// held beside the body: `write` takes each next piece; `read_to`, when set, hears how far the
// walk has read (it never reads the body before that position again).
struct body_scan_output {
    std::function<void(std::string_view)> write;
    std::function<void(std::size_t)> read_to;
    std::size_t piece_size = 256 * 1024; // how much the walk gathers before handing it on
};

// Walks the HTML text of one message body element by element, writes a normalised copy and
// records the managed objects (elements with a "quorbis_id") through the dictionary.
class BodyScanner {
public:
    struct context {
        const core::CDTDStrict& dtd;      // empty when no declarations are loaded
        BodyScanDictionary& dictionary;
        std::string redirector_path;      // the program's, from its command line
        std::string pull_folder;          // the message's Pull_Files folder
        core::object_name_counters* counters = nullptr; // raised by every object number found
    };

    explicit BodyScanner(context given) : context_(std::move(given)) { }

    // ScanBodyObjects: the normalised body. Unless nested, the click-to pages of the click-to
    // map are scanned afterwards into the same picture, Flash and pull-file maps.
    std::string ScanBodyObjects(int kind, std::string_view body, picture_map& pictures, flash_map& flashfiles,
        pullfile_map& pullfiles, clickto_map& clicktos, unsigned flags, bool nested);
    std::string ScanBodyObjects(int kind, std::string_view body, object_maps& targets, unsigned flags, bool nested)
    {
        return ScanBodyObjects(kind, body, targets.pictures, targets.flashfiles, targets.pullfiles, targets.clicktos,
            flags, nested);
    }

    // The same scan with the normalised body handed to `output` in pieces.
    void ScanBodyObjects(int kind, std::string_view body, object_maps& targets, unsigned flags,
        const body_scan_output& output);

private:
    std::string scan(int kind, std::string_view body, picture_map& pictures, flash_map& flashfiles,
        pullfile_map& pullfiles, clickto_map& clicktos, unsigned flags, bool nested, const body_scan_output* output);

    context context_;
};

}
