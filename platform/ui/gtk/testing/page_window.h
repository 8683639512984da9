#pragma once

// A window on the test display with a box where a document's page goes, for tests of the
// layers above the screen, whose code sees no toolkit: the page's widget is packed into
// the box by the document, and the user's clicks reach it as real events.

#include <chrono>
#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace platform::ui::gtk::testing {

class page_window {
public:
    page_window(int width, int height);
    ~page_window();
    page_window(const page_window&) = delete;
    page_window& operator=(const page_window&) = delete;

    // The box the page goes into (a frame's view slot does the same).
    GtkWidget* slot() const { return slot_; }
    // Shows the window with what the box holds.
    void show();
    // Nothing in the box still brings its content up (view_slot.h's mark), and it is shown.
    bool drawn() const;
    // A click of the button at a point of the page, the box's first widget.
    void click_page(unsigned button, int x, int y);
    // Runs the toolkit's loop, and `also` each turn, until the condition holds; false when it
    // did not within the limit.
    static bool run_until(const std::function<bool()>& done, const std::function<void()>& also = nullptr,
        std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    GtkWidget* window_;
    GtkWidget* slot_;
};

}
