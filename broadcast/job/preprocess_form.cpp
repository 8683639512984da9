/*
 * Prepares a form broadcast before it is sent. PreprocessForm acts only on its first call for a
 * job and asks through FormSurveyGreetings how the form goes out. Next it copies the form's HTML
 * body into a redirector page, plus a second copy to push when the form goes as an attachment.
 * Last it runs the external greetings editor, which must leave all three bodies in the companion
 * Message_Files folder; form_bodies_ready checks that they are there. A cancelled dialog or any
 * failure sets stop_immediately_ instead of throwing, and a failure's text is kept in
 * stop_reason_.
 */
#include "broadcast/job/form_preparation.h"
#include "broadcast/job/form_survey_greetings.h"
#include "broadcast/job/quorbis_broadcast.h"

#include "core/files/file_path.h"
#include "core/files/path_parts.h"
#include "core/log/trace_log.h"

#include <stdexcept>
#include <sys/stat.h>

namespace broadcast {

namespace {

// The path built is the companion folder, then Message_Files, then the form's body name for that
// kind.
std::string greetings_body(const std::string& greetings_file, int kind)
{
    return core::path_combine(core::path_combine(form_companion_folder(greetings_file), "Message_Files"),
        quorbis_broadcast::form_body_file_name(kind));
}

// A file made in a subfolder of the working folder, so that it never meets a body's name.
std::string copy_into_subfolder(const std::string& source, const std::string& folder, const std::string& name,
    const char* what)
{
    // Builds the same error for a folder that cannot be made and for a copy that fails.
    auto failed = [&] {
        return std::runtime_error(std::string("Cannot copy the form page \"") + source + "\" as the " + what + ".");
    };
    if (!core::file_path(folder).create_folder())
        throw failed();
    // An empty name gets a path from temp_file_path_init_in_folder in the folder, based on
    // "redirector.html"; any other name is used as given.
    auto target = name.empty() ? core::temp_file_path_init_in_folder(folder, "", "redirector.html", false).path()
                               : core::path_combine(folder, name);
    if (!core::file_path(source).copy_to(target, true))
        throw failed();
    return target;
}

// ": " and the last line the child wrote, which tells why it ended; "." when it wrote none.
std::string with_last_line(const std::string& output)
{
    // For output "ok\nno disk\n\n", end lands on the last 'k' of "disk", before on the '\n' ahead
    // of it, and the result is ": no disk".
    const auto end = output.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return ".";
    const auto before = output.find_last_of("\r\n", end);
    const auto start = before == std::string::npos ? 0 : before + 1;
    return ": " + output.substr(start, end + 1 - start);
}

}

bool form_bodies_ready(const std::string& greetings_file)
{
    // Each kind from html_body to text_body must be a regular file; stat follows links, so a link
    // to a file passes.
    for (int kind = html_body; kind <= text_body; ++kind) {
        struct stat info {};
        auto body = greetings_body(greetings_file, kind);
        if (::stat(body.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
    }
    return true;
}

std::string quorbis_broadcast::make_redirector(const std::string& attachment_name)
{
    // The redirector is a copy of the job's HTML body, so a job without one cannot be a form.
    auto page = bodies.find(html_body);
    if (page == bodies.end())
        throw std::runtime_error("The form has no HTML body to send.");
    auto redirector = copy_into_subfolder(page->second, core::path_combine(temp_folder_, "Redirector"), "",
        "redirector");
    // adopt_greetings_results later writes this name into the bodies in place of their
    // placeholder.
    redirector_name_ = core::file_path(redirector).file_name(true);
    // As an attachment, a second copy is pushed under the user's name; otherwise the redirector
    // itself is added as a pulled file with zeroed fields.
    if (send_form_as_attachment_)
        add_push_file(copy_into_subfolder(page->second, core::path_combine(temp_folder_, "Form_Attachment"),
            attachment_name, "attachment"));
    else
        add_pull_file({redirector, 0, 0});
    return redirector;
}

void quorbis_broadcast::run_greetings_editor(const form_preparation& preparation, const std::string& redirector)
{
    // Only a leading '/' is checked.
    if (preparation.program.empty() || preparation.program.front() != '/')
        throw std::runtime_error("The greetings editor \"" + preparation.program + "\" is not named by an absolute path.");
    // form_greetings_file writes the page when it is missing.
    auto greetings = form_greetings_file(send_form_as_attachment_);
    // An earlier run's bodies must not pass for this run's.
    for (int kind = html_body; kind <= text_body; ++kind) {
        core::file_path body(greetings_body(greetings, kind));
        if (body.exists() && !body.remove())
            throw std::runtime_error("Cannot remove the earlier greetings body " + body.path() + ".");
    }
    auto arguments = preparation.greetings_arguments(greetings, redirector, send_form_as_attachment_);
    // command_line is only traced; run_child gets the program and its arguments separately.
    std::string command_line = preparation.program;
    for (const auto& argument : arguments)
        command_line += " \"" + argument + "\"";
    TRACE_LOG("quorbis_broadcast::PreprocessForm() -- lpCommandLine: = %s\n", command_line.c_str());
    auto result = preparation.run_child(preparation.program, arguments);
    if (!result.started)
        throw std::runtime_error("The greetings editor could not be started: " + result.error + ".");
    // A signal is checked before the exit status, since a signalled child has no useful status.
    if (result.signal != 0)
        throw std::runtime_error("The greetings editor was ended by signal " + std::to_string(result.signal)
            + with_last_line(result.output));
    if (result.exit_code != 0)
        throw std::runtime_error("The greetings editor ended with status " + std::to_string(result.exit_code)
            + with_last_line(result.output));
    // A clean exit that still leaves a body missing is taken as the editor being closed without
    // saving.
    if (!form_bodies_ready(greetings))
        throw std::runtime_error("The form's greetings page was not saved: its editor was closed without \"Save and Send\".");
}

void quorbis_broadcast::PreprocessForm(const form_preparation& preparation)
{
    TRACE_LOG("quorbis_broadcast::PreprocessForm() -- start\n");
    // Set before any work, so a later call also returns at once after a cancel or a failure.
    if (form_prepared_) {
        TRACE_LOG("quorbis_broadcast::PreprocessForm() -- return, prepared already\n");
        return;
    }
    form_prepared_ = true;
    is_form_ = preparation.form_creation_mode;
    send_form_as_attachment_ = false;
    TRACE_LOG("quorbis_broadcast::PreprocessForm() -- IsFormCreationMode(): = %d\n", is_form_ ? 1 : 0);
    if (is_form_) {
        FormSurveyGreetings options(preparation.dialogs, preparation.host);
        // A cancelled dialog stops the job without setting stop_reason_.
        if (options.DoModal() != platform::ui::IDOK) {
            stop_immediately_ = true;
        } else if (options.choice_ == 0) {
            is_form_ = false;
        } else {
            send_form_as_attachment_ = options.choice_ == 1;
            try {
                // The redirector is made first, because its path is one of the editor's arguments.
                run_greetings_editor(preparation, make_redirector(options.attachment_name_));
            } catch (const std::exception& failure) {
                TRACE_LOG("quorbis_broadcast::PreprocessForm() -- %s\n", failure.what());
                stop_reason_ = failure.what();
                stop_immediately_ = true;
            }
        }
    }
    TRACE_LOG("quorbis_broadcast::PreprocessForm() -- return, stop_immediately_: = %d, send_form_as_attachment_: = %d, "
              "is_form_: = %d\n",
        stop_immediately_ ? 1 : 0, send_form_as_attachment_ ? 1 : 0, is_form_ ? 1 : 0);
}

}
