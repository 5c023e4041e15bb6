/*
 * Proximity events drive everything here through process_KVTablet_event, which keeps a table with
 * one state for each pairing of pointer type and identifier. When another tracked pointer arrives,
 * a stroke in progress is ended with the old tool, the outgoing state is saved, and the state of
 * the newcomer is looked up or made. set_end_state then applies colours, tool and brush, and
 * begins the stroke again last. The interrupted stroke travels from before_state_change to
 * after_state_change in the globals where_down and do_down_on_state_chage, so the two must run in
 * that order.
 */
#include "tools/tablet/PenEndStates.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "brushes/engine/BrushStateRec.h"
#include "brushes/library/AddressVariant.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "platform/resources/Resources.h"
#include "tools/brush/BrushTool.h"
#include "tools/selector/ToolSelection.h"
#include "tools/stroke/DrawPointProcessor.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

using Vexlo::Lumivar::Tools::brush_tracking;
using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::DrawPointProcessor;
using Vexlo::Lumivar::Tools::fifo;
using Vexlo::Lumivar::Tools::fifoptr;
using Vexlo::Lumivar::Tools::CToolSelector;

// Slots 0 to n_end_states - 1 own their states and the others are null; dispose_end_states frees
// them.
end_state* pen_end_states[kMaxEndStates] = {};
SInt32 n_end_states = 0;
// Points into the table and owns nothing. It is null until a tracked pointer arrives, and again
// after an untracked one has.
end_state* current_end_state = nullptr;
Point where_down{0, 0};
UInt8 do_down_on_state_chage = 0;

namespace {

PenEndServices g_pen;

// The default brushes of the writing ends: category and variant keys in this string list.
constexpr short kPenEndBrushes = 29;
constexpr short kEraserTool = 28, kBrushTool = 1;

enum : UInt8 {
    kPenTip = 1,
    kPenEraser = 2,
    kPuck = 3,
    kFourDMouse = 4,
    kAirbrushTip = 5,
    kAirbrushEraser = 6,
};

// A name copied into a 64-byte field: at most 63 characters.
void copy_name(unsigned char* field, ConstStringPtr name) {
    // A null name gives an empty field and a long one is cut: of 80 characters the first 63 stay,
    // which with the length byte fill the 64 bytes exactly.
    const UInt8 n = name ? std::min<UInt8>(name[0], 63) : 0;
    field[0] = n;
    if (n) std::memcpy(field + 1, name + 1, n);
}

UInt32 current_colour() { return pBSR ? pBSR->cur_color : 0; }
UInt32 background_colour() { return pBSR ? pBSR->bkg_color : 0x00FFFFFF; }

bool tracked_type(UInt8 type) {
    return type == kPenTip || type == kPenEraser || type == kAirbrushTip || type == kAirbrushEraser;
}

// The string list's items of the category and variant keys of a writing end.
bool default_keys(UInt8 type, short* categoryItem) {
    // The item given is the category's and the variant's follows it: the airbrush tip uses items 3
    // and 4. The pen eraser has none, because it is given the eraser tool and no brush.
    switch (type) {
        case kPenTip: *categoryItem = 1; return true;
        case kAirbrushTip: *categoryItem = 3; return true;
        case kAirbrushEraser: *categoryItem = 7; return true;
        default: return false;
    }
}

}  // namespace

void install_pen_end_services(const PenEndServices* services) {
    g_pen = services ? *services : PenEndServices{};
}

UInt8 end_state_pointer_type(const TKVTabletEventData& event) { return event.cursorType; }

UInt64 end_state_identifier(const TKVTabletEventData& event) {
    // The vendor's type fills the upper half, so equal serial numbers under two types stay apart:
    // type 2 with serial 5 gives 0x0000000200000005. The cast has to come before the shift, or the
    // upper half would be lost.
    return (UInt64(event.vendorPointerType) << 32) | event.pointerSerialNumber;
}

void save_end_state(end_state* state) {
    if (!state) return;
    state->tool_id = CToolSelector::CurrentTool();
    state->sub_tool = get_subtool();
    state->current_color = current_colour();
    state->background_color = background_colour();
    copy_name(state->library, GetCurrentBrushLibraryName());
    copy_name(state->category, CurrentBrushSelection::getCategoryKey());
    copy_name(state->variant, CurrentBrushSelection::getVariantKey());
}

void set_end_state(end_state* state) {
    if (!state) return;
    if (g_pen.set_fg_bg_colors) {
        g_pen.set_fg_bg_colors(state->current_color, state->background_color);
    } else if (pBSR) {
        pBSR->cur_color = state->current_color;
        pBSR->bkg_color = state->background_color;
    }
    set_tool(state->tool_id);
    set_subtool(state->sub_tool);
    // The names matter to the brush tool alone; a new eraser state leaves them empty.
    if (state->tool_id == kBrushTool)
        address_variant(state->library, state->category, state->variant, false);
    // Comes last, so that the replayed press meets the restored tool, brush and colours.
    after_state_change();
}

void before_state_change() {
    if (!brush_tracking) return;
    DocEvent event(nullptr);
    if (!event.IsValid()) return;
    // The newest of the brush tool's tracked points (16.16 window coordinates).
    const BrushSavePnt& last = fifoptr == fifo ? fifo[3] : fifoptr[-1];
    // fifo is read as a ring of four whose newest point lies just before fifoptr, hence slot 3
    // when fifoptr is at the start. Adding 0x8000 rounds to the nearest pixel: 10.5 is 0xA8000,
    // becomes 0xB0000 and gives 11.
    where_down = Point{SInt16((last.v + 0x8000) >> 16), SInt16((last.h + 0x8000) >> 16)};
    // Points still waiting are painted before the release, while the old brush is in force.
    DrawPointProcessor::Instance().DrawRemaining();
    if (CTool* tool = CToolSelector::GetCurrentTool()) tool->OnMouseUp(event);
    do_down_on_state_chage = 1;
}

void after_state_change() {
    if (!do_down_on_state_chage) return;
    // Cleared before anything can return, so one interruption replays at most one press, even if
    // no valid document is there to take it.
    do_down_on_state_chage = 0;
    DocEvent event(nullptr);
    if (!event.IsValid()) return;
    event.SetFromWindowPoint(WinPoint(where_down), true);
    if (CTool* tool = CToolSelector::GetCurrentTool()) tool->OnMouseDown(event);
}

bool process_KVTablet_event(TKVTabletEventData& event) {
    const UInt8 type = end_state_pointer_type(event);
    const UInt64 id = end_state_identifier(event);
    if (event.proximity == TKVTabletEventData::kLeavingProximity) {
        // The pointer stays current after leaving. If it is also the next to arrive, the
        // comparison below returns early and nothing is applied again.
        save_end_state(current_end_state);
        return true;
    }
    if (event.proximity != TKVTabletEventData::kEnteringProximity) return false;
    CSpooler::getInstance()->tableCalc(false);
    if (!tracked_type(type)) {
        // A puck or an unknown pointer: the pen's state is kept for its return.
        if (current_end_state) {
            save_end_state(current_end_state);
            current_end_state = nullptr;
        }
        return true;
    }
    if (current_end_state && current_end_state->header[3] == type &&
        current_end_state->identifier == id)
        return true;
    if (LmvrEditArea* area = LmvrEditArea::GetCurrent())
        if (CTool* tool = CToolSelector::GetCurrentTool()) tool->EraseGhost(area, false);
    before_state_change();
    if (current_end_state) {
        // Saved once more, because the tool or colours may have changed since the pointer left.
        save_end_state(current_end_state);
        current_end_state = nullptr;
    }
    for (SInt32 i = 0; i < n_end_states; ++i) {
        end_state* s = pen_end_states[i];
        // Type and identifier must both match, since the two ends of one pen may share an
        // identifier. Byte 3 of the copied event is compared with its cursorType, so this depends
        // on the layout of the event's first four bytes.
        if (s->header[3] == type && s->identifier == id) {
            current_end_state = s;
            set_end_state(s);
            return true;
        }
    }
    // A full table keeps the previous pointer's tool, brush and colours.
    if (n_end_states >= kMaxEndStates) return true;
    end_state* s = new (std::nothrow) end_state;
    if (!s) return true;
    pen_end_states[n_end_states++] = s;
    current_end_state = s;
    std::memcpy(s->header, &event, sizeof s->header);
    s->identifier = id;
    s->sub_tool = 0;
    // Starting from the present colours means that a pointer met for the first time changes none.
    s->current_color = current_colour();
    s->background_color = background_colour();
    if (type == kPenEraser) {
        s->tool_id = kEraserTool;
        set_end_state(s);
        return true;
    }
    s->tool_id = kBrushTool;
    ConstStringPtr present = CurrentBrushSelection::getVariantKey();
    if (present && present[0]) {
        // A pen met for the first time paints with the variant chosen before it came: the
        // brush is not chosen again, so nothing the user set on it is lost.
        copy_name(s->library, GetCurrentBrushLibraryName());
        copy_name(s->category, CurrentBrushSelection::getCategoryKey());
        copy_name(s->variant, present);
        set_tool(kBrushTool);
        set_subtool(0);
        // This path goes round set_end_state, so the interrupted stroke has to be resumed here.
        after_state_change();
        return true;
    }
    // No variant is current yet: the end's default brush.
    short item = 0;
    // Only types 1, 5 and 6 get this far, and default_keys has an item for each of them.
    default_keys(type, &item);
    Str255 category, variant;
    GetIndString(category, kPenEndBrushes, item);
    GetIndString(variant, kPenEndBrushes, short(item + 1));
    copy_name(s->category, category);
    copy_name(s->variant, variant);
    copy_name(s->library, GetCurrentBrushLibraryName());
    if (category[0] == 0) {
        // No default brush for the end: it takes on the present one.
        save_end_state(s);
        return true;
    }
    set_end_state(s);
    return true;
}

void dispose_end_states() {
    for (SInt32 i = 0; i < n_end_states; ++i) delete pen_end_states[i];
    std::fill(std::begin(pen_end_states), std::end(pen_end_states), nullptr);
    n_end_states = 0;
    current_end_state = nullptr;
    do_down_on_state_chage = 0;
}
