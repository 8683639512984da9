/*
 * `recording_dictionary` stands in as a `BodyScanDictionary` for scanner tests. Every Copy method
 * reads the public `known` maps by id, and every Add method writes a bare record into the target
 * map. Each call is appended to `calls` as text, so a test can compare the order of calls.
 * `scan_in_pieces` drives `ScanBodyObjects` with a piece sink and a read-position callback. It
 * returns the joined pieces only if the positions never went backwards or past the body.
 */
#pragma once

#include "shell/documents/body_scanner.h"

#include <optional>
#include <string>
#include <vector>

namespace shell::testing {

// A dictionary that knows the objects it is given, adds what the scanner finds in the
// simplest way, and notes every call.
class recording_dictionary final : public BodyScanDictionary {
public:
    // Read by the Copy methods and `known_link_source`. `AddPicture` with `also` writes back into
    // it.
    object_maps known;
    // Each entry is the method's name followed by the id and any detail, in call order.
    std::vector<std::string> calls;

    bool CopyPictureFromKnown(int, std::int32_t id, picture_map& target) override
    {
        return copy(known.pictures, id, target, "CopyPictureFromKnown");
    }
    // Matches only equal sources, taking the lowest id first. It never matches on trailing
    // components.
    bool CopyPictureBySourceFromKnown(int, std::string_view source, picture_map& target) override
    {
        calls.push_back("CopyPictureBySourceFromKnown " + std::string(source));
        for (const auto& [id, record] : known.pictures) {
            if (record.source == source) {
                target[id] = record;
                return true;
            }
        }
        return false;
    }
    bool CopyFlashFromKnown(int, std::int32_t id, flash_map& target) override
    {
        return copy(known.flashfiles, id, target, "CopyFlashFromKnown");
    }
    bool CopyPullFileFromKnown(int, std::int32_t id, pullfile_map& target, bool is_link) override
    {
        return copy(known.pullfiles, id, target, is_link ? "CopyPullFileFromKnown link" : "CopyPullFileFromKnown");
    }
    bool CopyClickToFromKnown(int, std::int32_t id, clickto_map& target, bool is_link) override
    {
        return copy(known.clicktos, id, target, is_link ? "CopyClickToFromKnown link" : "CopyClickToFromKnown");
    }
    void AddPicture(int, std::int32_t id, picture_map& target, const core::CHTMLTag& element, bool also) override
    {
        std::string source;
        // Tries SRC, then BACKGROUND. With neither, the source stays empty and a record is still
        // stored.
        if (!element.GetAttributes().GetValue("SRC", source))
            element.GetAttributes().GetValue("BACKGROUND", source);
        calls.push_back("AddPicture " + std::to_string(id) + " " + source + (also ? " also" : ""));
        target[id] = construct_picture_record_from_source(source, "", 0);
        // Also storing the record in `known` lets later Copy calls in the same scan find it.
        if (also)
            known.pictures[id] = target[id];
    }
    void AddFlashFromObject(int, std::string_view object_text, std::int32_t id, flash_map& target, bool) override
    {
        calls.push_back("AddFlashFromObject " + std::to_string(id) + " " + std::string(object_text));
        target[id] = {};
    }
    void AddFlashFromLink(int, std::int32_t id, flash_map& target, const core::CHTMLTag&, bool) override
    {
        calls.push_back("AddFlashFromLink " + std::to_string(id));
        target[id] = {};
    }
    void AddPullFile(int, std::int32_t id, pullfile_map& target, const core::CHTMLTag& element, bool) override
    {
        calls.push_back("AddPullFile " + std::to_string(id) + " " + element.GetName());
        target[id] = {};
    }
    void AddClickTo(int, std::int32_t id, clickto_map& target, const core::CHTMLTag& element, bool) override
    {
        calls.push_back("AddClickTo " + std::to_string(id) + " " + element.GetName());
        target[id] = {};
    }
    // Kind 2 reads pull files and kind 3 reads click-tos. Any other kind, or a missing id, gives
    // nullopt.
    std::optional<std::string> known_link_source(int, int object_kind, std::int32_t id) override
    {
        if (object_kind == 2 && known.pullfiles.contains(id))
            return known.pullfiles.at(id).file.source.str();
        if (object_kind == 3 && known.clicktos.contains(id))
            return known.clicktos.at(id).file.source.str();
        return std::nullopt;
    }

private:
    template <class Map>
    bool copy(const Map& from, std::int32_t id, Map& target, const char* name)
    {
        calls.push_back(std::string(name) + " " + std::to_string(id));
        const auto found = from.find(id);
        if (found == from.end())
            return false;
        target[id] = found->second;
        return true;
    }
};

// A scan handing its result on in pieces of `piece_size`: the pieces joined, or nullopt when
// it told of a read position before one it had already passed, or past the body.
inline std::optional<std::string> scan_in_pieces(BodyScanner& scanner, std::string_view body, object_maps& targets,
    unsigned flags, std::size_t piece_size)
{
    std::string pieces;
    std::size_t read = 0;
    bool forward = true;
    scanner.ScanBodyObjects(0, body, targets, flags,
        {[&](std::string_view piece) { pieces += piece; },
            [&](std::size_t position) {
                // Once any position falls below the last one or beyond the body's size, `forward`
                // stays false. A repeated position is allowed.
                forward = forward && position >= read && position <= body.size();
                read = position;
            },
            piece_size});
    return forward ? std::optional<std::string>(std::move(pieces)) : std::nullopt;
}

}
