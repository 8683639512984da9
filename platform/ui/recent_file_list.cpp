/*
 * Keeps a fixed number of path slots, most recent first, with an empty string marking an unused
 * slot. Add moves a path to the front and Remove shifts later entries up, so the slot count stays
 * the same. ReadList and WriteList map each slot to a profile value named from the entry format.
 * show_empty and insert_items update a menu through a CmdUI: show_empty remembers the placeholder
 * item's text and disables it while the list is empty, and insert_items replaces the entry items
 * with one item per given text.
 */
#include "platform/ui/recent_file_list.h"

#include "platform/files/full_path.h"

#include <cstdio>

namespace platform::ui {

// A negative size gives no slots; Add then does nothing.
RecentFileList::RecentFileList(int first_command, std::string section, std::string entry_format, int size,
    int display_length)
    : entries_(static_cast<std::size_t>(size > 0 ? size : 0)), first_command_(first_command),
      section_(std::move(section)), entry_format_(std::move(entry_format)), display_length_(display_length)
{
}

// For example, "File%d" at index 0 gives "File1", and "File" alone gives "File1" as well.
std::string RecentFileList::entry_name(int index) const
{
    // The format holds one "%d"; anything else is replaced by the plain number after it.
    auto at = entry_format_.find("%d");
    if (at == std::string::npos)
        return entry_format_ + std::to_string(index + 1);
    return entry_format_.substr(0, at) + std::to_string(index + 1) + entry_format_.substr(at + 2);
}

void RecentFileList::Add(const std::string& path)
{
    if (path.empty() || entries_.empty())
        return;
    const std::string full = files::full_path(path);
    // When the path is not already listed, the last slot is the one dropped. For example, [a,b,c]
    // with Add(b) gives found 1 and [b,a,c], and Add(d) gives found 2 and [d,b,a].
    std::size_t found = entries_.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == full) {
            found = i;
            break;
        }
    }
    for (std::size_t i = found; i > 0; --i)
        entries_[i] = entries_[i - 1];
    entries_[0] = full;
}

void RecentFileList::Remove(int index)
{
    if (index < 0 || index >= size())
        return;
    // Erasing and then appending an empty string keeps the slot count, and the freed slot ends up
    // last.
    entries_.erase(entries_.begin() + index);
    entries_.emplace_back();
}

void RecentFileList::ReadList(const registry::profile& profile)
{
    // A value missing from the profile reads as an empty string, which is an unused slot.
    for (int i = 0; i < size(); ++i)
        entries_[static_cast<std::size_t>(i)] = profile.get_string(section_, entry_name(i), "");
}

registry::status RecentFileList::WriteList(registry::profile& profile) const
{
    std::vector<registry::named_value> values;
    for (int i = 0; i < size(); ++i) {
        const auto& entry = entries_[static_cast<std::size_t>(i)];
        // Empty slots are left out, so only listed paths are handed to replace_section.
        if (!entry.empty())
            values.push_back({entry_name(i), entry});
    }
    return profile.replace_section(section_, values);
}

bool RecentFileList::show_empty(CmdUI& ui)
{
    // The item's text is remembered once, on the first call whose index lies inside the menu.
    if (!original_known_ && ui.menu && ui.index < ui.menu->count()) {
        original_text_ = ui.menu->at(ui.index).text;
        original_known_ = true;
    }
    if (!entries_.empty() && !entries_[0].empty())
        return false;
    if (original_known_)
        ui.SetText(original_text_);
    ui.Enable(false);
    return true;
}

void RecentFileList::insert_items(CmdUI& ui, const std::vector<std::string>& texts)
{
    if (!ui.menu)
        return;
    // Every command id the list can use is deleted first, so items from an earlier call are not
    // doubled.
    for (int i = 0; i < size(); ++i)
        ui.menu->delete_by_id(first_command_ + i);
    std::size_t index = ui.index;
    int id = first_command_;
    for (const auto& text : texts)
        ui.menu->insert(index++, MenuItem {id++, text, true, false, nullptr});
    // For example, with ui.index 3 and two texts, the items go to 3 and 4 and ui.index becomes 4;
    // with no texts it stays 3.
    ui.index = index == ui.index ? ui.index : index - 1; // the last item inserted
    ui.count = ui.menu->count();
    // The updated item's state is written over the first entry's: it was the placeholder,
    // disabled while the list was empty, and an entry can always be chosen.
    ui.Enable(true);
}

}
