#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// Text of a package the Windows program made (its files' names, its manifest): UTF-8 as it is,
// anything else read in the Western Windows code page (Windows-1252) in which it writes them.
std::string windows_package_text(std::string_view bytes);

// What an imported job archive may hold at most.
struct job_archive_limits {
    std::uint64_t members = 100000;
    std::uint64_t bytes = std::uint64_t(1) << 30; // the files' sizes summed: 1 GiB unpacked
};

// Judges the listing that `LC_ALL=C tar -tv --numeric-owner --quoting-style=c` gave for the
// job archive of a message with stem S (its standard output and error together). Accepted
// only when every line is an entry of a plain file or a folder named S_files or below it (a name
// read by `windows_package_text`),
// without empty, "." or ".." components, within the limits, and with S_files/S.dndtf and
// S_files/S.objects among the files. Empty when accepted; otherwise why not.
std::string check_job_archive_listing(std::string_view listing, std::string_view stem,
    const job_archive_limits& limits = {});

// Judges what `unzip -Z1` listed for a package of stem S: exactly the one name S + ".tar" (read
// by `windows_package_text`).
std::string check_job_zip_listing(std::string_view names, std::string_view stem);

// Judges the totals line of `unzip -Zt` ("1 file, N bytes uncompressed, ..."): refused when
// the package would unpack to more than `most` bytes, or the line gives no size.
std::string check_job_zip_totals(std::string_view totals, std::uint64_t most);

// "the package would unpack to N bytes, more than M bytes (the limit of a job package)".
std::string unpacked_size_refusal(std::uint64_t bytes, std::uint64_t most);

}
