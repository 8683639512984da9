/*
 * Keeps a user's word file, one word per line, and lets words be added to it. open makes the file
 * when missing, reads it whole up to max_file_bytes, passes the bytes through the optional
 * decoder, and then read_user_words splits the text into kept words and skipped line numbers.
 * encoded_ records whether the decoder changed the bytes. When it is set, append first has
 * rewrite_as_utf8 replace the file with its decoded text, so that the UTF-8 line it then writes
 * never sits beside another encoding. words_ grows only after that line is fully written.
 */
#include "platform/spell/user_word_list.h"

#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"
#include "platform/files/unique_fd.h"
#include "platform/text/code_points.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::spell {

namespace {

// Joins a caption with the system text for code, as in "cannot be opened: " followed by the
// strerror message for ENOENT.
std::string system_error(const char* what, int code) { return std::string(what) + ": " + std::strerror(code); }

// Opens the file for appending, making it private when it is missing.
int open_for_append(const std::string& path)
{
    // O_APPEND puts each write at the end as it stands at write time; 0600 applies only when
    // O_CREAT creates the file, and the umask may clear more bits.
    return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// Whether the file's last byte ends a line (or the file is empty).
bool ends_a_line(int fd)
{
    struct stat status {};
    // A failed fstat or an empty file counts as ending a line, so no separating newline is
    // written.
    if (::fstat(fd, &status) != 0 || status.st_size == 0)
        return true;
    char last = 0;
    // A failed pread also counts as ending a line; a file ending "cat" returns false, so append
    // writes "\n" before the word.
    return ::pread(fd, &last, 1, status.st_size - 1) != 1 || last == '\n';
}

}

user_words read_user_words(std::string_view bytes)
{
    user_words read;
    std::size_t line_number = 0;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // With no newline left, find gives npos, the line takes the rest and bytes becomes empty.
        // A trailing newline also ends the loop, so "a\nb\n" gives two lines, not three.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        // Blank and skipped lines are counted too, so "line n" in skipped matches the file's own
        // line numbers.
        ++line_number;
        // A hand-edited list may leave blanks around a word.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // " word\r" trims to "word" and is kept; a line of blanks trims to empty and is skipped.
        if (user_word_list::is_storable_word(line))
            read.words.emplace_back(line);
        else
            read.skipped.push_back("line " + std::to_string(line_number));
    }
    return read;
}

bool user_word_list::is_storable_word(std::string_view word)
{
    // The limit counts bytes, not code points.
    if (word.empty() || word.size() > max_word_bytes || !text::valid_utf8(word))
        return false;
    for (char32_t code : text::code_points(word)) {
        // This rejects space and C0 controls, DEL, C1 controls, no-break space and the Unicode
        // line and paragraph separators, so a stored word never holds a character that would split
        // or end its line.
        if (code <= 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) || code == 0xA0
            || code == 0x2028 || code == 0x2029)
            return false;
    }
    return true;
}

user_word_list user_word_list::open(const std::string& path, text_decoder decode)
{
    user_word_list list;
    list.path_ = path;
    list.decode_ = std::move(decode);
    {
        // The descriptor only creates a missing file and closes at the end of this block; the
        // reading is done by path.
        files::unique_fd made(open_for_append(path));
        if (made.get() < 0) {
            list.error_ = system_error("cannot be opened", errno);
            return list;
        }
    }
    auto file = files::read_regular_file(path, max_file_bytes);
    if (file.result != files::regular_file::outcome::read) {
        // The file may vanish between creation and reading; other failures pass on
        // read_regular_file's own text.
        list.error_ = file.result == files::regular_file::outcome::missing ? "is missing" : file.problem;
        return list;
    }
    std::string text;
    // encoded_ is true only when a decoder is given and reports another encoding; the words then
    // come from the decoded text.
    list.encoded_ = list.decode_ && list.decode_(file.bytes, text);
    auto read = read_user_words(list.encoded_ ? text : file.bytes);
    list.words_ = std::move(read.words);
    list.skipped_ = std::move(read.skipped);
    return list;
}

std::string user_word_list::append(std::string_view word)
{
    if (!is_storable_word(word))
        return "cannot hold such a word";
    // This runs before the append, so a failed rewrite returns without writing anything.
    if (auto problem = rewrite_as_utf8(); !problem.empty())
        return problem;
    files::unique_fd file(open_for_append(path_));
    if (file.get() < 0)
        return system_error("cannot be opened", errno);
    // This keeps the word off an unterminated last line: a file "cat" plus "dog" becomes
    // "cat\ndog\n".
    std::string line = ends_a_line(file.get()) ? std::string() : std::string("\n");
    line += word;
    line += '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        // write may write fewer bytes than asked, so the loop goes on from written. EINTR retries,
        // and a zero-byte write is reported as EIO so the loop cannot spin.
        const auto n = ::write(file.get(), line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return system_error("cannot be written", n < 0 ? errno : EIO);
        written += static_cast<std::size_t>(n);
    }
    words_.emplace_back(word);
    return {};
}

std::string user_word_list::rewrite_as_utf8()
{
    if (!encoded_)
        return {};
    // Read again: the list may have changed since it was opened.
    auto file = files::read_regular_file(path_, max_file_bytes);
    if (file.result != files::regular_file::outcome::read)
        return file.result == files::regular_file::outcome::missing ? "is missing" : file.problem;
    std::string text;
    // When the decoder returns false the bytes are already UTF-8 and nothing is written, but
    // encoded_ is still cleared below.
    if (decode_(file.bytes, text)) {
        struct stat status {};
        // The mask 07777 also keeps the setuid, setgid and sticky bits; when stat fails, the mode
        // is 0600.
        const mode_t mode = ::stat(path_.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0600;
        if (const auto error = files::atomic_write(path_, text, mode))
            return "cannot be rewritten in UTF-8: " + error.message();
    }
    encoded_ = false;
    return {};
}

}
