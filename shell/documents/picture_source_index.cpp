#include "shell/documents/picture_source_index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace shell {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// The text stands in the path as whole components: it starts the path or follows a
// separator, and ends it or is followed by one.
bool holds_components(std::string_view path, std::string_view text)
{
    if (text.empty())
        return false;
    for (auto at = path.find(text); at != std::string_view::npos; at = path.find(text, at + 1)) {
        const auto end = at + text.size();
        if ((at == 0 || is_separator(path[at - 1])) && (end == path.size() || is_separator(path[end])))
            return true;
    }
    return false;
}

// Each component of the path between separators that is not empty.
template <class Visit>
void for_each_component(std::string_view path, Visit visit)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i]))
            continue;
        if (i > start)
            visit(path.substr(start, i - start));
        start = i + 1;
    }
}

std::optional<std::int32_t> first_holding_in(const picture_map& pictures, std::string_view source)
{
    for (const auto& [id, record] : pictures) {
        if (holds_components(record.source, source))
            return id;
    }
    return std::nullopt;
}

}

std::optional<std::int32_t> first_picture_by_source(const picture_map& pictures, std::string_view source)
{
    for (const auto& [id, record] : pictures) {
        if (record.source == source)
            return id;
    }
    return first_holding_in(pictures, source);
}

// Lists of pictures under texts, with nothing allocated per entry: the texts are copied into
// blocks that never move, the table of texts is one array searched by linear probing, and
// the entries of all lists share one array of links.
class picture_source_index::postings {
public:
    struct entry {
        const picture_record* record;
        std::int32_t id;
        std::int32_t next;
    };
    struct list {
        std::int32_t head = -1;
        std::int32_t tail = -1;
        std::int32_t count = 0;
        bool ascending = true; // every id appended was above the ones before
    };

    // The text's list; an empty one for a new text.
    list& of(std::string_view text)
    {
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        const auto hash = std::hash<std::string_view> {}(text);
        slot& found = slots_[place(text, hash)];
        if (!found.used) {
            found = {keep(text), hash, {}, true};
            ++used_;
        }
        return found.ids;
    }
    list* find(std::string_view text)
    {
        slot& found = slots_[place(text, std::hash<std::string_view> {}(text))];
        return found.used ? &found.ids : nullptr;
    }
    const entry& at(std::int32_t index) const { return entries_[static_cast<std::size_t>(index)]; }

    void append(list& ids, const picture_record& record, std::int32_t id)
    {
        const auto added = push(record, id, -1);
        if (ids.tail >= 0) {
            ids.ascending = ids.ascending && at(ids.tail).id < id;
            entries_[static_cast<std::size_t>(ids.tail)].next = added;
        } else {
            ids.head = added;
        }
        ids.tail = added;
        ++ids.count;
    }
    // Keeps the list in ascending order of ids, each id once.
    void insert_ordered(list& ids, const picture_record& record, std::int32_t id)
    {
        if (ids.head < 0 || at(ids.tail).id < id) {
            append(ids, record, id);
            return;
        }
        if (id < at(ids.head).id) {
            ids.head = push(record, id, ids.head);
            ++ids.count;
            return;
        }
        for (std::int32_t index = ids.head;; index = at(index).next) {
            if (at(index).id == id)
                return;
            const auto next = at(index).next;
            if (next < 0 || id < at(next).id) {
                entries_[static_cast<std::size_t>(index)].next = push(record, id, next);
                ++ids.count;
                return;
            }
        }
    }
    void drop_first(list& ids)
    {
        ids.head = at(ids.head).next;
        if (ids.head < 0)
            ids.tail = -1;
        --ids.count;
    }

private:
    struct slot {
        std::string_view text;
        std::size_t hash = 0;
        list ids;
        bool used = false;
    };
    static constexpr std::size_t block_size = 64 * 1024;

    std::size_t place(std::string_view text, std::size_t hash) const
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t index = hash & mask;
        while (slots_[index].used && (slots_[index].hash != hash || slots_[index].text != text))
            index = (index + 1) & mask;
        return index;
    }
    void grow()
    {
        std::vector<slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const slot& moved : old) {
            if (moved.used)
                slots_[place(moved.text, moved.hash)] = moved;
        }
    }
    std::string_view keep(std::string_view text)
    {
        if (text.size() > block_left_) {
            const std::size_t size = std::max(block_size, text.size());
            blocks_.push_back(std::make_unique<char[]>(size));
            block_at_ = blocks_.back().get();
            block_left_ = size;
        }
        char* const copy = block_at_;
        std::memcpy(copy, text.data(), text.size());
        block_at_ += text.size();
        block_left_ -= text.size();
        return {copy, text.size()};
    }
    std::int32_t push(const picture_record& record, std::int32_t id, std::int32_t next)
    {
        entries_.push_back({&record, id, next});
        return static_cast<std::int32_t>(entries_.size() - 1);
    }

    std::vector<slot> slots_ = std::vector<slot>(64); // a power of two, at most half used
    std::size_t used_ = 0;
    std::vector<entry> entries_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* block_at_ = nullptr;
    std::size_t block_left_ = 0;
};

picture_source_index::picture_source_index(const picture_map& pictures)
    : pictures_(pictures), by_source_(std::make_unique<postings>()), by_component_(std::make_unique<postings>())
{
    for (const auto& entry : pictures)
        add(entry.first);
}

picture_source_index::~picture_source_index() = default;

void picture_source_index::add(std::int32_t id)
{
    const picture_record& stored = pictures_.at(id);
    by_source_->insert_ordered(by_source_->of(stored.source), stored, id);
    for_each_component(stored.source, [&](std::string_view component) {
        by_component_->append(by_component_->of(component), stored, id);
    });
}

std::optional<std::int32_t> picture_source_index::find(std::string_view source)
{
    if (auto id = first_with_source(source))
        return id;
    return first_holding(source);
}

std::optional<std::int32_t> picture_source_index::first_with_source(std::string_view source)
{
    auto* ids = by_source_->find(source);
    if (!ids)
        return std::nullopt;
    // The list is in ascending order; ids whose record has had its source replaced since
    // are dropped on the way.
    while (ids->head >= 0) {
        const auto& first = by_source_->at(ids->head);
        if (first.record->source == source)
            return first.id;
        by_source_->drop_first(*ids);
    }
    return std::nullopt;
}

std::optional<std::int32_t> picture_source_index::first_holding(std::string_view source)
{
    // Every component of the text is a whole component of a source that holds it, so the
    // candidates are the pictures listed under the text's rarest component.
    const postings::list* rarest = nullptr;
    bool any = false;
    bool missing = false;
    for_each_component(source, [&](std::string_view component) {
        any = true;
        const auto* ids = by_component_->find(component);
        if (!ids)
            missing = true;
        else if (!rarest || ids->count < rarest->count)
            rarest = ids;
    });
    if (!any)
        return first_holding_in(pictures_, source); // only separators: no component to go by
    if (missing)
        return std::nullopt;
    std::optional<std::int32_t> first;
    for (std::int32_t index = rarest->head; index >= 0; index = by_component_->at(index).next) {
        const auto& candidate = by_component_->at(index);
        if ((!first || candidate.id < *first) && holds_components(candidate.record->source, source)) {
            first = candidate.id;
            if (rarest->ascending)
                break; // no later candidate comes before it
        }
    }
    return first;
}

}
