/*
 * Keeps named configurations in the current user's registry, one key per name under the
 * configurations key, and unpacks their default templates. Loading reads each value with a
 * default, bends transport and connection to what this machine offers, rechecks the address-book
 * provider and may install templates. Saving writes the password block, then every other value in
 * one registry change. Templates come from three packages, unpacked through the importer into a
 * folder named after the configuration. LoadActive chooses the active configuration or creates the
 * fallback one, and ConvertConfigs moves values left under an older settings key into the current
 * configuration.
 */
#include "shell/config/wizard_config.h"

#include "broadcast/recipients/abook.h"
#include "core/log/trace_log.h"
#include "platform/registry/error_code.h"
#include "shell/config/passwd_block.h"
#include "shell/config/registry_strings.h"
#include "shell/config/wizard_config_set.h"

#include <filesystem>
#include <fstream>

namespace shell {

using platform::registry::hive;
using platform::registry::registry_tree;
using platform::registry::status;

namespace {

// Value names of the three template slots; index i is slot i in both arrays and in the template
// fields.
const char* const template_file_values[] = {"TemplateFile1", "TemplateFile2", "TemplateFile3"};
const char* const template_name_values[] = {"TemplateName1", "TemplateName2", "TemplateName3"};
// The older settings key, which only ConvertConfigs reads and empties.
const char* const save_settings_key = "Software\\Holvane\\Talverin\\SaveSettings";

// ASCII only, and independent of the locale.
bool is_ascii_alnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A text value only when it is stored as a text.
std::optional<std::string> read_text(ConfigServices& services, const std::string& key, const char* name)
{
    auto read = read_registry_string(services.registry, key, name);
    if (read.code != status::ok)
        return std::nullopt;
    return read.text;
}

// Both callers go on when this fails; the failure is only traced.
bool ensure_configurations_key(ConfigServices& services)
{
    if (services.registry.key_exists(hive::current_user, configurations_key))
        return true;
    auto code = services.registry.create_key(hive::current_user, configurations_key);
    if (code != status::ok)
        TRACE_LOG("CWizardConfig -- Configurations key not created: %s\n", platform::registry::to_string(code));
    return code == status::ok;
}

bool readable_file(const std::string& path)
{
    std::error_code ec;
    // An empty path or a folder is never readable; otherwise the test is whether the file opens,
    // and its contents are not read.
    if (path.empty() || std::filesystem::is_directory(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

}

std::string configuration_key(const std::string& name)
{
    // A backslash in the name would reach a nested key; valid_configuration_name rejects such
    // names.
    return std::string(configurations_key) + "\\" + name;
}

std::string template_folder_name(const std::string& name)
{
    std::string folder;
    folder.reserve(name.size());
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Every ASCII byte other than a letter or digit becomes '_', and bytes 0x80 and up stay,
        // so UTF-8 letters survive: "Main Office-2" gives "Main_Office_2", and "a b" and "a_b"
        // share one folder.
        folder.push_back(is_ascii_alnum(byte) || byte >= 0x80 ? c : '_');
    }
    return folder;
}

bool valid_configuration_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    std::size_t characters = 0;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and both slashes are refused anywhere in the name.
        if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '/')
            return false;
        if ((byte & 0xC0) != 0x80) // continuation bytes belong to the character before
            ++characters;
    }
    // The limit counts characters, not bytes: 150 two-byte characters (300 bytes) pass, 151 do
    // not.
    return characters <= 150;
}

void CWizardConfig::SetDefaults()
{
    // The template files and names survive the reset; every other field takes its default.
    auto files = template_files_;
    auto names = template_names_;
    name_.clear();
    abook_provider_ = 0;
    transport_ = 3;
    connection_ = 0;
    smtp_server_.clear();
    smtp_wait_timeout_ = 25;
    http_use_secure_ = 0;
    login_.clear();
    password_.clear();
    c2t_use_url_param_ = 1;
    c2t_url_param_.clear();
    c2t_on_url_.clear();
    c2t_off_url_.clear();
    c2t_sat_url_.clear();
    c2t_cgi_data_ = 0;
    c2t_center_.clear();
    c2t_service_.clear();
    enhanced_view_ = 0;
    display_delay_ = 1;
    template_files_ = files;
    template_names_ = names;
}

void CWizardConfig::CopyFromCurrent(const CWizardConfigSet& set)
{
    // Without a current configuration this one is left as it is.
    if (const auto* current = set.GetCurrentConfig())
        *this = *current;
}

void CWizardConfig::LoadABookProvider(ConfigServices& services, const std::string& key)
{
    auto& registry = services.registry;
    auto provider = read_dword(registry, key, "ABook Provider");
    broadcast::CAbook abook(services.address_books);
    // A provider is detected and written back when none is stored, or when a stored 1-3 fails its
    // try; other stored numbers, 0 or 7 say, are kept untried. A stored 2 with TryProvider(2)
    // false ends with the detected provider. A failed write is only traced, and the field still
    // takes the detected value.
    if (!provider || ((*provider >= 1 && *provider <= 3) && !abook.TryProvider(static_cast<int>(*provider)))) {
        provider = static_cast<std::uint32_t>(abook.DetectProvider());
        if (auto code = registry.write(hive::current_user, key, "ABook Provider", *provider); code != status::ok)
            TRACE_LOG("CWizardConfig::LoadFromRegistry() -- \"ABook Provider\" not written: %s\n",
                platform::registry::to_string(code));
    }
    abook_provider_ = static_cast<int>(*provider);
}

int CWizardConfig::LoadFromRegistry(ConfigServices& services, const std::string& name)
{
    if (name.empty())
        return 0; // the Configurations key itself is no configuration
    ensure_configurations_key(services);
    const auto key = configuration_key(name);
    auto& registry = services.registry;
    // Answers 0 and leaves the object unchanged when the name is empty or has no key, and 1 once
    // loaded.
    if (!registry.key_exists(hive::current_user, key))
        return 0;

    // From here fields are overwritten value by value; when a value is absent, SMTPWaitTimeout and
    // the six C2T texts keep what this object held, while the other fields take their defaults.
    name_ = name;
    std::string login;
    std::string password;
    (void)read_login_and_password(registry, key, login, password); // both stay empty when missing
    login_ = login;
    password_ = password;

    LoadABookProvider(services, key);

    smtp_server_ = read_text(services, key, "SMTP Server").value_or("");
    if (auto timeout = read_dword(registry, key, "SMTPWaitTimeout"))
        smtp_wait_timeout_ = static_cast<int>(*timeout);
    http_use_secure_ = read_dword(registry, key, "HTTPUseSecure").value_or(0) != 0;
    transport_ = static_cast<int>(read_dword(registry, key, "Transport Protocol").value_or(3));
    // Transport 2 needs Simple MAPI loaded; otherwise 3 is used for this session and the stored
    // value stays.
    if (transport_ == 2 && !services.mail.is_simple_mapi_loaded())
        transport_ = 3;
    connection_ = static_cast<int>(read_dword(registry, key, "Connection").value_or(0));
    // Without a working dial-up library the connection is 0 whatever is stored, and this is traced
    // only when 1 was stored; the registry is not changed.
    if (services.dialup.RASDllOK() != 1) {
        if (connection_ == 1)
            TRACE_LOG("CWizardConfig::LoadFromRegistry() -- dial-up networking is unavailable: %s sends over the "
                      "existing connection\n", name_.c_str());
        connection_ = 0;
    }
    // A flag is set by any nonzero number: a stored 5 reads as 1.
    enhanced_view_ = read_dword(registry, key, "Enhanced View").value_or(0) != 0;
    c2t_use_url_param_ = read_dword(registry, key, "C2TUseURLParam").value_or(1) != 0;
    std::pair<const char*, std::string*> texts[] = {{"C2TURLParam", &c2t_url_param_}, {"C2TOnURL", &c2t_on_url_},
        {"C2TOffURL", &c2t_off_url_}, {"C2TSatURL", &c2t_sat_url_}, {"C2TCenter", &c2t_center_},
        {"C2TService", &c2t_service_}};
    for (auto& [value_name, field] : texts) {
        if (auto text = read_text(services, key, value_name))
            *field = *text;
    }
    c2t_cgi_data_ = read_dword(registry, key, "C2TCgiData").value_or(0) != 0;
    display_delay_ = static_cast<int>(read_dword(registry, key, "DisplayDelay").value_or(1));

    auto first_file = read_text(services, key, template_file_values[0]);
    // A configuration with no first template file gets the default templates, and it counts as
    // loaded even when they cannot be installed.
    if (!first_file) {
        SetDefaultTemplates(services);
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        // Slots two and three may be missing; they then read as empty.
        template_files_[i] = i == 0 ? *first_file : read_text(services, key, template_file_values[i]).value_or("");
        template_names_[i] = read_text(services, key, template_name_values[i]).value_or("");
    }
    // Only the first file is checked, and the user is asked before its templates are replaced.
    if (!readable_file(template_files_[0])
        && services.prompt.message_box(services.strings, IDS_SET_DEFAULT_TEMPLATES,
               platform::prompts::MB_YESNO | platform::prompts::MB_ICONEXCLAMATION)
            == platform::prompts::IDYES)
        SetDefaultTemplates(services);
    return 1;
}

bool CWizardConfig::SaveToRegistry(ConfigServices& services) const
{
    if (name_.empty()) {
        TRACE_LOG("CWizardConfig::SaveToRegistry() -- a configuration without a name is not saved\n");
        return false;
    }
    const auto key = configuration_key(name_);
    auto& registry = services.registry;
    if (auto code = registry.create_key(hive::current_user, key); code != status::ok) {
        TRACE_LOG("CWizardConfig::SaveToRegistry() -- key %s not created: %s\n", key.c_str(),
            platform::registry::to_string(code));
        return false;
    }
    // The password block is written outside the change below, so it can be saved when the other
    // values are not; either failure makes the answer false.
    bool saved = write_login_and_password(registry, key, login_, password_, services.random);
    auto dword = [](int number) { return platform::registry::value(static_cast<std::uint32_t>(number)); };
    const std::pair<const char*, platform::registry::value> values[] = {
        {"ABook Provider", dword(abook_provider_)},
        {"SMTP Server", smtp_server_},
        {"SMTPWaitTimeout", dword(smtp_wait_timeout_)},
        {"HTTPUseSecure", dword(http_use_secure_)},
        {"Transport Protocol", dword(transport_)},
        {"Connection", dword(connection_)},
        {"Enhanced View", dword(enhanced_view_)},
        {"C2TUseURLParam", dword(c2t_use_url_param_)},
        {"C2TURLParam", c2t_url_param_},
        {"C2TOnURL", c2t_on_url_},
        {"C2TOffURL", c2t_off_url_},
        {"C2TSatURL", c2t_sat_url_},
        {"C2TCgiData", dword(c2t_cgi_data_)},
        {"C2TCenter", c2t_center_},
        {"C2TService", c2t_service_},
        {"DisplayDelay", dword(display_delay_)},
        {template_file_values[0], template_files_[0]},
        {template_file_values[1], template_files_[1]},
        {template_file_values[2], template_files_[2]},
        {template_name_values[0], template_names_[0]},
        {template_name_values[1], template_names_[1]},
        {template_name_values[2], template_names_[2]},
    };
    // One change: the values reach the store together or not at all.
    auto code = registry.apply([&](registry_tree& tree) {
        for (const auto& [value_name, data] : values) {
            if (auto set = tree.set(key, value_name, data); set != status::ok)
                return set;
        }
        return status::ok;
    });
    if (code != status::ok) {
        TRACE_LOG("CWizardConfig::SaveToRegistry() -- values of %s not written: %s\n", name_.c_str(),
            platform::registry::to_string(code));
        saved = false;
    }
    // True only when the block and every value were written.
    return saved;
}

// Without an importer or the program's folders there is nothing to install.
static bool can_install_templates(const ConfigServices& services)
{
    return services.importer && !services.template_packages.empty() && !services.template_folders.empty();
}

void CWizardConfig::InstallDefaultTemplates(ConfigServices& services)
{
    if (name_.empty() || !can_install_templates(services))
        return;
    // Each configuration gets its own folder under the template folders: "Main Office" unpacks
    // into "<template folders>/Main_Office".
    const auto folder = services.template_folders + "/" + template_folder_name(name_);
    std::error_code ec;
    // An existing folder is no error for create_directories; only a failure to make the folder
    // stops the install.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        TRACE_LOG("CWizardConfig::SetDefaultTemplates() -- folder %s not created: %s\n", folder.c_str(),
            ec.message().c_str());
        // Told as each package's unpacking tells its failure.
        services.prompt.message_box(services.strings.text(IDS_TEMPLATES_NOT_UNPACKED) + "\n\nCannot make the folder "
                + folder + ": " + ec.message(),
            platform::prompts::MB_OK | platform::prompts::MB_ICONSTOP);
        return;
    }
    // Packages 1-3 fill slots 0-2 from the string table's package and name texts. A package that
    // is neither in the folder nor unpacked leaves its slot's file and name unchanged, the
    // importer having already told the user.
    for (unsigned i = 1; i <= 3; ++i) {
        auto package = services.template_packages + "/" + services.strings.text(IDS_TEMPLATE_PACKAGE_BASE + i);
        // A template already in the folder stays as the user made it: another configuration
        // whose name gives the same folder may have edited it, or only another was missing.
        auto document = services.importer->installed_document(package, folder);
        if (document.empty())
            document = services.importer->import_job_package(package, folder);
        if (document.empty())
            continue;
        template_files_[i - 1] = document;
        template_names_[i - 1] = services.strings.text(IDS_TEMPLATE_NAME_BASE + i);
    }
}

bool CWizardConfig::SetDefaultTemplates(ConfigServices& services)
{
    // Answers false without touching the registry when nothing can be installed.
    if (name_.empty() || !can_install_templates(services))
        return false;
    InstallDefaultTemplates(services);
    const auto key = configuration_key(name_);
    // All three files and names are written, including slots whose package failed and so keep
    // their earlier values.
    auto code = services.registry.apply([&](registry_tree& tree) {
        // The key is made inside the same change, so a configuration whose key was removed still
        // gets its templates written.
        if (auto created = tree.create_key(key); created != status::ok)
            return created;
        for (int i = 0; i < 3; ++i) {
            if (auto set = tree.set(key, template_file_values[i], template_files_[i]); set != status::ok)
                return set;
        }
        for (int i = 0; i < 3; ++i) {
            if (auto set = tree.set(key, template_name_values[i], template_names_[i]); set != status::ok)
                return set;
        }
        return status::ok;
    });
    if (code != status::ok)
        TRACE_LOG("CWizardConfig::SetDefaultTemplates() -- templates of %s not written: %s\n", name_.c_str(),
            platform::registry::to_string(code));
    return code == status::ok;
}

long CWizardConfig::LoadActive(ConfigServices& services)
{
    ensure_configurations_key(services);
    auto& registry = services.registry;
    auto active = read_registry_string(registry, configurations_key, active_config_value);
    // An active name is used only when it is readable text, is not empty and names an existing
    // key; otherwise the fallback from the string table becomes active.
    if (active.code == status::ok && !active.text.empty()
        && registry.key_exists(hive::current_user, configuration_key(active.text))) {
        LoadFromRegistry(services, active.text);
        return 0;
    }
    const std::string fallback = services.strings.text(IDS_DEFAULT_CONFIG);
    if (auto code = write_registry_string(registry, configurations_key, active_config_value, fallback);
        code != status::ok)
        TRACE_LOG("CWizardConfig::LoadActive() -- \"Active Config\" not written: %s\n",
            platform::registry::to_string(code));
    // An existing fallback key is loaded like any other; a missing one is created with the
    // fallback name, the default templates and a detected address-book provider.
    if (registry.key_exists(hive::current_user, configuration_key(fallback))) {
        LoadFromRegistry(services, fallback);
    } else {
        // The name is set first because SetDefaultTemplates does nothing for an unnamed
        // configuration.
        name_ = fallback;
        if (auto code = registry.create_key(hive::current_user, configuration_key(fallback)); code != status::ok)
            TRACE_LOG("CWizardConfig::LoadActive() -- key of %s not created: %s\n", fallback.c_str(),
                platform::registry::to_string(code));
        SetDefaultTemplates(services);
        // What the next start's load would detect and write is written now, so that a
        // fresh store is settled after its first start.
        LoadABookProvider(services, configuration_key(fallback));
    }
    // Answers 0 when the active value was read, even if the fallback was then used; a missing or
    // unreadable value gives its registry error code.
    return active.code == status::ok ? 0 : platform::registry::error_code(active.code);
}

bool ConvertConfigs(ConfigServices& services, CWizardConfig& current)
{
    auto& registry = services.registry;
    // Nothing is moved unless the old key exists and holds both login and passwd, and the current
    // configuration has a name and a key.
    if (!registry.key_exists(hive::current_user, save_settings_key))
        return false;
    if (!registry.read(hive::current_user, save_settings_key, "login").ok()
        || !registry.read(hive::current_user, save_settings_key, "passwd").ok())
        return false;
    if (current.GetName().empty()) {
        TRACE_LOG("ConvertConfigs() -- no current configuration to move the old values into\n");
        return false;
    }
    const auto key = configuration_key(current.GetName());
    if (!registry.key_exists(hive::current_user, key))
        return false;

    std::string login;
    std::string password;
    // When the old block cannot be decoded, the current login and password stay; the raw values
    // are moved all the same.
    if (read_login_and_password(registry, save_settings_key, login, password)) {
        current.SetLogin(login);
        current.SetPassword(password);
    }
    // The values move together: none is lost between the two keys.
    auto code = registry.apply([&](registry_tree& tree) {
        // Each value found is copied as stored into the configuration's key and then erased from
        // the old key; absent values are skipped.
        for (const char* name : {"login", "passwd", "SMTP Server", "Transport Protocol", "ABook Provider"}) {
            const auto* found = tree.find(save_settings_key, name);
            if (!found)
                continue;
            auto data = *found;
            if (auto set = tree.set(key, name, data); set != status::ok)
                return set;
            if (auto erased = tree.erase_value(save_settings_key, name); erased != status::ok)
                return erased;
        }
        return status::ok;
    });
    if (code != status::ok) {
        TRACE_LOG("ConvertConfigs() -- old values not moved: %s\n", platform::registry::to_string(code));
        return false;
    }
    // The moved transport, server and provider now live in the configuration's key.
    current.LoadFromRegistry(services, current.GetName());
    return true;
}

}
