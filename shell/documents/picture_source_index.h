#pragma once

#include "objects/object_records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace shell {

// The picture a source names among a map's pictures: the first (lowest id) whose source is
// the text, else the first whose source holds the text as whole path components ("a.gif"
// is in "/p/a.gif", not in "/p/banana.gif"). Walks the map.
std::optional<std::int32_t> first_picture_by_source(const picture_map& pictures, std::string_view source);

// The same answers through an index of the map's pictures by source and by path component,
// for the lookups a body scan makes once per picture: flat tables, so that a scan adding
// many pictures spends no allocation on each. The map must outlive the index and change only
// by records stored through `add` (a record replaced under an id is passed to `add` again);
// entries of replaced records are passed over when a lookup meets them.
class picture_source_index {
public:
    explicit picture_source_index(const picture_map& pictures);
    ~picture_source_index();
    picture_source_index(const picture_source_index&) = delete;
    picture_source_index& operator=(const picture_source_index&) = delete;

    // The record stored under `id` is indexed.
    void add(std::int32_t id);
    std::optional<std::int32_t> find(std::string_view source);

private:
    class postings;

    std::optional<std::int32_t> first_with_source(std::string_view source);
    std::optional<std::int32_t> first_holding(std::string_view source);

    const picture_map& pictures_;
    std::unique_ptr<postings> by_source_;
    std::unique_ptr<postings> by_component_;
};

}
