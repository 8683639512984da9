#pragma once

// The text an input method is composing, shown in a popover at the page's caret and never
// in the document: only the text it commits is typed into the document.

typedef struct _GtkWidget GtkWidget;
typedef struct _PangoAttrList PangoAttrList;

namespace html::onscreen {

// Where the caret stands on the page, in the view's coordinates.
struct caret_box {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 16;
};

class preedit_popover {
public:
    preedit_popover() = default;
    ~preedit_popover();
    preedit_popover(const preedit_popover&) = delete;
    preedit_popover& operator=(const preedit_popover&) = delete;

    // The view the popover points into; a new view (the page shown anew) takes its place.
    void attach(GtkWidget* view);
    // Shows the text, with the input method's attributes (underlines), pointing at the caret.
    void show(const char* text, PangoAttrList* attributes, caret_box at);
    void hide();
    GtkWidget* widget() const { return popover_; }

private:
    GtkWidget* popover_ = nullptr;
    GtkWidget* label_ = nullptr;
};

}
