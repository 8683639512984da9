#pragma once

// The redirection link commands of the HTML message's view: a new link to the form's
// redirector, and the properties of the one under the context-menu point.

#include "html/document.h"
#include "platform/ui/command_router.h"

#include <string>

namespace shell {

struct AppContext;
class CWizardView;

inline constexpr int ID_INSERT_REDIRECT_LINK = 33055;
inline constexpr int ID_REDIRECT_LINK_PROPERTIES = 33059;

// A new redirection link: it opens in a new window, its href the redirector's placeholder,
// its text as typed (escaped, so it cannot add markup).
std::string redirect_link_markup(const std::string& link_text);

// Whether the element is an A whose href holds the redirector's placeholder.
bool is_redirect_link(const html::element_ptr& element);

class RedirectLinkCommands {
public:
    RedirectLinkCommands(AppContext& context, CWizardView& view);

    void register_commands(platform::ui::CommandRouter& router);

    void OnInsertRedirectLink();
    void OnRedirectLinkProperties();
    void OnUpdateRedirectLinkProperties(platform::ui::CmdUI& ui);

private:
    html::element_ptr element_at_point();

    AppContext& context_;
    CWizardView& view_;
};

}
