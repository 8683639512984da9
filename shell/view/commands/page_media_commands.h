#pragma once

// The page and media commands of the HTML message's view: horizontal rules from the line
// palette or the rule dialog, a script block, a Flash movie, a marquee, the page's
// background image and sound, its character set and symbols.

#include "editing/dialogs/object_store.h"
#include "html/document.h"
#include "platform/ui/command_router.h"

#include <memory>
#include <string>

namespace shell {

struct AppContext;
class CWizardView;
class CTalverinDocManager;
struct ObjectDialogBinding;

inline constexpr int ID_HORIZONTAL_LINE_CUSTOM = 33039; // the palette's last button: the rule dialog
inline constexpr int ID_HORIZONTAL_LINE_1 = 33040;
inline constexpr int ID_HORIZONTAL_LINE_8 = 33047;
inline constexpr int ID_INSERT_SCRIPT = 32986;
inline constexpr int ID_INSERT_FLASH = 32779;
inline constexpr int ID_FLASH_PROPERTIES = 33073;
inline constexpr int ID_ACTIVATE_FLASH = 33075;
inline constexpr int ID_INSERT_MARQUEE = 33093;
inline constexpr int ID_MARQUEE_PROPERTIES = 33095;
inline constexpr int ID_SET_BACKGROUND_IMAGE = 33024;
inline constexpr int ID_CLEAR_BACKGROUND_IMAGE = 33048;
inline constexpr int ID_SET_BACKGROUND_SOUND = 33098;
inline constexpr int ID_CLEAR_BACKGROUND_SOUND = 33097;
inline constexpr int ID_CHARSET = 33087;
inline constexpr int ID_INSERT_SYMBOL = 33088;

// The palette rule of a size command (33040-33047: sizes 1 to 8).
std::string palette_rule_markup(int command);

inline constexpr unsigned IDS_BGSOUND_NOT_INSERTED = 1179;
inline constexpr unsigned IDS_BGSOUND_DELETED = 3105;
inline constexpr unsigned IDS_CHARSET_REFUSED = 21037;

// The script block the script command inserts: language 0 JScript, 1 VBScript.
std::string script_block_markup(const std::string& script, int language);

class PageMediaCommands {
public:
    // Without a document manager there is nowhere to record pictures, movies and sounds:
    // the commands that record one stay disabled.
    PageMediaCommands(AppContext& context, CWizardView& view, CTalverinDocManager* manager);
    ~PageMediaCommands();

    void register_commands(platform::ui::CommandRouter& router);

    void OnHorizontalLine(int command);
    void OnInsertFlash();
    void OnFlashProperties();
    void OnActivateFlash();
    void OnUpdateFlashCommand(platform::ui::CmdUI& ui);
    void OnInsertScript();
    void OnInsertMarquee();
    void OnMarqueeProperties();
    void OnUpdateMarqueeProperties(platform::ui::CmdUI& ui);
    void OnSetBackgroundImage();
    void OnClearBackgroundImage();
    void OnSetBackgroundSound();
    void OnClearBackgroundSound();
    // A character set the document refuses is reported; the page and the setting stay.
    void OnCharset();
    // The symbol dialog inserts at the caret itself.
    void OnInsertSymbol();

private:
    html::element_ptr element_at_point();
    // The OBJECT under the context-menu point when it is a Flash movie's; null otherwise.
    html::element_ptr selected_flash_object();
    void show_message(unsigned id, unsigned type);

    AppContext& context_;
    CWizardView& view_;
    std::unique_ptr<ObjectDialogBinding> binding_;
};

}
