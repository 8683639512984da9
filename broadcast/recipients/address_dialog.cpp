/*
 * Runs the "Select Names" dialog over one address book. Typing in the filter edit rebuilds the
 * entry list, and `shown_entries_` maps each listed row back to its book index. "To ->" or a
 * double click adds the selected entries, "Remove" drops selected recipients, and "New" asks for
 * an address for this broadcast only. Every addition goes through `add_recipient`, which rejects
 * duplicates. OK checks each recipient's address before closing the dialog.
 */
#include "broadcast/recipients/address_dialog.h"

#include "broadcast/recipients/recipient_strings.h"
#include "core/markup/ascii.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace broadcast {

using namespace platform::ui;

namespace {
constexpr int filter_edit = 1001;
constexpr int entry_list = 1002;
constexpr int to_button = 1003;
constexpr int recipient_list = 1004;
constexpr int remove_button = 1005;
constexpr int new_button = 1006;
// This ID belongs to the prompt's own template, not to the main dialog's.
constexpr int new_address_edit = 1001;



// "For this broadcast only": one address typed by the user.
class new_entry_prompt : public Dialog {
public:
    new_entry_prompt(const DialogTemplates& dialogs, UiHost& host) : Dialog(dialogs.get(address_dialog::new_entry_template_id), host) { }
    void DoDataExchange(DataExchange& exchange) override { exchange.text(new_address_edit, address); }
    std::string address;
};

}

std::string listed_text(const std::string& display_name, const std::string& email)
{
    if (display_name.empty() || display_name == email)
        return email;
    return display_name + " <" + email + ">";
}

address_dialog::address_dialog(const DialogTemplates& dialogs, UiHost& host, const contacts::address_book& book,
    std::vector<recipient> initial)
    : Dialog(dialogs.get(template_id), host), dialogs_(dialogs), book_(book)
{
    // Initial recipients are deduplicated like added ones. The lists are filled later, in
    // OnInitDialog, once the controls exist.
    for (auto& picked : initial)
        add_recipient(std::move(picked));
}

bool address_dialog::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    fill_entries();
    show_recipients();
    return true;
}

void address_dialog::fill_entries()
{
    // An entry is shown when the typed text starts either its display name or its address, case
    // ignored; entries keep the book's order.
    const std::string typed = GetDlgItemText(filter_edit);
    shown_entries_.clear();
    auto& list = item(entry_list);
    list.items.clear();
    list.selected.clear();
    const auto& entries = book_.entries();
    // Rows and `shown_entries_` grow together, so row i of the list is book entry
    // `shown_entries_[i]`.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (core::starts_with_ignoring_case(entries[i].display_name, typed) || core::starts_with_ignoring_case(entries[i].email, typed)) {
            shown_entries_.push_back(i);
            list.items.push_back(listed_text(entries[i].display_name, entries[i].email));
        }
    }
    // What the user typed picks the first entry it matches, ready for "To ->".
    if (!typed.empty() && !list.items.empty())
        list.selected = {0};
}

void address_dialog::show_recipients()
{
    auto& list = item(recipient_list);
    list.items.clear();
    list.selected.clear();
    for (const auto& picked : recipients_)
        list.items.push_back(listed_text(picked.display_name, picked.email));
}

void address_dialog::add_recipient(recipient picked)
{
    // Whole addresses, case ignored: "bob@ex.com" and "bob@ex.com.au" are two recipients.
    const bool present = std::any_of(recipients_.begin(), recipients_.end(), [&](const recipient& known) {
        // Entry IDs are compared only when the new recipient has one, so two typed addresses are
        // matched by their address alone.
        return (!picked.entry_id.empty() && known.entry_id == picked.entry_id) || core::equal_ignoring_case(known.email, picked.email);
    });
    if (!present)
        recipients_.push_back(std::move(picked));
}

void address_dialog::OnCommand(int control, int code)
{
    if (control == filter_edit && code == EN_CHANGE) {
        // Change notices that arrive before the window is created are ignored, since fill_entries
        // reads the edit's text.
        if (created())
            fill_entries();
        return;
    }
    // A double click on an entry moves it into the recipients, as "To ->" does.
    const bool entry_chosen = (control == to_button && code == BN_CLICKED) || (control == entry_list && code == LBN_DBLCLK);
    if (entry_chosen) {
        for (int index : selected_items(entry_list)) {
            // This relies on the list rows and `shown_entries_` having been built together by the
            // last fill_entries.
            const auto& entry = book_.entries()[shown_entries_[static_cast<std::size_t>(index)]];
            add_recipient({entry.id, entry.display_name, entry.email});
        }
        show_recipients();
        return;
    }
    if (code != BN_CLICKED) {
        Dialog::OnCommand(control, code);
        return;
    }
    switch (control) {
    case remove_button: {
        const auto selected = selected_items(recipient_list);
        // The selection is walked backwards so that, with indices in ascending order, each erase
        // leaves the lower indices still pointing at the same recipients.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            recipients_.erase(recipients_.begin() + *it);
        show_recipients();
        break;
    }
    case new_button: {
        new_entry_prompt prompt(dialogs_, host());
        if (prompt.DoModal() == IDOK) {
            const std::string address = prompt.address;
            if (!address.empty())
                add_recipient({{}, address, address});
            show_recipients();
        }
        break;
    }
    default:
        Dialog::OnCommand(control, code);
    }
}

void address_dialog::OnOK()
{
    for (std::size_t i = 0; i < recipients_.size(); ++i) {
        const auto& picked = recipients_[i];
        // A book's entry is sent to its address as a typed one is, and so must hold one too;
        // only a directory user without an address of its own goes by its proxy addresses.
        const auto* entry = picked.entry_id.empty() ? nullptr : book_.entry(picked.entry_id);
        const bool directory_user = entry && entry->email.empty();
        // The first recipient that fails is selected and focused, and the dialog stays open so it
        // can be fixed or removed.
        if (!directory_user && !is_internet_address(picked.email)) {
            host().message_box(IDS_NOT_AN_ADDRESS, MB_OK | MB_ICONEXCLAMATION, {picked.email});
            set_selected_items(recipient_list, {static_cast<int>(i)});
            GotoDlgCtrl(recipient_list);
            return;
        }
    }
    EndDialog(IDOK);
}

}
