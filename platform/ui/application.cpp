/*
 * Runs the application on a MessageQueue. The constructor sends each message through
 * PreTranslateMessage and each exception that leaves a queue or command handler to
 * report_exception; the destructor removes the queue's hooks again. Run pumps the queue, plays the
 * host's scripted inputs between pumps, then hands over to the queue's own loop and ExitInstance.
 */
#include "platform/ui/application.h"

#include "platform/com/com_error.h"

namespace platform::ui {

Application::Application(MessageQueue& queue, UiHost& host) : queue_(queue), host_(host)
{
    queue_.set_message_filter([this](const message& posted) { return PreTranslateMessage(posted); });
    queue_.set_error_handler([this](std::exception_ptr error) { report_exception(error); });
    commands_.set_error_handler([this](std::exception_ptr error) { report_exception(error); });
}

Application::~Application()
{
    // Both lambdas capture this; clearing them stops the queue from calling into the object after
    // it is gone.
    queue_.set_message_filter(nullptr);
    queue_.set_error_handler(nullptr);
}

int Application::Run()
{
    // Scripted menu commands and mouse messages (a host without a screen) are played one
    // at a time, each once nothing else waits, as a user's would be; none once the last
    // window has closed.
    for (queue_.pump(); !queue_.quit_pending() && queue_.user_window_count() != 0; queue_.pump()) {
        auto input = host_.next_input();
        // When the host has no more scripted input the scripted phase ends, but the queue's own
        // loop below still runs.
        if (!input)
            break;
        if (input->what == scripted_input::kind::mouse)
            play_mouse(*input);
        else if (!execute_command(input->command))
            ui_trace("Application -- no handler for command " + std::to_string(input->command) + "\n");
    }
    // A nonzero quit code wins over ExitInstance's result: quit 3 and exit 0 return 3, while quit
    // 0 and exit 5 return 5.
    int quit_code = queue_.run();
    int exit_code = ExitInstance();
    return quit_code != 0 ? quit_code : exit_code;
}

void Application::play_mouse(const scripted_input& input)
{
    const auto* frame = doc_manager_ ? doc_manager_->frame() : nullptr;
    const auto* view = frame ? frame->GetActiveView() : nullptr;
    // A missing document manager, frame or active view yields window 0, so the input is traced
    // rather than posted.
    const window_id window = view ? view->window() : 0;
    if (window == 0 || !queue_.post(window, input.message, input.key_flags, point_lparam(input.x, input.y)))
        ui_trace("Application -- no view window takes the mouse at " + std::to_string(input.x) + ","
            + std::to_string(input.y) + "\n");
}

void Application::report_exception(std::exception_ptr error) { platform::ui::report_exception(host_, error); }

void report_exception(UiHost& host, std::exception_ptr error)
{
    try {
        // Rethrowing sorts the exception by its type: command_aborted is swallowed silently, a
        // std::exception shows its what(), and anything else shows a generic box.
        std::rethrow_exception(error);
    } catch (const command_aborted&) {
    } catch (const std::exception& e) {
        ui_trace(std::string("Application -- command failed: ") + e.what() + "\n");
        host.message_box(e.what(), MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
        ui_trace("Application -- command failed with an unknown exception\n");
        host.message_box("An unknown error occurred.", MB_OK | MB_ICONEXCLAMATION);
    }
}

}
