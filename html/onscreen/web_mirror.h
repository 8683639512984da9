#pragma once

// The page that shows a headless document: a web view whose tree is built from the
// document's by DOM calls (never by the web engine's parser, which reshapes trees) and then
// follows it by the document's journal, one batch of changes at a time, with the document's
// selection placed on it and the selection the user makes there (clicks, navigation keys)
// reported back. The web engine never edits the page itself.

#include "html/headless/state.h"
#include "html/onscreen/mirror_journal.h"
#include "html/onscreen/page_description.h"
#include "html/onscreen/preedit_popover.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _WebKitUserContentFilterStore WebKitUserContentFilterStore;
typedef struct _GVariantBuilder GVariantBuilder;

namespace html::onscreen {

class web_pictures;

// How long keys typed after a click or a navigation key wait for the page to report its caret.
inline constexpr unsigned selection_answer_wait_ms = 2000;

// An element of the page at a point, as the page's layout answers: the document's node
// (null for none of its), and where the content boxes of it and, over an image map's area,
// of the picture showing the map begin, in the view's coordinates.
struct element_at_point {
    headless::node* element = nullptr;
    std::vector<std::pair<headless::node*, std::pair<int, int>>> origins;
};

// What the mirror tells the document it shows.
class mirror_owner {
public:
    virtual ~mirror_owner() = default;
    // A view was made and put into the slot: the first one, or a new one in the old one's
    // place when the message moved to another folder. The input's handlers go to it.
    virtual void view_made(GtkWidget* view) = 0;
    // A line for the status bar about the page.
    virtual void tell(const std::string& line) = 0;
};

class web_mirror {
public:
    // The view goes into the slot (a box) once made and stays there until the mirror ends, or
    // until the message moves to another folder: then a new view, whose sandbox holds that
    // folder, takes its place.
    web_mirror(GtkWidget* slot, headless::doc_state& state, mirror_owner& owner);
    ~web_mirror();
    web_mirror(const web_mirror&) = delete;
    web_mirror& operator=(const web_mirror&) = delete;

    // The view, made for the folder of the document's file as it stands when none is there
    // yet. The document asks for it once it knows its file (or that it has none): a view
    // made before would hold another folder and be made again for the first page.
    GtkWidget* view();
    bool has_view() const { return view_ != nullptr; }
    // The document changed (tree or selection): the page follows when the loop is idle.
    void changed();
    // Brings the page up to date now (before printing, before a key the web engine handles).
    void flush();
    // Brings the page up to date now, unless it is still repeating an earlier batch: then
    // the changes wait and go as one batch when it answers (keys typed faster than the page
    // follows cost one change of its layout, not one each).
    void follow();
    // Nothing is waiting to reach the page and no call to it is out.
    bool settled() const;
    // Asks the page for its selection, which the web engine moves (clicks, navigation keys);
    // the answer comes after every input the engine got before the call, becomes the
    // document's selection, and then `done` runs. Without an answer in `selection_answer_wait_ms`
    // (a web process too busy or hung to answer) the page is built again and `done` runs.
    void query_selection(std::function<void()> done);
    // The same for a click at a point of the view: the answer also names the element there
    // (`clicked`), and the page's selection is kept back until `take_click_selection`, so
    // the click's handlers run first.
    void query_click(int x, int y, std::function<void()> done);
    const element_at_point& clicked() const { return clicked_; }
    // The element at a point, asked apart from the input's ordered queue (the mouse's moves
    // ask it): `done` hears the page's answer, or nothing found when the page is not there.
    void query_element(int x, int y, std::function<void(element_at_point)> done);
    void take_click_selection();
    bool query_out() const { return query_timeout_ != 0; }
    // Whether a key press is one the web engine got and gives back, its page having left it
    // unused (Shift alone, a move the caret cannot make), so the window's accelerators see
    // it: the toolkit's loop runs it again, and it is not another key.
    bool given_back(const GdkEventKey* key) const;
    // Where the page's caret (the selection's end) stands, when the page answers; nothing
    // when it has no selection or is not there.
    void query_caret(std::function<void(std::optional<caret_box>)> done);
    // The page's tree in the description's form, read through our script, when it answers.
    void read_page(std::function<void(std::string)> done);
    // The description the page was last built from, in its form.
    std::string document_description() const;
    // What the page refused to build last time ("attribute a\"b"), as the script listed it.
    const std::string& refused() const { return refused_; }
    // How many times the page was rebuilt after changes it did not get from us.
    int stray_rebuilds() const { return stray_rebuilds_; }
    // How many times the page was built whole, how many batches of changes it repeated, and
    // how many of those it could not make whole (it was built again after them).
    int builds() const { return builds_; }
    int batches() const { return batches_; }
    int failed_batches() const { return failed_batches_; }
    // How many times the document's selection was sent to the page on its own (no batch).
    int placements() const { return placements_; }

    struct glue;

private:
    // A view whose page process sees, of the user's files, only the folder, read-only.
    void make_view(const std::string& folder);
    void end_view();
    void stop_watching_draws();
    void check_sandbox();
    void load_skeleton();
    // Compiles the rules that let the page load only from the folder; the skeleton is
    // loaded once they are in force.
    void restrict_loads(const std::string& folder);
    // Sends the document's changes, or only its selection when the page has every change;
    // `behind_batch`: even while the page has not answered the last batch.
    void sync(bool behind_batch);
    void place_selection();
    // The document's selection as the script's calls take it (generation, anchor, focus,
    // control), added to `arguments` when given; answers them as one text.
    std::string add_selection(GVariantBuilder* arguments);
    void on_message(const std::string& message);
    // "generation number kind node offset kind node offset": the user's selection on the page,
    // the page numbering its reports in the order it made them.
    void take_selection(const std::string& report);
    void query_answered();
    // "number x y ...", as the script's `at` answers, about the page as it stands.
    element_at_point element_answered(const std::string& answer) const;

    GtkWidget* slot_;
    GtkWidget* view_ = nullptr;
    std::string view_folder_;   // the folder the view's sandbox holds
    bool sandbox_checked_ = false;
    headless::doc_state& state_;
    mirror_owner& owner_;
    std::unique_ptr<web_pictures> pictures_;   // outlives the views, whose requests it answers
    page_description page_;   // what the page holds, kept up to date by the journal
    mirror_journal journal_;  // the changes since the last batch
    long built_edits_ = -1;   // the document's edit count the page was brought to; -1: to be built
    long generation_ = 0;     // of the page's last change from the document
    std::string skeleton_;    // the doctype and base the page was loaded with
    WebKitUserContentFilterStore* rules_store_ = nullptr;
    std::string rules_folder_;   // of the store's files, removed when the mirror ends
    std::string rules_for_;      // the folder the page's load rules let through
    bool rules_in_force_ = false;
    int rules_made_ = 0;
    bool ready_ = false;      // our script answered on the loaded skeleton
    bool expecting_load_ = false;
    // The view's draws watched, after the page was painted, for the first that shows it.
    unsigned long drawn_handler_ = 0;
    bool looking_ = false;   // the view is drawn to see what it shows
    unsigned idle_source_ = 0;
    int calls_out_ = 0;
    long batch_out_ = 0;      // the generation of the batch or build the page has not answered, 0 none
    bool held_ = false;       // changes wait for that answer
    std::string page_selection_;   // the selection last placed on the page, as add_selection answers; empty: unknown
    bool selection_let_go_ = false; // the page moved its selection behind a dialog: placed again at the focus
    long view_epoch_ = 0;     // counts the page processes the calls went to
    std::string refused_;
    int stray_rebuilds_ = 0;
    int builds_ = 0;
    int batches_ = 0;
    int failed_batches_ = 0;
    int placements_ = 0;
    long last_restart_ = 0;   // monotonic microseconds of the last restart after a crash
    std::shared_ptr<web_mirror*> alive_;
    unsigned query_idle_ = 0;
    unsigned query_timeout_ = 0;
    std::function<void()> query_done_;
    std::optional<std::pair<int, int>> query_point_;   // of the click asked about
    std::string click_selection_;                      // the page's answer to it
    long told_ = 0;                 // the number of the newest selection report taken from the page
    std::string newest_report_;     // that report
    element_at_point clicked_;
    long inputs_given_ = 0;   // keys and button presses the web engine got since the page's script started
    // The last key presses the web engine got, as the events that carried them: one given
    // back is a copy of its press.
    struct key_given {
        unsigned time;
        unsigned keyval;
        unsigned short code;
        unsigned state;
        bool operator==(const key_given&) const = default;
    };
    std::deque<key_given> keys_given_;
    long queries_asked_ = 0;  // the selection questions put to the page
    // The document's selection as last taken from the page, when the page's focus was before
    // its anchor.
    std::optional<std::pair<headless::position, headless::position>> backward_;
};

}
