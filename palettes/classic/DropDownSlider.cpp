/*
 * Runs a slider in the shared selector window on behalf of a number field. ShowSlider makes this
 * control the window's delegate, lends the window to the slider and draws it; a press still held
 * is tracked at once and the window hidden on release. Otherwise the window stays up and later
 * clicks and keys arrive through the event methods. Mouse changes end in dispatch, which writes
 * the field and runs its command, while keys stop at the slider's action procedure.
 */
#include "palettes/classic/DropDownSlider.h"

#include <algorithm>

#include "palettes/classic/Buttons.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/TextObjects.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "window/display/Monitors.h"
#include "window/document/SavePortHelper.h"

namespace {
constexpr short kWidth = 100, kHeight = 12;
// Key code x 256 + character code of the four arrows.
constexpr UInt32 kRight = 0x7C1D, kUp = 0x7E1E, kLeft = 0x7B1C, kDown = 0x7D1F;
}  // namespace

// The selector object outlives this control, so its delegate pointer is cleared here to keep later
// events from reaching a destroyed object. The global object is tried when the slider's window
// leads to no selector object.
CDropDownSliderControl::~CDropDownSliderControl() {
    if (!slider_) return;
    if (auto* object = dynamic_cast<SelectorWindowObject*>(find_object(slider_->window)))
        object->delegate = nullptr;
    else if (glpSelectorObject && glpSelectorObject->delegate == this)
        glpSelectorObject->delegate = nullptr;
}

void CDropDownSliderControl::update_event(EventRecord*) {
    if (!slider_ || !slider_->window) return;
    SavePortHelper port(slider_->window);
    Rect all{0, 0, 0, 0};
    GetWindowPortBounds(slider_->window, &all);
    EraseRect(&all);
    draw_slider(slider_);
    QDFlushPortBuffer(GetWindowPort(slider_->window), nullptr);
}

void CDropDownSliderControl::dispatch() {
    if (!field_) return;
    // The field takes the value first, so that the command run next finds the new number in it.
    if (slider_ && slider_->value_ptr) field_->SetFixed(*slider_->value_ptr, true);
    run_button_command_pick(field_->command_name, field_, 0, 0);
}

void CDropDownSliderControl::mouse_down_event(EventRecord* event) {
    if (!event || !slider_ || !slider_->window) return;
    SavePortHelper port(slider_->window);
    Point local = event->where;  // local, as the dispatcher hands it
    if (!pt_in_slider(local, slider_)) return;
    track_slider(slider_, &local);
    dispatch();
}

short CDropDownSliderControl::key_down_event(EventRecord* event) {
    if (!event || !slider_ || !slider_->value_ptr) return 0;
    // Keeps key code and character code together, so both must match an arrow; modifiers play no
    // part.
    const UInt32 message = UInt32(event->message) & 0xFFFF;
    const long value = *slider_->value_ptr, step = slider_->increment;
    long next = value;
    // Steps stop at the limits: from 95 with a step of 10 and a maximum of 100, next is 100.
    if (message == kRight || message == kUp) next = std::min<long>(value + step, slider_->max_value);
    else if (message == kLeft || message == kDown) next = std::max<long>(value - step, slider_->min_value);
    else return 0;
    set_slider_value(slider_, next);
    if (slider_->window) update_event(nullptr);
    if (slider_->action_proc) slider_->action_proc();
    return 1;
}

short CDropDownSliderControl::ShowSlider(Point global) {
    if (!glpSelectorObject || !glSelectorWindow || !slider_) return 0;
    // The selector window is shared with pop-up lists, so a list still attached is taken down
    // before the slider moves in. The pointer is tested again because deactivating may already
    // have cleared it.
    if (glpSelectorObject->list) {
        // The list's own control forgets it when its window goes down.
        deactivate_selector_window(glSelectorWindow);
        if (glpSelectorObject->list) LDispose(glpSelectorObject->list);
        glpSelectorObject->list = nullptr;
    }
    glpSelectorObject->delegate = this;
    set_slider_window(slider_, glSelectorWindow);
    SizeWindow(glSelectorWindow, kWidth, kHeight, false);
    Rect at{global.v, global.h, short(global.v + kHeight), short(global.h + kWidth)};
    // The rectangle already has the slider's full size, so fitting it can shift the whole pop-up
    // back on screen before the window is moved.
    Monitors::instance().fitRectToScreen(at);
    MoveWindow(glSelectorWindow, at.left, at.top, true);
    ShowWindow(glSelectorWindow);
    BringToFront(glSelectorWindow);
    move_object_to_front(glpSelectorObject);
    update_event(nullptr);
    // With the button already up the pop-up simply stays open, and the delegate set above receives
    // what follows.
    if (StillDown()) {
        SavePortHelper port(glSelectorWindow);
        // From the indicator, so that the held press moves the value rather than stepping it.
        Point from{short((slider_->indicator_rect.top + slider_->indicator_rect.bottom) / 2),
                   short((slider_->indicator_rect.left + slider_->indicator_rect.right) / 2)};
        if (pt_in_slider(from, slider_)) track_slider(slider_, &from);
        dispatch();
        HideWindow(glSelectorWindow);
    }
    return 0;
}
