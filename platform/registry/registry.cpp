/*
 * Answers registry calls for the current-user hive only: other hives read as empty results and
 * refuse edits with access_denied. Reads run a lambda inside inspect and edits hand one to change,
 * both working on the in-memory tree. Write failures are reported once: the first reason is kept
 * and given to the handler at once, or when a handler is set later.
 */
#include "platform/registry/registry.h"

namespace platform::registry {

result<value> store::read(hive where, std::string_view key, std::string_view name)
{
    // The answer keeps its default code unless the value is found.
    result<value> answer;
    if (where != hive::current_user)
        return answer;
    // An unusable store answers reads as if nothing were stored.
    inspect([&](const registry_tree& tree) {
        if (const value* found = tree.find(key, name)) {
            answer.data = *found;
            answer.code = status::ok;
        }
    });
    return answer;
}

status store::write(hive where, std::string_view key, std::string_view name, value data)
{
    if (where != hive::current_user)
        return status::access_denied;
    return change([&](registry_tree& tree) { return tree.set(key, name, data); });
}

status store::delete_value(hive where, std::string_view key, std::string_view name)
{
    if (where != hive::current_user)
        return status::access_denied;
    return change([&](registry_tree& tree) { return tree.erase_value(key, name); });
}

status store::create_key(hive where, std::string_view key)
{
    if (where != hive::current_user)
        return status::access_denied;
    return change([&](registry_tree& tree) { return tree.create_key(key); });
}

status store::delete_key(hive where, std::string_view key)
{
    if (where != hive::current_user)
        return status::access_denied;
    return change([&](registry_tree& tree) { return tree.erase_key(key); });
}

bool store::key_exists(hive where, std::string_view key)
{
    bool exists = false;
    if (where == hive::current_user)
        inspect([&](const registry_tree& tree) { exists = tree.has_key(key); });
    return exists;
}

result<std::vector<std::string>> store::subkeys(hive where, std::string_view key)
{
    result<std::vector<std::string>> answer;
    if (where != hive::current_user)
        return answer;
    inspect([&](const registry_tree& tree) { answer = tree.subkey_names(key); });
    return answer;
}

result<std::vector<std::string>> store::value_names(hive where, std::string_view key)
{
    result<std::vector<std::string>> answer;
    if (where != hive::current_user)
        return answer;
    inspect([&](const registry_tree& tree) { answer = tree.value_names(key); });
    return answer;
}

// A failure from before any handler existed is given to the first handler set, once; the handler
// is called after the lock is let go so it may call the store again.
void store::set_write_failure_handler(std::function<void(const std::string&)> handler)
{
    std::string pending;
    {
        std::lock_guard guard(failure_mutex_);
        failure_handler_ = std::move(handler);
        if (!failure_handler_ || failure_told_ || first_failure_.empty())
            return;
        failure_told_ = true;
        pending = first_failure_;
    }
    failure_handler_(pending);
}

// Only the first reason is ever kept; the handler is copied under the lock and called outside it.
void store::write_failed(const std::string& reason)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard guard(failure_mutex_);
        if (!first_failure_.empty())
            return;
        first_failure_ = reason;
        if (!failure_handler_)
            return;
        failure_told_ = true;
        handler = failure_handler_;
    }
    handler(reason);
}

}
