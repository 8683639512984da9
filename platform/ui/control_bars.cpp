/*
 * Holds the state of a frame's bars: the shared window, style and place data, the status bar's
 * panes, toolbar buttons with the controls they carry, and rebar bands. ToolBar lays its buttons
 * out itself in rows unless a screen has supplied rectangles; every change to the button list
 * drops those rectangles, so item_rect falls back to layout(). A carried control sits in a
 * separator button that bears its id, so CommandToIndex finds its place and controls_ holds the
 * control itself. Bar heights reach the rebar through docked_height.
 */
#include "platform/ui/control_bars.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Only ASCII A to Z are lowered; all other chars compare by their char value.
bool less_no_case(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) < lower(y);
    });
}

constexpr int separator_width = 8;

}

void ControlBar::float_at(int x, int y)
{
    floating_ = true;
    // Moves only the corner and keeps the bar's size; std::max keeps a negative width or height at
    // 0.
    place_ = {x, y, x + std::max(place_.width(), 0), y + std::max(place_.height(), 0)};
}

void ControlBar::attach(window_id window, int id, unsigned style, unsigned bar_style, bool visible)
{
    window_ = window;
    id_ = id;
    style_ = style;
    bar_style_ = bar_style;
    visible_ = visible;
}

void StatusBar::SetIndicators(const std::vector<int>& ids, const std::vector<std::string>& texts)
{
    panes_.clear();
    for (std::size_t i = 0; i < ids.size(); ++i)
        panes_.push_back({ids[i], i < texts.size() ? texts[i] : std::string(), 0});
}

int StatusBar::CommandToIndex(int id) const
{
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        if (panes_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool StatusBar::SetPaneText(int index, std::string text)
{
    if (index < 0 || static_cast<std::size_t>(index) >= panes_.size())
        return false;
    panes_[static_cast<std::size_t>(index)].text = std::move(text);
    return true;
}

void StatusBar::SetPaneInfo(int index, int id, int width)
{
    // at() throws for a bad index, where SetPaneText answers false.
    auto& pane = panes_.at(static_cast<std::size_t>(index));
    pane.id = id;
    pane.width = width;
}

int ToolControl::add_string(std::string text)
{
    if (!sorted) {
        items.push_back(std::move(text));
        return static_cast<int>(items.size()) - 1;
    }
    // upper_bound puts the new item after any equal ones. Adding "b" to {"a","B","c"} inserts at
    // index 2, so a selection of 2 becomes 3 and still names "c".
    auto at = std::upper_bound(items.begin(), items.end(), text, less_no_case);
    auto index = at - items.begin();
    items.insert(at, std::move(text));
    if (selection >= index)
        ++selection;
    return static_cast<int>(index);
}

int ToolControl::find_string_exact(const std::string& text) const
{
    auto found = std::find_if(items.begin(), items.end(),
        [&](const std::string& item) { return !less_no_case(item, text) && !less_no_case(text, item); });
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

bool ToolBar::LoadToolBar(const ToolbarResource* resource)
{
    if (!resource)
        return false;
    screen_items_.clear();
    resource_id_ = resource->id;
    button_width_ = resource->button_width;
    button_height_ = resource->button_height;
    buttons_.clear();
    controls_.clear();
    // Separators (command 0) get no image and separator_width. Every other button takes the next
    // image, so commands {5,0,6} get images 0, -1 and 1.
    int image = 0;
    for (int command : resource->commands) {
        Button button;
        button.command = command;
        button.style = command == 0 ? TBSTYLE_SEP : TBSTYLE_BUTTON;
        button.width = command == 0 ? separator_width : button_width_;
        button.image = command == 0 ? -1 : image++;
        buttons_.push_back(button);
    }
    return true;
}

int ToolBar::CommandToIndex(int command) const
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].command == command)
            return static_cast<int>(i);
    }
    return -1;
}

void ToolBar::CheckButton(int command, bool checked)
{
    for (auto& button : buttons_) {
        if (button.command == command)
            button.state = checked ? (button.state | TBSTATE_CHECKED) : (button.state & ~TBSTATE_CHECKED);
    }
}

bool ToolBar::IsButtonChecked(int command) const
{
    int index = CommandToIndex(command);
    return index >= 0 && (button(index).state & TBSTATE_CHECKED) != 0;
}

void ToolBar::EnableButton(int command, bool enabled)
{
    for (auto& button : buttons_) {
        if (button.command == command)
            button.state = enabled ? (button.state | TBSTATE_ENABLED) : (button.state & ~TBSTATE_ENABLED);
    }
}

bool ToolBar::IsButtonEnabled(int command) const
{
    int index = CommandToIndex(command);
    return index >= 0 && (button(index).state & TBSTATE_ENABLED) != 0;
}

int ToolBar::insert_button(int position, Button button)
{
    // Any position past the end, or below 0, appends; with 3 buttons, position 7 or -1 inserts at
    // 3.
    std::size_t at = (position < 0 || static_cast<std::size_t>(position) > buttons_.size())
        ? buttons_.size()
        : static_cast<std::size_t>(position);
    buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(at), std::move(button));
    screen_items_.clear();
    return static_cast<int>(at);
}

bool ToolBar::DeleteButton(int index)
{
    if (index < 0 || index >= button_count())
        return false;
    buttons_.erase(buttons_.begin() + index);
    screen_items_.clear();
    return true;
}

void ToolBar::AddButtons(const std::vector<Button>& buttons)
{
    buttons_.insert(buttons_.end(), buttons.begin(), buttons.end());
    screen_items_.clear();
}

int ToolBar::insert_control(int position, ToolControl control)
{
    Button separator;
    separator.command = control.id;
    separator.style = TBSTYLE_SEP;
    separator.state = 0;
    separator.width = control.width;
    int at = insert_button(position, separator);
    // The control is appended to controls_ whatever position its separator takes.
    controls_.push_back(std::move(control));
    return at;
}

ToolControl* ToolBar::control(int id)
{
    for (auto& control : controls_) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

std::optional<rect> ToolBar::face_rect(int id) const
{
    const int index = CommandToIndex(id);
    const auto carried = std::find_if(controls_.begin(), controls_.end(), [id](const ToolControl& c) { return c.id == id; });
    // Returns nothing without a separator bearing the id, without a carried control, or while
    // either one is hidden.
    if (index < 0 || carried == controls_.end() || !carried->visible || (button(index).state & TBSTATE_HIDDEN))
        return std::nullopt;
    const rect place = item_rect(index);
    // Insets by one pixel on each side, and std::max stops a narrow place from inverting:
    // (10,2,11,24) gives (11,3,11,23).
    return rect {place.left + 1, place.top + 1, std::max(place.left + 1, place.right - 1), std::max(place.top + 1, place.bottom - 1)};
}

std::vector<rect> ToolBar::layout() const
{
    // Buttons run left to right; a shown button marked TBSTATE_WRAP ends its row. A wrapping
    // separator lies across the gap below its row, as tall as its width.
    std::vector<rect> places;
    places.reserve(buttons_.size());
    int left = 2;
    int top = 2;
    for (const auto& shown : buttons_) {
        const bool hidden = (shown.state & TBSTATE_HIDDEN) != 0;
        // With button height 22, width 8 and top 2, this gives (2,24,10,32), and the next row
        // starts at top 32.
        if (!hidden && (shown.state & TBSTATE_WRAP) && (shown.style & TBSTYLE_SEP)) {
            places.push_back({2, top + button_height_, 2 + shown.width, top + button_height_ + shown.width});
            top += button_height_ + shown.width;
            left = 2;
            continue;
        }
        const int width = shown_width(shown);
        places.push_back({left, top, left + width, top + button_height_});
        // A hidden button still gets a rectangle, so places stay indexed like buttons_, but it
        // takes no room and never wraps.
        if (hidden)
            continue;
        left += width;
        if (shown.state & TBSTATE_WRAP) {
            top += button_height_;
            left = 2;
        }
    }
    return places;
}

int ToolBar::shown_width(const Button& button) const
{
    const bool labelled = !(button.style & TBSTYLE_SEP) && (button.style & TBSTYLE_AUTOSIZE) && !button.label.empty();
    return labelled ? button.width + label_width(button.label) : button.width;
}

rect ToolBar::item_rect(int index) const
{
    // Screen rectangles are used only while their count matches the buttons. An out-of-range index
    // gets an empty rectangle one button tall at the left.
    if (screen_items_.size() == buttons_.size() && index >= 0 && index < button_count())
        return screen_items_[static_cast<std::size_t>(index)];
    if (index < 0 || index >= button_count())
        return {2, 2, 2, 2 + button_height_};
    return layout()[static_cast<std::size_t>(index)];
}

// The right and bottom edges of the shown buttons, at least one empty row's.
std::pair<int, int> ToolBar::shown_extent() const
{
    const auto places = layout();
    // With no shown buttons and a button height of 22, the extent is (2,24), giving total_width 4
    // and total_height 28.
    int right = 2;
    int bottom = 2 + button_height_;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (buttons_[i].state & TBSTATE_HIDDEN)
            continue;
        right = std::max(right, places[i].right);
        bottom = std::max(bottom, places[i].bottom);
    }
    return {right, bottom};
}

int ToolBar::total_width() const
{
    return shown_extent().first + 2;
}

int ToolBar::total_height() const
{
    return shown_extent().second + 4;
}

bool ReBar::AddBar(ControlBar& bar, bool gripper)
{
    if (!bar.created())
        return false;
    bands_.push_back({&bar, gripper, false});
    return true;
}

bool ReBar::MaximizeBand(std::size_t index)
{
    if (index >= bands_.size())
        return false;
    bands_[index].maximised = true;
    return true;
}

int ReBar::band_of(const ControlBar& bar) const
{
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        if (bands_[i].bar == &bar)
            return static_cast<int>(i);
    }
    return -1;
}

int ReBar::natural_height() const
{
    int height = 0;
    for (const auto& band : bands_) {
        // Hidden bars add nothing; each shown bar adds its docked height plus 4, so bars of 20 and
        // 28 give 56.
        if (band.bar->visible())
            height += band.bar->docked_height() + 4;
    }
    return height;
}

}
