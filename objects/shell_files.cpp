/*
 * Writes strings to files and manages copies of the files a message pushes. path_in_folder places
 * a record's file in a folder under its object_file_name. make_working_copy and
 * remove_working_copy work as a pair around the record's copied flag. copy_into_folder and
 * copy_file_over leave the record alone and report failure as text, while the write helpers throw.
 */
#include "objects/shell_files.h"

#include "core/errors/errors.h"
#include "core/files/file_path.h"
#include "objects/object_file_name.h"
#include "platform/files/copy_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace shell {

namespace {

// Where the record's file lands in a folder: its own name, kept inside the folder.
std::string path_in_folder(const push_file_record& record, std::string_view folder)
{
    // object_file_name drops any directory part, so the copy lands directly in `folder`; an empty
    // or dot name becomes "untitled".
    return core::path_combine(folder, object_file_name(record.path));
}

void write_to_file(std::string_view text, const std::string& path, std::ios::openmode mode)
{
    std::ofstream file(path, std::ios::binary | mode);
    // Each step runs only while the stream is still good, so a failed open, write or close all
    // reach the throw below.
    if (file)
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (file)
        file.close();
    if (!file) {
        // errno is saved before the message is built, because building strings may change it.
        const int error = errno;
        throw hevtools::win32api_error("Cannot write the file " + path + ": " + std::strerror(error), error);
    }
}

}

const std::string& write_string_to_file(std::string_view text, const std::string& path)
{
    write_to_file(text, path, std::ios::trunc);
    return path;
}

void append_string_to_file(std::string_view text, const std::string& path)
{
    write_to_file(text, path, std::ios::app);
}

bool make_working_copy(push_file_record& record, std::string_view folder)
{
    // A record that already has its copy is left as it is, and `folder` is ignored.
    if (record.copied)
        return true;
    auto copy = path_in_folder(record, folder);
    if (!core::file_path(record.path).copy_to(copy))
        return false;
    // The record is repointed only after a successful copy, so a failure leaves the original path.
    record.path = std::move(copy);
    record.copied = true;
    return true;
}

std::string copy_into_folder(const push_file_record& record, std::string_view folder)
{
    return copy_file_over(record.path, path_in_folder(record, folder));
}

std::string copy_file_over(const std::string& from, const std::string& to)
{
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0)
        return "\"" + from + "\": " + std::strerror(errno);
    if (!S_ISREG(source.st_mode))
        return "\"" + from + "\" is not a file";
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode))
            return "\"" + to + "\" is a folder";
        // Same device and inode means the target already is the source, so success is reported
        // without copying.
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
            return {};
    }
    const auto error = platform::files::copy_regular_file(from, to);
    return error ? "\"" + to + "\": " + error.message() : std::string();
}

void remove_working_copy(push_file_record& record)
{
    // Only a copy this program made is deleted, and the original file stays; the record is cleared
    // either way.
    if (record.copied)
        core::file_path(record.path).remove();
    record.path.clear();
    record.copied = false;
}

}
