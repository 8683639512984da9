/*
 * Keeps the named configurations read from the Configurations key of the current user, with an
 * optional index of the current one. LoadAll rebuilds the list from the subkeys, picks the current
 * record by the "Active Config" value, and falls back to one unsaved "Default" record when no
 * subkey is listed. Callers edit records in memory through Find, Select, Add, AddNew and Delete;
 * the store changes only in SaveAll, which deletes the keys of unlisted names, writes every record
 * and then the active name. GetNextName walks the names by position in list order until the
 * position becomes npos.
 */
#include "shell/config/wizard_config_set.h"

#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "shell/config/registry_strings.h"

#include <algorithm>

namespace shell {

using platform::registry::hive;
using platform::registry::status;

// The set is filled from the store as it is made, so a new sheet starts from what was last saved.
CWizardConfigSet::CWizardConfigSet(ConfigServices& services) : services_(services)
{
    LoadAll();
}

// Clearing first lets a reload replace both the list and the current index.
void CWizardConfigSet::LoadAll()
{
    configs_.clear();
    current_.reset();
    auto& registry = services_.registry;
    // A failed create leaves the listing below failed or empty, which leads to the single Default
    // record.
    if (!registry.key_exists(hive::current_user, configurations_key))
        (void)registry.create_key(hive::current_user, configurations_key);
    auto active = read_registry_string(registry, configurations_key, active_config_value);
    auto names = registry.subkeys(hive::current_user, configurations_key);
    // Only a failed or empty listing reaches the Default record; when keys are listed but none
    // loads, the set stays empty with no current index.
    if (names.ok() && !names.data.empty()) {
        for (const auto& name : names.data) {
            // A fresh record for each key: values one key lacks never come from another.
            CWizardConfig record;
            if (!record.LoadFromRegistry(services_, name))
                continue;
            configs_.push_back(std::move(record));
            // The store finds the active configuration's key without regard to case, and so
            // does the program at start: the set takes the one the program runs on.
            if (!current_ && active.code == status::ok && core::equal_ignoring_case(name, active.text))
                current_ = configs_.size() - 1;
        }
        // With no usable active name, the first loaded record becomes current: keys A and B with
        // "Active Config" C make A current.
        if (!current_ && !configs_.empty())
            current_ = 0;
        return;
    }
    // Only the name is set; this record reaches the store only through SaveAll.
    CWizardConfig record;
    record.SetName(services_.strings.text(IDS_DEFAULT_CONFIG));
    configs_.push_back(std::move(record));
    current_ = 0;
}

// One nameless record stops the whole save before anything in the store changes.
bool CWizardConfigSet::SaveAll()
{
    if (std::any_of(configs_.begin(), configs_.end(), [](const CWizardConfig& c) { return c.GetName().empty(); })) {
        TRACE_LOG("CWizardConfigSet::SaveAll() -- a configuration without a name: nothing saved\n");
        return false;
    }
    auto& registry = services_.registry;
    bool saved = true;
    // A failed create marks the save failed but the rest still runs.
    if (!registry.key_exists(hive::current_user, configurations_key))
        saved = registry.create_key(hive::current_user, configurations_key) == status::ok;
    // The names are taken first and each unlisted key is deleted once: a key that cannot
    // be deleted stays and the rest goes on.
    auto names = registry.subkeys(hive::current_user, configurations_key);
    // Names match here with exact case; deletion comes before the writes below, so a key removed
    // here that a record still names is written again.
    for (const auto& name : names.data) {
        bool listed = std::any_of(
            configs_.begin(), configs_.end(), [&](const CWizardConfig& c) { return c.GetName() == name; });
        if (listed)
            continue;
        if (auto code = registry.delete_key(hive::current_user, configuration_key(name)); code != status::ok) {
            TRACE_LOG("CWizardConfigSet::SaveAll() -- %s not deleted: %s\n", name.c_str(),
                platform::registry::to_string(code));
            saved = false;
        }
    }
    // The save call comes before the && so that each record is written even after an earlier
    // failure.
    for (const auto& record : configs_)
        saved = record.SaveToRegistry(services_) && saved;
    // An empty set writes an empty active name.
    const auto* current = GetCurrentConfig();
    if (auto code = write_registry_string(registry, configurations_key, active_config_value,
            current ? current->GetName() : std::string());
        code != status::ok) {
        TRACE_LOG("CWizardConfigSet::SaveAll() -- \"Active Config\" not written: %s\n",
            platform::registry::to_string(code));
        saved = false;
    }
    return saved;
}

CWizardConfig* CWizardConfigSet::GetCurrentConfig()
{
    // Shares the const lookup and drops const again, since the records belong to this set.
    return const_cast<CWizardConfig*>(static_cast<const CWizardConfigSet&>(*this).GetCurrentConfig());
}

const CWizardConfig* CWizardConfigSet::GetCurrentConfig() const
{
    if (configs_.empty())
        return nullptr;
    // An unset index on a non-empty set reads as the first record.
    return &configs_[current_.value_or(0)];
}

std::optional<std::size_t> CWizardConfigSet::index_of(const std::string& name) const
{
    for (std::size_t i = 0; i < configs_.size(); ++i) {
        if (configs_[i].GetName() == name)
            return i;
    }
    return std::nullopt;
}

CWizardConfig* CWizardConfigSet::Find(const std::string& name)
{
    auto at = index_of(name);
    return at ? &configs_[*at] : nullptr;
}

// An exact match makes that record current and gives 1; otherwise 0 with the current index
// unchanged.
int CWizardConfigSet::Select(const std::string& name)
{
    auto at = index_of(name);
    if (!at)
        return 0;
    current_ = at;
    return 1;
}

int CWizardConfigSet::Exists(const std::string& name) const
{
    return index_of(name) ? 1 : 0;
}

// Names are not checked for duplicates here; the record is copied in and its index returned.
std::size_t CWizardConfigSet::Add(const CWizardConfig& record)
{
    configs_.push_back(record);
    return configs_.size() - 1;
}

// The new record installs its default template files before it joins the set; its key is written
// only by SaveAll.
std::size_t CWizardConfigSet::AddNew(const std::string& name)
{
    CWizardConfig record;
    record.SetName(name);
    record.InstallDefaultTemplates(services_);
    return Add(record);
}

// Gives 0 when fewer than two records remain, so Delete never empties the set.
int CWizardConfigSet::Delete(const std::string& name)
{
    if (configs_.size() < 2)
        return 0;
    auto at = index_of(name);
    if (!at)
        return 0;
    configs_.erase(configs_.begin() + static_cast<std::ptrdiff_t>(*at));
    // Deleting the current record makes the first one current; deleting one before it shifts the
    // index, e.g. current 3 with 1 deleted becomes 2.
    if (current_) {
        if (*current_ == *at)
            current_ = 0;
        else if (*current_ > *at)
            --*current_; // keeps naming the same record
    }
    return 1;
}

// Returns the name at position and advances it, setting npos after the last so a loop ends without
// another call: with A and B, 0 gives A and 1, then 1 gives B and npos.
std::string CWizardConfigSet::GetNextName(std::size_t& position) const
{
    if (position >= configs_.size()) {
        position = npos;
        return {};
    }
    std::string name = configs_[position].GetName();
    ++position;
    if (position >= configs_.size())
        position = npos;
    return name;
}

}
