/*
 * Keeps command and update handlers as inclusive id ranges in registration order and searches them
 * from the newest entry back. execute runs the handler, through the optional runner, and passes
 * any exceptions to the error handler. update falls back to enabling exactly the ids that have a
 * command handler. update_menu_items walks a menu tree and applies an update function to each
 * command item.
 */
#include "platform/ui/command_router.h"

namespace platform::ui {

namespace {

template <class List>
auto* find_entry(List& list, int id)
{
    // Later registrations override earlier ones, as a derived class's map does.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // With (150,150) registered and then (100,199), id 150 matches the later range, because
        // the search checks it first.
        if (id >= it->first && id <= it->last)
            return &*it;
    }
    return static_cast<decltype(&*list.rbegin())>(nullptr);
}

}

void CommandRouter::on_command(int first, int last, command_handler handler)
{
    commands_.push_back({first, last, std::move(handler)});
}

void CommandRouter::on_update(int first, int last, update_handler handler)
{
    updates_.push_back({first, last, std::move(handler)});
}

bool CommandRouter::has_handler(int id) const
{
    return find_entry(commands_, id) != nullptr;
}

bool CommandRouter::has_update(int id) const
{
    return find_entry(updates_, id) != nullptr;
}

bool CommandRouter::execute(int id)
{
    auto* found = find_entry(commands_, id);
    if (!found)
        return false;
    // push_back during the handler can reallocate commands_ and leave found dangling; copying the
    // handler and the runner keeps both valid.
    auto handler = found->handler; // the handler may register others
    auto around = around_;
    try {
        if (around)
            around(id, [&handler, id] { handler(id); });
        else
            handler(id);
    } catch (...) {
        // Without an error handler the exception leaves execute. With one, execute still returns
        // true.
        if (!on_error_)
            throw;
        on_error_(std::current_exception());
    }
    return true;
}

void CommandRouter::update(CmdUI& ui) const
{
    if (auto* found = find_entry(updates_, ui.id)) {
        found->handler(ui);
        return;
    }
    ui.Enable(has_handler(ui.id));
}

void CommandRouter::update_menu(MenuModel& menu) const
{
    update_menu_items(menu, [this](CmdUI& ui) { update(ui); });
}

void update_menu_items(MenuModel& menu, const std::function<void(CmdUI&)>& update)
{
    for (std::size_t index = 0; index < menu.count(); ++index) {
        MenuItem item = menu.at(index);
        if (item.submenu) {
            update_menu_items(*item.submenu, update);
            continue;
        }
        if (item.id == 0)
            continue;
        CmdUI ui {item.id, item.enabled, item.checked, std::nullopt, &menu, index, menu.count()};
        update(ui);
        // The handler may have inserted items, so the state is written back at ui.index only if
        // that item still has the id. Otherwise the item is found again by id, and its text is
        // then not applied.
        if (ui.index < menu.count() && menu.at(ui.index).id == item.id) {
            auto& target = menu.at(ui.index);
            target.enabled = ui.enabled;
            target.checked = ui.checked;
            if (ui.text)
                target.text = *ui.text;
        } else if (auto* moved = menu.find(item.id)) {
            moved->enabled = ui.enabled;
            moved->checked = ui.checked;
        }
        // A handler that inserted items leaves the index at the last of them.
        index = ui.index;
    }
}

}
