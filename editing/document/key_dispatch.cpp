#include "editing/document/key_dispatch.h"

#include "editing/document/anchor_keys.h"
#include "editing/document/block_keys.h"
#include "editing/document/key_codes.h"
#include "editing/document/marked_objects.h"

namespace editing {

bool dispatch_key_down(const document_pair& pair, message_kind kind, int key, bool ctrl, bool shift,
    const std::function<void()>& paste)
{
    if ((ctrl && key == keys::v) || (shift && key == keys::insert)) {
        if (paste)
            paste();
        return true;
    }
    if (!pair.document || is_non_body_element_active(pair))
        return false;
    if (is_control_selection(pair))
        return key == keys::enter && kind != message_kind::html;
    if (kind == message_kind::html && on_key_down(pair, key, shift))
        return true;
    switch (key) {
    case keys::enter:
        if (kind == message_kind::other) {
            insert_line_break(pair);
            return true;
        }
        // Shift+Enter breaks the line where it is, in any block: the component's own line break.
        if (shift || is_line_in_list_or_table(pair) || (kind == message_kind::html && !is_selection_in_div(pair))) {
            // The component's own Enter splits the paragraph, or makes the list's next item
            // or the cell's next line, at the caret: inside a marked object it would part the
            // object's link and markers, so it breaks beside it.
            step_out_of_marked_object(pair);
            return false;
        }
        on_enter_in_block(pair);
        return true;
    case keys::del:
    case keys::backspace:
        if (kind == message_kind::other)
            return false;
        // A selection holding an object's whole content is deleted with the object; one
        // holding part of it takes that part and leaves the object whole.
        take_whole_objects_at_selection_ends(pair);
        if (delete_across_object_edges(pair))
            return true;
        return on_delete_key(pair, key == keys::backspace);
    default:
        return false;
    }
}

}
