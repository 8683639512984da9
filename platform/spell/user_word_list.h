#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::spell {

// The words of a user's list: those of its lines that can stand as words (empty lines,
// lines longer than the limit, holding white space or control characters, or not UTF-8
// are skipped and named as "line <n>" in `skipped`). A line may end in CR LF.
struct user_words {
    std::vector<std::string> words;
    std::vector<std::string> skipped;
};
user_words read_user_words(std::string_view bytes);

// A list's bytes as UTF-8 text: true with the text in `out` when they are in another
// encoding (or have a byte-order mark), false when they are UTF-8 as they are.
using text_decoder = std::function<bool(std::string_view bytes, std::string& out)>;

// The user's own words ("user.dic"): UTF-8, one word per line.
class user_word_list {
public:
    static constexpr std::size_t max_file_bytes = std::size_t(16) << 20;
    static constexpr std::size_t max_word_bytes = 255;

    // Opens the list, making an empty file (mode 0600) when there is none, and reads its words
    // (read_user_words) from its text as `decode` gives it, when given (a list written on
    // Windows is in its code page or UTF-16). `error` says why the list cannot be used (it
    // cannot be made or read, it is not a regular file, it is larger than max_file_bytes);
    // the list is empty then.
    static user_word_list open(const std::string& path, text_decoder decode = {});

    const std::string& path() const { return path_; }
    const std::vector<std::string>& words() const { return words_; }
    const std::vector<std::string>& skipped() const { return skipped_; }
    const std::string& error() const { return error_; }
    bool usable() const { return error_.empty(); }

    // Whether a text may stand in the list as a word.
    static bool is_storable_word(std::string_view word);
    // Appends the word as a line of its own (the file opened for appending, made 0600 when
    // missing); an empty text when done, else why not. A list that was not UTF-8 is first
    // replaced, at once, by its decoded text, so that it never holds two encodings.
    std::string append(std::string_view word);

private:
    // The file replaced by its text in UTF-8 when it is still in another encoding; an empty
    // text when done or not needed, else why not.
    std::string rewrite_as_utf8();

    std::string path_;
    text_decoder decode_;
    bool encoded_ = false; // the file was not UTF-8 when read
    std::vector<std::string> words_;
    std::vector<std::string> skipped_;
    std::string error_;
};

}
