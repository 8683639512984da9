/*
 * Builds the package of one broadcast in a private temporary folder. The constructor reserves the
 * folder and the temporary tar and tar.gz names. `write_command_file` must come first. It converts
 * the bodies, subject, reference, billing code, member names and recipients into one charset
 * through `label_bodies`. It then copies each file the command file names into the folder, with
 * bodies written as their converted bytes, and writes "command.txt" last. `build_archive` runs tar
 * in that folder, then zip, and keeps a copy named "last.tar.gz". Tool failures end as
 * package_error, and the destructor removes the folder when asked to.
 */
#include "broadcast/package/quorbis_zip.h"

#include "broadcast/outcome/broadcast_outcome.h"
#include "broadcast/package/body_charset.h"
#include "broadcast/package/package_error.h"
#include "broadcast/package/package_names.h"
#include "core/files/delete_path.h"
#include "core/files/file_path.h"
#include "core/files/file_text.h"
#include "core/log/trace_log.h"
#include "core/tools/console_tool.h"
#include "platform/files/copy_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace broadcast {

namespace {

std::string read_body(const std::string& path)
{
    // Reading in binary mode keeps the body's bytes exactly as stored, with no newline
    // translation, before they are converted.
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        throw package_error("Cannot read the message body \"" + path + "\"");
    if (!file.is_open())
        throw package_error("Cannot open the message body \"" + path + "\"");
    return bytes;
}

void write_member(const std::string& target, const std::string& bytes)
{
    // The stream state is checked after `close`, so a write that fails only when the buffer is
    // flushed still throws.
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file << bytes;
    file.close();
    if (!file)
        throw package_error("Cannot write \"" + target + "\" into the broadcast package");
}


const char* adding_format(package_member::role kind)
{
    switch (kind) {
    case package_member::role::body: return "Adding body : \"%s\" to command.txt\n";
    case package_member::role::attachment: return "Adding push file : \"%s\" to command.txt\n";
    case package_member::role::pull_file: return "Adding pull file : \"%s\" to command.txt\n";
    case package_member::role::local_list: return "Adding local list: \"%s\" to command.txt\n";
    }
    // Reached only for a value outside the four roles; it logs the source path alone.
    return "%s\n";
}

// A tool's words on one line, as the outcome shows them: its lines joined by "; ", without
// zip's progress lines ("adding: ..."), so the line naming the cause is the one quoted.
std::string tool_words(const std::string& text)
{
    std::string words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = quote_server_text(line);
        // `rfind(x, 0) == 0` tests for a prefix, so only lines that start with zip's progress
        // words are skipped, along with empty lines.
        if (line.empty() || line.rfind("adding:", 0) == 0 || line.rfind("updating:", 0) == 0)
            continue;
        words += (words.empty() ? "" : "; ") + line;
    }
    return quote_server_text(words);
}

// Runs a tool; any end but exit code 0 fails the package, with the tool's own words.
void run_tool(int tool_id, std::vector<std::string> arguments, const std::string& folder, const char* what,
    std::stop_token stop)
{
    // The tool runs in `folder`, so relative member names resolve there; the stop token lets a
    // stop request end it.
    platform::process::spawn_options options(folder);
    options.stop = stop;
    core::console_tool tool(core::console_tool_init_from_resource(tool_id), std::move(arguments), std::move(options));
    int code = tool.console_tool_exit_code();
    if (code == 0)
        return;
    // After a stop, a nonzero exit is reported as the stop rather than with the tool's own words.
    if (stop.stop_requested())
        throw package_error(std::string("Stopped before the tool could ") + what);
    // The error text is preferred; the normal output is quoted only when the tool wrote nothing as
    // errors.
    const std::string detail = tool_words(!tool.error_text().empty() ? tool.error_text() : tool.output());
    // Exit code -1 is reported without a code number, only with the tool's words.
    if (code == -1)
        throw package_error(std::string("Cannot ") + what + ": " + detail);
    throw package_error(std::string("Cannot ") + what + " (exit code " + std::to_string(code) + ")"
        + (detail.empty() ? "" : ": " + detail));
}

// Replaces "last.tar.gz" only with a whole copy: copied beside it, then renamed over it.
void keep_last_archive(const std::string& compressed)
{
    // The staging copy sits in the same folder as "last.tar.gz", so the rename stays inside one
    // folder.
    auto folder = core::standard_folder_path(0);
    auto last = core::path_combine(folder, "last.tar.gz");
    auto staging = core::file_path_make_temp_name(folder, "", "tmp", true);
    // Failures here are only traced: the build still succeeds and returns the archive.
    if (!core::file_path(compressed).copy_to(staging.path(), true)) {
        TRACE_LOG("quorbis_zip::build_archive() -- cannot copy %s to %s\n", compressed.c_str(), staging.c_str());
        return;
    }
    // `keep` is called only after the rename succeeds; if the rename fails, the staging name is
    // left to the temp_name.
    if (std::rename(staging.c_str(), last.c_str()) != 0)
        TRACE_LOG("quorbis_zip::build_archive() -- cannot rename %s to %s: %s\n", staging.c_str(), last.c_str(),
            std::strerror(errno));
    else
        staging.keep();
}

}

quorbis_zip::quorbis_zip(bool login_line, bool clean_folder)
    : clean_folder_(clean_folder), login_line_(login_line),
      tar_file_(core::temp_file_name_init("", "", "tar", true)),
      compressed_file_(core::temp_file_name_init("", "", "tar.gz", true)),
      package_folder_(core::temp_folder_name_init("", "", false))
{
    // The folder name is only reserved above, so its existence is checked here to fail early,
    // before any member is written.
    if (!core::file_path(package_folder_.path()).is_directory())
        throw package_error("Cannot make the broadcast package folder " + package_folder_.path());
}

quorbis_zip::~quorbis_zip()
{
    if (!clean_folder_)
        return;
    // A failed cleanup is traced, not thrown, since this runs in a destructor.
    if (auto reason = core::delete_temporary_path(package_folder_.path()); !reason.empty())
        TRACE_LOG("quorbis_zip::~quorbis_zip() -- %s\n", reason.c_str());
}

void quorbis_zip::write_command_file(broadcast_ref job, const command_file_inputs& inputs, const time_zone& zone)
{
    // The bodies go in the charset the command file names.
    std::map<int, std::string> texts;
    // Body texts are read only when the job names a charset; without one, nothing is converted
    // before labelling.
    if (!job->charset.empty())
        for (const auto& [kind, path] : job->bodies)
            texts[kind] = body_text(read_body(path), kind);
    // The service reads the subject, reference and billing code in the same charset, and the
    // bodies' placeholders name the files in it: the package's names follow.
    std::vector<std::string> lines {job->subject, job->customer_reference, job->billing_code};
    std::vector<std::string> member_names;
    // This first pass runs with the unconverted inputs only to learn the members' UTF-8 names.
    // Those names are the keys later used in labelled_names; this pass's bytes are discarded.
    if (!job->charset.empty())
        for (const auto& member : write_command_file_text(*job, inputs, zone).plan)
            member_names.push_back(member.name);
    lines.insert(lines.end(), member_names.begin(), member_names.end());
    // Recipient list names and addresses too: the command file is in one charset throughout.
    std::vector<std::string> recipients = job->remote_lists;
    recipients.insert(recipients.end(), job->additional_addresses.begin(), job->additional_addresses.end());
    lines.insert(lines.end(), recipients.begin(), recipients.end());
    // The labelled lines keep this order. With two members, one remote list and one extra address,
    // the lines are 0-2 for subject, reference and billing code, 3-4 for the names, and 5-6 for
    // the list and the address.
    const auto labelled = label_bodies(job->charset, texts, lines);
    // The unconverted body copies are no longer needed once label_bodies has returned.
    texts.clear();
    // These pointers point into `labelled->bytes`, which lives until the end of this function,
    // longer than the copy loop that reads them.
    std::map<std::string, const std::string*> converted; // by body file
    command_file_inputs labelled_inputs = inputs;
    if (labelled) {
        labelled_inputs.charset_label = labelled->charset;
        labelled_inputs.labelled_texts = {labelled->lines.at(0), labelled->lines.at(1), labelled->lines.at(2)};
        for (std::size_t i = 0; i < member_names.size(); ++i)
            labelled_inputs.labelled_names.emplace(member_names[i], labelled->lines.at(3 + i));
        for (std::size_t i = 0; i < recipients.size(); ++i)
            labelled_inputs.labelled_recipients.emplace(recipients[i], labelled->lines.at(3 + member_names.size() + i));
        for (const auto& [kind, path] : job->bodies)
            converted[path] = &labelled->bytes.at(kind);
        if (labelled->charset != job->charset)
            TRACE_LOG("quorbis_zip::write_command_file() -- the bodies go as %s: %s cannot hold them\n",
                labelled->charset.c_str(), job->charset.c_str());
    }

    // The second pass writes the final command file from the converted texts and names.
    auto command = write_command_file_text(*job, labelled_inputs, zone);
    if (!command.written) {
        TRACE_LOG("quorbis_zip::write_command_file() -- the job has no bodies: no command file\n");
        return;
    }
    std::vector<std::string> members;
    for (const auto& member : command.plan) {
        if (core::tracing())
            core::trace_log(adding_format(member.kind), member.source.c_str());
        auto target = core::path_combine(package_folder_.path(), member.name);
        // Only bodies with converted bytes are written from memory. Attachments, pull files, local
        // lists and unconverted bodies are copied byte for byte.
        if (auto body = converted.find(member.source); member.kind == package_member::role::body && body != converted.end())
            write_member(target, *body->second);
        else if (const auto error = platform::files::copy_regular_file(member.source, target))
            throw package_error("Cannot copy \"" + member.source + "\" into the broadcast package: " + error.message());
        members.push_back(member.name);
    }
    // "command.txt" is written only after every member copy in this call has succeeded, and
    // build_archive requires it to exist.
    auto path = core::path_combine(package_folder_.path(), std::string(command_file_name));
    write_member(path, command.bytes);
    // The archive list is replaced only when the whole command file has been written.
    files_to_archive_ = std::move(members);
    if (core::tracing()) {
        core::trace_log("Command file resource files are:\n");
        for (const auto& name : files_to_archive_)
            core::trace_log("file: %s\n", name.c_str());
        core::trace_log("end command file resources list\n");
    }
}

const std::string& quorbis_zip::build_archive(std::stop_token stop)
{
    // This requires a command file already written by write_command_file; a job without bodies
    // stops here.
    if (!core::file_path(core::path_combine(package_folder_.path(), std::string(command_file_name))).exists())
        throw package_error("The broadcast has no message body, so there is no command file to send");
    TRACE_LOG("Preparing command line to build the *.tar archive...\n");
    TRACE_LOG("Adding \"command.txt\" file at the command line\n");
    // Members follow "--" as they are: a name such as "--remove-files" stays a file name,
    // and the names match those in the command file.
    std::vector<std::string> arguments {"-cf", tar_file_.path(), "--", std::string(command_file_name)};
    for (const auto& name : files_to_archive_) {
        TRACE_LOG("Adding \"%s\" file at the command line\n", name.c_str());
        arguments.push_back(name);
    }
    TRACE_LOG("Command line to build the *.tar archive is ready\n");
    TRACE_LOG("Creating *.tar archive in file: %s\n", tar_file_.c_str());
    // The catch only traces the failure; the same package_error goes on to the caller.
    try {
        run_tool(core::tar_tool_id, std::move(arguments), package_folder_.path(), "build the broadcast archive", stop);
    } catch (const package_error&) {
        TRACE_LOG("Failure\n");
        throw;
    }
    TRACE_LOG("Success!\n");

    // zip adds to an archive already there (and refuses an empty one): start from none.
    core::file_path compressed(compressed_file_.path());
    // Removing the earlier archive matters because a second build would otherwise add to the
    // earlier archive.
    if (compressed.exists() && !compressed.remove())
        throw package_error("Cannot remove the earlier compressed archive " + compressed.path());
    core::file_path tar(tar_file_.path());
    // Only bare file names are passed, and zip runs in the compressed file's folder, so both names
    // resolve there.
    run_tool(core::zip_tool_id, {compressed.file_name(), tar.file_name()}, compressed.parent_folder(),
        "compress the broadcast archive", stop);
    // A size of 0 counts as a failure whether the file is missing or empty.
    if (core::get_file_size(compressed.path()) == 0)
        throw package_error("The compressed broadcast archive " + compressed.path() + " is missing or empty");
    keep_last_archive(compressed.path());
    // The returned reference stays valid only while this quorbis_zip lives.
    return compressed_file_.path();
}

}
