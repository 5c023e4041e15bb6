// The keyboard of documents: a key is offered first to what is being typed into (the zoom
// percentage field, a focused palette text field, the text tool's layer), then packed with its
// modifiers into the key of the shortcut tables and run as the command bound to it; unbound
// Return, Enter and Escape go to the current tool. The arrow-key nudges move the selected
// layers, selection paths or control points.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "window/document/KeyEvent.h"

class canvas;
class LmvrEditArea;

// Modifier bits of the packed key code.
constexpr UInt32 kPackedCommand = 0x01000000, kPackedShift = 0x02000000,
                 kPackedOption = 0x08000000, kPackedControl = 0x10000000;

// The text tool's buffer of keys typed ahead.
constexpr long kTextBufferSize = 200;
extern unsigned char text_buffer[kTextBufferSize];
extern SInt32 text_buffer_size;
// The offset of the last arrow-key move (16.16 picture units).
extern long trans_delta[2];

// The character (33..126 alone, else key code × 256 + character) and the modifiers.
UInt32 pack_key_code(UInt8 character, UInt8 keyCode, UInt32 modifiers);

void edit_key(const KeyEvent& key);
bool ProcessScaleEdit(const KeyEvent& key);
bool ProcessPaletteEdit(const KeyEvent& key);
bool ProcessTextTool(const KeyEvent& key);
void ProcessArrowKeys(const KeyEvent& key, long dx, long dy, bool tenfold);
// The nudge commands: one screen pixel (at least one picture pixel when a layer is current) in
// the direction (h, v), ten of them for the move commands.
void nudge_selection(const KeyEvent& key, int h, int v, bool tenfold);

// What the keyboard asks of the shortcut tables, the tools, the palettes, the text layers and
// the selections; installed at start-up. Unset entries: nothing bound, nothing focused, no text
// layer, nothing selected.
struct DocumentKeyServices {
    // Whether a command is bound to the packed key, and running it: its name's command must be
    // enabled and the current tool must accept the state change; the handler gets the flag and
    // the key with its modifiers cleared.
    bool (*has_shortcut)(UInt32 packed) = nullptr;
    void (*run_shortcut)(UInt32 packed, const KeyEvent& key, bool flag) = nullptr;
    // The current tool.
    short (*current_tool)() = nullptr;
    void (*tool_enter_key)() = nullptr;
    void (*tool_escape_key)() = nullptr;
    // The zoom percentage field of the area takes the character.
    bool (*scale_edit)(char c, LmvrEditArea& area) = nullptr;
    // The palette object with the keyboard focus (false: none), taking the focus away from it
    // (which commits its text), and its key-down with a classic event record.
    bool (*palette_focus)() = nullptr;
    void (*deactivate_focus)() = nullptr;
    bool (*palette_key_down)(const EventRecord& event) = nullptr;
    // The text layer being typed into: the document's current layer when it is a selected
    // text layer.
    bool (*text_target)(canvas* doc) = nullptr;
    void (*text_tool_return)() = nullptr;
    void (*delete_text_character)() = nullptr;
    void (*text_arrow_key_select)(unsigned char arrow) = nullptr;
    void (*text_arrow_key)(unsigned char arrow) = nullptr;
    // A whole typed character, a Unicode code point.
    void (*insert_text_character)(UInt32 character) = nullptr;
    // The path-drawing mode of the keys of 1, 2 and 3 on layouts without those digits.
    void (*frisket_draw_select)(short mode) = nullptr;
    // Nudges: whether the current tool shows control points (the layer adjuster apart) and
    // moving them; the document's current layer; moving the selected layers by whole pixels
    // (one undo step while the key repeats); whether selection paths are selected and moving
    // them by trans_delta.
    bool (*tool_shows_control_points)() = nullptr;
    void (*move_control_points)(const long delta[2]) = nullptr;
    bool (*has_current_layer)(canvas* doc) = nullptr;
    void (*move_selected_layers)(canvas* doc, short dx, short dy, bool autoRepeat) = nullptr;
    bool (*paths_selected)(canvas* doc) = nullptr;
    void (*move_selected_paths)(canvas* doc, LmvrEditArea& area) = nullptr;
};
void install_document_key_services(const DocumentKeyServices* services);
const DocumentKeyServices& document_key_services();
