// Build-time packer of the example messages: a source folder holding Message_Body.htm and
// optionally Message_Body.txt becomes a job package, made by the program's own export.
#include "core/files/file_path.h"
#include "editing/site/site.h"
#include "shell/documents/body_parts.h"
#include "shell/documents/manifest.h"
#include "shell/package/job_export.h"
#include "shell/package/job_package_error.h"
#include "shell/package/private_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Reads the whole file as bytes. Answers nullopt when the file cannot be opened, which is how a
// missing plain-text part is told apart from an empty one.
std::optional<std::string> read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const std::string& path, const std::string& text)
{
    // Missing parent folders are made first, so callers can name a file deep inside a fresh work
    // folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream is checked after close, so a failure while flushing is reported as well as one at
    // open.
    if (!out)
        throw shell::job_package_error("Cannot write " + path);
}

}

int main(int argc, char** argv)
{
    // Exit status is 2 for a wrong argument count, 1 for any failure caught below and 0 on
    // success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_template <message source folder> <package.gz>\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string package = argv[2];
    try {
        std::filesystem::create_directories(std::filesystem::path(package).parent_path());
        // The work folder is placed beside the package, in the folder just made for it.
        shell::private_folder work(std::filesystem::path(package).parent_path().string(), ".pack-template-");
        const auto text = read_text(source + "/Message_Body.txt");
        // The text part's source is the page its editor shows, the text kept line for line,
        // as the program writes it at a save.
        std::array<std::optional<std::string>, 3> bodies {read_text(source + "/Message_Body.htm"), std::nullopt,
            text ? std::optional(editing::text_file_page(*text)) : std::nullopt};
        // Only the HTML part is required. A missing text part leaves its slot empty and writes no
        // text file.
        if (!bodies[0])
            throw shell::job_package_error(source + "/Message_Body.htm cannot be read");
        // The companion folder holds the bodies under Message_Files, with empty Pull_Files and
        // Push_Files folders beside them.
        const auto companion = work.file("message_files");
        write_text(companion + "/Message_Files/Message_Body.htm", *bodies[0]);
        if (text)
            write_text(companion + "/Message_Files/Message_Body.txt", *text);
        std::filesystem::create_directories(companion + "/Pull_Files");
        std::filesystem::create_directories(companion + "/Push_Files");
        write_text(work.file("message.dndtf"), shell::format_body_parts(bodies));
        std::string manifest;
        // One manifest section is written for each of the kinds 0, 1 and 2, with empty second and
        // third arguments.
        for (int kind = 0; kind < 3; ++kind)
            manifest += shell::format_manifest_section(kind, {}, {}, {1, 0, 0, 0});
        write_text(work.file("message.objects"), manifest);
        // The export takes the companion folder, the body parts file and the manifest from the
        // work folder, and writes the package path given on the command line.
        shell::export_job_package({companion, work.file("message.dndtf"), work.file("message.objects"), package});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pack_template: %s\n", error.what());
        return 1;
    }
    return 0;
}
