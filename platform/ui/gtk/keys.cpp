/*
 * Translates the toolkit's key values and modifier state into the codes the program's messages
 * carry. virtual_key_of checks the contiguous ranges (letters, digits, function keys, keypad
 * digits) first and then falls to a switch for single keys. mouse_key_flags ORs one bit into the
 * result for each held button or modifier. Both are pure functions with no shared state.
 */
#include "platform/ui/gtk/keys.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>

namespace platform::ui::gtk {

int virtual_key_of(unsigned keyval)
{
    // Lower-case and upper-case letters give the same code, the capital letter's character:
    // GDK_KEY_b gives 'A' + 1 = 66, as GDK_KEY_B does.
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
        return static_cast<int>('A' + (keyval - GDK_KEY_a));
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
        return static_cast<int>('A' + (keyval - GDK_KEY_A));
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
        return static_cast<int>('0' + (keyval - GDK_KEY_0));
    // F1 to F24 are consecutive key values, so F1 gives 0x70, F5 gives 0x74 and F24 gives 0x87.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
        return static_cast<int>(0x70 + (keyval - GDK_KEY_F1));
    // Keypad digits (Num Lock on) give 0x60 to 0x69, so KP_7 gives 0x67; the keypad's navigation
    // keys (Num Lock off) fall to the switch and share the main keys' codes.
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return static_cast<int>(0x60 + (keyval - GDK_KEY_KP_0));
    switch (keyval) {
    case GDK_KEY_BackSpace: return 0x08;
    case GDK_KEY_Tab:
    // Shift+Tab arrives as ISO_Left_Tab, so it needs Tab's code too.
    case GDK_KEY_ISO_Left_Tab: return 0x09;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return 0x0D;
    // Left and right modifiers share one code, so which side was pressed is not kept.
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return 0x10;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return 0x11;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return 0x12;
    case GDK_KEY_Pause: return 0x13;
    case GDK_KEY_Caps_Lock: return 0x14;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_space: return 0x20;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return 0x21;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return 0x22;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return 0x23;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return 0x24;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return 0x25;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return 0x26;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return 0x27;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return 0x28;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return 0x2D;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return 0x2E;
    case GDK_KEY_KP_Multiply: return 0x6A;
    case GDK_KEY_KP_Add: return 0x6B;
    case GDK_KEY_KP_Subtract: return 0x6D;
    case GDK_KEY_KP_Decimal: return 0x6E;
    case GDK_KEY_KP_Divide: return 0x6F;
    case GDK_KEY_Num_Lock: return 0x90;
    case GDK_KEY_Scroll_Lock: return 0x91;
    // Any key not listed, punctuation among them, gets 0, the header's answer for a key with no
    // code.
    default: return 0;
    }
}

std::uintptr_t mouse_key_flags(unsigned state)
{
    // The toolkit numbers the buttons left, middle, right (1, 2, 3), while the flags put right at
    // 0x0002 and middle at 0x0010. Right button held with Control gives 0x0002 | 0x0008 = 0x000A.
    // Alt has no flag here.
    std::uintptr_t flags = 0;
    if (state & GDK_BUTTON1_MASK)
        flags |= 0x0001; // MK_LBUTTON
    if (state & GDK_BUTTON3_MASK)
        flags |= 0x0002; // MK_RBUTTON
    if (state & GDK_SHIFT_MASK)
        flags |= 0x0004; // MK_SHIFT
    if (state & GDK_CONTROL_MASK)
        flags |= 0x0008; // MK_CONTROL
    if (state & GDK_BUTTON2_MASK)
        flags |= 0x0010; // MK_MBUTTON
    return flags;
}

}
