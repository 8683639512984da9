/*
 * Describes every stored setting once, as a table row of section, entry, kind, field, default and
 * write-back flag, and drives defaulting, loading and saving from that one table. Loading reads
 * text rows as strings and the other rows as integers, then assign applies each row's kind rule;
 * saving writes only the rows marked for write-back, in one batch. Small helpers cut face names,
 * snap font sizes to the seven HTML point sizes, and read and write the per-document save mask.
 */
#include "shell/settings.h"

#include <cstdlib>
#include <limits>

namespace shell {

namespace {

constexpr std::size_t face_name_limit = 31;
constexpr const char* save_settings_section = "SaveSettings";

// Joins several lambdas into one visitor, so std::visit calls the lambda that matches the field's
// alternative.
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

}

// The submission address and gateway host come from build-time definitions; only the locale is
// chosen at run time.
SettingsDefaults deployment_defaults(int lcid)
{
    return {TALVERIN_SUBMISSION_ADDRESS, TALVERIN_GATEWAY_HOST, lcid};
}

std::vector<SettingDescriptor> settings_table(const SettingsDefaults& defaults)
{
    using K = SettingKind;
    // The plain and secure broadcast URLs share this host and path and differ only in their
    // scheme.
    const std::string gateway_path = defaults.gateway_host + "/cgi-bin/submit";
    std::vector<SettingDescriptor> table {
        {"Settings", "Logging", K::integer, &Settings::logging, 0, false},
        {"Settings", "DocCharset", K::text, &Settings::doc_charset, "", true},
        {"SaveSettings", "PictureLastPath", K::text, &Settings::picture_last_path, "", true},
        {"SaveSettings", "BgSoundLastPath", K::text, &Settings::bg_sound_last_path, "", true},
        {"Broadcast", "SMTPDestAddr", K::never_empty, &Settings::smtp_dest_addr, defaults.submission_address, true},
        {"Broadcast", "HTTPBroadcastURL", K::never_empty, &Settings::http_broadcast_url, "http://" + gateway_path,
            false},
        {"Broadcast", "HTTPBroadcastURLSecure", K::never_empty, &Settings::http_broadcast_url_secure,
            "https://" + gateway_path, false},
        {"Broadcast\\Command", "AutopullImages", K::integer, &Settings::autopull_images, 0, true},
        {"Broadcast\\Command", "ACCEPTANCE_REPORT", K::text, &Settings::acceptance_report, "", true},
        {"Broadcast\\Command", "DSN", K::text, &Settings::dsn, "", true},
        {"Broadcast\\Command", "MDN", K::text, &Settings::mdn, "", true},
        {"Broadcast\\Command", "PROGRESS_REPORT", K::text, &Settings::progress_report, "", true},
        {"Spelling", "SpellChecker", K::integer, &Settings::spell_checker, 0, true},
        {"Spelling", "LCID", K::integer, &Settings::lcid, defaults.lcid, true},
    };
    // The sixteen custom colour rows hold an index rather than a member pointer. Their defaults
    // rise in equal steps: index 3 gives 0x303030 and index 15 gives 0xF0F0F0.
    for (std::size_t i = 0; i < 16; ++i)
        table.push_back({"ColorSettings", "CustomColor" + std::to_string(i), K::integer, i,
            static_cast<int>(i * 0x101010), true});
    const std::vector<SettingDescriptor> fonts {
        {"FontSettings", "CurrentFont", K::font_name, &Settings::current_font, "", true},
        {"FontSettings", "Size", K::integer, &Settings::size, 0, true},
        {"FontSettings", "Color", K::integer, &Settings::color, 0, true},
        {"FontSettings", "Weight", K::integer, &Settings::weight, 0, true},
        {"FontSettings", "IsStrikeOut", K::byte_flag, &Settings::is_strike_out, 0, true},
        {"FontSettings", "IsUnderLine", K::byte_flag, &Settings::is_under_line, 0, true},
        {"FontSettings", "IsBold", K::integer, &Settings::is_bold, 0, true},
        {"FontSettings", "IsItalic", K::byte_flag, &Settings::is_italic, 0, true},
    };
    table.insert(table.end(), fonts.begin(), fonts.end());
    return table;
}

std::string limit_face_name(const std::string& name)
{
    if (name.size() <= face_name_limit)
        return name;
    // cut starts at the first byte past the limit. If that byte is a continuation byte, the
    // character it belongs to began earlier and is dropped whole. For example, a two-byte
    // character at bytes 30-31 moves cut back to 30, so 30 bytes are kept.
    std::size_t cut = face_name_limit;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

namespace {

// Stores a value read from the profile (or the default) into its field.
void assign(Settings& settings, const SettingDescriptor& row, const std::optional<std::string>& text,
    const std::optional<std::uint32_t>& number)
{
    // Missing input means the row's default. The default's alternative must match the field type:
    // int, byte and colour rows need an int, and string rows need a string, or std::get throws.
    std::visit(overloaded {
                   [&](int Settings::*field) {
                       settings.*field = number ? static_cast<int>(*number) : std::get<int>(row.fallback);
                   },
                   [&](std::uint8_t Settings::*field) {
                       // Byte fields keep only the low 8 bits, so a stored 257 reads as 1.
                       settings.*field = static_cast<std::uint8_t>(number ? *number
                                                                          : static_cast<std::uint32_t>(
                                                                              std::get<int>(row.fallback)));
                   },
                   [&](std::string Settings::*field) {
                       const auto& fallback = std::get<std::string>(row.fallback);
                       std::string value = text.value_or(fallback);
                       // never_empty also replaces an empty stored string, not only a missing one.
                       if (row.kind == SettingKind::never_empty && value.empty())
                           value = fallback;
                       if (row.kind == SettingKind::font_name)
                           value = limit_face_name(value);
                       settings.*field = std::move(value);
                   },
                   [&](std::size_t colour) {
                       // The index comes from the table and runs from 0 to 15, so it stays inside
                       // custom_colors.
                       settings.custom_colors[colour] = number ? *number
                                                               : static_cast<std::uint32_t>(std::get<int>(row.fallback));
                   },
               },
        row.field);
}

bool is_text(const SettingDescriptor& row)
{
    return std::holds_alternative<std::string Settings::*>(row.field);
}

}

// Runs every row with no stored value, so each field takes its table default.
Settings default_settings(const SettingsDefaults& defaults)
{
    Settings settings;
    for (const auto& row : settings_table(defaults))
        assign(settings, row, std::nullopt, std::nullopt);
    return settings;
}

// Each missing entry falls back to its own row's default. Rows are applied in table order, and a
// missing entry does not stop the load.
Settings load_settings(const platform::registry::profile& profile, const SettingsDefaults& defaults)
{
    Settings settings;
    for (const auto& row : settings_table(defaults)) {
        if (is_text(row))
            assign(settings, row, profile.get_string(row.section, row.entry), std::nullopt);
        else
            assign(settings, row, std::nullopt, profile.get_int(row.section, row.entry));
    }
    return settings;
}

platform::registry::status save_settings(platform::registry::profile& profile, const Settings& settings,
    const SettingsDefaults& defaults)
{
    platform::registry::profile::write_batch batch;
    for (const auto& row : settings_table(defaults)) {
        // Rows not marked for write-back, such as Logging and the two broadcast URLs, are read but
        // never saved.
        if (!row.written_back)
            continue;
        std::visit(overloaded {
                       [&](int Settings::*field) { batch.write_int(row.section, row.entry, settings.*field); },
                       [&](std::uint8_t Settings::*field) { batch.write_int(row.section, row.entry, settings.*field); },
                       [&](std::string Settings::*field) {
                           batch.write_string(row.section, row.entry, settings.*field);
                       },
                       [&](std::size_t colour) {
                           batch.write_int(row.section, row.entry, static_cast<int>(settings.custom_colors[colour]));
                       },
                   },
            row.field);
    }
    // Everything goes to the store in a single apply call, so the returned status covers the whole
    // batch.
    return profile.apply(batch);
}

int GetNearestFontSize(int size, int* position)
{
    static constexpr int sizes[] = {8, 10, 12, 14, 18, 24, 36};
    // An unbounded first distance, so sizes far outside the range still find the nearest.
    long long best_distance = std::numeric_limits<long long>::max();
    int best = 0;
    for (int i = 0; i < 7; ++i) {
        // Distances are taken in long long, so sizes near the int limits do not overflow.
        long long distance = std::llabs(static_cast<long long>(size) - sizes[i]);
        // The strict less-than keeps the first, smaller size on a tie: 11 is 1 away from both 10
        // and 12, and gives 10.
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    if (position)
        *position = best;
    return sizes[best];
}

int chosen_font_points(const Settings& settings)
{
    return settings.size > 0 ? GetNearestFontSize(settings.size, nullptr) : 0;
}

std::optional<int> chosen_html_font_size(const Settings& settings)
{
    if (settings.size <= 0)
        return std::nullopt;
    int position = 0;
    GetNearestFontSize(settings.size, &position);
    // HTML sizes count from 1: a size of 13 ties between 12 and 14, snaps to 12 at index 2, and
    // gives 3.
    return position + 1;
}

namespace {

// The subkey name of a document: its name without extension; none for a name with a
// folder separator, which would reach outside SaveSettings.
std::optional<std::string> save_mask_key(const std::string& document_name)
{
    if (document_name.find_first_of("\\/") != std::string::npos)
        return std::nullopt;
    std::string name = document_name;
    // Only the last extension is cut, so "a.b.htm" becomes "a.b". A name that is only an
    // extension, such as ".htm", ends up empty and gets no key.
    if (auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    if (name.empty())
        return std::nullopt;
    return std::string(save_settings_section) + "\\" + name;
}

}

int read_save_mask(const platform::registry::profile& profile, const std::string& document_name, int fallback)
{
    auto key = save_mask_key(document_name);
    if (!key)
        return fallback;
    auto text = profile.get_string(*key, "SaveMask");
    // An empty stored string counts as missing. A non-numeric string reads as 0 through atoi.
    if (!text || text->empty())
        return fallback;
    return std::atoi(text->c_str());
}

bool write_save_mask(platform::registry::profile& profile, const std::string& document_name, const std::string& text)
{
    auto key = save_mask_key(document_name);
    if (!key)
        return false;
    // A name that was rejected gives false without touching the store; otherwise the result is
    // true only when the store answers ok.
    return profile.write_string(*key, "SaveMask", text) == platform::registry::status::ok;
}

}
