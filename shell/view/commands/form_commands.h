#pragma once

// The form commands of the HTML message's view: Form Creation mode, the commands that insert
// one form field each through its property dialog, and Form Field Properties on the field
// under the context-menu point.

#include "platform/ui/command_router.h"

namespace shell {

struct AppContext;
class CWizardView;

inline constexpr int ID_FORM_CREATION = 34003;
inline constexpr int ID_FORM_ONE_LINE_TEXT = 34004;
inline constexpr int ID_FORM_SCROLLING_TEXT = 34005;
inline constexpr int ID_FORM_PUSH_BUTTON = 34006;
inline constexpr int ID_FORM_CHECK_BOX = 34007;
inline constexpr int ID_FORM_RADIO_BUTTON = 34008;
inline constexpr int ID_FORM_LABEL = 34009;
inline constexpr int ID_FORM_HIDDEN_FIELD = 34010;
inline constexpr int ID_FORM_DROP_DOWN = 34011;
inline constexpr int ID_FORM_FIELD_PROPERTIES = 33036;

// The commands over the view's Form Creation mode and secure submission setting, which the
// view keeps and its page writer reads.
class FormCommands {
public:
    FormCommands(AppContext& context, CWizardView& view, bool& form_creation_mode, bool& secure_submission)
        : context_(context), view_(view), form_creation_mode_(form_creation_mode),
          secure_submission_(secure_submission)
    {
    }

    void register_commands(platform::ui::CommandRouter& router);

    void OnFormElement(int id);
    void OnUpdateFormElement(platform::ui::CmdUI& ui);
    void OnFormFieldProperties();
    void OnUpdateFormFieldProperties(platform::ui::CmdUI& ui);

private:
    void switch_form_creation_mode();
    void insert_field(int id);

    AppContext& context_;
    CWizardView& view_;
    bool& form_creation_mode_;
    bool& secure_submission_;
};

}
