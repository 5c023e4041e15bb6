// TextEdit: editable text in a rectangle of a port (the dialogs' edit items, small fields):
// typing, deleting, arrow, Home and End keys, select-all, clicks and shift-clicks that place and
// extend the selection, double and triple clicks that take a word and a paragraph, a blinking caret
// and drawing. Lines break at returns and wrap at the destination's right edge.
// The text is the system encoding (UTF-8); offsets are bytes and never split a character.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

struct TERec {
    Rect destRect{0, 0, 0, 0};
    Rect viewRect{0, 0, 0, 0};
    short selStart = 0, selEnd = 0;
    short teLength = 0;
    short txFont = 0, txSize = 0;
    Style txFace = 0;
    GrafPtr inPort = nullptr;
    bool active = false;
    bool caretShown = false;
    UInt32 caretTicks = 0;
    bool autoView = false;
    // The last press, to count the quick presses in one place as double and triple clicks.
    UInt32 clickTicks = 0;
    Point clickAt{0, 0};
    short clicks = 0;
    Handle hText = nullptr;  // the text, teLength bytes
    std::string text;
};
typedef TERec* TEPtr;
typedef TEPtr* TEHandle;
typedef Handle CharsHandle;

// A record in the current port with its font and size.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle te);  // accepts null
void TESetText(const void* text, long length, TEHandle te);
// The record's own handle of the text (valid until the text changes).
CharsHandle TEGetText(TEHandle te);
void TESetSelect(long selStart, long selEnd, TEHandle te);
void TEActivate(TEHandle te);
void TEDeactivate(TEHandle te);
// Printable characters replace the selection; backspace and forward delete remove it or the
// character before or after; the left and right arrows move the caret and Home and End take it
// to its line's start and end (each extending the selection with shift); Ctrl+A (the command
// key with "a") selects all. Other command keys are the caller's and change nothing.
void TEKey(short key, TEHandle te);
void TEKeyWithModifiers(short key, UInt16 modifiers, TEHandle te);
// Whether a key with the command key down is one the text takes (select-all), so that a caller
// that gives command keys to its menus first gives this one to the field.
Boolean TETakesCommandKey(short key, UInt16 modifiers);
// A click at a local point places the caret, or extends the selection with extend; then follows
// the mouse while the button is held. A second quick click in the same place selects the word
// there, a third the text between the returns around it (a one-line field's whole text).
void TEClick(Point pt, Boolean extend, TEHandle te);
void TEIdle(TEHandle te);
void TEUpdate(const Rect* rUpdate, TEHandle te);
void TEDelete(TEHandle te);
void TEInsert(const void* text, long length, TEHandle te);
void TEAutoView(Boolean on, TEHandle te);
// Draws text wrapped in box, left (0), centred (1) or right (-1) aligned, in the current port.
void TETextBox(const void* text, long length, const Rect* box, short just);
// The height TETextBox takes for the text wrapped at width in that font, size and face: its lines
// times the font's line height.
short TETextBoxHeight(const void* text, long length, short width, short font, short size, Style face);
// The byte offset nearest a local point.
short TEGetOffset(Point pt, TEHandle te);
