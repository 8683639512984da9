/*
 * Builds the text of a broadcast's command file together with the plan of files that go into its
 * package. write_command_file_text walks the job in a fixed order: header, login, texts, reports,
 * bodies, attachments, pull files, local lists, then recipients. It emits one keyword-and-value
 * line per item through command_writer, which rejects values that would break a line and records
 * each package member once by name. package_names gives each file its name in the package, and the
 * inputs may swap names and texts for converted forms.
 */
#include "broadcast/package/command_file.h"

#include "broadcast/package/package_error.h"
#include "broadcast/package/package_names.h"
#include "core/util/strings.h"

#include <string_view>

namespace broadcast {

namespace {

// A value that would end its line early fails the package rather than add lines.
void check_value(std::string_view value, std::string_view field)
{
    // The string_view of length 3 keeps the NUL in the set; a plain literal would end before it.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw package_error("The broadcast's " + std::string(field)
            + " holds a line break or NUL character, which the command file cannot carry");
}

// A path may hold line breaks (its member name loses them) but no NUL.
void check_path(std::string_view path, std::string_view field)
{
    if (path.find('\0') != std::string_view::npos)
        throw package_error("The broadcast's " + std::string(field) + " path holds a NUL character");
}

class command_writer {
public:
    void line(std::string_view keyword, std::string_view value, std::string_view field)
    {
        check_value(value, field);
        // Each line ends in a bare '\n', and the keyword already carries its trailing blank.
        bytes_.append(keyword).append(value).push_back('\n');
    }
    void line_if(std::string_view keyword, std::string_view value, std::string_view field)
    {
        // An empty value leaves the whole line out instead of writing a bare keyword.
        if (!value.empty())
            line(keyword, value, field);
    }
    void member(package_member::role kind, const std::string& source, const std::string& name)
    {
        // The first member of a name is kept; a later one with the same name adds nothing to the
        // plan, though its caller still writes its line.
        for (const auto& known : plan_) {
            if (known.name == name)
                return;
        }
        plan_.push_back({kind, source, name});
    }

    // bytes_ and plan_ are moved out, so the writer must not be used after finish.
    command_file finish() { return {true, std::move(bytes_), std::move(plan_)}; }

private:
    std::string bytes_;
    std::vector<package_member> plan_;
};

}

std::optional<std::tm> system_time_zone::local_time(std::int64_t when) const
{
    std::time_t moment = static_cast<std::time_t>(when);
    std::tm result {};
    // localtime_r can fail, for example for a time outside what std::tm holds, and then no local
    // time is given.
    if (!localtime_r(&moment, &result))
        return std::nullopt;
    return result;
}

std::string future_delivery_text(const std::tm& when)
{
    static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December"};
    // A month outside 0 to 11 would index past the table, so it yields an empty text.
    if (when.tm_mon < 0 || when.tm_mon > 11)
        return {};
    // Converts to a 12-hour clock: hour 0 becomes "12 ... AM", 12 becomes "12 ... PM" and 15
    // becomes "03 ... PM".
    int hour = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
    return core::format_string("%s %02d %lld %02d %02d %s", months[when.tm_mon], when.tm_mday,
        static_cast<long long>(when.tm_year) + 1900, hour, when.tm_min, when.tm_hour < 12 ? "AM" : "PM");
}

command_file write_command_file_text(const quorbis_broadcast& job, const command_file_inputs& inputs,
    const time_zone& zone)
{
    // A job with no bodies gets a value-initialized command_file rather than the one finish marks
    // true.
    if (job.bodies.empty())
        return {};
    command_writer out;
    package_names names;
    using role = package_member::role;
    // The name a file has in the package: in the charset line's charset when converted.
    const auto in_label = [&inputs](std::string name) {
        // The labelled maps hold converted forms keyed by the original name or text; anything
        // absent is used as it is.
        const auto found = inputs.labelled_names.find(name);
        return found == inputs.labelled_names.end() ? name : found->second;
    };
    const auto in_label_text = [&inputs](const std::string& text) {
        const auto found = inputs.labelled_recipients.find(text);
        return found == inputs.labelled_recipients.end() ? text : found->second;
    };

    // The version line is always written, even with an empty version, since it uses line rather
    // than line_if.
    out.line("REM Originator: Veltrane Wizard ", inputs.version, "program version");
    if (inputs.login_line) {
        // Checking each part separately makes the error name the login or the password rather than
        // the joined value.
        check_value(inputs.login_line->login, "login");
        check_value(inputs.login_line->password, "password");
        out.line("user ", inputs.login_line->login + " " + inputs.login_line->password, "login");
    }
    // The converted subject, reference and billing code come as one set when given; otherwise the
    // job's own three are used.
    const auto& [subject, reference, billing] = inputs.labelled_texts.value_or(
        std::array<std::string, 3> {job.subject, job.customer_reference, job.billing_code});
    out.line_if("subject ", subject, "subject");
    // A charset label from the inputs, when present, is written instead of the job's chosen
    // charset.
    out.line_if("charset ", inputs.charset_label.value_or(job.charset), "charset");
    out.line_if("cref ", reference, "customer reference");
    out.line_if("bc ", billing, "billing code");
    if (job.pull_password_needed)
        out.line("password ", job.master_password, "master password");
    if (job.future_delivery) {
        auto local = zone.local_time(job.future_delivery_time);
        // If the local time cannot be found, the line is still written with an empty value.
        out.line("future_delivery ", local ? future_delivery_text(*local) : std::string(), "future delivery time");
    }
    out.line_if("expiration_days ", job.pull_expiration_days, "pull expiration days");

    for (const auto& [kind, path] : job.bodies) {
        // The NUL check comes before naming, so a bad path never reaches package_names.
        check_path(path, "body file");
        auto name = in_label(names.place_file(path, "body file", false));
        out.member(role::body, path, name);
        out.line("body ", name, "body file name");
    }
    if (inputs.send_friend)
        out.line("SEND_FRIEND yes", "", "send-a-friend line");
    // The three report lines are always written, even with empty values.
    out.line("posting_report ", job.posting_report, "posting report");
    out.line("completion_report ", job.completion_report, "completion report");
    out.line("FRIEND_REPORT ", job.send_friend_report, "send-a-friend report");
    out.line_if("ACCEPTANCE_REPORT ", inputs.settings.acceptance_report, "Broadcast\\Command ACCEPTANCE_REPORT");
    out.line_if("DSN ", inputs.settings.dsn, "Broadcast\\Command DSN");
    out.line_if("MDN ", inputs.settings.mdn, "Broadcast\\Command MDN");
    out.line_if("PROGRESS_REPORT ", inputs.settings.progress_report, "Broadcast\\Command PROGRESS_REPORT");

    // Pull files keep their names, which the bodies link them by: they are named first, and an
    // attachment of the same name takes another.
    std::vector<std::string> pull_names;
    // pull_names is indexed in step with pull_files(), which is called again below and must give
    // the same sequence both times.
    for (const auto& pull : job.pull_files()) {
        check_path(pull.path, "pull file");
        pull_names.push_back(in_label(names.place_file(pull.path, "pull file", true)));
    }
    for (const auto& path : job.push_files()) {
        check_path(path, "attachment");
        auto name = in_label(names.place_file(path, "attachment", false));
        out.member(role::attachment, path, name);
        out.line("attachment ", name, "attachment name");
    }
    for (std::size_t i = 0; i < job.pull_files().size(); ++i) {
        const auto& pull = job.pull_files()[i];
        const auto& name = pull_names[i];
        out.member(role::pull_file, pull.path, name);
        // Autopull is "yes" only when both the file and the autopull_images setting ask for it.
        std::string options = " autopull ";
        options += pull.autopull && inputs.settings.autopull_images ? "yes " : "no ";
        if (job.pull_security_secure)
            options += " PULL_SECURITY secure ";
        // A per-file password line is added only when the job-wide master password is not asked
        // for, since that one already covers the file.
        if (pull.password_needed && !job.pull_password_needed)
            options += " PASSWORD_NEEDED yes ";
        out.line("pull ", name + options, "pull file name");
    }
    for (const auto& path : job.local_lists()) {
        check_path(path, "local list");
        auto name = in_label(names.place_local_list(path));
        out.member(role::local_list, path, name);
        out.line("LOCAL_LIST ", name, "local list name");
    }
    // Recipient names are not paths, so only line's check applies to them, and they add no package
    // member.
    for (const auto& list : job.remote_lists)
        out.line("list ", in_label_text(list), "recipient list name");
    for (const auto& address : job.additional_addresses)
        out.line("inet ", in_label_text(address), "recipient address");
    return out.finish();
}

}
