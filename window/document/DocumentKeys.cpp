/*
 * Takes a key press through a chain of handlers, where the first one to claim it ends the search.
 * edit_key runs the chain: typing targets first, then the shortcut lookup, then the current tool.
 * ProcessArrowKeys is a separate entry, reached through nudge_selection, which turns a direction
 * into a 16.16 offset. All outside work goes through the function table g_keys, and its entries
 * are tested for null before they are called, so with nothing installed the keys have no effect.
 * The offset is left in trans_delta before a mover is called, and the keys of one typing pass are
 * left in text_buffer.
 */
#include "window/document/DocumentKeys.h"

#include <cctype>
#include <cmath>

#include "document/canvas/Canvas.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/KeyTranslate.h"
#include "window/document/EditArea.h"

// Holds the character byte of each key of one pass; ProcessTextTool keeps the matching code points
// at the same indices in its own array.
unsigned char text_buffer[kTextBufferSize] = {};
SInt32 text_buffer_size = 0;
// Written before the receiver of the move is chosen, because the path mover gets no offset as an
// argument.
long trans_delta[2] = {0, 0};

namespace {

DocumentKeyServices g_keys;

constexpr short kTextTool = 15, kLayerAdjuster = 2;
// Key codes of the digits 1, 2 and 3 on the main keyboard.
constexpr UInt8 kFirstDigitKey = 18, kLastDigitKey = 20;

UInt8 character_of(const KeyEvent& key) { return UInt8(key.message & charCodeMask); }

bool is_enter(UInt8 c) { return c == kReturnCharCode || c == kEnterCharCode; }

// Without the service the tool is 0, which matches neither constant above.
short current_tool() { return g_keys.current_tool ? g_keys.current_tool() : 0; }

canvas* current_document() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    return area ? area->GetCanvas() : nullptr;
}

}  // namespace

// The table is copied, so the caller's struct need not outlive the call; null puts back the empty
// table.
void install_document_key_services(const DocumentKeyServices* services) {
    g_keys = services ? *services : DocumentKeyServices{};
}
const DocumentKeyServices& document_key_services() { return g_keys; }

// A printable character drops its key code, so 'a' with Command packs to 0x01000061 wherever the
// key sits. Others keep it: character 13 on key code 36 gives 0x240D. Both forms stay within 16
// bits and so never touch the modifier bits.
UInt32 pack_key_code(UInt8 character, UInt8 keyCode, UInt32 modifiers) {
    UInt32 packed = character >= 33 && character <= 126 ? character
                                                         : (UInt32(keyCode) << 8) + character;
    if (modifiers & cmdKey) packed |= kPackedCommand;
    if (modifiers & shiftKey) packed |= kPackedShift;
    if (modifiers & optionKey) packed |= kPackedOption;
    if (modifiers & controlKey) packed |= kPackedControl;
    return packed;
}

void edit_key(const KeyEvent& key) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* doc = area ? area->GetCanvas() : nullptr;
    const bool flag = !(doc && doc->brush_lab_canvas);
    const UInt8 c = character_of(key);
    // With Command or Control held the typing targets are passed over, so a shortcut works even
    // while a field has the focus.
    if (!(key.modifiers & (cmdKey | controlKey))) {
        if (ProcessScaleEdit(key) || ProcessPaletteEdit(key) || ProcessTextTool(key)) return;
    }
    const UInt8 keyCode = UInt8((key.message & keyCodeMask) >> 8);
    // Only the key code is passed, without modifier bits, so the result is what the bare key
    // types; the state starts at zero so that no earlier dead key affects it.
    UInt32 deadKeys = 0;
    const UInt8 translated = UInt8(KeyTranslate(GetCurrentKeyboardLayout(), keyCode, &deadKeys));
    const UInt32 packed = pack_key_code(translated, keyCode, key.modifiers);
    // On a layout where key 18 types '&', the character is outside '0' to '3' and the key selects
    // mode 0; keys 19 and 20 give 1 and 2. The return comes even without a document, so these keys
    // don't reach the shortcuts on such layouts.
    if (keyCode >= kFirstDigitKey && keyCode <= kLastDigitKey && (translated < '0' || translated > '3')) {
        if (doc && g_keys.frisket_draw_select) g_keys.frisket_draw_select(short(keyCode - kFirstDigitKey));
        return;
    }
    // A shortcut named by a shifted symbol ("Ctrl++") is the key that types it with Shift: the
    // bindings of the unshifted key with Shift come first, then the typed symbol's own.
    UInt32 bound = packed;
    bool found = g_keys.has_shortcut && g_keys.has_shortcut(bound);
    // Letters are left out because Shift merely changes their case. If '=' is the bare key and '+'
    // was typed, 0x0200003D is tried first and then 0x2B.
    if (!found && g_keys.has_shortcut && (key.modifiers & shiftKey) && c != translated && c >= 33 && c <= 126 &&
        !std::isalpha(c)) {
        // Shift is removed because it has already been used up in producing the symbol.
        bound = pack_key_code(c, keyCode, key.modifiers & ~UInt32(shiftKey));
        found = g_keys.has_shortcut(bound);
    }
    if (found) {
        // Only the modifiers are cleared; the message still carries the character and key code.
        KeyEvent cleared = key;
        cleared.modifiers = 0;
        if (g_keys.run_shortcut) g_keys.run_shortcut(bound, cleared, flag);
        return;
    }
    // Return and Enter need a document, while Escape reaches the tool without one.
    if (doc && is_enter(c)) {
        if (g_keys.tool_enter_key) g_keys.tool_enter_key();
    } else if (c == kEscapeCharCode) {
        if (g_keys.tool_escape_key) g_keys.tool_escape_key();
    }
}

bool ProcessScaleEdit(const KeyEvent& key) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    return area && g_keys.scale_edit && g_keys.scale_edit(char(character_of(key)), *area);
}

bool ProcessPaletteEdit(const KeyEvent& key) {
    const UInt8 c = character_of(key);
    // Function keys are refused even while a field has the focus, so they go on to the shortcuts.
    if (!g_keys.palette_focus || !g_keys.palette_focus() || c == kFunctionKeyCharCode) return false;
    if (is_enter(c)) {
        // The field's text is committed; the key goes on to the shortcuts.
        if (g_keys.deactivate_focus) g_keys.deactivate_focus();
        return false;
    }
    EventRecord event{};
    event.what = key.auto_repeat ? autoKey : keyDown;
    event.message = key.message;
    event.when = TickCount();
    event.modifiers = EventModifiers(key.modifiers & 0xFFFF);
    return g_keys.palette_key_down && g_keys.palette_key_down(event);
}

// Returns true as soon as the tool and its target are settled, even if nothing gets inserted, so
// such a key is not tried as a shortcut afterwards. A first key of Enter is refused and goes on to
// edit_key's later steps.
bool ProcessTextTool(const KeyEvent& key) {
    canvas* doc = current_document();
    const UInt8 c = character_of(key);
    if (c == kFunctionKeyCharCode || c == kEnterCharCode || current_tool() != kTextTool) return false;
    if (!doc || !g_keys.text_target || !g_keys.text_target(doc)) return false;
    // Typing that came faster than the layer redraws is taken in one pass. Each key is a whole
    // character: its code point goes in, never its bytes one by one.
    static UInt32 characters[kTextBufferSize];
    text_buffer[0] = c;
    // Without a code point an ASCII byte stands for itself; a byte of 0x80 or more becomes 0 and
    // is not inserted below.
    characters[0] = key.character ? key.character : c < 0x80 ? c : 0;
    text_buffer_size = 1;
    EventRecord pending;
    // A key pressed with Command or Control is a shortcut, never typing: it and what follows
    // it stay in the queue for their own turn.
    const EventMask keys = keyDownMask | autoKeyMask;
    // EventAvail looks at the event without removing it, so the modifiers are checked before
    // GetNextEvent takes it off the queue. The size test comes first, so no event is taken that
    // has no room.
    while (text_buffer_size < kTextBufferSize && EventAvail(keys, &pending) &&
           !(pending.modifiers & (cmdKey | controlKey)) && GetNextEvent(keys, &pending)) {
        characters[text_buffer_size] = KeyRecordCharacter(pending);
        text_buffer[text_buffer_size++] = UInt8(pending.message & charCodeMask);
    }
    const bool shift = (key.modifiers & shiftKey) != 0;
    for (SInt32 i = 0; i < text_buffer_size; ++i) {
        const UInt8 b = text_buffer[i];
        if (b == 0 && characters[i] == 0) continue;
        if (is_enter(b)) {
            if (g_keys.text_tool_return) g_keys.text_tool_return();
        } else if (b == kBackspaceCharCode || b == kDeleteCharCode) {
            if (g_keys.delete_text_character) g_keys.delete_text_character();
        } else if (b >= kLeftArrowCharCode && b <= kDownArrowCharCode) {
            if (shift && g_keys.text_arrow_key_select)
                g_keys.text_arrow_key_select(b);
            else if (!shift && g_keys.text_arrow_key)
                g_keys.text_arrow_key(b);
        } else if (g_keys.insert_text_character && characters[i] >= 0x20) {
            g_keys.insert_text_character(characters[i]);
        }
    }
    return true;
}

// The receivers are tried in a fixed order: control points, then the current layer, then selected
// paths. The first that applies ends the search, even when its move entry is unset.
void ProcessArrowKeys(const KeyEvent& key, long dx, long dy, bool tenfold) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) return;
    canvas* doc = area->GetCanvas();
    trans_delta[0] = tenfold ? long(std::trunc(10.0 * double(dx))) : dx;
    trans_delta[1] = tenfold ? long(std::trunc(10.0 * double(dy))) : dy;
    if (current_tool() != kLayerAdjuster && g_keys.tool_shows_control_points &&
        g_keys.tool_shows_control_points()) {
        if (g_keys.move_control_points) g_keys.move_control_points(trans_delta);
        return;
    }
    if (g_keys.has_current_layer && g_keys.has_current_layer(doc)) {
        // Adding half a unit before the shift rounds to the nearest whole pixel, with halves going
        // up: 0x18000 (1.5) gives 2 and -0x18000 gives -1.
        const short h = short((trans_delta[0] + 0x8000) >> 16);
        const short v = short((trans_delta[1] + 0x8000) >> 16);
        if (g_keys.move_selected_layers) g_keys.move_selected_layers(doc, h, v, key.auto_repeat);
        return;
    }
    if (g_keys.paths_selected && g_keys.paths_selected(doc) && g_keys.move_selected_paths)
        g_keys.move_selected_paths(doc, *area);
}

void nudge_selection(const KeyEvent& key, int h, int v, bool tenfold) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) return;
    const bool layer = g_keys.has_current_layer && g_keys.has_current_layer(area->GetCanvas());
    // Layers move by whole pixels. At 400% zoom one screen pixel is 0x4000 in picture units, which
    // ProcessArrowKeys would round to 0, so a layer needs the larger step.
    const long step = layer ? area->at_least_one_pixel() : area->one_pixel();
    ProcessArrowKeys(key, h * step, v * step, tenfold);
}
