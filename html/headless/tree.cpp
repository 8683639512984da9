/*
 * Builds and edits a headless HTML tree. Nodes come from a mutex-guarded pool of fixed-size
 * blocks. Each block is a counts header followed by the node, which carries a serial, an index
 * hint, a child_list (one child inline, more in a gap-buffered array) and either a node_text or an
 * attribute_list. model changes the tree through primitives that each shift the tracked pointers
 * in pointers_, tell the observer, and hand their inverse to record, which groups steps into undo
 * units between begin_unit and end_unit. undo and redo replay a unit's steps in reverse, and the
 * inverses recorded by that replay form the unit on the other stack.
 */
#include "html/headless/tree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <ostream>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

namespace html::headless {

namespace {

// ASCII only: any byte outside the letter range, including every byte of a multi-byte UTF-8
// character, passes through unchanged.
char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}

// Copies the text, then maps it byte by byte, so "div-é" gives "DIV-é" with the non-ASCII bytes
// untouched.
std::string to_upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upper_char(c);
    return out;
}

std::string to_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lower_char(c);
    return out;
}

namespace {

// The names the reader meets on pages, with their properties; a name missing here still
// works, its node then owns a copy of it.
using tag_table = std::unordered_map<std::string_view, node_name::entry>;

// Built on the first call only; C++ runs a function-local static initialiser once, even under
// concurrent first calls.
const tag_table& tags()
{
    static const tag_table* table = [] {
        // Never destroyed: nodes may outlive static objects. Keys view string literals.
        auto* t = new tag_table;
        // Each name maps to an entry holding a copy of it; the key is a view of the literal, so it
        // stays valid for the whole run.
        for (std::string_view n : {"A", "ABBR", "ACRONYM", "ADDRESS", "APPLET", "AREA", "B", "BASE", "BASEFONT",
                 "BDO", "BGSOUND", "BIG", "BLINK", "BLOCKQUOTE", "BODY", "BR", "BUTTON", "CAPTION", "CENTER",
                 "CITE", "CODE", "COL", "COLGROUP", "DD", "DEL", "DFN", "DIR", "DIV", "DL", "DT", "EM", "EMBED",
                 "FIELDSET", "FONT", "FORM", "FRAME", "FRAMESET", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD",
                 "HR", "HTML", "I", "IFRAME", "ILAYER", "IMG", "INPUT", "INS", "ISINDEX", "KBD", "KEYGEN",
                 "LABEL", "LAYER", "LEGEND", "LI", "LINK", "LISTING", "MAP", "MARQUEE", "MENU", "META", "NOBR",
                 "NOEMBED", "NOFRAMES", "NOLAYER", "NOSCRIPT", "OBJECT", "OL", "OPTGROUP", "OPTION", "P",
                 "PARAM", "PLAINTEXT", "PRE", "Q", "S", "SAMP", "SCRIPT", "SELECT", "SMALL", "SPACER", "SPAN",
                 "STRIKE", "STRONG", "STYLE", "SUB", "SUP", "TABLE", "TBODY", "TD", "TEXTAREA", "TFOOT", "TH",
                 "THEAD", "TITLE", "TR", "TT", "U", "UL", "VAR", "WBR", "XMP", "O:P", "!", "#FRAGMENT"})
            (*t)[n].name = std::string(n);
        // The later lists only set flags with operator[], so a name must already stand in the list
        // above to get a named entry.
        for (std::string_view v : {"AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "COL", "EMBED", "FRAME",
                 "HR", "IMG", "INPUT", "ISINDEX", "LINK", "META", "PARAM", "WBR", "SPACER", "KEYGEN"})
            (*t)[v].info.is_void = true;
        for (std::string_view b : {"HTML", "HEAD", "BODY", "TITLE", "META", "LINK", "BASE", "STYLE", "P",
                 "DIV", "H1", "H2", "H3", "H4", "H5", "H6", "UL", "OL", "LI", "DL", "DT", "DD", "TABLE",
                 "THEAD", "TBODY", "TFOOT", "TR", "TD", "TH", "CAPTION", "COLGROUP", "COL", "BLOCKQUOTE",
                 "PRE", "FORM", "HR", "CENTER", "ADDRESS", "FIELDSET", "LEGEND", "NOSCRIPT", "MENU",
                 "DIR", "FRAMESET", "FRAME", "NOFRAMES", "OPTION", "SELECT", "MARQUEE", "XMP",
                 "LISTING", "OPTGROUP", "MAP", "AREA", "BGSOUND"})
            (*t)[b].info.block = true;
        // SCRIPT and STYLE hold raw text and also keep their whitespace.
        for (std::string_view r : {"SCRIPT", "STYLE"}) {
            (*t)[r].info.raw = true;
            (*t)[r].info.preserve = true;
        }
        // TEXTAREA and TITLE hold escapable raw text; they keep their whitespace too.
        for (std::string_view r : {"TEXTAREA", "TITLE"}) {
            (*t)[r].info.escapable_raw = true;
            (*t)[r].info.preserve = true;
        }
        for (std::string_view r : {"PRE", "XMP", "LISTING", "PLAINTEXT"})
            (*t)[r].info.preserve = true;
        for (std::string_view h : {"TITLE", "META", "LINK", "BASE", "STYLE", "SCRIPT", "ISINDEX"})
            (*t)[h].info.head_element = true;
        for (std::string_view c : {"P", "DIV", "UL", "OL", "DL", "TABLE", "BLOCKQUOTE", "PRE", "FORM", "HR",
                 "CENTER", "ADDRESS", "FIELDSET", "MENU", "DIR", "XMP", "LISTING", "H1", "H2", "H3", "H4", "H5",
                 "H6", "NOSCRIPT"})
            (*t)[c].info.closes_paragraph = true;
        return t;
    }();
    return *table;
}

// The lookup is exact, so the caller must pass the name upper-cased: "div" finds nothing. The
// returned pointer stays valid because the table is never freed.
const node_name::entry* find_tag(std::string_view upper_name)
{
    const auto& t = tags();
    auto found = t.find(upper_name);
    return found == t.end() ? nullptr : &found->second;
}

}

// One shared, unowned entry for an element with no name; node_name never deletes it, because its
// owned flag stays false.
const node_name::entry* node_name::empty_entry()
{
    static const entry* e = new entry;
    return e;
}

node_name::node_name() : entry_(empty_entry()) { }

// The table is indexed by the kind's value, and slot 1 copies the empty entry. A value out of
// range, or one whose slot holds another kind, throws.
node_name::node_name(node_kind kind)
{
    // In the order of node_kind; never destroyed: nodes may outlive static objects.
    static const auto* names = new std::array<entry, 5> {entry {"", {}, false, node_kind::document}, *empty_entry(),
        entry {"", {}, false, node_kind::text}, entry {"!", {}, false, node_kind::comment},
        entry {"", {}, false, node_kind::declaration}};
    const auto at = static_cast<std::size_t>(kind);
    if (at >= names->size() || (*names)[at].kind != kind)
        throw std::invalid_argument("no such node kind");
    // An element gets the shared empty entry itself, not the copy kept in the table.
    entry_ = kind == node_kind::element ? empty_entry() : &(*names)[at];
}

// The name must already be upper-case. An empty name gives the shared empty entry, and a known one
// points into the tag table. Any other name gets a heap entry marked owned, which the destructor
// deletes.
node_name::node_name(std::string_view upper_name)
{
    if (upper_name.empty())
        entry_ = empty_entry();
    else if (const entry* known = find_tag(upper_name))
        entry_ = known;
    else
        entry_ = new entry {std::string(upper_name), {}, true};
}

// An owned entry is copied, so each node_name deletes only its own. Table entries and the shared
// ones are shared by pointer.
node_name::node_name(const node_name& other)
    : entry_(other.entry_->owned ? new entry(*other.entry_) : other.entry_)
{
}

// Builds a full copy first, then move-assigns it. The old owned entry is therefore freed only
// after the copy exists, even when other names the same entry.
node_name& node_name::operator=(const node_name& other)
{
    if (this != &other)
        *this = node_name(other);
    return *this;
}

// Frees this name's owned entry and takes other's. other is left on the shared empty entry, so its
// destructor frees nothing.
node_name& node_name::operator=(node_name&& other) noexcept
{
    if (this != &other) {
        if (entry_->owned)
            delete entry_;
        entry_ = other.entry_;
        other.entry_ = empty_entry();
    }
    return *this;
}

node_name::~node_name()
{
    if (entry_->owned)
        delete entry_;
}

// Returns the flags of an upper-case tag name. For a name not in the table it returns a static
// all-false tag_info, so the reference stays valid.
const tag_info& info(std::string_view upper_name)
{
    static const tag_info none {};
    const node_name::entry* e = find_tag(upper_name);
    return e ? e->info : none;
}

// An empty list stores its first child inline in word_ with no allocation. Otherwise make_gap
// turns the storage into an array with at least one free slot and its gap at `at`. The child is
// then built at the gap's start, and the gap and the size both grow by one. Example: room 4, size
// 2, gap at 1, insert at 1: the child goes to slot 1, the gap becomes 2 and the size 3.
void child_list::insert(std::size_t at, value_type n)
{
    if (word() == 0) {
        ::new (static_cast<void*>(word_)) value_type(std::move(n));
        return;
    }
    make_gap(at, 1);
    head& h = head_of();
    ::new (static_cast<void*>(slots() + h.gap)) value_type(std::move(n));
    ++h.gap;
    ++h.size;
}

void child_list::erase(std::size_t at, std::size_t count)
{
    if (count == 0)
        return;
    // A list that is not an array holds at most one child; that child is removed whatever `at` and
    // `count` say.
    if (!holds_array()) {
        take_single();
        return;
    }
    // After this the first removed child sits in the first slot past the gap, at gap + (room -
    // size).
    move_gap(at);
    // The removed children stand right after the gap: they join it. Each leaves the list
    // before it is released, so whatever its release does sees a consistent list.
    for (std::size_t i = 0; i < count; ++i) {
        head& h = head_of();
        // Example: room 8, size 5, gap 2, erase(2, 2). The first pass takes slot 2 + 3 = 5 and the
        // size drops to 4; the second takes slot 2 + 4 = 6 and the size drops to 3. The head is
        // read again each pass because a released child may run other code. The array is not
        // shrunk.
        value_type* slot = slots() + h.gap + (h.room - h.size);
        value_type removed = std::move(*slot);
        std::destroy_at(slot);
        --head_of().size;
    }
}

// Moves the inline child out, destroys its slot and zeroes the word, so the list is empty before
// the caller's copy of the child is dropped.
child_list::value_type child_list::take_single()
{
    value_type child = std::move(single());
    std::destroy_at(&single());
    set_word(0);
    return child;
}

// The list is not changed: the vector gets extra owners of `count` children from `at` on, read
// through operator[].
std::vector<child_list::value_type> child_list::slice(std::size_t at, std::size_t count) const
{
    std::vector<value_type> out;
    out.reserve(count);
    for (std::size_t i = at; i < at + count; ++i)
        out.push_back((*this)[i]);
    return out;
}

// Moves every child out before release, so release only destroys empty husks and frees the
// storage; the list ends empty.
std::vector<child_list::value_type> child_list::take_all()
{
    std::vector<value_type> out;
    out.reserve(size());
    for (std::size_t i = 0, n = size(); i < n; ++i)
        out.push_back(std::move((*this)[i]));
    release();
    return out;
}

namespace {

// Moves a child from one slot into a raw one, leaving the first raw.
void relocate(child_list::value_type* from, child_list::value_type* to)
{
    ::new (static_cast<void*>(to)) child_list::value_type(std::move(*from));
    std::destroy_at(from);
}

// A child array with its head in the 16 bytes before the first slot.
child_list::value_type* allocate_children(std::size_t room, std::size_t size, std::size_t gap)
{
    using head = child_list::head;
    // The head's size must keep the slots after it aligned, and ::operator new aligns only up to
    // max_align_t.
    static_assert(sizeof(head) % alignof(child_list::value_type) == 0 && alignof(head) <= alignof(std::max_align_t));
    // One allocation holds the head and room raw slots. The head records room, the caller's size
    // and the gap, and no slot is constructed yet.
    auto* start = static_cast<head*>(::operator new(sizeof(head) + room * sizeof(child_list::value_type)));
    *start = {static_cast<std::uint32_t>(room), static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(gap), 0};
    return reinterpret_cast<child_list::value_type*>(start + 1);
}

// Steps back over the head to the start of the allocation made by allocate_children.
void free_children(child_list::value_type* slots)
{
    ::operator delete(reinterpret_cast<child_list::head*>(slots) - 1);
}

}

// Children in slots [0, gap) come before the gap, and the rest sit past its room - size empty
// slots. Example: room 6, size 4, gap 3, so gap_size is 2 and the last child is in slot 5. Moving
// the gap to 1 relocates slot 2 to 4 and slot 1 to 3, leaving slots 1 and 2 empty. A leftward move
// walks downward so that no child is overwritten before it has moved.
void child_list::move_gap(std::size_t at)
{
    head& h = head_of();
    value_type* slots = this->slots();
    const std::size_t gap_size = h.room - h.size;
    // Slide the children between the old and the new place across the gap.
    if (gap_size > 0) {
        if (at < h.gap) {
            for (std::size_t i = h.gap; i-- > at;)
                relocate(slots + i, slots + i + gap_size);
        } else {
            for (std::size_t i = h.gap; i < at; ++i)
                relocate(slots + i + gap_size, slots + i);
        }
    }
    h.gap = static_cast<std::uint32_t>(at);
}

// A list that is not an array counts its room as its size, 0 or 1. Afterwards the head still holds
// the old size, and at least `count` free slots stand at `at` for the caller to fill.
void child_list::make_gap(std::size_t at, std::size_t count)
{
    const bool array = holds_array();
    const std::size_t size = this->size();
    const std::size_t room = array ? head_of().room : size;
    if (array && room - size >= count) {
        move_gap(at);
        return;
    }
    // Grows as an array does: doubling, and exactly the room needed for a large insertion.
    const std::size_t needed = size + count;
    if (needed > UINT32_MAX)
        throw std::length_error("too many children");
    // Examples: one inline child and one more gives max(2, 2) = 2 slots; a full room 4 plus one
    // gives 8; a full room 4 plus ten gives exactly 14.
    const std::size_t grown = std::max<std::size_t>(needed, std::min<std::size_t>(2 * room, UINT32_MAX));
    value_type* fresh = allocate_children(grown, size, at);
    // Children before `at` keep their slot, and later ones move up by the new free count, which
    // opens the gap at `at`.
    const auto place = [&](std::size_t i) { return fresh + (i < at ? i : i + (grown - size)); };
    if (array) {
        value_type* slots = this->slots();
        const std::size_t gap = head_of().gap, gap_size = room - size;
        for (std::size_t i = 0; i < size; ++i)
            relocate(slots + (i < gap ? i : i + gap_size), place(i));
        free_children(slots);
    } else if (size == 1) {
        relocate(&single(), place(0));
    }
    set_slots(fresh);
}

// Only arrays change. An empty array is freed, a single child goes back inline, and an array with
// fewer than two free slots is kept as it stands.
void child_list::shrink_to_fit()
{
    if (!holds_array())
        return;
    const std::size_t size = this->size();
    if (size == 0) {
        release();
        return;
    }
    value_type* slots = this->slots();
    if (size == 1) {
        value_type child = std::move((*this)[0]);
        release();
        ::new (static_cast<void*>(word_)) value_type(std::move(child));
        return;
    }
    if (head_of().room - size < 2)
        return;
    // With the gap at the end, the children lie in order in slots [0, size), so they copy straight
    // into an array with no free slot.
    move_gap(size);
    value_type* fresh = allocate_children(size, size, size);
    for (std::size_t i = 0; i < size; ++i)
        relocate(slots + i, fresh + i);
    free_children(slots);
    set_slots(fresh);
}

// Works on both forms. The head is copied and the word zeroed before any child is destroyed, so
// code run by a child's release sees an empty list.
void child_list::release()
{
    if (!holds_array()) {
        if (word() != 0)
            take_single();
        return;
    }
    // Children taken out first, then released, so the list is empty while they go.
    value_type* slots = this->slots();
    const head h = head_of();
    const std::size_t gap_size = h.room - h.size;
    set_word(0);
    for (std::size_t i = 0; i < h.size; ++i)
        std::destroy_at(slots + (i < h.gap ? i : i + gap_size));
    free_children(slots);
}

// size_ picks the form. Up to sizeof bytes_ the bytes sit inline. Longer text keeps a chunk word
// in bytes_ when text_chunks::put gives one. Otherwise it keeps a pointer to a far_block with one
// share, and such a pointer has the top bit clear, so release can tell the two apart.
void short_text::assign(std::string_view text)
{
    if (text.size() > UINT32_MAX)
        throw std::length_error("text too long");
    size_ = static_cast<std::uint32_t>(text.size());
    if (text.size() <= sizeof bytes_) {
        std::memcpy(bytes_, text.data(), text.size());
        return;
    }
    if (const std::uintptr_t word = text_chunks::put(text)) {
        std::memcpy(bytes_, &word, sizeof word);
        return;
    }
    auto* block = static_cast<far_block*>(::operator new(sizeof(far_block) + text.size()));
    ::new (&block->shares) std::atomic<std::uint32_t>(1);
    std::memcpy(block->bytes(), text.data(), text.size());
    std::memcpy(bytes_, &block, sizeof block);
}

// Only sizes above the inline capacity hold a word or a pointer. The top bit chooses the chunk or
// the block path, and the last share frees the block. The size is reset to 0, so the object reads
// as empty inline text.
void short_text::release()
{
    if (size_ > sizeof bytes_ && text_chunks::names_chunk_text(far_word())) {
        text_chunks::release(far_word());
    } else if (size_ > sizeof bytes_) {
        far_block* block = far();
        if (block->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::destroy_at(&block->shares);
            ::operator delete(block);
        }
    }
    size_ = 0;
}

short_text& short_text::operator=(std::string_view text)
{
    // The text may lie in this one's own block: copy it first.
    short_text fresh(text);
    return *this = std::move(fresh);
}

std::ostream& operator<<(std::ostream& out, const short_text& text) { return out << text.view(); }

// The caller must pass a room of at least from.size(); the block starts with one share.
node_text::block* node_text::new_block(std::size_t room, std::string_view from)
{
    auto* fresh = static_cast<block*>(::operator new(sizeof(block) + room));
    fresh->size = static_cast<std::uint32_t>(from.size());
    fresh->room = static_cast<std::uint32_t>(room);
    ::new (&fresh->shares) std::atomic<std::uint32_t>(1);
    std::memcpy(fresh->bytes(), from.data(), from.size());
    return fresh;
}

// Empty text frees the storage and leaves word_ at 0.
void node_text::assign(std::string_view text)
{
    if (text.empty()) {
        release();
        return;
    }
    if (text.size() > UINT32_MAX)
        throw std::length_error("text too long");
    if (owns_block()) {
        block* own = as_block();
        // Its own block is reused only when it is big enough and the source lies outside it, since
        // memcpy must not copy between overlapping bytes.
        if (own->room >= text.size() && (text.data() < own->bytes() || text.data() >= own->bytes() + own->room)) {
            std::memcpy(own->bytes(), text.data(), text.size());
            own->size = static_cast<std::uint32_t>(text.size());
            return;
        }
    }
    // Set ones get exactly their size.
    block* fresh = new_block(text.size(), text);
    release();
    set_block(fresh);
}

node_text& node_text::operator+=(std::string_view more)
{
    if (more.empty())
        return *this;
    const std::size_t size = this->size(), needed = size + more.size();
    if (needed > UINT32_MAX)
        throw std::length_error("text too long");
    if (owns_block() && as_block()->room >= needed) {
        // memmove, because `more` may lie inside this very block, for example a piece of the text
        // appended to itself.
        std::memmove(as_block()->bytes() + size, more.data(), more.size());
        as_block()->size = static_cast<std::uint32_t>(needed);
        return *this;
    }
    // Appending grows the room by half again, so a text put together in many pieces is
    // copied a few times only.
    const std::size_t room = std::min<std::size_t>(std::max(needed, size + size / 2), UINT32_MAX);
    // Copying view() works for any current form, whether chunk text, shared block or own block.
    // The old storage is released only after the copy, because `more` may lie in it.
    block* fresh = new_block(room, view());
    std::memcpy(fresh->bytes() + size, more.data(), more.size());
    fresh->size = static_cast<std::uint32_t>(needed);
    release();
    set_block(fresh);
    return *this;
}

void node_text::resize(std::size_t size)
{
    // Growth pads with NUL bytes through +=.
    if (size > this->size())
        *this += std::string(size - this->size(), '\0');
    else if (size == 0)
        release();
    else if (in_chunk())
        word_ = text_chunks::prefix(word_, size); // the same bytes, fewer of them
    else if (owns_block())
        as_block()->size = static_cast<std::uint32_t>(size);
    else
        assign(view().substr(0, size));
}

// Drops a chunk count or a block share, depending on the word; a word of 0 holds nothing.
void node_text::release()
{
    if (in_chunk()) {
        text_chunks::release(word_);
    } else if (word_) {
        block* own = as_block();
        if (own->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::destroy_at(&own->shares);
            ::operator delete(own);
        }
    }
    word_ = 0;
}

std::ostream& operator<<(std::ostream& out, const node_text& text) { return out << text.view(); }

// Any old list is released first. The new block holds exactly list.size() attributes, and its size
// counts only those already built, so it never covers a raw slot. An empty list leaves block_
// null.
attribute_list& attribute_list::operator=(std::vector<attribute> list)
{
    release();
    if (list.empty())
        return *this;
    if (list.size() > UINT32_MAX)
        throw std::length_error("too many attributes");
    auto* fresh = static_cast<block*>(::operator new(sizeof(block) + list.size() * sizeof(attribute)));
    fresh->size = 0;
    for (attribute& a : list) {
        ::new (static_cast<void*>(fresh->items() + fresh->size)) attribute(std::move(a));
        ++fresh->size;
    }
    block_ = fresh;
    return *this;
}

// Moves each attribute out; release then destroys the emptied ones and frees the block, leaving
// block_ null.
std::vector<attribute> attribute_list::take()
{
    std::vector<attribute> out;
    if (!block_)
        return out;
    out.reserve(block_->size);
    for (std::size_t i = 0; i < block_->size; ++i)
        out.push_back(std::move(block_->items()[i]));
    release();
    return out;
}

void attribute_list::release()
{
    if (!block_)
        return;
    std::destroy_n(block_->items(), block_->size);
    ::operator delete(block_);
    block_ = nullptr;
}

// attributes_ and data_ share storage, so exactly one is built here, chosen by is_element. The
// destructor chooses with the same test.
node::node(node_name name) : name(std::move(name))
{
    if (is_element())
        ::new (&attributes_) attribute_list;
    else
        ::new (&data_) node_text;
}

// A single empty text, created once and shared.
const node_text& node::no_data()
{
    static const auto* none = new node_text; // never destroyed: nodes may outlive static objects
    return *none;
}

const attribute_list& node::no_attributes()
{
    static const auto* none = new attribute_list; // never destroyed: nodes may outlive static objects
    return *none;
}

// Throws for an element, because data_ is not the member built in its storage.
node_text& node::change_data()
{
    if (is_element())
        throw std::logic_error("an element has no characters");
    return data_;
}

attribute_list& node::change_attributes()
{
    if (!is_element())
        throw std::logic_error("only an element has attributes");
    return attributes_;
}

// A linear search by case-insensitive name. It returns the first match, or nullptr when none
// matches.
const attribute* node::find(std::string_view attribute_name) const
{
    for (const attribute& a : attributes())
        if (equal_ignoring_case(a.name, attribute_name))
            return &a;
    return nullptr;
}

// The serial goes in the high bits and the index hint keeps the low hint_bits. The throw keeps a
// serial from losing bits to the shift.
void node::set_serial(std::uint64_t serial)
{
    if (serial > last_serial)
        throw std::out_of_range("node serial " + std::to_string(serial) + " past the last one");
    serial_and_hint_ = (serial << hint_bits) | (serial_and_hint_ & last_hint);
}

node::~node()
{
    // Frees the subtree from its last node in document order back to the first, without
    // recursion or a stack: the pool then hands their blocks out again in address order,
    // which keeps the next tree read as compact in memory as this one. Children held
    // elsewhere become roots.
    node* n = this;
    // Descends only into the last child, so whenever n is not this, n is its parent's last child.
    // Popping it frees n after its own children are gone, which means its destructor finds nothing
    // left to walk.
    while (n != this || !n->children.empty()) {
        if (!n->children.empty()) {
            node_ptr& last = n->children.back();
            // A child with other owners is not descended into. It is detached and its slot
            // dropped, so it survives as a root.
            if (last.use_count() == 1) {
                n = last.get();
            } else {
                last->parent = nullptr;
                n->children.pop_back();
            }
            continue;
        }
        node* up = n->parent;
        up->children.pop_back(); // frees n, now childless
        n = up;
    }
    if (is_element())
        std::destroy_at(&attributes_);
    else
        std::destroy_at(&data_);
}

namespace {

// Asks the system for the pages of a fresh slab at once: every block of it is about to be
// used, and one request costs far less than a fault on each page's first touch.
void populate(unsigned char* start, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    // Rounds the start up and the end down to page boundaries, so only whole pages inside the slab
    // are touched. Example with 4096-byte pages: start 0x1010 and size 0x3000 give first 0x2000
    // and last 0x4000, one page. A failure is ignored.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto last = (reinterpret_cast<std::uintptr_t>(start) + size) / page * page;
    if (last > first)
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE); // a hint only
#else
    (void)start;
    (void)size;
#endif
}

// Blocks of one size (a node with its counts), handed out from slabs and kept on a free
// list when released. The pool lives as long as the program.
class node_pool {
public:
    // A block is the counts followed directly by the node, so counts_of can find the counts from
    // the node's address.
    static constexpr std::size_t block_size = sizeof(node::counts) + sizeof(node);

    // A free block is reused first, newest first. Its first pointer-sized bytes hold the next free
    // block. Otherwise a block is cut from the current slab, and a new slab of slab_blocks blocks
    // is made once the last one is used up. Slabs are never freed, and every path runs under the
    // mutex.
    void* take()
    {
        std::lock_guard lock(mutex_);
        if (free_) {
            void* p = free_;
            free_ = *static_cast<void**>(free_);
            return p;
        }
        if (slab_left_ == 0) {
            slabs_.push_back(std::unique_ptr<unsigned char[]>(new unsigned char[block_size * slab_blocks]));
            slab_next_ = slabs_.back().get();
            populate(slab_next_, block_size * slab_blocks);
            slab_left_ = slab_blocks;
        }
        void* p = slab_next_;
        slab_next_ += block_size;
        --slab_left_;
        return p;
    }
    // Pushes the block on the free list, writing the link over its first bytes.
    void give(void* p)
    {
        std::lock_guard lock(mutex_);
        *static_cast<void**>(p) = free_;
        free_ = p;
    }

private:
    static constexpr std::size_t slab_blocks = 1024;
    std::mutex mutex_;
    std::vector<std::unique_ptr<unsigned char[]>> slabs_;
    unsigned char* slab_next_ = nullptr;
    std::size_t slab_left_ = 0;
    void* free_ = nullptr;
};
// Keeps each block in a slab at node's alignment, given the slab itself starts at a max_align_t
// boundary.
static_assert(node_pool::block_size % alignof(node) == 0 && alignof(node) <= alignof(std::max_align_t));

node_pool& pool()
{
    static node_pool* p = new node_pool; // never destroyed: nodes may outlive static objects
    return *p;
}

}

// fetch_add returns the value before the add, so the first serial is 1. Relaxed order is enough
// because only uniqueness is needed.
std::uint64_t take_serial(std::atomic<std::uint64_t>& last_given)
{
    // Once used up the counter stays past the last serial, so every later node fails too.
    const std::uint64_t serial = last_given.fetch_add(1, std::memory_order_relaxed) + 1;
    if (serial > node::last_serial)
        throw std::overflow_error("no node serial is left to give");
    return serial;
}

// The serial is taken before the block, so running out of serials uses no block.
node_ptr new_node(node_name name)
{
    static std::atomic<std::uint64_t> last_serial {0};
    const std::uint64_t serial = take_serial(last_serial);
    auto* block = static_cast<unsigned char*>(pool().take());
    ::new (static_cast<void*>(block)) node::counts;
    node* n;
    // If the node's constructor throws, the block goes back to the pool and the exception
    // continues.
    try {
        n = ::new (static_cast<void*>(block + sizeof(node::counts))) node(std::move(name));
    } catch (...) {
        pool().give(block);
        throw;
    }
    n->set_serial(serial);
    // node_ptr::adopt receives the node with its counts already built in front of it.
    return node_ptr::adopt(n);
}

// Destroys the node at once but keeps its block while the weak count stays above one. Whoever
// drops the last weak count frees the block through release_node_block.
void dispose_node(node* n)
{
    node::counts& counts = node::counts_of(n);
    n->~node();
    if (counts.weak.fetch_sub(1, std::memory_order_acq_rel) == 1)
        release_node_block(counts);
}

void release_node_block(node::counts& counts)
{
    // The counts sit at the start of the block, so their address is the block handed back to the
    // pool.
    counts.~counts();
    pool().give(&counts);
}

node_ptr make_element(std::string_view upper_name) { return make_element(node_name(upper_name)); }

// A nameless name has the element kind too, so it passes. A text, comment, document or declaration
// name throws.
node_ptr make_element(const node_name& name)
{
    if (name.kind() != node_kind::element)
        throw std::logic_error("an element needs an element's name");
    return new_node(name);
}

node_ptr make_text(std::string text) { return make_text(node_text(text)); }

// The text is set after new_node, through change_data, which only a node that is not an element
// allows.
node_ptr make_text(node_text text)
{
    auto n = new_node(node_name(node_kind::text));
    n->change_data() = std::move(text);
    return n;
}

node_ptr make_comment(std::string text) { return make_comment(node_text(text)); }

node_ptr make_comment(node_text text)
{
    auto n = new_node(node_name(node_kind::comment));
    n->change_data() = std::move(text);
    return n;
}

node_ptr make_declaration(node_text markup)
{
    auto n = new_node(node_name(node_kind::declaration));
    n->change_data() = std::move(markup);
    return n;
}

node_ptr make_document() { return new_node(node_name(node_kind::document)); }

// The node is const but its hint is not part of its value: a stale hint only makes the next lookup
// search.
std::size_t set_hint(const node& n, std::size_t index)
{
    n.set_index_hint(index); // a wrong hint costs a search only
    return index;
}

// A root returns 0. Example: hint 5, node now at 3. d = 0 checks 5; d = 1 checks 6, then 4; d = 2
// checks 7, then 3, finds it there and stores 3.
std::size_t index_in_parent(const node& n)
{
    const node* p = n.parent;
    if (!p)
        return 0;
    const auto& kids = p->children;
    const std::size_t hint = n.index_hint();
    // Edits shift a node by a few places at a time: look near the last known place first.
    for (std::size_t d = 0; d < 4; ++d) {
        if (hint + d < kids.size() && kids[hint + d].get() == &n)
            return set_hint(n, hint + d);
        if (d <= hint && hint - d < kids.size() && kids[hint - d].get() == &n)
            return set_hint(n, hint - d);
    }
    // The full scan refreshes the hint of every sibling it passes, so later lookups of those
    // siblings hit at once.
    for (std::size_t i = 0; i < kids.size(); ++i) {
        set_hint(*kids[i], i);
        if (kids[i].get() == &n)
            return i;
    }
    throw std::logic_error("node missing from its parent");
}

// Walks parent links from n upward. A null n, or an ancestor that never appears in the chain,
// gives false.
bool is_ancestor_or_self(const node* ancestor, const node* n)
{
    for (; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

// Copies the name, which deep-copies an owned one, and the attributes or the text. The copy has a
// new serial, no parent and no children.
node_ptr clone_shell(const node& n)
{
    auto copy = new_node(n.name);
    if (n.is_element())
        copy->change_attributes() = n.attributes();
    else
        copy->change_data() = n.data();
    return copy;
}

// Uses an explicit stack instead of recursion, so deep trees do not use up the call stack. Each
// parent's children are appended in their own order, so sibling order is kept even though parents
// come off the stack last first.
node_ptr clone_tree(const node& n)
{
    node_ptr top = clone_shell(n);
    std::vector<std::pair<const node*, node*>> work {{&n, top.get()}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        for (const node_ptr& child : from->children) {
            node_ptr c = clone_shell(*child);
            c->parent = to;
            to->children.push_back(c);
            work.emplace_back(child.get(), c.get());
        }
    }
    return top;
}

// Document order of places. Each level of the container chain gives a key; inside a
// child counts as between it and the next one.
int compare(const position& a, const position& b)
{
    // Keys run from the root down. Each ancestor level gives 2 * index + 1, meaning inside that
    // child. The last level gives 2 * index for the place before a child, or 2 * index + 1 with
    // the offset for a place inside a text child. Example in one container: {P, 1, 3} gives (3, 3)
    // and {P, 2, 0} gives (4, 0), so the first comes first. A place before child 1, (2, 0), comes
    // before anything inside child 1, which starts with (3, 0).
    auto keys = [](const position& p) {
        std::vector<std::pair<std::size_t, std::size_t>> k;
        k.emplace_back(p.offset ? 2 * p.index + 1 : 2 * p.index, p.offset);
        for (const node* n = p.container; n->parent; n = n->parent)
            k.emplace_back(2 * index_in_parent(*n) + 1, 0);
        std::reverse(k.begin(), k.end());
        return k;
    };
    if (a == b)
        return 0;
    auto ka = keys(a);
    auto kb = keys(b);
    std::size_t n = std::min(ka.size(), kb.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (ka[i] < kb[i])
            return -1;
        if (kb[i] < ka[i])
            return 1;
    }
    // When one key sequence is a prefix of the other, the shorter one comes first.
    return ka.size() < kb.size() ? -1 : (ka.size() > kb.size() ? 1 : 0);
}

// True when the container or any ancestor is an element flagged raw or escapable_raw; in the tag
// table those are SCRIPT, STYLE, TEXTAREA and TITLE.
bool in_text_only_element(const position& p)
{
    for (const node* n = p.container; n; n = n->parent)
        if (n->is_element() && (info_of(*n).raw || info_of(*n).escapable_raw))
            return true;
    return false;
}

// One undo step: the inverse of a primitive.
struct model::step {
    // Fields used per kind: insert uses container, index and nodes; remove uses container, index
    // and count; move uses container, index and count, then to and to_index; split uses container,
    // index, offset and the tail node in `to`; join uses container and index; attributes and data
    // use container with the matching field.
    enum class kind { insert, remove, move, split, join, attributes, data } what;
    node_ptr container; // kept alive while the step can run
    std::size_t index = 0;
    std::size_t count = 0;
    std::size_t offset = 0;
    node_ptr to;
    std::size_t to_index = 0;
    std::vector<node_ptr> nodes;
    std::vector<attribute> attributes;
    std::string data;
};

model::model() : root(make_document()) { }
model::~model() = default;

// Erases every entry equal to p.
void model::untrack(tracked* p) { std::erase(pointers_, p); }

// Old positions point into the old tree, so every tracked pointer is marked unpositioned, and undo
// history holding old nodes is dropped. edits still grows, so anything that compares edit counts
// sees a change.
void model::reset(node_ptr new_root)
{
    root = std::move(new_root);
    for (tracked* p : pointers_)
        p->positioned = false;
    discard_undo();
    dirty = false;
    ++edits;
    if (observer)
        observer->reset();
    if (changed)
        changed();
}

// Every primitive ends here with its inverse. In normal mode a new edit clears the redo stack, and
// a step made outside a unit becomes a unit of its own, with only its after selection kept. While
// undoing or redoing, steps only collect in open_, from which undo and redo build the unit for the
// other stack.
void model::record(std::unique_ptr<step> s)
{
    ++edits;
    dirty = true;
    if (changed)
        changed();
    if (mode_ == mode::normal) {
        redo_.clear();
        if (depth_ > 0) {
            open_.push_back(std::move(s));
        } else {
            unit single;
            single.steps.push_back(std::move(s));
            single.after = keep_selection();
            undo_.push_back(std::move(single));
        }
    } else {
        open_.push_back(std::move(s));
    }
}

// Units nest; only the outermost begin keeps the selection, which becomes the unit's before.
void model::begin_unit()
{
    if (depth_++ == 0)
        open_before_ = keep_selection();
}

// An unmatched end is ignored, and only the outermost end closes the unit. A unit with no steps
// adds nothing. With join_ set, the steps are appended to the last unit, which keeps its before
// and takes the new after.
void model::end_unit()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0)
        return;
    if (!open_.empty()) {
        if (join_ && !undo_.empty()) {
            std::move(open_.begin(), open_.end(), std::back_inserter(undo_.back().steps));
            undo_.back().after = keep_selection();
        } else {
            undo_.push_back({std::move(open_), std::move(open_before_), keep_selection()});
        }
        open_.clear();
    }
    open_before_ = {};
    join_ = false;
}

// Also closes any open unit: depth_ goes to 0, so a later end_unit does nothing.
void model::discard_undo()
{
    undo_.clear();
    redo_.clear();
    open_.clear();
    open_before_ = {};
    depth_ = 0;
    join_ = false;
}

// Refused while a unit is open. Example: a unit of steps S1, S2 runs S2 and then S1, and the
// primitives record I2 and then I1 into open_. Redo later runs those in reverse, I1 then I2, which
// repeats the edits in their first order.
bool model::undo()
{
    if (undo_.empty() || depth_ > 0)
        return false;
    unit taken = std::move(undo_.back());
    undo_.pop_back();
    mode_ = mode::undoing;
    for (auto it = taken.steps.rbegin(); it != taken.steps.rend(); ++it)
        apply(**it);
    mode_ = mode::normal;
    restore_selection(taken.before);
    // The redo unit keeps the same before and after selections as the unit it undoes.
    redo_.push_back({std::move(open_), std::move(taken.before), std::move(taken.after)});
    open_.clear();
    return true;
}

// Steps are recorded in redoing mode, so record leaves the remaining redo units in place.
bool model::redo()
{
    if (redo_.empty() || depth_ > 0)
        return false;
    unit taken = std::move(redo_.back());
    redo_.pop_back();
    mode_ = mode::redoing;
    for (auto it = taken.steps.rbegin(); it != taken.steps.rend(); ++it)
        apply(**it);
    mode_ = mode::normal;
    restore_selection(taken.after);
    undo_.push_back({std::move(open_), std::move(taken.before), std::move(taken.after)});
    open_.clear();
    return true;
}

// Both ends must exist, be positioned and be equal.
bool model::selection_is_caret() const
{
    const tracked* start = selection_[0];
    const tracked* end = selection_[1];
    return start && end && start->positioned && end->positioned && start->at == end->at;
}

// Content put in where the caret stands goes before it: the end's gravity carried it behind
// the new content, and the start follows, so the caret never becomes a selection of it.
void model::keep_caret(bool was_caret)
{
    // Acts only when the selection was a caret before the edit; was_caret being true also means
    // both ends exist.
    if (was_caret && selection_[0]->at != selection_[1]->at)
        selection_[0]->at = selection_[1]->at;
}

// Each kept container is held as a node_ptr, so a node removed later still exists when the
// selection is restored. An unpositioned end is kept empty.
model::kept_selection model::keep_selection() const
{
    kept_selection kept;
    for (std::size_t i = 0; i < 2; ++i)
        if (const tracked* p = selection_[i]; p && p->positioned && p->at.container)
            kept[i] = {p->at.container->shared_from_this(), p->at.index, p->at.offset};
    return kept;
}

void model::restore_selection(const kept_selection& kept)
{
    // A kept place is usable when its index lies within the children and its offset, if any, falls
    // inside an existing text child. Its container must also still hang under the current root,
    // not in a detached subtree.
    const auto usable = [this](const kept_place& place) {
        const node* c = place.container.get();
        if (!c || place.index > c->children.size())
            return false;
        if (place.offset > 0 && (place.index == c->children.size() || !c->children[place.index]->is_text()
                                    || place.offset > c->children[place.index]->data().size()))
            return false;
        while (c->parent)
            c = c->parent;
        return c == root.get();
    };
    // Either both ends are set or neither is.
    if (!selection_[0] || !selection_[1] || !usable(kept[0]) || !usable(kept[1]))
        return;
    for (std::size_t i = 0; i < 2; ++i) {
        selection_[i]->at = {kept[i].container.get(), kept[i].index, kept[i].offset};
        selection_[i]->positioned = true;
    }
    if (changed)
        changed();
}

// Runs the primitive of the step, and that primitive records its own inverse. The step's vectors,
// strings and `to` are moved out, so a step runs only once.
void model::apply(step& s)
{
    switch (s.what) {
    case step::kind::insert:
        insert_nodes(s.container.get(), s.index, std::move(s.nodes));
        break;
    case step::kind::remove:
        remove_nodes(s.container.get(), s.index, s.count);
        break;
    case step::kind::move:
        move_nodes(s.container.get(), s.index, s.count, s.to.get(), s.to_index);
        break;
    case step::kind::split:
        split_text(s.container.get(), s.index, s.offset, std::move(s.to));
        break;
    case step::kind::join: {
        // Joins text children index and index+1 (the inverse of a split).
        node* c = s.container.get();
        node& left = *c->children[s.index];
        node& right = *c->children[s.index + 1];
        std::size_t left_size = left.data().size();
        // The observer hears of the join before the tree changes.
        if (observer)
            observer->joining(*c, s.index);
        std::string joined = left.data() + right.data();
        for (tracked* p : pointers_) {
            if (!p->positioned || p->at.container != c)
                continue;
            // A pointer in the right text moves into the left one past the left's length. Example:
            // left "ab", right "cd", {c, i + 1, 1} becomes {c, i, 3}. Later siblings move down by
            // one.
            if (p->at.index == s.index + 1)
                p->at = {c, s.index, left_size + p->at.offset};
            else if (p->at.index > s.index + 1)
                --p->at.index;
        }
        // The right node is kept and handed to the inverse split, which reuses this same node
        // object rather than a new one.
        node_ptr kept = c->children[s.index + 1];
        right.parent = nullptr;
        c->children.erase(s.index + 1, 1);
        left.change_data() = std::move(joined);
        auto inverse = std::make_unique<step>();
        inverse->what = step::kind::split;
        inverse->container = c->shared_from_this();
        inverse->index = s.index;
        inverse->offset = left_size;
        inverse->to = std::move(kept);
        record(std::move(inverse));
        break;
    }
    case step::kind::attributes:
        set_attributes(s.container.get(), std::move(s.attributes));
        break;
    case step::kind::data:
        set_data(s.container.get(), std::move(s.data));
        break;
    }
}

// Each node's parent is set before the insert.
void model::insert_nodes(node* container, std::size_t index, std::vector<node_ptr> nodes)
{
    std::size_t count = nodes.size();
    if (count == 0)
        return;
    for (node_ptr& n : nodes)
        n->parent = container;
    container->children.insert(index, nodes.begin(), nodes.end());
    if (observer)
        observer->inserted(*container, index, count);
    const bool caret = selection_is_caret();
    for (tracked* p : pointers_) {
        if (!p->positioned || p->at.container != container)
            continue;
        // A pointer after `index`, or inside the text at `index`, or at `index` with right
        // gravity, moves behind the new nodes; a left-gravity pointer at `index` stays before
        // them. Example inserting 2 at 3: {c, 3, 0} on the left stays, on the right it becomes {c,
        // 5, 0}; {c, 3, 2} becomes {c, 5, 2}; {c, 4, 0} becomes {c, 6, 0}.
        if (p->at.index > index || (p->at.index == index && (p->at.offset > 0 || p->side == html::gravity::right)))
            p->at.index += count;
    }
    keep_caret(caret);
    auto inverse = std::make_unique<step>();
    inverse->what = step::kind::remove;
    inverse->container = container->shared_from_this();
    inverse->index = index;
    inverse->count = count;
    record(std::move(inverse));
}

std::vector<node_ptr> model::remove_nodes(node* container, std::size_t index, std::size_t count)
{
    // The slice holds the removed nodes alive, and the inverse insert keeps them afterwards.
    std::vector<node_ptr> removed = container->children.slice(index, count);
    if (count == 0)
        return removed;
    if (observer)
        observer->removing(*container, index, count);
    for (tracked* p : pointers_) {
        if (!p->positioned)
            continue;
        // Example removing 2 at 1: {c, 4, 0} becomes {c, 2, 0}; {c, 2, 0} and {c, 1, 3} both
        // collapse to {c, 1, 0}; {c, 1, 0} stays.
        if (p->at.container == container) {
            if (p->at.index >= index + count)
                p->at.index -= count;
            else if (p->at.index > index || (p->at.index == index && p->at.offset > 0))
                p->at = {container, index, 0};
            continue;
        }
        // A pointer anywhere inside a removed subtree collapses to the place where that subtree
        // stood.
        for (const node_ptr& r : removed)
            if (is_ancestor_or_self(r.get(), p->at.container)) {
                p->at = {container, index, 0};
                break;
            }
    }
    container->children.erase(index, count);
    for (node_ptr& r : removed)
        r->parent = nullptr;
    auto inverse = std::make_unique<step>();
    inverse->what = step::kind::insert;
    inverse->container = container->shared_from_this();
    inverse->index = index;
    inverse->nodes = removed;
    record(std::move(inverse));
    return removed;
}

void model::move_nodes(node* from, std::size_t index, std::size_t count, node* to, std::size_t to_index)
{
    if (count == 0)
        return;
    // The target must not lie inside any moving node, or the moved subtree would contain itself.
    for (std::size_t i = index; i < index + count; ++i)
        if (is_ancestor_or_self(from->children[i].get(), to))
            throw std::invalid_argument("move into itself");
    // to_index is counted before the nodes leave. A target past the span drops by count, and a
    // target strictly inside the span throws. A target at index, or at index + count, leaves the
    // nodes where they are.
    if (from == to && to_index >= index + count)
        to_index -= count;
    else if (from == to && to_index > index)
        throw std::invalid_argument("move into its own span");
    std::vector<node_ptr> moving = from->children.slice(index, count);
    // Pointers between the moving nodes go with them.
    std::vector<std::pair<tracked*, position>> riders;
    for (tracked* p : pointers_) {
        if (!p->positioned || p->at.container != from)
            continue;
        // Pointers inside the span, or inside its first text, are kept relative to the span.
        // Pointers after it move down by count.
        if ((p->at.index > index || (p->at.index == index && p->at.offset > 0)) && p->at.index < index + count)
            riders.emplace_back(p, position {nullptr, p->at.index - index, p->at.offset});
        else if (p->at.index >= index + count)
            p->at.index -= count;
    }
    from->children.erase(index, count);
    // The riders are unpositioned while the target container's pointers shift, so they are not
    // shifted twice.
    for (auto& [p, rel] : riders)
        p->positioned = false;
    for (node_ptr& n : moving)
        n->parent = to;
    to->children.insert(to_index, moving.begin(), moving.end());
    if (observer)
        observer->moved(*from, *to, to_index, count);
    const bool caret = selection_is_caret();
    for (tracked* p : pointers_) {
        if (!p->positioned || p->at.container != to)
            continue;
        if (p->at.index > to_index || (p->at.index == to_index && (p->at.offset > 0 || p->side == html::gravity::right)))
            p->at.index += count;
    }
    for (auto& [p, rel] : riders) {
        p->positioned = true;
        p->at = {to, to_index + rel.index, rel.offset};
    }
    keep_caret(caret);
    auto inverse = std::make_unique<step>();
    inverse->what = step::kind::move;
    inverse->container = to->shared_from_this();
    inverse->index = to_index;
    inverse->count = count;
    inverse->to = from->shared_from_this();
    inverse->to_index = index;
    // Example in one container: index 5, count 2, to_index 1 puts the nodes at 1 and 2. The
    // inverse moves 2 from 1 to 7, which, counted before the nodes leave, becomes 5 again. Moving
    // later needs no change: index 1 to 6 lands at 4, and the inverse moves from 4 to 1.
    if (from == to && index > to_index)
        inverse->to_index = index + count; // counted before the nodes leave
    record(std::move(inverse));
}

// The child at index must be a text and offset at most its size. A tail given by an undo or redo
// step is reused; otherwise a new text node is made.
void model::split_text(node* container, std::size_t index, std::size_t offset, node_ptr tail)
{
    node& text = *container->children[index];
    if (tail)
        tail->change_data() = text.data().substr(offset);
    else
        tail = make_text(text.data().substr(offset));
    tail->parent = container;
    text.change_data().resize(offset);
    container->children.insert(index + 1, tail);
    if (observer)
        observer->split(*container, index);
    for (tracked* p : pointers_) {
        if (!p->positioned || p->at.container != container)
            continue;
        // Example: splitting "hello" at 2 sends {c, i, 4} to {c, i + 1, 2} and {c, i, 2} to {c, i
        // + 1, 0}. A pointer at the split point always ends in the tail, and later siblings move
        // up by one.
        if (p->at.index == index && p->at.offset >= offset)
            p->at = {container, index + 1, p->at.offset - offset};
        else if (p->at.index > index)
            ++p->at.index;
    }
    auto inverse = std::make_unique<step>();
    inverse->what = step::kind::join;
    inverse->container = container->shared_from_this();
    inverse->index = index;
    record(std::move(inverse));
}

// The old list goes into the inverse before the new one is set; a target that is not an element
// throws.
void model::set_attributes(node* target, std::vector<attribute> attributes)
{
    auto inverse = std::make_unique<step>();
    inverse->what = step::kind::attributes;
    inverse->container = target->shared_from_this();
    inverse->attributes = target->change_attributes().take();
    target->change_attributes() = std::move(attributes);
    if (observer)
        observer->attributes_set(*target);
    record(std::move(inverse));
}

// The observer receives the old text. Pointers inside this text at or past its new length move to
// just after it. Example: "hello" becoming "hi" sends {p, at, 4} and {p, at, 2} to {p, at + 1, 0}.
void model::set_data(node* target, std::string data)
{
    auto inverse = std::make_unique<step>();
    inverse->what = step::kind::data;
    inverse->container = target->shared_from_this();
    inverse->data = std::move(target->change_data());
    target->change_data() = std::move(data);
    if (observer)
        observer->data_set(*target, inverse->data);
    if (target->parent && target->is_text()) {
        std::size_t at = index_in_parent(*target);
        for (tracked* p : pointers_)
            if (p->positioned && p->at.container == target->parent && p->at.index == at && p->at.offset >= target->data().size())
                p->at = {target->parent, at + 1, 0};
    }
    record(std::move(inverse));
}

// Afterwards a non-zero offset only stands strictly inside a text. Example with "abc" at index 2:
// {c, 2, 3} becomes {c, 3, 0}, {c, 2, 1} stays, and an offset past the children or in a non-text
// child is cleared.
position model::normalise(position p) const
{
    if (p.offset > 0 && p.index < p.container->children.size()) {
        const node& t = *p.container->children[p.index];
        if (!t.is_text() || p.offset >= t.data().size())
            p = {p.container, p.index + 1, 0};
    } else {
        p.offset = 0;
    }
    return p;
}

// A place inside a text becomes a boundary between nodes by splitting the text, and the result is
// the place before the tail.
position model::split_at(const position& given)
{
    position p = normalise(given);
    if (p.offset == 0)
        return p;
    split_text(p.container, p.index, p.offset);
    return {p.container, p.index + 1, 0};
}

// target needs a parent and must be an element. The copy is inserted right after target, and the
// children from `at` on move into it. Both moves go through the primitives, so they are recorded
// and can be undone. Example: <b id=x>A B C</b> split at 1 gives <b id=x>A</b><b>B C</b>.
void model::split_element(node* target, std::size_t at)
{
    node* parent = target->parent;
    std::size_t place = index_in_parent(*target);
    node_ptr copy = clone_shell(*target);
    // Its id belongs to the first part only.
    auto attributes = copy->change_attributes().take();
    std::erase_if(attributes, [](const attribute& a) { return equal_ignoring_case(a.name, "id"); });
    copy->change_attributes() = std::move(attributes);
    insert_nodes(parent, place + 1, {copy});
    move_nodes(target, at, target->children.size() - at, copy.get(), 0);
}

model::span model::isolate(tracked& start, tracked& end)
{
    position e = split_at(end.at);
    end.at = e;
    position s = split_at(start.at);
    start.at = s;
    // The deepest container holding both.
    node* common = nullptr;
    // Climbs from the start's container until one contains the end's container; places in
    // different trees throw.
    for (node* a = start.at.container; a && !common; a = a->parent)
        if (is_ancestor_or_self(a, end.at.container))
            common = a;
    if (!common)
        throw std::invalid_argument("places in different trees");
    // Each place climbs to the common container, splitting what it leaves in the middle.
    // What a split on the start's side puts in where the end already stands lies inside
    // the range: the end keeps behind it.
    const auto end_side = end.side;
    end.side = html::gravity::right;
    for (tracked* t : {&start, &end}) {
        while (t->at.container != common) {
            node* c = t->at.container;
            std::size_t at = t->at.index;
            node* parent = c->parent;
            std::size_t place = index_in_parent(*c);
            // At a container's start the place simply moves before it in the parent. At its end it
            // moves after it with no split, and anywhere else the children from `at` on are split
            // off first.
            if (at == 0) {
                t->at = {parent, place, 0};
                continue;
            }
            if (at < c->children.size())
                split_element(c, at);
            t->at = {parent, place + 1, 0};
        }
    }
    end.side = end_side;
    // If the end ended before the start, the span is empty at the start.
    if (end.at.index < start.at.index)
        return {common, start.at.index, start.at.index};
    return {common, start.at.index, end.at.index};
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). It enters non-void elements,
// steps over other leaves without counting, and climbs out of containers, stopping at `limit` or
// the root. p moves only after characters are passed, so it ends right after the last one counted,
// and the result is the number moved, at most count. Example forward 2 over "a\xC3\xA9": o goes 0
// to 1, then 2, skips to 3 = size, and p lands after the text node.
long advance_characters(position& p, long count, bool forward, const node* limit)
{
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    long moved = 0;
    position q = p;
    while (moved < count) {
        node* c = q.container;
        if (forward) {
            if (q.index < c->children.size()) {
                node& child = *c->children[q.index];
                if (child.is_text()) {
                    const std::string_view d = child.data();
                    std::size_t o = q.offset;
                    while (o < d.size() && moved < count) {
                        ++o;
                        while (o < d.size() && continuation(d[o]))
                            ++o;
                        ++moved;
                    }
                    q = o >= d.size() ? position {c, q.index + 1, 0} : position {c, q.index, o};
                    p = q;
                } else if (child.is_element() && !info_of(child).is_void) {
                    q = {&child, 0, 0};
                } else {
                    q = {c, q.index + 1, 0};
                }
            } else {
                if (c == limit || !c->parent)
                    break;
                q = {c->parent, index_in_parent(*c) + 1, 0};
            }
        } else {
            // Moving back starts either inside a text or at the end of the text just before;
            // reaching offset 0 gives the place before that text.
            if (q.offset > 0 || (q.index > 0 && c->children[q.index - 1]->is_text())) {
                std::size_t at = q.offset > 0 ? q.index : q.index - 1;
                const std::string_view d = c->children[at]->data();
                std::size_t o = q.offset > 0 ? q.offset : d.size();
                while (o > 0 && moved < count) {
                    --o;
                    while (o > 0 && continuation(d[o]))
                        --o;
                    ++moved;
                }
                q = o == 0 ? position {c, at, 0} : position {c, at, o};
                p = q;
            } else if (q.index > 0) {
                node& child = *c->children[q.index - 1];
                q = child.is_element() && !info_of(child).is_void ? position {&child, child.children.size(), 0}
                                                                     : position {c, q.index - 1, 0};
            } else {
                if (c == limit || !c->parent)
                    break;
                q = {c->parent, index_in_parent(*c), 0};
            }
        }
    }
    return moved;
}

// Moves one UTF-8 character with no limit. Empty texts and void elements are stepped over, and p
// stays unchanged when false is returned. Backward into a text, the place first jumps to the
// text's end, and the next pass steps back one character from there.
bool step_character(position& p, bool forward)
{
    // Walks the stream until a character is passed; false at the document's edge.
    position q = p;
    while (true) {
        node* c = q.container;
        if (forward) {
            if (q.index < c->children.size()) {
                node& child = *c->children[q.index];
                // A text whose offset is already at its end counts as a leaf and is stepped over.
                if (child.is_text() && q.offset < child.data().size()) {
                    std::size_t o = q.offset + 1;
                    while (o < child.data().size() && (static_cast<unsigned char>(child.data()[o]) & 0xC0) == 0x80)
                        ++o;
                    q = o >= child.data().size() ? position {c, q.index + 1, 0} : position {c, q.index, o};
                    p = q;
                    return true;
                }
                if (child.is_element() && !info_of(child).is_void) {
                    q = {&child, 0, 0};
                } else {
                    q = {c, q.index + 1, 0};
                }
            } else {
                if (!c->parent)
                    return false;
                q = {c->parent, index_in_parent(*c) + 1, 0};
            }
        } else {
            if (q.offset > 0) {
                node& child = *c->children[q.index];
                std::size_t o = q.offset - 1;
                while (o > 0 && (static_cast<unsigned char>(child.data()[o]) & 0xC0) == 0x80)
                    --o;
                q = {c, q.index, o};
                p = q;
                return true;
            }
            if (q.index > 0) {
                node& child = *c->children[q.index - 1];
                if (child.is_text() && !child.data().empty()) {
                    q = {c, q.index - 1, child.data().size()};
                    continue;
                }
                if (child.is_element() && !info_of(child).is_void)
                    q = {&child, child.children.size(), 0};
                else
                    q = {c, q.index - 1, 0};
            } else {
                if (!c->parent)
                    return false;
                q = {c->parent, index_in_parent(*c), 0};
            }
        }
    }
}

}
