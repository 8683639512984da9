#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::spell {

// The user's own words ("user.dic"): UTF-8, one word per line.
class user_word_list {
public:
    static constexpr std::size_t max_file_bytes = std::size_t(16) << 20;
    static constexpr std::size_t max_word_bytes = 255;

    // Opens the list, making an empty file (mode 0600) when there is none. Lines that hold no
    // usable word (empty, longer than max_word_bytes, holding white space or control
    // characters, not UTF-8) are skipped, each named in `skipped`. `error` says why the list
    // cannot be used (it cannot be made or read, it is not a regular file, it is larger than
    // max_file_bytes); the list is empty then.
    static user_word_list open(const std::string& path);

    const std::string& path() const { return path_; }
    const std::vector<std::string>& words() const { return words_; }
    const std::vector<std::string>& skipped() const { return skipped_; }
    const std::string& error() const { return error_; }
    bool usable() const { return error_.empty(); }

    // Whether a text may stand in the list as a word.
    static bool is_storable_word(std::string_view word);
    // Appends the word as a line of its own (the file opened for appending, made 0600 when
    // missing); an empty text when done, else why not.
    std::string append(std::string_view word);

private:
    std::string path_;
    std::vector<std::string> words_;
    std::vector<std::string> skipped_;
    std::string error_;
};

}
