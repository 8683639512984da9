#pragma once

// The headless document's node tree, its places (positions), the pointers that follow
// mutations, and the few primitive mutations every edit is made of. Each primitive records
// its inverse, which is how undo works.

#include "core/markup/ascii.h"
#include "html/document.h"
#include "html/headless/text_chunks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <new>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace html::headless {

enum class node_kind : unsigned char { document, element, text, comment, declaration };

// An attribute's name or value: up to 12 bytes in place (almost every name and most
// values), a longer one in a text chunk (or, when it has none, a block of exactly its size),
// which copies share (a style or a link written on many elements). Reads as a std::string_view.
class short_text {
public:
    short_text() = default;
    short_text(std::string_view text) { assign(text); }
    short_text(const std::string& text) : short_text(std::string_view(text)) { }
    short_text(const char* text) : short_text(std::string_view(text)) { }
    short_text(const short_text& other) : size_(other.size_)
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        if (size_ > sizeof bytes_) {
            if (text_chunks::names_chunk_text(far_word()))
                text_chunks::retain(far_word());
            else
                far()->shares.fetch_add(1, std::memory_order_relaxed);
        }
    }
    short_text(short_text&& other) noexcept : size_(other.size_)
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.size_ = 0;
    }
    short_text& operator=(const short_text& other)
    {
        if (this != &other)
            *this = short_text(other);
        return *this;
    }
    short_text& operator=(short_text&& other) noexcept
    {
        if (this != &other) {
            release();
            size_ = other.size_;
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.size_ = 0;
        }
        return *this;
    }
    short_text& operator=(std::string_view text);
    short_text& operator=(const std::string& text) { return *this = std::string_view(text); }
    short_text& operator=(const char* text) { return *this = std::string_view(text); }
    ~short_text() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const
    {
        if (size_ <= sizeof bytes_)
            return bytes_;
        const std::uintptr_t word = far_word();
        return text_chunks::names_chunk_text(word) ? text_chunks::bytes_of(word) : far()->bytes();
    }
    char operator[](std::size_t i) const { return data()[i]; }
    std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
    std::size_t find(std::string_view text, std::size_t from = 0) const { return view().find(text, from); }

    friend bool operator==(const short_text& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const short_text& a, const char* b) { return a.view() == b; }
    friend bool operator==(const short_text& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const short_text& a, const short_text& b) { return a.view() == b.view(); }

private:
    // A longer text's block: how many texts share it, then the bytes.
    struct far_block {
        std::atomic<std::uint32_t> shares;
        char* bytes() { return reinterpret_cast<char*>(this + 1); }
    };
    // A longer text's word: a chunk text's, or its block's address.
    std::uintptr_t far_word() const
    {
        std::uintptr_t word;
        std::memcpy(&word, bytes_, sizeof word);
        return word;
    }
    far_block* far() const { return reinterpret_cast<far_block*>(far_word()); }
    void assign(std::string_view text);
    void release();
    std::uint32_t size_ = 0;
    char bytes_[12] = {}; // the text, or the word of its chunk text or block
};
// What an attribute's name and value cost an element apiece.
static_assert(sizeof(short_text) == 16);
std::ostream& operator<<(std::ostream& out, const short_text& text);

struct attribute {
    short_text name; // as stored: read ones in lower case
    short_text value;
    bool bare = false; // written without a value
};

struct node;
class node_name;

// A counted reference to a node. The counts sit in the node's pool block just before the
// node, so a node costs one word beside its fields and a child slot one pointer.
class node_ptr {
public:
    node_ptr() = default;
    node_ptr(std::nullptr_t) { }
    node_ptr(const node_ptr& other) : p_(other.p_) { retain(); }
    node_ptr(node_ptr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    node_ptr& operator=(const node_ptr& other)
    {
        node_ptr(other).swap(*this);
        return *this;
    }
    node_ptr& operator=(node_ptr&& other) noexcept
    {
        node_ptr(std::move(other)).swap(*this);
        return *this;
    }
    ~node_ptr() { release(); }

    node* get() const { return p_; }
    node& operator*() const { return *p_; }
    node* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    long use_count() const;
    void reset() { node_ptr().swap(*this); }
    void swap(node_ptr& other) noexcept { std::swap(p_, other.p_); }
    friend bool operator==(const node_ptr& a, const node_ptr& b) { return a.p_ == b.p_; }
    friend bool operator==(const node_ptr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    friend struct node;
    friend class weak_node_ptr;
    friend node_ptr new_node(node_name name);
    // Takes over one count already taken for `p`.
    static node_ptr adopt(node* p)
    {
        node_ptr made;
        made.p_ = p;
        return made;
    }
    void retain() const;
    void release();
    node* p_ = nullptr;
};

// A reference that does not keep its node: lock() gives the node while anyone else keeps it.
class weak_node_ptr {
public:
    weak_node_ptr() = default;
    weak_node_ptr(const node_ptr& n) : p_(n.get()) { retain(); }
    weak_node_ptr(const weak_node_ptr& other) : p_(other.p_) { retain(); }
    weak_node_ptr& operator=(weak_node_ptr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~weak_node_ptr() { reset(); }

    node_ptr lock() const;
    bool expired() const { return !lock(); }
    void reset();

private:
    void retain() const;
    node* p_ = nullptr;
};

// A node's characters: one word, 0 when there are none (elements). A new text stands in a
// text chunk; a changed one (or one no chunk takes) in a block holding the size, the room,
// how many texts share it and the bytes. A copy shares the chunk text or the block (a copied
// tree, a text that repeats another); a change to a chunk text or a shared block is made in
// a block of its own, so typing into a text does not fill chunks with its past versions.
// Reads as a std::string_view; copies out to a std::string where one is wanted.
class node_text {
public:
    node_text() = default;
    node_text(std::string_view text)
    {
        word_ = text_chunks::put(text);
        if (!word_)
            assign(text);
    }
    node_text(const node_text& other) : word_(other.word_) { share(); }
    node_text(node_text&& other) noexcept : word_(other.word_) { other.word_ = 0; }
    node_text& operator=(std::string_view text) { assign(text); return *this; }
    node_text& operator=(const node_text& other)
    {
        node_text(other).swap(*this);
        return *this;
    }
    node_text& operator=(node_text&& other) noexcept
    {
        std::swap(word_, other.word_);
        return *this;
    }
    ~node_text() { release(); }

    std::size_t size() const
    {
        return in_chunk() ? text_chunks::size_of(word_) : word_ ? as_block()->size : 0;
    }
    bool empty() const { return size() == 0; }
    const char* data() const
    {
        return in_chunk() ? text_chunks::bytes_of(word_) : word_ ? as_block()->bytes() : "";
    }
    char operator[](std::size_t i) const { return data()[i]; }
    std::string_view view() const { return {data(), size()}; }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string substr(std::size_t at, std::size_t count = std::string_view::npos) const
    {
        return std::string(view().substr(at, count));
    }
    std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
    node_text& operator+=(std::string_view more);
    void resize(std::size_t size);
    void clear() { release(); }
    void swap(node_text& other) noexcept { std::swap(word_, other.word_); }

    friend bool operator==(const node_text& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const node_text& a, const char* b) { return a.view() == b; }
    friend bool operator==(const node_text& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const node_text& a, const node_text& b) { return a.view() == b.view(); }
    friend std::string operator+(const node_text& a, std::string_view b)
    {
        std::string out;
        out.reserve(a.size() + b.size());
        out.append(a.view()).append(b);
        return out;
    }

private:
    struct block {
        std::uint32_t size;
        std::uint32_t room;
        std::atomic<std::uint32_t> shares;
        char* bytes() { return reinterpret_cast<char*>(this + 1); }
        const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    };
    // The head before the bytes: every text node of a large page carries one.
    static_assert(sizeof(block) == 12);
    void assign(std::string_view text);
    bool in_chunk() const { return text_chunks::names_chunk_text(word_); }
    block* as_block() const { return reinterpret_cast<block*>(word_); }
    void share() const
    {
        if (in_chunk())
            text_chunks::retain(word_);
        else if (word_)
            as_block()->shares.fetch_add(1, std::memory_order_relaxed);
    }
    // Whether the bytes may be changed where they are: a block no other text shares.
    bool owns_block() const
    {
        return word_ && !in_chunk() && as_block()->shares.load(std::memory_order_acquire) == 1;
    }
    // A block of `room` holding `size` bytes from `from`, shared by none yet.
    static block* new_block(std::size_t room, std::string_view from);
    void set_block(block* b) { word_ = reinterpret_cast<std::uintptr_t>(b); }
    void release();
    std::uintptr_t word_ = 0;
};
std::ostream& operator<<(std::ostream& out, const node_text& text);

// A node's children: an array with a gap where the last insertion or removal happened, so
// runs of edits at one place (removing many children of one container from the last, or
// inserting at its front again and again) cost in proportion to the distance between them
// rather than to the number of children. Children are counted from 0 as in any array.
// A single child is kept in place of the array's address: an element with one child (a
// link's text, a heading's, an item's) needs no array.
class child_list {
public:
    using value_type = node_ptr;

    template <class List, class Ref>
    class basic_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = child_list::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::remove_reference_t<Ref>*;
        using reference = Ref;
        basic_iterator() = default;
        basic_iterator(List* list, std::size_t i) : list_(list), i_(i) { }
        Ref operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        Ref operator[](difference_type d) const { return (*list_)[i_ + static_cast<std::size_t>(d)]; }
        basic_iterator& operator++() { ++i_; return *this; }
        basic_iterator operator++(int) { auto t = *this; ++i_; return t; }
        basic_iterator& operator--() { --i_; return *this; }
        basic_iterator operator--(int) { auto t = *this; --i_; return t; }
        basic_iterator& operator+=(difference_type d) { i_ += static_cast<std::size_t>(d); return *this; }
        basic_iterator& operator-=(difference_type d) { i_ -= static_cast<std::size_t>(d); return *this; }
        friend basic_iterator operator+(basic_iterator a, difference_type d) { return a += d; }
        friend basic_iterator operator+(difference_type d, basic_iterator a) { return a += d; }
        friend basic_iterator operator-(basic_iterator a, difference_type d) { return a -= d; }
        friend difference_type operator-(const basic_iterator& a, const basic_iterator& b)
        {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const basic_iterator& a, const basic_iterator& b) { return a.i_ <=> b.i_; }

    private:
        List* list_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = basic_iterator<child_list, value_type&>;
    using const_iterator = basic_iterator<const child_list, const value_type&>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    child_list() = default;
    ~child_list() { release(); }
    child_list(const child_list&) = delete;
    child_list& operator=(const child_list&) = delete;

    std::size_t size() const
    {
        const std::uintptr_t w = word();
        return w & array_bit ? head_of().size : w != 0;
    }
    bool empty() const { return size() == 0; }
    value_type& operator[](std::size_t i) { return holds_array() ? slots()[slot(i)] : single(); }
    const value_type& operator[](std::size_t i) const { return holds_array() ? slots()[slot(i)] : single(); }
    value_type& front() { return (*this)[0]; }
    value_type& back() { return (*this)[size() - 1]; }
    const value_type& front() const { return (*this)[0]; }
    const value_type& back() const { return (*this)[size() - 1]; }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    void push_back(value_type n) { insert(size(), std::move(n)); }
    void pop_back() { erase(size() - 1, 1); }
    void insert(std::size_t at, value_type n);
    // Inserts the nodes in [first, last) before child `at`.
    template <class It>
    void insert(std::size_t at, It first, It last)
    {
        const std::size_t count = static_cast<std::size_t>(std::distance(first, last));
        if (count == 0)
            return;
        if (count == 1) {
            insert(at, value_type(*first));
            return;
        }
        make_gap(at, count);
        head& h = head_of();
        value_type* slots = this->slots();
        for (; first != last; ++first) {
            ::new (static_cast<void*>(slots + h.gap)) value_type(*first);
            ++h.gap;
            ++h.size;
        }
    }
    // Removes children [at, at + count).
    void erase(std::size_t at, std::size_t count);
    // Children [at, at + count) as an array.
    std::vector<value_type> slice(std::size_t at, std::size_t count) const;
    // Takes all children out, leaving the list empty.
    std::vector<value_type> take_all();
    void clear() { release(); }
    // Gives back the room beyond the children, when that is more than one slot (a heap block
    // is seldom smaller for one slot less); a single child leaves its array.
    void shrink_to_fit();

    // The array's room, count and gap, in the 16 bytes before its first slot: a list costs
    // a node one pointer, and a node without children or with one no more.
    struct head {
        std::uint32_t room;
        std::uint32_t size;
        std::uint32_t gap;
        std::uint32_t unused;
    };

private:
    // Moves the gap to `at` with room for `count` (at least 1) more.
    void make_gap(std::size_t at, std::size_t count);
    // Moves the gap of an array to `at`.
    void move_gap(std::size_t at);
    void release();
    // Takes the single child out, leaving the list empty.
    value_type take_single();

    // The word in place: 0 without children; a single child's own node_ptr; else the
    // array's address with its lowest bit set, which the slots' alignment leaves free.
    static constexpr std::uintptr_t array_bit = 1;
    std::uintptr_t word() const
    {
        std::uintptr_t w;
        std::memcpy(&w, word_, sizeof w);
        return w;
    }
    void set_word(std::uintptr_t w) { std::memcpy(word_, &w, sizeof w); }
    bool holds_array() const { return (word() & array_bit) != 0; }
    value_type* slots() const { return reinterpret_cast<value_type*>(word() & ~array_bit); }
    void set_slots(value_type* slots) { set_word(reinterpret_cast<std::uintptr_t>(slots) | array_bit); }
    value_type& single() const
    {
        return *std::launder(reinterpret_cast<value_type*>(const_cast<unsigned char*>(word_)));
    }

    head& head_of() const { return reinterpret_cast<head*>(slots())[-1]; }
    // Slots [0, gap) and [gap + room - size, room) hold children; the gap's slots are raw memory.
    std::size_t slot(std::size_t i) const
    {
        const head& h = head_of();
        return i < h.gap ? i : i + (h.room - h.size);
    }

    alignas(value_type) unsigned char word_[sizeof(value_type)] = {};
};
static_assert(sizeof(child_list) == sizeof(void*) && sizeof(child_list::value_type) == sizeof(std::uintptr_t));
// The array's address leaves its lowest bit free to mark it.
static_assert(alignof(child_list::value_type) >= 2);

struct tag_info {
    bool is_void = false;    // never has content, no end tag
    bool block = false;      // a line and whitespace boundary
    bool raw = false;        // SCRIPT, STYLE: content verbatim
    bool escapable_raw = false; // TEXTAREA, TITLE: content is text, references decoded
    bool preserve = false;   // whitespace kept inside
    bool head_element = false;
    bool closes_paragraph = false; // its start ends an open P
};

// The open elements past which a start tag that ends a paragraph looks for no open P.
inline constexpr std::array<std::string_view, 10> paragraph_scope_ends {"TD", "TH", "TABLE", "CAPTION", "BUTTON", "LI",
    "DD", "DT", "DIV", "BLOCKQUOTE"};

// A node's name with its tag properties. Names of the tag table point into it; any other
// name is owned by the node, so a node spends one pointer on its name.
class node_name {
public:
    node_name();
    explicit node_name(std::string_view upper_name);
    node_name(const node_name& other);
    node_name(node_name&& other) noexcept : entry_(other.entry_) { other.entry_ = empty_entry(); }
    node_name& operator=(const node_name& other);
    node_name& operator=(node_name&& other) noexcept;
    node_name& operator=(std::string_view upper_name) { return *this = node_name(upper_name); }
    ~node_name();

    const std::string& str() const { return entry_->name; }
    operator const std::string&() const { return entry_->name; }
    operator std::string_view() const { return entry_->name; }
    const tag_info& info() const { return entry_->info; }
    bool empty() const { return entry_->name.empty(); }
    std::size_t size() const { return entry_->name.size(); }
    char operator[](std::size_t i) const { return entry_->name[i]; }
    bool operator==(std::string_view other) const { return std::string_view(entry_->name) == other; }
    bool operator==(const char* other) const { return std::string_view(entry_->name) == other; }
    bool operator==(const std::string& other) const { return entry_->name == other; }
    bool operator==(const node_name& other) const { return entry_ == other.entry_ || entry_->name == other.entry_->name; }

    // The name of a node that is no element: a text's, a declaration's and a document's are
    // empty, a comment's is "!". Node kind element gives the empty element name.
    explicit node_name(node_kind kind);
    // Every name of an element says element; the names of other nodes say their kind.
    node_kind kind() const { return entry_->kind; }

    struct entry {
        std::string name;
        tag_info info;
        bool owned = false;
        node_kind kind = node_kind::element;
    };

private:
    static const entry* empty_entry();
    const entry* entry_;
};
inline std::string operator+(const char* a, const node_name& b) { return a + b.str(); }
inline std::string operator+(const std::string& a, const node_name& b) { return a + b.str(); }
inline std::string operator+(const node_name& a, const char* b) { return a.str() + b; }

// An element's attributes in one block of exactly their number; most nodes have none and
// spend one pointer on them. Changes go through a list taken out or copied out and put back.
class attribute_list {
public:
    attribute_list() = default;
    attribute_list(const attribute_list& other) { *this = std::vector<attribute>(other); }
    attribute_list(attribute_list&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    attribute_list& operator=(const attribute_list& other)
    {
        if (this != &other)
            *this = std::vector<attribute>(other);
        return *this;
    }
    attribute_list& operator=(attribute_list&& other) noexcept
    {
        std::swap(block_, other.block_);
        return *this;
    }
    attribute_list& operator=(std::vector<attribute> list);
    ~attribute_list() { release(); }

    // A copy of the list.
    operator std::vector<attribute>() const { return std::vector<attribute>(begin(), end()); }
    // Takes the list out, leaving none.
    std::vector<attribute> take();
    std::size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return size() == 0; }
    const attribute* begin() const { return block_ ? block_->items() : nullptr; }
    const attribute* end() const { return block_ ? block_->items() + block_->size : nullptr; }

private:
    struct block {
        std::uint32_t size;
        attribute* items() { return reinterpret_cast<attribute*>(this + 1); }
        const attribute* items() const { return reinterpret_cast<const attribute*>(this + 1); }
    };
    // A count of 4 bytes before attributes aligned to 4: an element with one or two of them
    // fits a smaller heap block than with a count of 8.
    static_assert(sizeof(block) == 4 && alignof(attribute) <= alignof(block));
    void release();
    block* block_ = nullptr;
};

// Made only by new_node() and the make_ functions, in a pool block with its counts.
struct node {
    // Frees the subtree without recursion; children still held elsewhere become roots.
    ~node();
    node(const node&) = delete;
    node& operator=(const node&) = delete;

    // element: upper case. Its entry says the node's kind too, which the node keeps for life.
    const node_name name;
    node* parent = nullptr;
    child_list children;

    node_kind kind() const { return name.kind(); }
    bool is_element() const { return kind() == node_kind::element; }
    bool is_text() const { return kind() == node_kind::text; }

    // text: its characters (UTF-8); comment: what stands between "<!" and ">";
    // declaration: the whole markup; SCRIPT and STYLE content is a text child. An element
    // has none.
    const node_text& data() const { return is_element() ? no_data() : data_; }
    // The characters to be changed; an element has none to change (std::logic_error).
    node_text& change_data();
    // An element's attributes; other nodes have none.
    const attribute_list& attributes() const { return is_element() ? attributes_ : no_attributes(); }
    // The attributes to be changed; only an element has them (std::logic_error).
    attribute_list& change_attributes();
    const attribute* find(std::string_view attribute_name) const;

    // Names the node for views that mirror the tree: given when the node is made, never
    // given again (a pooled node's block is reused; its serial is not). 0 names none.
    std::uint64_t serial() const { return serial_and_hint_ >> hint_bits; }
    // For a copy that stands for the node of this serial in a mirror of the tree; a serial
    // past the last one there can be is refused (std::out_of_range).
    void set_serial(std::uint64_t serial);
    // Where it stood in its parent when last seen; only a hint, checked before use.
    std::size_t index_hint() const { return serial_and_hint_ & last_hint; }
    // Notes the place as the hint; a place past the hints' range is not hinted.
    void set_index_hint(std::size_t index) const
    {
        if (index <= last_hint)
            serial_and_hint_ = (serial_and_hint_ & ~last_hint) | index;
    }
    static constexpr unsigned hint_bits = 24;
    static constexpr std::uint64_t last_hint = (std::uint64_t {1} << hint_bits) - 1;
    // A million nodes a second would take twelve days to use them all.
    static constexpr std::uint64_t last_serial = ~std::uint64_t {0} >> hint_bits;

    // Another reference to this node, which is always kept by some node_ptr.
    node_ptr shared_from_this()
    {
        node_ptr made = node_ptr::adopt(this);
        made.retain();
        return made;
    }

    // The counts before each node in its block: references, and weak references plus one
    // while any reference is left. The block goes back to the pool when both are gone.
    struct counts {
        std::atomic<std::uint32_t> strong {1};
        std::atomic<std::uint32_t> weak {1};
    };
    static counts& counts_of(const node* n)
    {
        return *reinterpret_cast<counts*>(reinterpret_cast<unsigned char*>(const_cast<node*>(n)) - sizeof(counts));
    }

private:
    friend node_ptr new_node(node_name name);
    explicit node(node_name name);
    static const node_text& no_data();
    static const attribute_list& no_attributes();

    // The serial in the high bits, the index hint in the low ones: one word for both.
    mutable std::uint64_t serial_and_hint_ = 0;
    // An element's attributes or another node's characters, as its kind says: a node never
    // has both.
    union {
        node_text data_;
        attribute_list attributes_;
    };
};
static_assert(sizeof(node::counts) % alignof(node) == 0);
// What a node costs with its counts, so that a change that makes every node of a large page
// larger is seen.
static_assert(sizeof(node) == 40 && sizeof(node::counts) + sizeof(node) == 48);

// Frees a node whose last reference went, and its block once no weak reference is left.
void dispose_node(node* n);
// Gives the block of a freed node back to the pool.
void release_node_block(node::counts& counts);

inline void node_ptr::retain() const
{
    if (p_)
        node::counts_of(p_).strong.fetch_add(1, std::memory_order_relaxed);
}
inline void node_ptr::release()
{
    if (p_ && node::counts_of(p_).strong.fetch_sub(1, std::memory_order_acq_rel) == 1)
        dispose_node(p_);
    p_ = nullptr;
}
inline long node_ptr::use_count() const
{
    return p_ ? static_cast<long>(node::counts_of(p_).strong.load(std::memory_order_relaxed)) : 0;
}
inline void weak_node_ptr::retain() const
{
    if (p_)
        node::counts_of(p_).weak.fetch_add(1, std::memory_order_relaxed);
}
inline void weak_node_ptr::reset()
{
    if (p_ && node::counts_of(p_).weak.fetch_sub(1, std::memory_order_acq_rel) == 1)
        release_node_block(node::counts_of(p_));
    p_ = nullptr;
}
inline node_ptr weak_node_ptr::lock() const
{
    if (!p_)
        return nullptr;
    auto& strong = node::counts_of(p_).strong;
    for (std::uint32_t count = strong.load(std::memory_order_relaxed); count != 0;)
        if (strong.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return node_ptr::adopt(p_);
    return nullptr;
}

// A new empty node of the name's kind; nodes come from a pool of equal blocks, which keeps
// reading a large page from spending its time in the general allocator. Fails
// (std::overflow_error) rather than give a serial again once they are used up.
node_ptr new_node(node_name name);
// The serial after `last_given`, which it becomes; std::overflow_error past node::last_serial.
std::uint64_t take_serial(std::atomic<std::uint64_t>& last_given);
node_ptr make_element(std::string_view upper_name);
node_ptr make_element(const node_name& name);
node_ptr make_text(std::string text);
node_ptr make_text(node_text text);
node_ptr make_comment(std::string text);
node_ptr make_comment(node_text text);
node_ptr make_declaration(node_text markup);
node_ptr make_document();

// The place of a node among its parent's children.
std::size_t index_in_parent(const node& n);
// Notes the place as the node's hint; returns it.
std::size_t set_hint(const node& n, std::size_t index);
bool is_ancestor_or_self(const node* ancestor, const node* n);
// A deep copy (iterative), not in any tree.
node_ptr clone_tree(const node& n);
node_ptr clone_shell(const node& n); // same element, no children

const tag_info& info(std::string_view upper_name);
// The tag properties of an element.
inline const tag_info& info_of(const node& n) { return n.name.info(); }
using core::equal_ignoring_case;
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// Between two items of the markup stream: children[index] of container, or, when offset
// is not 0, inside that text child before its byte `offset`.
struct position {
    node* container = nullptr;
    std::size_t index = 0;
    std::size_t offset = 0;
    bool operator==(const position&) const = default;
};

// Walks the markup stream from start to end in document order, without recursion:
//   v.text(container, part)  the part of a text child inside the range;
//   v.enter(child)           each other child met;
//   v.leave(n)               after a container's content, at once for a void element or a
//                            non-element child, and for each ancestor of start left on the way.
template <class Visitor>
void walk_range(const position& start, const position& end, Visitor& v)
{
    position p = start;
    while (!(p == end)) {
        node* c = p.container;
        if (p.index < c->children.size()) {
            node& child = *c->children[p.index];
            if (child.is_text()) {
                std::size_t stop = child.data().size();
                if (end.container == c && end.index == p.index && end.offset > p.offset)
                    stop = end.offset;
                v.text(*c, std::string_view(child.data()).substr(p.offset, stop - p.offset));
                if (stop < child.data().size())
                    return;
                p = {c, p.index + 1, 0};
                continue;
            }
            v.enter(child);
            if (child.is_element() && !info_of(child).is_void) {
                p = {&child, 0, 0};
            } else {
                v.leave(child);
                p = {c, p.index + 1, 0};
            }
            continue;
        }
        if (!c->parent)
            return;
        v.leave(*c);
        p = {c->parent, index_in_parent(*c) + 1, 0};
    }
}

// Told of each primitive change of the tree, as it happens, by the model: a view that
// mirrors the tree repeats the changes instead of reading the tree again.
class journal {
public:
    virtual ~journal() = default;
    // After nodes went in as children [index, index + count) of the container.
    virtual void inserted(node& container, std::size_t index, std::size_t count) = 0;
    // Before children [index, index + count) of the container leave.
    virtual void removing(node& container, std::size_t index, std::size_t count) = 0;
    // After children of `from` became children [index, index + count) of `to`.
    virtual void moved(node& from, node& to, std::size_t index, std::size_t count) = 0;
    // After the text child `index` was split: its tail is the child after it.
    virtual void split(node& container, std::size_t index) = 0;
    // Before text child `index + 1` is joined to the end of text child `index`.
    virtual void joining(node& container, std::size_t index) = 0;
    virtual void attributes_set(node& target) = 0;
    // After a node's characters changed from `before`.
    virtual void data_set(node& target, std::string_view before) = 0;
    // After the whole tree was replaced.
    virtual void reset() = 0;
};

// A pointer the model keeps in place while the tree changes.
struct tracked {
    position at;
    bool positioned = false;
    html::gravity side = html::gravity::left;
};

int compare(const position& a, const position& b);
// Whether a place lies in an element whose content is text only (SCRIPT, STYLE, TEXTAREA,
// TITLE): no element may be put there.
bool in_text_only_element(const position& p);

class model {
public:
    model();
    ~model();
    model(const model&) = delete;
    model& operator=(const model&) = delete;

    node_ptr root;

    void track(tracked* p) { pointers_.push_back(p); }
    // The two pointers of the selection: Undo puts them back where they stood before the
    // unit it takes back, Redo where they stood after it.
    void set_selection_pointers(tracked* start, tracked* end) { selection_ = {start, end}; }
    const std::vector<tracked*>& pointers() const { return pointers_; }
    void untrack(tracked* p);
    void reset(node_ptr new_root);

    // Primitives. Positions of tracked pointers follow each of them.
    void insert_nodes(node* container, std::size_t index, std::vector<node_ptr> nodes);
    std::vector<node_ptr> remove_nodes(node* container, std::size_t index, std::size_t count);
    // `to_index` counts in the destination as it is before the nodes leave.
    void move_nodes(node* from, std::size_t index, std::size_t count, node* to, std::size_t to_index);
    void split_text(node* container, std::size_t index, std::size_t offset) { split_text(container, index, offset, nullptr); }
    void set_attributes(node* target, std::vector<attribute> attributes);
    void set_data(node* target, std::string data);

    // Built on them.
    position normalise(position p) const;
    // Makes the place a boundary between children (splitting a text); returns it.
    position split_at(const position& p);
    // Splits elements partly covered by [start, end) so the range becomes children
    // [first, last) of one container. `start` and `end` are tracked and follow.
    struct span { node* container; std::size_t first; std::size_t last; };
    span isolate(tracked& start, tracked& end);
    void split_element(node* target, std::size_t at);

    // Undo: one unit is a list of inverse steps.
    struct step;
    void begin_unit();
    void end_unit();
    // The open unit, when it ends, joins the last one on the undo list: typing that goes on
    // where it stopped is taken back whole.
    void join_last_unit() { join_ = depth_ > 0; }
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    bool undo();
    bool redo();
    void discard_undo();
    bool dirty = false;
    long edits = 0; // bumps on every mutation; lets views notice a change
    // Told after every mutation (undo and redo included) and every new selection, so a
    // view showing the tree can bring itself up to date.
    std::function<void()> changed;
    // Told of every primitive change, undo and redo included; none when null.
    journal* observer = nullptr;

private:
    // The split; `tail`, when given, is the node the text after `offset` goes into: a redone
    // split gives back the node the first one made, which later steps of its unit name.
    void split_text(node* container, std::size_t index, std::size_t offset, node_ptr tail);
    // A place of the selection as the undo history keeps it: its container held, so the
    // place can be taken again once the tree is back as it was.
    struct kept_place {
        node_ptr container;
        std::size_t index = 0;
        std::size_t offset = 0;
    };
    using kept_selection = std::array<kept_place, 2>;
    struct unit {
        std::vector<std::unique_ptr<step>> steps;
        kept_selection before; // where the selection stood before the unit
        kept_selection after;  // and after it
    };
    void record(std::unique_ptr<step> s);
    void apply(step& s);
    kept_selection keep_selection() const;
    // Puts the selection at the kept places, where they are still places of the tree.
    void restore_selection(const kept_selection& kept);
    // Whether the selection is a caret; after an insertion, a caret that was one again.
    bool selection_is_caret() const;
    void keep_caret(bool was_caret);

    std::vector<tracked*> pointers_;
    std::array<tracked*, 2> selection_ {};
    std::vector<unit> undo_;
    std::vector<unit> redo_;
    std::vector<std::unique_ptr<step>> open_;
    kept_selection open_before_;
    int depth_ = 0;
    bool join_ = false;
    enum class mode { normal, undoing, redoing } mode_ = mode::normal;
};

// HTML reading and writing.
struct parse_options {
    bool fragment = false; // no HTML, HEAD, BODY implied
    std::size_t* written_size = nullptr; // receives about the size the tree is written in
    // Hears now and then how far the input is in the tree: a caller may give back the memory of
    // what lies before, as long as it stays readable (a file's mapping), since the reading
    // seldom goes back.
    std::function<void(std::size_t)> read_up_to;
};
node_ptr parse_html(std::string_view utf8, parse_options options = {});
// The children of a parsed fragment.
std::vector<node_ptr> parse_fragment(std::string_view utf8);
// `expected_size`, when known (the size the page had when last read or written), sizes the
// result's buffer in advance.
std::string serialise(const node& n, bool include_self = true, std::size_t expected_size = 0);
// The same, handed to `sink` in pieces of some hundred kilobytes, each of whole characters;
// false when the sink refused a piece (false), which ends the writing.
bool serialise_to(const node& n, const std::function<bool(std::string_view)>& sink);
// Serialises the children of container in [first, last).
std::string serialise_children(const node& container, std::size_t first, std::size_t last);
// Plain text of the stream between two places.
std::string plain_text(const position& start, const position& end);
std::string plain_text_of(const node& n);
// Decodes character references in text.
std::string decode_references(std::string_view text, bool in_attribute);
// Attributes are stored in the order the markup tokenizer reads them in (known names in its
// table order, the rest by name), so a written element reads back the same.
bool reads_before(std::string_view a, std::string_view b);
void insert_attribute(std::vector<attribute>& attributes, attribute added);
// The first position after `p` (inclusive) with a character to its right, and stepping.
bool step_character(position& p, bool forward);
// Moves by up to `count` characters, never leaving `limit`; returns how many it moved.
long advance_characters(position& p, long count, bool forward, const node* limit);

// Page bytes to UTF-8: byte-order mark, META charset, valid UTF-8, else Windows-1252.
std::string decode_page_bytes(std::string_view bytes, std::string* charset);
// The same without a copy of bytes that are the text already: false then, `out` untouched.
bool decode_page_text(std::string_view bytes, std::string* charset, std::string& out);
// UTF-8 text to the charset, in place; characters it lacks become "&#N;". False, the text
// unchanged, for a charset the converter does not know.
bool encode_text(std::string& text, std::string_view charset);
bool charset_known(std::string_view charset);
bool names_utf8(std::string_view charset);

// A file's bytes; failures as HRESULTs of the system error (a folder gives EISDIR).
hresult read_whole_file(const std::string& path, std::string& out);

}
