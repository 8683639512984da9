#pragma once

// Pictures of what the screen shows, for a run that saves them (TALVERIN_SCREENS).

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace platform::ui::gtk {

class screen_pictures {
public:
    // An empty folder saves nothing.
    explicit screen_pictures(std::string folder) : folder_(std::move(folder)) { }
    bool on() const { return !folder_.empty(); }
    // Saves the window's picture as "<folder>/<nn>-<name>.png", numbered in the order taken.
    void save(GtkWidget* window, const std::string& name);

private:
    std::string folder_;
    int taken_ = 0;
};

}
