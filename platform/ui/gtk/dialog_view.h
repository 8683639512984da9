#pragma once

// A dialog of the model as widgets: one widget per control, named by id, placed where the
// template's dialog units say or laid out in a grid (dialog_layout.h). The user's actions
// become the dialog's user_* calls when the queue dispatches them, so OnCommand and the
// data exchange run as they do without a screen; what the model changes is written into
// the widgets when the queue runs dry, only where it differs, with the widgets' handlers
// held back.

#include "platform/ui/dialog.h"
#include "platform/ui/headless_answers.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui::gtk {

class gtk_screen;

class dialog_view final : public step_actor {
public:
    // The dialog has been created (its OnInitDialog has run).
    dialog_view(gtk_screen& screen, Dialog& dialog);
    ~dialog_view() override;
    dialog_view(const dialog_view&) = delete;
    dialog_view& operator=(const dialog_view&) = delete;

    Dialog& dialog() const { return dialog_; }
    // The dialog's content: the controls and the action row.
    GtkWidget* widget() const { return content_; }
    void reconcile();
    // The widget taking the control's input; null for an unknown id.
    GtkWidget* control_widget(int id) const;
    // The widget of the template's control at that place; null for one shown by another
    // (an up-down shown as its buddy).
    GtkWidget* control_widget_at(std::size_t index) const;
    // The button Enter presses: the template's default, else OK; null for none.
    GtkWidget* default_button() const;
    // Whether a Cancel button is there to be pressed (Escape and the close button).
    bool can_cancel() const;
    // The focus goes where the model has it, else to the first enabled input.
    void focus_start();

    // Runs the action when the queue next dispatches, if the dialog still runs then.
    void later(std::function<void()> action);

    void type(int control, const std::string& text) override;
    void select(int control, int index, bool several) override;
    void click(int control) override;

    struct control_view;

private:
    void build();
    void build_placed();
    void follow_template_order_with_tab();
    void build_grid();
    std::unique_ptr<control_view> make_control(std::size_t index);
    void connect(control_view& view);
    void reconcile_control(control_view& view);
    // The user's text of a control as it stood when typed, for the next dispatch.
    void typed(int id, std::string text);
    int placed_height(const control_view& view, const placement& place) const;
    void clip_to_place(control_view& view);
    control_view* view_of(int id) const;

    gtk_screen& screen_;
    Dialog& dialog_;
    GtkWidget* content_ = nullptr;
    GtkWidget* fixed_ = nullptr; // a template with places: where they are
    std::vector<std::unique_ptr<control_view>> views_;
    std::map<int, control_view*> by_id_;
    std::vector<GtkWidget*> nones_; // the radio groups' hidden members
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int shown_focus_ = 0;
    bool placed_ = false;
};

// The CSS that lets the widgets of a template dialog fit the places its units give.
void install_dialog_style();

}
