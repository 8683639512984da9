#pragma once

// The page-wide dialogs: the background image and sound, recorded as objects of the message,
// the document's character set, and symbols inserted while the dialog stays open.

#include "editing/dialogs/object_store.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "editing/document/editing_commands.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace editing {

// "Background Image": the picture's location and whether it stays outside the service.
class CBgImgPropsDlg final : public CWizardPropDlg {
public:
    static constexpr int IDD = 264;

    // Hosted outside when the location is an address.
    CBgImgPropsDlg(const ObjectDialogContext& context, std::string location);

    // OK waits for a plain file name at the end of the location.
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    // The picture recorded first, under the body's picture number or a new one, then the
    // body's "quorbis_id" and background set to it. A picture that cannot be recorded is
    // reported and leaves the body as it was: false.
    bool ApplyToBody(const html::element_ptr& body);

    std::string location;
    int hosted_outside = 0;

private:
    void enable_controls();

    const ObjectDialogContext& context_;
};

// "Background Sound": the sound's location, whether it stays outside, and its loops.
class CBgSound final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 283;

    // `loop` -1 plays forever; the hosted-outside flag is the pull-file record's under the
    // object number. `last_sound_folder` is where Browse starts, kept for the run.
    CBgSound(const ObjectDialogContext& context, std::string& last_sound_folder, int loop, std::int32_t object_id,
        std::string location);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    // The sound recorded first as a pull file (a new number when it has none), then the
    // element's "quorbis_id", its silent source kept in "quorbis_src_bgsound" and its loop.
    // A sound that cannot be recorded is reported and leaves the element as it was: false.
    bool ApplyToBgSound(const html::element_ptr& bgsound);

    std::string location;
    int hosted_outside = 0;
    int forever = 0;
    int loop_count = 0;
    std::int32_t object_id = 0;

private:
    void enable_controls();

    const ObjectDialogContext& context_;
    std::string& last_sound_folder_;
};

// The character sets the charset dialog lists: the entry's text and the charset's name.
struct charset_entry {
    std::string_view text;
    std::string_view name;
};
inline constexpr std::array<charset_entry, 7> charset_entries {{
    {"Western European (ISO-8859-1)", "ISO-8859-1"},
    {"Chinese (Simplified)", "GB2312"},
    {"Chinese (Traditional)", "BIG5"},
    {"Japanese (EUC)", "EUC-JP"},
    {"Japanese (Shift-JIS)", "SHIFT_JIS"},
    {"Korean (EUC)", "EUC-KR"},
    {"Unicode (UTF-8)", "UTF-8"},
}};

// "Document's Character Set": a listed character set or one typed.
class CCharsetDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 268;

    CCharsetDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);

    // A listed charset (any case) selects its entry and takes its spelling; another shows as
    // typed. OK waits for a text.
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    // A selected entry gives its charset's name, else the text as typed.
    void OnOK() override;

    std::string charset;
};

}
