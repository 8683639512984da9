#pragma once

// The attachments of a message and the file name of a click-to page.

#include "objects/object_records.h"
#include "objects/shell_files.h"
#include "platform/ui/dialog.h"

#include <string>
#include <vector>

namespace platform::registry {
class profile;
}

namespace editing {

// "Attachments": the files pushed with the message, each copied into the message's working
// folder when it is added and its copy removed when it is taken out.
class CAllPushfilesDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 219;
    static constexpr int IDC_LIST = 1109;
    static constexpr int IDC_ADD = 1112;
    static constexpr int IDC_REMOVE = 1114;

    CAllPushfilesDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host,
        platform::registry::profile& profile, std::vector<shell::push_file_record>& attachments, std::string folder);

    bool OnInitDialog() override;
    void OnCommand(int control, int code) override;

    // Set by every add or remove that changed the list.
    int modified = 0;

private:
    void add();
    void remove();
    void show_rows();

    platform::registry::profile& profile_;
    std::vector<shell::push_file_record>& attachments_;
    std::string folder_;
};

// "Customize Click-To filename": a page name of letters, digits, ".", "-" and "_", ending in
// ".html" or ".htm", that no other click-to of the message has.
class CClicktoFilenameDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 353;
    static constexpr int IDC_FILE_NAME = 1226;
    static constexpr std::size_t name_limit = 43;

    CClicktoFilenameDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnOK() override;

    // The message's click-tos and the one being named (set by the caller; none at first).
    const shell::clickto_map* records = nullptr;
    const shell::clickto_record* named = nullptr;
    std::string file_name;
};

}
