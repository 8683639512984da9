/*
 * Builds the recent-file menu. Entries are numbered with keyboard accelerators and listed until
 * the first empty slot, and an entry with no extension is opened as an .htm file.
 */
#include "shell/recent_files.h"

#include "platform/ui/menu_model.h"

#include <filesystem>

namespace shell {

std::string recent_menu_text(int start, int position, const std::string& name)
{
    // The digit wraps mod 10 even for negative sums: position 0 from start 0 gives "&1", and
    // position 9 gives "&0".
    return "&" + std::to_string(((start + position + 1) % 10 + 10) % 10) + " " + platform::ui::literal_menu_text(name);
}

CRecentFileListEx::CRecentFileListEx()
    : RecentFileList(ID_FILE_MRU_FILE1, "Recent Files Ex", "File%d", recent_file_count, 30)
{
}

void CRecentFileListEx::UpdateMenu(platform::ui::CmdUI& ui)
{
    if (show_empty(ui))
        return;
    std::vector<std::string> texts;
    for (int i = 0; i < size(); ++i) {
        const auto& entry = (*this)[i];
        if (entry.empty())
            break;
        texts.push_back(recent_menu_text(0, i, entry));
    }
    insert_items(ui, texts);
}

std::string recent_file_to_open(const std::string& entry)
{
    if (std::filesystem::path(entry).extension().empty())
        return entry + ".htm";
    return entry;
}

}
