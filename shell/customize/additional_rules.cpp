/*
 * Holds the Additional page's decisions as pure functions of plain values: which address book and
 * transport to show for stored numbers, which controls to enable for the current choices, and
 * whether an SMTP server setting is usable.
 */
#include "shell/customize/additional_rules.h"

#include "broadcast/smtp/smtp_settings.h"

#include <algorithm>

namespace shell {

int shown_address_book(int stored, bool mapi_book_opens, bool windows_book_opens)
{
    // Stored 3 with MAPI closed and Windows open shows 2; stored 1 is kept, as only 0, 2 and 3 are
    // tested.
    bool usable = !(stored == 0 || (stored == 3 && !mapi_book_opens) || (stored == 2 && !windows_book_opens));
    if (usable)
        return stored;
    if (mapi_book_opens)
        return 3;
    return windows_book_opens ? 2 : 0;
}

int shown_transport(int stored, bool simple_mapi)
{
    // Stored 2 without Simple MAPI shows as 3; stored 7 shows as 0.
    if (stored == 2 && !simple_mapi)
        return 3;
    return stored >= 0 && stored <= 3 ? stored : 0;
}

AdditionalEnables additional_enables(const AdditionalChoices& choices)
{
    AdditionalEnables enables;
    enables.smtp_fields = choices.transport == 1;
    enables.secure = choices.transport == 3;
    enables.mapi_transport = choices.simple_mapi;
    enables.dialup_radio = choices.dialup_usable;
    enables.settings = choices.dialup_usable && choices.dialup_selected;
    enables.view = choices.mapi_book_selected && choices.contacts_path;
    return enables;
}

bool usable_smtp_server(std::string_view setting)
{
    constexpr std::size_t longest_host_name = 253;
    const auto server = broadcast::smtp::parse_smtp_server(setting);
    // The parser decides the form and port; here only the host's length and that each byte is
    // below 0x80 are checked.
    return server && server->host.size() <= longest_host_name
        && std::all_of(server->host.begin(), server->host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}
