#pragma once

#include "platform/registry/registry_tree.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class hive { current_user, local_machine };

// The settings store. Only the current user's hive is kept: reads of the local machine's
// hive answer not_found and writes there access_denied, as for a user without rights.
// Every operation is safe to call from several threads.
class store {
public:
    virtual ~store() = default;

    result<value> read(hive where, std::string_view key, std::string_view name);
    status write(hive where, std::string_view key, std::string_view name, value data);
    status delete_value(hive where, std::string_view key, std::string_view name);
    status create_key(hive where, std::string_view key);
    status delete_key(hive where, std::string_view key); // with its subkeys
    bool key_exists(hive where, std::string_view key);
    result<std::vector<std::string>> subkeys(hive where, std::string_view key);
    result<std::vector<std::string>> value_names(hive where, std::string_view key);

    // A batch of changes applied at once: all or none reach the store.
    status apply(const std::function<status(registry_tree&)>& edit) { return change(edit); }

    // Why the store's backing cannot be used, so that changes stay in memory; empty when
    // it can.
    virtual std::string unusable_reason() { return {}; }

    // Told, once per run, the first write that failed ("<file>: <cause>"), on the thread
    // that wrote; a failure before the handler is set is handed to it when it is set.
    void set_write_failure_handler(std::function<void(const std::string&)> handler);

protected:
    // A write of the backing failed: the handler hears of the first.
    void write_failed(const std::string& reason);

    virtual status inspect(const std::function<void(const registry_tree&)>& look) = 0;
    virtual status change(const std::function<status(registry_tree&)>& edit) = 0;

private:
    std::mutex failure_mutex_;
    std::function<void(const std::string&)> failure_handler_;
    std::string first_failure_;
    bool failure_told_ = false;
};

}
