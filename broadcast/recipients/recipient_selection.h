#pragma once

#include "broadcast/contacts/address_books.h"
#include "platform/com/class_registry.h"
#include "platform/ui/dialog.h"

#include <string>
#include <vector>

namespace broadcast {

// What "T&o..." of the broadcast settings needs: the dialogs, the books and the active
// configuration's choice of book.
struct recipient_services {
    platform::ui::UiHost& host;
    const platform::ui::DialogTemplates& dialogs;
    contacts::book_provider& books;
    int configured_provider = 0; // "ABook Provider"; 0 when none was chosen
    bool enhanced_view = false;  // "Enhanced View"
    // The classes the mail client registers; none: its contact view is never there.
    platform::com::class_registry* classes = nullptr;
};

// Where the enhanced view picks contacts, as the mail client's registration tells: its
// contact view when "Outlook.Application.10" or ".11" is registered; else the program's own
// grid when the contact store opens (the store stands for versions 8 and 9); else nowhere.
enum class contacts_path { none, own_grid, contact_view };
contacts_path find_contacts_path(platform::com::class_registry* classes, bool store_opens);

// Appends the folder at `from` of the contact store's folders (a parent before its
// children, as read_contact_store lists them) and every folder below it, the folder itself
// first, depth first: the names, and the ids in hex as the store's contacts carry them.
void GetSubFolders(const std::vector<contacts::contact_folder>& folders, std::size_t from,
    std::vector<std::string>& names, std::vector<std::string>& ids);

// Lets the user pick recipients into the addresses text from the configured book, or the
// first that opens; false, the text unchanged, when nothing was picked.
bool OnTo(recipient_services& services, std::string& addresses);

// The contacts path: the mail client's contact view or the contact grid, over the contact
// store. True when it ran to its end, whether or not the user chose anything; false, after
// telling the user, when the contacts cannot be reached.
bool OnBnClickedContacts(recipient_services& services, std::string& addresses);

// Adds the addresses to the text ("; " between) that it does not hold yet, comparing whole
// addresses with case ignored.
void merge_addresses(std::string& text, const std::vector<std::string>& addresses);

}
