/*
 * Maps POSIX-style locale names to numeric locale identifiers and back, and to display names, by
 * searching one constant table in order. Each row holds the name, the number, the language and
 * country names, and a flag for the row that a bare language code resolves to. lcid_of strips
 * encoding and modifier suffixes, then falls back from the full name to the language's main row.
 * locale_display_name ignores a variant after the country. user_default_lcid reads the locale
 * environment variables in precedence order and falls back to 1033.
 */
#include "platform/locale/lcid.h"

#include <string_view>

namespace platform::locale {

namespace {

struct locale_row {
    std::string_view name;     // language_COUNTRY
    int lcid;
    std::string_view language;
    std::string_view country;
    // row_of_language returns the first main row whose language code matches, so this flag picks
    // the row for a bare code such as "de".
    bool main;                 // what the language alone stands for
};

// The locales the program names, with the numbers the Windows program stored.
constexpr locale_row rows[] = {
    {"af_ZA", 1078, "Afrikaans", "South Africa", true},
    {"ar_EG", 3073, "Arabic", "Egypt", false},
    {"ar_SA", 1025, "Arabic", "Saudi Arabia", true},
    {"be_BY", 1059, "Belarusian", "Belarus", true},
    {"bg_BG", 1026, "Bulgarian", "Bulgaria", true},
    {"bn_IN", 1093, "Bengali", "India", true},
    {"br_FR", 1150, "Breton", "France", true},
    {"bs_BA", 5146, "Bosnian", "Bosnia and Herzegovina", true},
    {"ca_ES", 1027, "Catalan", "Spain", true},
    {"cs_CZ", 1029, "Czech", "Czech Republic", true},
    {"cy_GB", 1106, "Welsh", "United Kingdom", true},
    {"da_DK", 1030, "Danish", "Denmark", true},
    {"de_AT", 3079, "German", "Austria", false},
    {"de_CH", 2055, "German", "Switzerland", false},
    {"de_DE", 1031, "German", "Germany", true},
    {"de_LI", 5127, "German", "Liechtenstein", false},
    {"de_LU", 4103, "German", "Luxembourg", false},
    {"el_GR", 1032, "Greek", "Greece", true},
    {"en_AU", 3081, "English", "Australia", false},
    {"en_CA", 4105, "English", "Canada", false},
    {"en_GB", 2057, "English", "United Kingdom", false},
    {"en_IE", 6153, "English", "Ireland", false},
    {"en_IN", 16393, "English", "India", false},
    {"en_NZ", 5129, "English", "New Zealand", false},
    {"en_US", 1033, "English", "United States", true},
    {"en_ZA", 7177, "English", "South Africa", false},
    {"es_AR", 11274, "Spanish", "Argentina", false},
    {"es_CL", 13322, "Spanish", "Chile", false},
    {"es_CO", 9226, "Spanish", "Colombia", false},
    {"es_ES", 3082, "Spanish", "Spain", true},
    {"es_MX", 2058, "Spanish", "Mexico", false},
    {"es_PE", 10250, "Spanish", "Peru", false},
    {"es_US", 21514, "Spanish", "United States", false},
    {"es_VE", 8202, "Spanish", "Venezuela", false},
    {"et_EE", 1061, "Estonian", "Estonia", true},
    {"eu_ES", 1069, "Basque", "Spain", true},
    {"fa_IR", 1065, "Persian", "Iran", true},
    {"fi_FI", 1035, "Finnish", "Finland", true},
    {"fo_FO", 1080, "Faroese", "Faroe Islands", true},
    {"fr_BE", 2060, "French", "Belgium", false},
    {"fr_CA", 3084, "French", "Canada", false},
    {"fr_CH", 4108, "French", "Switzerland", false},
    {"fr_FR", 1036, "French", "France", true},
    {"fr_LU", 5132, "French", "Luxembourg", false},
    {"fy_NL", 1122, "Frisian", "Netherlands", true},
    {"ga_IE", 2108, "Irish", "Ireland", true},
    {"gd_GB", 1169, "Scottish Gaelic", "United Kingdom", true},
    {"gl_ES", 1110, "Galician", "Spain", true},
    {"gu_IN", 1095, "Gujarati", "India", true},
    {"he_IL", 1037, "Hebrew", "Israel", true},
    {"hi_IN", 1081, "Hindi", "India", true},
    {"hr_HR", 1050, "Croatian", "Croatia", true},
    {"hu_HU", 1038, "Hungarian", "Hungary", true},
    {"hy_AM", 1067, "Armenian", "Armenia", true},
    {"id_ID", 1057, "Indonesian", "Indonesia", true},
    {"is_IS", 1039, "Icelandic", "Iceland", true},
    {"it_CH", 2064, "Italian", "Switzerland", false},
    {"it_IT", 1040, "Italian", "Italy", true},
    {"ja_JP", 1041, "Japanese", "Japan", true},
    {"ka_GE", 1079, "Georgian", "Georgia", true},
    {"kk_KZ", 1087, "Kazakh", "Kazakhstan", true},
    {"km_KH", 1107, "Khmer", "Cambodia", true},
    {"kn_IN", 1099, "Kannada", "India", true},
    {"ko_KR", 1042, "Korean", "Korea", true},
    {"lo_LA", 1108, "Lao", "Laos", true},
    {"lt_LT", 1063, "Lithuanian", "Lithuania", true},
    {"lv_LV", 1062, "Latvian", "Latvia", true},
    {"mk_MK", 1071, "Macedonian", "North Macedonia", true},
    {"ml_IN", 1100, "Malayalam", "India", true},
    {"mn_MN", 1104, "Mongolian", "Mongolia", true},
    {"mr_IN", 1102, "Marathi", "India", true},
    {"ms_MY", 1086, "Malay", "Malaysia", true},
    {"nb_NO", 1044, "Norwegian Bokmal", "Norway", true},
    {"ne_NP", 1121, "Nepali", "Nepal", true},
    {"nl_BE", 2067, "Dutch", "Belgium", false},
    {"nl_NL", 1043, "Dutch", "Netherlands", true},
    {"nn_NO", 2068, "Norwegian Nynorsk", "Norway", true},
    {"oc_FR", 1154, "Occitan", "France", true},
    {"pa_IN", 1094, "Punjabi", "India", true},
    {"pl_PL", 1045, "Polish", "Poland", true},
    {"pt_BR", 1046, "Portuguese", "Brazil", false},
    {"pt_PT", 2070, "Portuguese", "Portugal", true},
    {"ro_RO", 1048, "Romanian", "Romania", true},
    {"ru_RU", 1049, "Russian", "Russia", true},
    {"si_LK", 1115, "Sinhala", "Sri Lanka", true},
    {"sk_SK", 1051, "Slovak", "Slovakia", true},
    {"sl_SI", 1060, "Slovenian", "Slovenia", true},
    {"sq_AL", 1052, "Albanian", "Albania", true},
    {"sr_RS", 10266, "Serbian", "Serbia", true},
    {"sv_FI", 2077, "Swedish", "Finland", false},
    {"sv_SE", 1053, "Swedish", "Sweden", true},
    {"sw_KE", 1089, "Swahili", "Kenya", true},
    {"ta_IN", 1097, "Tamil", "India", true},
    {"te_IN", 1098, "Telugu", "India", true},
    {"th_TH", 1054, "Thai", "Thailand", true},
    {"tr_TR", 1055, "Turkish", "Turkey", true},
    {"uk_UA", 1058, "Ukrainian", "Ukraine", true},
    {"uz_UZ", 1091, "Uzbek", "Uzbekistan", true},
    {"vi_VN", 1066, "Vietnamese", "Vietnam", true},
    {"zh_CN", 2052, "Chinese", "China", true},
    {"zh_HK", 3076, "Chinese", "Hong Kong", false},
    {"zh_TW", 1028, "Chinese", "Taiwan", false},
};

const locale_row* row_named(std::string_view name)
{
    // Exact, case-sensitive comparison: "de_de" matches nothing.
    for (const auto& row : rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// The main locale of a language given alone ("de").
const locale_row* row_of_language(std::string_view language)
{
    for (const auto& row : rows) {
        // The text before '_' is the language code: "nb_NO" gives "nb". For a language argument
        // that contains no '_', only an exact code matches; for example "nn" finds nn_NO, 2068.
        if (row.main && row.name.substr(0, row.name.find('_')) == language)
            return &row;
    }
    return nullptr;
}

}

int lcid_of(const std::string& locale_name)
{
    // Cuts at the first '.' or '@': "de_DE.UTF-8" becomes "de_DE" and "sr_RS@latin" becomes
    // "sr_RS". With neither present, npos keeps the whole name.
    const std::string name = locale_name.substr(0, locale_name.find_first_of(".@"));
    // C and POSIX take 1033, the number of the en_US row.
    if (name == "C" || name == "POSIX")
        return 1033;
    if (const auto* row = row_named(name))
        return row->lcid;
    // Fallback to the language's main row: "pt_AO" gives pt_PT's 2070, "de" gives 1031, and an
    // unknown code such as "xx" gives 0.
    const auto* row = row_of_language(std::string_view(name).substr(0, name.find('_')));
    return row ? row->lcid : 0;
}

std::string locale_name_of(int lcid)
{
    // Returns the first row with the number; 1033 gives "en_US".
    for (const auto& row : rows) {
        if (row.lcid == lcid)
            return std::string(row.name);
    }
    return {};
}

std::string locale_display_name(const std::string& locale_name)
{
    // "de_DE_frami" is a variant of "de_DE".
    const auto country_end = locale_name.find('_', locale_name.find('_') + 1);
    // "en_US" gives "English (United States)". A name with a suffix such as "de_DE.UTF-8" matches
    // no row here, because it is not cut at '.'.
    if (const auto* row = row_named(std::string_view(locale_name).substr(0, country_end)))
        return std::string(row->language) + " (" + std::string(row->country) + ")";
    // Only a bare code tries the language's main row, giving the language alone, for example "de"
    // gives "German". "de_XX" falls through and is returned unchanged.
    if (const auto* row = locale_name.find('_') == std::string::npos ? row_of_language(locale_name) : nullptr)
        return std::string(row->language);
    return locale_name;
}

int user_default_lcid(const env::environment& env)
{
    // The first non-empty variable decides, even when it names an unknown locale. For example,
    // LC_ALL="xx_YY" with LANG="de_DE" gives 1033, and LANG is never read.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto it = env.find(variable);
        if (it != env.end() && !it->second.empty()) {
            int number = lcid_of(it->second);
            return number != 0 ? number : 1033;
        }
    }
    return 1033;
}

}
