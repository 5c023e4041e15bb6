/*
 * Turns drags, modifier keys, typed numbers and script tokens into new positions of four corner
 * nodes and a centre, previews the result and writes it into the picture when it is applied.
 * StartTransform picks the target and sets up handles and preview; BeginDrag then chooses a
 * handler, DragTo runs it for each pointer step and EndDrag leaves the change pending. The dirty
 * flag marks that pending state, which OnApply, OnCancel, QueryEndTool, EndTool and Finalize
 * resolve. The busy and undoInProgress flags keep Restart and Finalize from acting while the tool
 * itself is changing the document. The numeric forms and the script command set the same nodes and
 * go through the same preview.
 */
#include "tools/transform/TransformTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "brushes/wet/DigitalWet.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/transform/Distortion.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/Cursors.h"
#include "platform/system/Script.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

namespace {

typedef CHandles::CNode CNode;

constexpr double kPi = 3.14159265358979323846;
// The value of savedMode while no mode is waiting to be restored.
constexpr short kNoMode = 999;
constexpr int kCentreCursor = 226, kDistortCursor = 143, kRotateCursor = 217, kInsideCursor = 400;
// Indexed by the edge number & 1, because opposite edges (0 and 2, 1 and 3) share a cursor. The
// corner table below has one entry per corner number instead.
constexpr int kSkewCursors[2] = {122, 123};
constexpr int kScaleCornerCursors[4] = {117, 116, 121, 120};
constexpr int kScaleEdgeCursors[2] = {119, 118};
// "transform": header, the centre as two extended reals, the placed flag, eight corner reals.
constexpr SInt32 kTransformLength = 8 + 2 * 12 + 2 + 8 * 12;
// Played coordinates must stay within the 16-bit pixel range the documents use.
constexpr double kCoordinateLimit = 32767;
constexpr short kScaleDialog = 96, kRotateDialog = 42;
constexpr short kOutOfRangeAlert = 13, kNotANumberAlert = 87;
constexpr short kToolOptionsPalette = 3, kDryPaletteState = 27;

// Holds function pointers that may be null; the calls in this code test the pointer first and have
// a defined result without it.
TransformToolServices g_services;

// Null when another tool is current, so the numeric and script entry points can refuse with a
// single test.
CTransformTool* current_transform_tool() {
    return CToolSelector::CurrentTool() == kTransformTool
               ? dynamic_cast<CTransformTool*>(CToolSelector::GetCurrentTool())
               : nullptr;
}

// Drops modifier bits the tool does not use, so that comparisons such as == kOptionKey mean that
// key alone.
UInt32 masked(UInt32 modifiers) { return modifiers & kToolModifierMask; }

// The nearest multiple of step degrees, in single precision as the handlers have always
// measured; 0 stays 0.
double snap_degrees(double radians, float step) {
    const float degrees = float(radians * 180.0 / kPi);
    if (degrees == 0) return 0;
    // Rounds the size and then puts the sign back, so both directions snap alike. With a step of
    // 45, 20 gives 42.5 / 45, cut to 0, and 30 gives 52.5 / 45, cut to 1 and so 45; -30 becomes
    // -45. The result is returned in radians.
    const float multiple = std::trunc((std::fabs(degrees) + step / 2) / step);
    return double(std::copysign(multiple * step, degrees)) * kPi / 180.0;
}

CNode midpoint(const CNode& a, const CNode& b) { return CNode((a.x + b.x) / 2, (a.y + b.y) / 2); }

double length(const CNode& a, const CNode& b) { return a.GetDistance(b); }

// The pixels a text field holds, or false for text that is no number.
bool read_number(DialogRef d, short item, double* value) {
    const std::string text = GetDialogItemString(d, item);
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // After trailing blanks the text must be used up: "12 " is accepted, "12x" is not. Infinities
    // and NaN are refused as well, and *value is left untouched on failure.
    if (!end || *end != 0 || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

std::string number_text(double v) {
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 50.0 shows as "50" and 33.3 as
    // "33.3".
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The fields the up and down arrow keys step in the open numeric dialog.
struct ArrowFields {
    short first = 0, second = 0;
    double minimum = 0, maximum = 0;
} g_arrow_fields;

// A modal filter receives no data of its own, so the open dialog leaves its fields and limits in
// g_arrow_fields before its loop starts. Reporting the focused field as the hit makes the loop
// treat an arrow step like typing in that field.
Boolean arrow_filter(DialogRef d, EventRecord* event, DialogItemIndex* hit) {
    const ArrowFields& f = g_arrow_fields;
    if (!transform_dialog_arrow_step(d, event, f.first, f.second, f.minimum, f.maximum, 0.1)) return false;
    if (hit) *hit = GetDialogKeyboardFocusItem(d);
    return true;
}

void check_box(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void alert(short id) {
    if (g_services.alert) g_services.alert(id);
}

// While a numeric dialog is up the menus are greyed and the keyboard types Roman digits; both
// are given back when it closes, whichever way.
class DialogModality {
public:
    // The current script is read before the switch to Roman, as the destructor needs the earlier
    // value.
    DialogModality() : script_(short(GetScriptManagerVariable(smKeyScript))) {
        if (g_services.modal_menus) g_services.modal_menus(true);
        KeyScript(smRoman);
    }
    ~DialogModality() {
        KeyScript(script_);
        if (g_services.modal_menus) g_services.modal_menus(false);
    }
    // A copy would give the menus and the keyboard script back twice, so copying is ruled out.
    DialogModality(const DialogModality&) = delete;
    DialogModality& operator=(const DialogModality&) = delete;

private:
    short script_;
};

}  // namespace

void install_transform_tool_services(const TransformToolServices* services) {
    // Null clears the services, which leaves the tool with its defaults.
    g_services = services ? *services : TransformToolServices{};
}

CTransformTool::CTransformTool() = default;

CTransformTool::~CTransformTool() {
    overlay.Dispose();
    // The destructor of the preview puts back pixels still lifted.
}

// A 16.16 fixed-point scale, where 0x10000 is 1.0; that is also the answer when there is no
// document or its scale is not positive.
Fixed CTransformTool::Zoom() const { return doc && doc->view_scale > 0 ? doc->view_scale : 0x10000; }

void CTransformTool::RedrawEditArea(const Rect* extra) {
    preview.RedrawEditArea(extra);
    // The overlay follows only while the tool's area is the current one, which is also the
    // condition under which it can be created.
    if (area && area == LmvrEditArea::GetCurrent()) overlay.DrawOverlay(area, area, handles);
}

// ---- Targets ----------------------------------------------------------------------------

void CTransformTool::InitTransform() {
    LmvrEditArea* current = LmvrEditArea::GetCurrent();
    // With no current area the earlier area, doc and target stay as they were, so callers test
    // them afterwards.
    if (!current || !current->GetCanvas()) return;
    area = current;
    doc = current->GetCanvas();
    // A floating picture takes precedence; without one the canvas itself is the target.
    target = doc->floating_picture ? static_cast<cruiser*>(doc->floating_picture) : doc;
}

// The test that the tool's entry points make before touching pixels. It also fails when doc or
// target is null, so after FinalizeTransform it is false until InitTransform has run again.
bool CTransformTool::IsValidTarget() const {
    if (!doc || !target) return false;
    if (target->flags & kCruiserLocked) return false;
    switch (target->kind) {
        case kCruiserPicture: {
            const layer* l = dynamic_cast<const layer*>(target);
            // A picture layer with a nonzero ref_kind must be committed first, which
            // CommitInvalidTarget offers. A target that is not a layer passes this test.
            if (l && l->ref_kind != 0) return false;
            break;
        }
        default:
            return false;
    }
    return !digital_wet_not_dry(doc);
}

// Tries to turn an unusable target into a usable one, either by committing the layer or by drying
// the wet paint, after asking. A true result does not prove that the target is now valid, so
// StartTransform tests it again.
bool CTransformTool::CommitInvalidTarget() {
    const bool wasBusy = busy;
    // Keeps Restart and Finalize out while the question is up and the layer is being changed.
    busy = true;
    bool result = false;
    const layer* l = dynamic_cast<const layer*>(target);
    const bool needsCommit =
        target && (target->kind == kCruiserShape || target->kind == kCruiserText ||
                   target->kind == kCruiserPlugin || target->kind == kCruiserWatercolor ||
                   target->kind == kCruiserLiquidInk ||
                   (target->kind == kCruiserPicture && l && l->ref_kind != 0));
    if (needsCommit) {
        // The layer's name between double quotation marks.
        std::string message = "\"" + std::string(target->name) + "\"";
        // A Pascal string keeps its length in one byte, so the text is cut to 255 before that byte
        // is written.
        if (message.size() > 255) message.resize(255);
        unsigned char pascal[256];
        pascal[0] = UInt8(message.size());
        std::copy(message.begin(), message.end(), pascal + 1);
        // A missing service counts as a refusal: without the question or the commit function,
        // result stays false.
        if (g_services.query_commit_floater && g_services.query_commit_floater(target, pascal)) {
            result = g_services.commit_to_floater && g_services.commit_to_floater(target);
        }
    } else if (doc && target && digital_wet_not_dry(doc)) {
        bool ask = true;
        picture* p = dynamic_cast<picture*>(target);
        result = p && dry_digital_wet_dialog(p, ask, true);
        const ToolSelectionServices& s = tool_selection_services();
        // Runs whatever the answer was, so the options palette is updated after a refusal as well.
        if (s.get_palette && s.change_palette_state)
            if (palette* options = s.get_palette(kToolOptionsPalette))
                s.change_palette_state(options, kDryPaletteState, false);
    }
    // Puts back the earlier value instead of false, so that a caller which was already busy stays
    // so.
    busy = wasBusy;
    // The commit may have replaced the floating layer, so the pointers are looked up again before
    // anyone uses them.
    InitTransform();
    return result;
}

void CTransformTool::InitHandles() {
    if (!doc) return;
    // The order decides what is transformed: a selection comes before the floating layer, and the
    // whole canvas is the last resort.
    if (is_selection(doc, nullptr)) {
        handles.Init(doc->selection_rect);
    } else if (layer* l = dynamic_cast<layer*>(target); l && target != doc) {
        // Brings the layer's bounds up to date first, since the handles are built from them.
        recompute_mask_bounds(l, false);
        handles.Init(l->bounds);
    } else {
        handles.Init(Rect{0, 0, doc->height, doc->width});
    }
}

// Sets up a transform on the current document. With beginning set, it also looks at duplicate mode
// and the Option key; Restart passes false, so a restart does not turn duplicating on.
bool CTransformTool::StartTransform(bool beginning) {
    InitTransform();
    if (!doc) return false;
    if (!IsValidTarget() && !CommitInvalidTarget()) return false;
    if (!IsValidTarget()) return false;
    InitHandles();
    busy = true;
    // Option must be the sole tool modifier held, since the masked value is compared for equality.
    if (beginning && (sDuplicateMode || masked(GetCurrentKeyModifiers()) == kOptionKey))
        preview.SetDuplicateMode(true);
    const Rect b = handles.startingBounds;
    preview.Init(doc, Zoom(), b);
    busy = false;
    // Comes after the preview is ready and before the redraw: a fresh transform has nothing
    // pending, so the other windows are enabled again if they were disabled.
    setDirty(false);
    RedrawEditArea(nullptr);
    return true;
}

void CTransformTool::BeginTool(short) { StartTransform(true); }

void CTransformTool::Restart() {
    // The tool's own commits can lead back here; starting over then would replace the preview in
    // the middle of its work.
    if (busy || undoInProgress) return;
    StartTransform(false);
}

void CTransformTool::FinalizeTransform() {
    // Must come before area is cleared, because setDirty uses area to tell this document's window
    // from the others.
    setDirty(false);
    area = nullptr;
    doc = nullptr;
    target = nullptr;
    busy = false;
}

// ---- Pending state ----------------------------------------------------------------------

void CTransformTool::setDirty(bool d) {
    // Other document windows are disabled while a transform is pending and enabled when it ends.
    // The walk is made when the flag changes, not on repeated calls with the same value.
    if (d != dirty) {
        for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
            LmvrEditArea* a = LmvrEditArea::GetFromWindow(w);
            if (!a || a == area) continue;
            if (LmvrDocWindow* frame = a->GetDocWindow()) frame->Enable(!d);
        }
    }
    if (d && doc) {
        // Read on the change from clean to dirty alone: the next line hides the marquee, so a
        // later reading would record it as hidden. Clearing the flag does not bring the marquee
        // back; RestoreMarquee does that.
        if (!dirty) marqueeWasShown = doc->selection_flags[kSelMarqueeShown] != 0;
        set_marquee_state(doc, false);
    }
    dirty = d;
}

void CTransformTool::RestoreMarquee() {
    if (doc && marqueeWasShown) set_marquee_state(doc, true);
    // Cleared after use so that a second call does nothing. The method needs doc, so it has to run
    // before FinalizeTransform.
    marqueeWasShown = false;
}

void CTransformTool::SetMode(short m) {
    // Keeps mode and handler in step. Calling it with the current mode is useful too: it puts the
    // mode's handler back after a centre drag replaced it.
    mode = m;
    switch (m) {
        case kPerspectiveDistort: handler = &CTransformTool::DoPerspectiveDistort; break;
        case kDistort: handler = &CTransformTool::DoDistort; break;
        case kSkew: handler = &CTransformTool::DoSkew; break;
        case kRotate: handler = &CTransformTool::DoRotate; break;
        case kScale: handler = &CTransformTool::DoScale; break;
        case kMove: handler = &CTransformTool::DoMove; break;
        default: break;
    }
}

// ---- Drags ------------------------------------------------------------------------------

void CTransformTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    if (IsValidTarget() && event.area && !PreviewTransform(event)) {
        // A press that hit nothing, or a drag a handler refused, is followed to its release.
        Point where;
        MouseTrackingResult r = kMouseTrackingMouseUp;
        while (TrackMouseLocation(GetWindowPort(event.window), &where, &r) == noErr &&
               (r == kMouseTrackingMouseDragged || r == kMouseTrackingKeyModifiersChanged ||
                r == kMouseTrackingMouseMoved)) {
        }
    }
    // The whole drag is tracked inside the press, which uses up the release, so the base class is
    // told of it here.
    CTool::OnMouseUp(event);
}

bool CTransformTool::BeginDrag(const DocEvent& event) {
    if (!IsValidTarget() || !event.area || !event.canvas_) return false;
    // What was painted on the layer since the outline was made counts in its bounds.
    if (layer* l = dynamic_cast<layer*>(doc->floating_picture)) recompute_mask_bounds(l, false);
    const CNode doc_point(event.docPoint.x, event.docPoint.y);
    // Handles are hit in window points, while the drag itself is measured in document points.
    const CHandles::CWindowHandles w = handles.GetWindowHandles(event.canvas_->transforms);
    const CNode win(event.winPoint.x, event.winPoint.y);
    // Taken before a grabbed handle can switch the mode to scaling, so that EndDrag knows to go
    // back to moving.
    dragWasMove = mode == kMove;
    dragSwitched = false;
    CNode** r = handles.roles;
    // Fills the four roles the handlers work on. The & 3 wraps corner numbers, so k + 1 from
    // corner 3 is corner 0.
    auto roles = [&](int a, int b, int c, int d) {
        r[0] = &handles.corners[a & 3];
        r[1] = &handles.corners[b & 3];
        r[2] = &handles.corners[c & 3];
        r[3] = &handles.corners[d & 3];
    };
    bool hit = false, centre = false;
    // The centre is tested first, then corners, then edge middles, and the interior last, so where
    // handles overlap the earlier one wins.
    if (w.centre.ContainsPoint(win)) {
        roles(0, 1, 2, 3);
        dragEdge = false;
        hit = centre = true;
    }
    for (int k = 0; k < 4 && !hit; ++k)
        if (w.corners[k].ContainsPoint(win)) {
            // Role 0 is the grabbed corner, 1 and 2 are its neighbours and 3 is the corner
            // opposite. For k = 1 that makes corners 1, 0, 2 and 3.
            roles(k, k + 3, k + 1, k + 2);
            dragEdge = false;
            hit = true;
        }
    for (int k = 0; k < 4 && !hit; ++k)
        if (w.midpoints[k].ContainsPoint(win)) {
            // Roles 0 and 1 are the ends of the grabbed edge, 2 and 3 those of the opposite edge.
            // Role 0 shares a side with 3, and 1 with 2; for k = 3 the corners are 3, 0, 1 and 2.
            // DoScale and DoSkew rely on this order.
            roles(k, k + 1, k + 2, k + 3);
            dragEdge = true;
            hit = true;
        }
    bool inside = false;
    if (!hit && mode == kMove &&
        handles.ContainsPoint(Point{short(event.docPoint.y), short(event.docPoint.x)})) {
        // DoMove shifts the nodes through their roles, so a drag from the interior needs all four
        // filled.
        roles(0, 1, 2, 3);
        dragEdge = false;
        hit = inside = true;
    }
    if (!hit) return false;
    if (centre) {
        // Replaces the handler but not the mode, so EndDrag can select the mode's own handler
        // again.
        handler = &CTransformTool::MoveCenter;
    } else if (!inside) {
        if (mode == kMove) {
            SetMode(kScale);  // a handle grabbed in move mode scales
        } else {
            SetMode(mode);
        }
    }
    dragStart = CNode(std::trunc(doc_point.x), std::trunc(doc_point.y));
    // The base for the whole drag: DragTo returns to these nodes before each step.
    handles.BackupNodes();
    return true;
}

// Carries out one step of a drag: back to the nodes of the press, then the handler with the full
// distance from there. False means that the handler refused, and nothing is drawn.
bool CTransformTool::DragTo(const CNode& current, UInt32 modifiers) {
    keys = masked(modifiers);
    dragging = true;
    handles.CapturePreviousRect(Zoom());
    // Steps replace one another and do not add up. Offsets of 5 and then 8 from the press leave
    // the box moved by 8, not 13, and releasing Shift halfway undoes its effect.
    handles.RestoreNodes();
    if (!(this->*handler)(dragStart, current, dragEdge)) return false;
    // A plain move is not reported to the preview as a transformation; the other handlers are, the
    // centre's included.
    if (handler != &CTransformTool::DoMove) preview.NoteTransformed();
    preview.Draw();
    if (area && area == LmvrEditArea::GetCurrent()) overlay.DrawOverlay(area, area, handles);
    return true;
}

void CTransformTool::EndDrag(UInt32 modifiers) {
    if (dragWasMove) SetMode(kMove);
    else SetMode(mode);
    dragging = false;
    // Key releases are ignored by OnKeyUp during a drag, so a mode borrowed by a modifier is given
    // back here if the keys are up by now.
    if (masked(modifiers) == 0 && savedMode != kNoMode) {
        SetMode(savedMode);
        savedMode = kNoMode;
    }
    // From the first drag on, the transform is pending: the marquee is hidden and the other
    // windows are disabled.
    if (!dirty) setDirty(true);
}

bool CTransformTool::PreviewTransform(const DocEvent& event) {
    if (!BeginDrag(event)) return false;
    LmvrEditArea* a = event.area;
    Point where;
    MouseTrackingResult r = 0;
    UInt32 modifiers = 0;
    // Waits without a time limit. A change of modifier keys also ends the wait, so pressing Shift
    // with the mouse still reshapes the box at once.
    while (TrackMouseLocationWithOptions(GetWindowPort(event.window), 0, kEventDurationForever,
                                         &where, &modifiers, &r) == noErr &&
           (r == kMouseTrackingMouseDown || r == kMouseTrackingMouseDragged ||
            r == kMouseTrackingKeyModifiersChanged)) {
        long f[2] = {0, 0};
        // Scaling and skewing steps come onto the guides and ruler ticks while they snap.
        if (mode == kScale || mode == kSkew) snap_drag_point(*a, &where);
        a->window_point_to_picture_fixed(&where, f);
        // The picture position is 16.16 fixed point, so 98304 becomes 1.5. Fractions of a pixel
        // survive, which matters when zoomed in.
        if (!DragTo(CNode(f[0] / 65536.0, f[1] / 65536.0), GetCurrentKeyModifiers())) break;
    }
    EndDrag(GetCurrentKeyModifiers());
    // False after a refused step, since the button is still down then; OnMouseDown follows the
    // mouse to its release in that case.
    return r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled;
}

// ---- Handlers ---------------------------------------------------------------------------

bool CTransformTool::MoveCenter(const CNode&, const CNode& current, bool) {
    // Drags the pivot, which snaps to a corner, an edge middle or the box's own centre when the
    // pointer is on one. Where several match, a later k replaces an earlier one, and the box's
    // centre counts only if none of them matched.
    CNode c = current;
    bool snapped = false;
    for (unsigned k = 0; k < 4; ++k) {
        if (handles.corners[k].ContainsPoint(current)) {
            c = handles.corners[k];
            snapped = true;
        } else if (handles.GetMidNode(k).ContainsPoint(current)) {
            c = handles.GetMidNode(k);
            snapped = true;
        }
    }
    if (!snapped && handles.GetActualCenter().ContainsPoint(current)) c = handles.GetActualCenter();
    handles.centre = CNode(c.x, c.y);
    // From here on the pivot stays where the user put it; the handlers move it back to the middle
    // only while placed is false.
    handles.centre.placed = true;
    return true;
}

bool CTransformTool::DoMove(const CNode& start, const CNode& current, bool) {
    CNode delta(current.x - start.x, current.y - start.y);
    if (keys & kShiftKey) {
        const double d = start.GetDistance(current);
        // Shift keeps the length of the drag and turns its direction to the nearest 45 degrees. A
        // drag 30 across and 4 down is about 7.6 degrees off level, so it becomes about 30.3
        // straight across.
        const double theta = snap_degrees(start.GetAngle(current), 45.0f);
        delta = CNode(d * std::cos(theta), d * std::sin(theta));
    }
    for (CNode* n : handles.roles)
        if (n) *n += delta;
    // A pivot that was not placed by hand is worked out again from the moved corners.
    if (!handles.centre.placed) handles.ResetCenter();
    return true;
}

bool CTransformTool::DoScale(const CNode& start, const CNode& current, bool edge) {
    CNode** r = handles.roles;
    const bool option = keys & kOptionKey, shift = keys & kShiftKey;
    CNode centre = handles.centre.placed ? handles.centre : handles.GetActualCenter();
    // A plain drag holds the opposite corner, or the middle of the opposite edge, in place. With
    // Option the pivot takes over as the fixed point.
    CNode anchor = edge ? midpoint(*r[2], *r[3]) : *r[3];
    if (option) anchor = centre;
    double ratio = 1;
    CNode s = CHandles::CalculateScale(anchor, start, current, &ratio);
    if (!edge) {
        if (shift) s = CNode(ratio, ratio);
        for (int i = 0; i < 3; ++i) r[i]->Scale(anchor, s);
        // Without Option the opposite corner is the anchor itself, so scaling it with Shift alone
        // leaves it in place; with Option it has to move like the others.
        if (shift || option) r[3]->Scale(anchor, s);
    } else {
        // Copies of the old corners, because the lines below need positions that have already been
        // overwritten. Each end of the edge slides along its own side of the box, so a rotated box
        // is stretched along its sides.
        const CNode r0 = *r[0], r1 = *r[1], r2 = *r[2], r3 = *r[3];
        *r[0] = r0.GetPerpendicularIntersect(r3, current);
        *r[1] = r1.GetPerpendicularIntersect(r2, current);
        if (option) {
            // With Option the opposite edge moves too: its middle is scaled about the pivot, and
            // its two ends are then set on their sides level with that point.
            CNode m = midpoint(r2, r3);
            m.Scale(centre, s);
            *r[2] = r2.GetPerpendicularIntersect(r1, m);
            *r[3] = r3.GetPerpendicularIntersect(r0, m);
        }
    }
    if (!handles.centre.placed) handles.ResetCenter();
    return true;
}

bool CTransformTool::DoRotate(const CNode& start, const CNode& current, bool edge) {
    // An edge cannot rotate the box, so the drag is refused and followed to its release.
    if (edge) return false;
    const CNode& c = handles.centre;
    // The angle is measured from the press, so the box does not jump when a corner is grabbed:
    // pressed at 30 degrees and now at 50, it turns by 20. A difference that is a full turn off
    // gives the same rotation, and snapping keeps this true since 360 is a multiple of 15.
    double delta = distort_atan2(current.y - c.y, current.x - c.x) -
                   distort_atan2(start.y - c.y, start.x - c.x);
    if (keys & kShiftKey) delta = snap_degrees(delta, 15.0f);
    DoRotate(delta);
    return true;
}

void CTransformTool::DoRotate(double a) {
    // Turns the corners from where they stand, so callers restore the nodes first if angles must
    // not add up. With y growing downward a positive angle is clockwise: about (50, 50), a quarter
    // turn takes (70, 50) to (50, 70).
    const double cs = distort_cos(a), sn = distort_sin(a);
    const double cx = handles.centre.x, cy = handles.centre.y;
    for (CNode& n : handles.corners) {
        const double x = n.x - cx, y = n.y - cy;
        n.x = cx + cs * x - sn * y;
        n.y = cy + sn * x + cs * y;
    }
}

bool CTransformTool::DoSkew(const CNode& start, const CNode& current, bool edge) {
    // Skewing needs an edge; a corner or a drag without one is refused.
    if (!edge) return false;
    CNode** r = handles.roles;
    const CNode c = handles.centre.placed ? handles.centre : handles.GetActualCenter();
    CNode delta(current.x - start.x, current.y - start.y);
    if (keys & kShiftKey) {
        // Shift confines the skew to the edge's own direction: start and pointer are both
        // projected onto the edge's line, and the difference between the two feet is the shift.
        const CNode a = r[0]->GetPerpendicularIntersect(*r[1], current);
        const CNode b = r[0]->GetPerpendicularIntersect(*r[1], start);
        delta = CNode(a.x - b.x, a.y - b.y);
    }
    if (!(keys & kOptionKey)) {
        const CNode a = r[0]->GetPerpendicularIntersect(*r[1], c);
        const CNode b = r[2]->GetPerpendicularIntersect(*r[3], c);
        const double ac = length(a, c);
        // The opposite edge moves the other way, in proportion to its distance from the pivot.
        // With the pivot 20 from the grabbed edge and 40 from the other, k is 2, and 5 pixels
        // right are answered by 10 left. A pivot on the grabbed edge would divide by zero, so k is
        // 1 there.
        const double k = ac == 0 ? 1 : length(b, c) / ac;
        const CNode back(-delta.x * k, -delta.y * k);
        *r[2] += back;
        *r[3] += back;
    }
    *r[0] += delta;
    *r[1] += delta;
    if (!handles.centre.placed) handles.ResetCenter();
    return true;
}

bool CTransformTool::DoDistort(const CNode& start, const CNode& current, bool edge) {
    if (edge) return false;
    double ratio = 1;
    CNode s = CHandles::CalculateScale(handles.centre, start, current, &ratio);
    if (keys & kShiftKey) {
        // Shift keeps the axis with the larger factor and resets the other to 1. Factors of 0.5
        // and 1.2 become 1 and 1.2; when both are equal, y is kept.
        if (std::fabs(s.x) <= std::fabs(s.y)) s.x = 1;
        else s.y = 1;
    }
    handles.roles[0]->Scale(handles.centre, s);
    // Option applies the same factors to the opposite corner, which therefore moves to the other
    // side of the pivot in step.
    if (keys & kOptionKey) handles.roles[3]->Scale(handles.centre, s);
    return true;
}

bool CTransformTool::DoPerspectiveDistort(const CNode& start, const CNode& current, bool edge) {
    if (edge) return false;
    double ratio = 1;
    CNode s = CHandles::CalculateScale(handles.centre, start, current, &ratio);
    if (keys & kShiftKey) {
        if (std::fabs(s.x) <= std::fabs(s.y)) s.x = 1;
        else s.y = 1;
    }
    handles.roles[0]->Scale(handles.centre, s);
    // The neighbour in role 1 gets the same factors as the grabbed corner. Around a pivot at 0, 0,
    // factors of 1 and 1.5 take (10, 10) and (10, -10) to (10, 15) and (10, -15), which makes the
    // box a trapezoid.
    handles.roles[1]->Scale(handles.centre, s);
    return true;
}

// ---- Keys and cursor --------------------------------------------------------------------

void CTransformTool::OnKeyDown(const DocEvent& event) {
    // Remembers the mode before a modifier borrows another one. Further keys do not overwrite it,
    // and the switch itself is made in OnTrackCursor, where the pointer's position is known.
    if (!dragging && masked(event.modifiers) && savedMode == kNoMode) savedMode = mode;
    RedrawEditArea(nullptr);
}

void CTransformTool::OnKeyUp(const DocEvent& event) {
    if (!dragging && !masked(event.modifiers) && savedMode != kNoMode) {
        SetMode(savedMode);
        savedMode = kNoMode;
        // The mode has changed without a mouse move, so the cursor is worked out again here.
        OnTrackCursor(event);
    }
    RedrawEditArea(nullptr);
}

void CTransformTool::OnTrackCursor(const DocEvent& event) {
    if (!event.canvas_ || !IsValidTarget()) {
        lastCursor = CCursor::kArrow;
        CCursor::set_cursor(lastCursor);
        return;
    }
    const CHandles::CWindowHandles w = handles.GetWindowHandles(event.canvas_->transforms);
    const CNode win(event.winPoint.x, event.winPoint.y);
    if (w.centre.ContainsPoint(win)) {
        lastCursor = kCentreCursor;
        CCursor::set_cursor(lastCursor);
        return;
    }
    const UInt32 k = masked(event.modifiers);
    // Modifiers switch the mode while hovering, and only after OnKeyDown has saved the earlier one
    // to return to. During a drag the mode stays fixed.
    if (savedMode != kNoMode && !dragging) {
        if (k == kCommandKey) {
            for (int i = 0; i < 4; ++i) {
                // Command alone rotates from a corner and skews from an edge middle. Away from
                // both, the mode set last remains.
                if (w.corners[i].ContainsPoint(win)) SetMode(kRotate);
                else if (w.midpoints[i].ContainsPoint(win)) SetMode(kSkew);
            }
        } else if (k == kOptionKey) {
            SetMode(kDistort);
        } else if (k & (kCommandKey | kOptionKey)) {
            // Reached when Command or Option is held together with another tool modifier, since
            // each of them alone was handled above.
            SetMode(kPerspectiveDistort);
        }
    }
    int corner = -1, mid = -1;
    for (int i = 0; i < 4 && corner < 0; ++i)
        if (w.corners[i].ContainsPoint(win)) corner = i;
    for (int i = 0; i < 4 && mid < 0; ++i)
        if (w.midpoints[i].ContainsPoint(win)) mid = i;
    int cursor = CCursor::kArrow;
    switch (mode) {
        case kPerspectiveDistort:
        case kDistort:
            if (corner >= 0) cursor = kDistortCursor;
            break;
        case kSkew:
            if (mid >= 0) cursor = kSkewCursors[mid & 1];
            break;
        case kRotate:
            if (corner >= 0) cursor = kRotateCursor;
            break;
        case kScale:
        case kMove:
            // Corners are looked at before edge middles, as in BeginDrag, so the cursor announces
            // what a press would grab. Moving mode shows the scaling cursors on handles because a
            // press there scales.
            if (corner >= 0) cursor = kScaleCornerCursors[corner];
            else if (mid >= 0) cursor = kScaleEdgeCursors[mid & 1];
            else if (mode == kMove &&
                     handles.ContainsPoint(Point{short(event.docPoint.y), short(event.docPoint.x)}))
                cursor = kInsideCursor;
            break;
        default:
            break;
    }
    lastCursor = cursor;
    CCursor::set_cursor(cursor);
}

// ---- Commit, cancel and the ways out ----------------------------------------------------

void CTransformTool::ApplyTransform(bool redraw) {
    if (!doc) return;
    // The undo record captures the untransformed pixels: they are put back for it first.
    preview.Erase(false);
    // The lifted pixels must be back in place before save_transform_undo runs, or undo would bring
    // back a picture with a hole in it.
    preview.Restore(false);
    // Saving the undo state can call back into the tool, and this flag makes Restart and Finalize
    // return at once meanwhile.
    undoInProgress = true;
    save_transform_undo(doc, nullptr, kTransformUndo);
    undoInProgress = false;
    // Asked before the commit, so that the answer describes the selection as it was when the
    // transform was applied.
    const bool hadSelection = is_selection(doc, nullptr);
    busy = true;
    preview.Commit(true);
    busy = false;
    // Only now: when the tiles are shared with the paging file, closing the record gives back
    // every tile not yet changed, so closing it before the commit kept nothing to undo.
    done_with_undo();
    if (layer* l = dynamic_cast<layer*>(doc->floating_picture)) {
        const Rect& d = preview.DrawnRect();
        Rect& b = l->bounds;
        // Empty bounds are replaced by the drawn rectangle, since a union with them would stretch
        // to wherever the empty one lies. Otherwise the two are joined: rows 10 to 50 and 30 to 80
        // give 10 to 80.
        if (b.bottom <= b.top || b.right <= b.left) {
            b = d;
        } else {
            b = Rect{std::min(b.top, d.top), std::min(b.left, d.left), std::max(b.bottom, d.bottom),
                     std::max(b.right, d.right)};
        }
    }
    if (hadSelection) dirty_selection(nullptr);
    doc->changed = true;
    if (redraw) RedrawEditArea(&preview.DrawnRect());
    // Recorded after the commit and while the handles still hold the applied corners; OnApply
    // builds new handles right afterwards.
    rec_transform(handles);
}

void CTransformTool::OnApply() {
    if (!IsValidTarget()) return;
    if (dirty) {
        // A copy, as the preview is initialised again before this rectangle is used for the
        // redraw.
        const Rect kept = preview.DrawnRect();
        ApplyTransform(false);
        RestoreMarquee();
        // The applied result is the new starting shape, so handles and preview are rebuilt from it
        // before the pending flag is cleared.
        InitHandles();
        busy = true;
        preview.Init(doc, Zoom(), handles.startingBounds);
        busy = false;
        setDirty(false);
        RedrawEditArea(&kept);
    }
    // Reached with nothing pending as well, so Enter on an untouched box just changes the tool.
    set_tool(2);
}

void CTransformTool::OnCancel() {
    // With nothing pending there is nothing to take back. After a cancel the tool stays current,
    // with a fresh preview ready for the next drag.
    if (!IsValidTarget() || !dirty) return;
    const Rect kept = preview.DrawnRect();
    preview.Cancel();
    RestoreMarquee();
    handles.OnCancel();
    busy = true;
    preview.Init(doc, Zoom(), handles.startingBounds);
    busy = false;
    setDirty(false);
    RedrawEditArea(&kept);
}

bool CTransformTool::OnEnterKey() {
    OnApply();
    return true;
}

bool CTransformTool::OnEscapeKey() {
    OnCancel();
    return true;
}

void CTransformTool::PutBack() { preview.Cancel(); }

// Decides whether the tool may be left. A pending transform is applied on answer 1, dropped on
// answer 2 and kept on any other answer, which also refuses the change of tool.
bool CTransformTool::QueryEndTool() {
    if (!IsValidTarget()) return true;
    if (!dirty) {
        PutBack();
        return true;
    }
    // Without the service nobody can be asked, and the transform is applied.
    const short answer = g_services.commit_question ? g_services.commit_question() : 1;
    if (answer == 1) {
        const Rect kept = preview.DrawnRect();
        ApplyTransform(false);
        RedrawEditArea(&kept);
        RestoreMarquee();
        setDirty(false);
        return true;
    }
    if (answer == 2) {
        const Rect d = preview.DrawnRect(), s = handles.startingBounds;
        // Both the place where the preview was drawn and the place the pixels return to need
        // redrawing. The rectangles are taken before Cancel changes the preview.
        const Rect both{std::min(d.top, s.top), std::min(d.left, s.left), std::max(d.bottom, s.bottom),
                        std::max(d.right, s.right)};
        preview.Cancel();
        handles.RestoreNodes();
        RedrawEditArea(&both);
        RestoreMarquee();
        setDirty(false);
        return true;
    }
    return false;
}

bool CTransformTool::QuerySuspendTool(short enteredId) {
    // Applies to a pending transform and these three tool numbers; with nothing pending the answer
    // is false.
    return IsValidTarget() && dirty && (enteredId == 31 || enteredId == 32 || enteredId == 33);
}

void CTransformTool::EndTool(short) {
    if (IsValidTarget()) {
        // Whatever is still lifted goes back before the preview goes.
        if (dirty) {
            preview.Cancel();
            RestoreMarquee();
        }
        // Lifted pixels go back and the overlay is removed before the preview is finalized, as the
        // steps above still need it.
        PutBack();
        handles.setActive(false);
        preview.RedrawEditArea(nullptr);
        RemoveOverlay(area);
        preview.Finalize();
    }
    setDirty(false);
    if (g_services.enable_floater_controls && canvas::main_buffer) {
        const cruiser* l = canvas::main_buffer->floating_picture;
        // The controls are enabled when a floating layer exists and is not text; a null layer
        // disables them.
        g_services.enable_floater_controls(l && l->kind != kCruiserText);
    }
}

void CTransformTool::DrawOverlay(LmvrEditArea* a) {
    // Passes the tool's own area along, and the overlay ignores a call for a different one.
    if (a && doc && IsValidTarget()) overlay.DrawOverlay(a, area, handles);
}

void CTransformTool::RemoveOverlay(LmvrEditArea*) { overlay.Dispose(); }

void CTransformTool::Finalize() {
    // A commit made by the tool itself can end up here, and the document must not be dropped from
    // under it.
    if (busy || undoInProgress) return;
    if (IsValidTarget()) {
        RemoveOverlay(area);
        if (dirty) RestoreMarquee();
        PutBack();
        // Clears doc and target, so the overlay, the marquee and the lifted pixels are dealt with
        // first. With no target left, an EndTool that follows the change of tool skips its own
        // clean-up.
        FinalizeTransform();
        preview.Finalize();
        set_tool(2);
    } else {
        FinalizeTransform();
    }
}

bool CTransformTool::RequiresReset(unsigned int command) const {
    // While the tool is busy no command asks for a reset. Otherwise the numbers listed below are
    // the exceptions, and a command not listed requires one.
    if (busy) return false;
    switch (command) {
        case 107: case 141: case 280: case 296: case 574: case 582: case 623: case 624:
        case 625: case 843: case 844: case 845: case 846: case 847: case 851: case 852:
        case 853: case 854: case 857: case 858:
            return false;
        default:
            return true;
    }
}

void CTransformTool::OnResetLoci() {
    if (area) handles.CapturePreviousRect(Zoom());
    handles.ResetCenter();
    // The pivot counts as unplaced again, so later drags keep it in the middle of the box.
    handles.centre.placed = false;
    RedrawEditArea(nullptr);
}

void CTransformTool::TransformDuplicate() {
    if (CToolSelector::CurrentTool() == kTransformTool) return;
    // The flag is read by StartTransform while the tool is being set, so it is raised just for
    // that call. If the tool is already current nothing happens.
    sDuplicateMode = true;
    set_tool(kTransformTool);
    sDuplicateMode = false;
}

// ---- Numeric forms ----------------------------------------------------------------------

bool do_scale(double h, double v, LmvrEditArea*) {
    CTransformTool* t = current_transform_tool();
    if (!t || !t->IsValidTarget()) return false;
    CHandles& hs = t->getHandles();
    hs.CapturePreviousRect(t->getCanvas()->view_scale > 0 ? t->getCanvas()->view_scale : 0x10000);
    // The factors apply to the backed-up nodes, not to the last preview: 1.5 followed by 2 gives
    // 2, not 3, and 1 by 1 returns to the start. The caller must have called BackupNodes.
    hs.RestoreNodes();
    for (CNode& n : hs.corners) n.Scale(hs.centre, CNode(h, v));
    t->setDirty(true);
    t->getPreview().NoteTransformed();
    t->getPreview().Draw();
    t->DrawOverlay(LmvrEditArea::GetCurrent());
    return true;
}

// Takes radians. Like do_scale it starts from the backed-up nodes, so successive angles replace
// one another and 0 brings the box back.
bool do_rotate(double angle, LmvrEditArea*) {
    CTransformTool* t = current_transform_tool();
    if (!t || !t->IsValidTarget()) return false;
    CHandles& hs = t->getHandles();
    hs.CapturePreviousRect(t->getCanvas()->view_scale > 0 ? t->getCanvas()->view_scale : 0x10000);
    hs.RestoreNodes();
    t->DoRotate(angle);
    t->setDirty(true);
    t->getPreview().NoteTransformed();
    t->getPreview().Draw();
    t->DrawOverlay(LmvrEditArea::GetCurrent());
    return true;
}

// Handles an up or down arrow in one of the two fields and returns true if it did. Other events,
// another focused item or text that is no number return false and remain for the normal handling.
bool transform_dialog_arrow_step(DialogRef d, const EventRecord* event, short first, short second, double minimum,
                                 double maximum, double step) {
    if (!d || !event || (event->what != keyDown && event->what != autoKey)) return false;
    const UInt8 key = UInt8(event->message & charCodeMask);
    if (key != kUpArrowCharCode && key != kDownArrowCharCode) return false;
    const short item = GetDialogKeyboardFocusItem(d);
    if (item <= 0 || (item != first && item != second)) return false;
    double v = 0;
    if (!read_number(d, item, &v)) return false;
    // Whole tenths, so that repeated steps do not gather rounding.
    v = std::round((v + (key == kUpArrowCharCode ? step : -step)) * 10) / 10;
    // The stepped value stays within the limits: at 1000 a further step up leaves 1000. The text
    // is then selected again, so typing replaces it.
    SetDialogItemString(d, item, number_text(std::clamp(v, minimum, maximum)));
    SelectDialogItemText(d, item, 0, 32767);
    return true;
}

void CTransformTool::DoScaleDialog() {
    LmvrEditArea* a = LmvrEditArea::GetCurrent();
    if (current_transform_tool() != this || !a) return;
    DialogRef d = GetNewDialog(kScaleDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    // The state that each typed value is applied to and that Cancel returns to.
    handles.BackupNodes();
    double h = 1, v = 1;
    bool constrain = true;
    SetDialogItemString(d, 3, "100");
    SetDialogItemString(d, 4, "100");
    check_box(d, 5, constrain);
    HideDialogItem(d, 6);
    SelectDialogItemText(d, 3, 0, 32767);
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    g_arrow_fields = {3, 4, 0.1, 1000};
    const DialogModality modal;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_filter, &hit);
        double value = 0;
        switch (hit) {
            case 1: {
                // OK checks both fields but does not scale again, since valid input has already
                // been applied while it was typed. A bad field brings an alert and leaves the
                // dialog open.
                double x = 0, y = 0;
                const bool xok = read_number(d, 3, &x), yok = read_number(d, 4, &y);
                if (!xok || !yok) {
                    alert(kNotANumberAlert);
                } else if (x < 0.1 || x > 1000 || y < 0.1 || y > 1000) {
                    alert(kOutOfRangeAlert);
                } else {
                    open = false;
                }
                break;
            }
            case 2:
                do_scale(1, 1, a);
                open = false;
                break;
            case 3:
            case 4:
                // Half-typed or out-of-range text is passed over without an alert, and the preview
                // stays at the last good value.
                if (read_number(d, hit, &value) && value >= 0.1 && value <= 1000) {
                    (hit == 3 ? h : v) = value / 100;
                    // Typing 50 in one field sets both factors to 0.5 and writes "50" into the
                    // other field.
                    if (constrain) {
                        (hit == 3 ? v : h) = value / 100;
                        SetDialogItemString(d, hit == 3 ? 4 : 3, number_text(value));
                    }
                    do_scale(h, v, a);
                }
                break;
            case 5:
                constrain = !constrain;
                check_box(d, 5, constrain);
                break;
            case 7:
            case 9:
                SelectDialogItemText(d, 3, 0, 32767);
                break;
            case 8:
            case 10:
                SelectDialogItemText(d, 4, 0, 32767);
                break;
            default:
                break;
        }
    }
    DisposeDialog(d);
}

void CTransformTool::DoRotateDialog() {
    LmvrEditArea* a = LmvrEditArea::GetCurrent();
    if (current_transform_tool() != this || !a) return;
    DialogRef d = GetNewDialog(kRotateDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    handles.BackupNodes();
    SetDialogItemString(d, 3, "0");
    SelectDialogItemText(d, 3, 0, 32767);
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    // The angle the preview shows at present. Comparing with it avoids redrawing for an edit that
    // changes nothing, such as "30" becoming "30.0".
    double last = 0;
    // The angle typed, brought into [−180, 180]; false outside [−360, 360] or for no number.
    auto angle = [&](double* out) {
        double v = 0;
        if (!read_number(d, 3, &v) || v < -360 || v > 360) return false;
        // 270 becomes -90 and -270 becomes 90, the same turns the short way round; 180 and -180
        // stay as typed.
        if (v > 180) v -= 360;
        if (v < -180) v += 360;
        *out = v;
        return true;
    };
    g_arrow_fields = {3, 3, -360, 360};
    const DialogModality modal;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_filter, &hit);
        double v = 0;
        switch (hit) {
            case 1:
                // Unlike the scale dialog, OK closes here even when the text is not usable; the
                // last good angle then stays in the preview.
                if (angle(&v) && v != last) do_rotate(v * kPi / 180, a);
                open = false;
                break;
            case 2:
                do_rotate(0, a);
                open = false;
                break;
            case 3:
                if (angle(&v) && v != last) {
                    do_rotate(v * kPi / 180, a);
                    last = v;
                }
                break;
            default:
                break;
        }
    }
    DisposeDialog(d);
}

// ---- The script command -----------------------------------------------------------------

bool do_transformation(bool placed, const CNode& centre, const double xs[4], const double ys[4]) {
    // Takes finished corner positions, not factors or offsets, and applies them at once. False
    // means that the transform tool is not current or has no valid target.
    CTransformTool* t = current_transform_tool();
    if (!t || !t->IsValidTarget()) return false;
    CHandles& h = t->getHandles();
    for (int i = 0; i < 4; ++i) h.corners[i] = CNode(xs[i], ys[i]);
    if (placed) {
        h.centre = CNode(centre.x, centre.y);
        h.centre.placed = true;
    } else {
        // Follows the setting of the corners, because the middle is worked out from them.
        h.centre.placed = false;
        h.ResetCenter();
    }
    // OnApply commits only a pending transform, so the flag has to be set first.
    t->setDirty(true);
    t->getPreview().NoteTransformed();
    t->OnApply();
    return true;
}

void rec_transform(const CHandles& h) {
    const token_writer w{nullptr};
    // The fields must be written in the order read_transform_token reads them: centre x and y, the
    // flag, then x and y of each corner. The declared length is 8 + 24 + 2 + 96 = 130 bytes.
    w.header(kTransformToken, kTransformLength);
    w.real(h.centre.x);
    w.real(h.centre.y);
    w.s16(h.centre.placed ? 1 : 0);
    for (const CNode& n : h.corners) {
        w.real(n.x);
        w.real(n.y);
    }
}

namespace {

struct TransformToken {
    double cx = 0, cy = 0;
    SInt16 placed = 0;
    double xs[4] = {}, ys[4] = {};
};

bool in_range(double v) { return std::isfinite(v) && v >= -kCoordinateLimit && v <= kCoordinateLimit; }

// Every field checked: the length, the flag and each coordinate.
bool read_transform_token(session_channel* c, const token_header* h, TransformToken& t) {
    // The length must match exactly, so a token with fields missing or added is refused before a
    // field is read.
    if (!c || !h || h->length != kTransformLength) return false;
    auto real = [c](double* v) {
        return session_get_bytes(c, reinterpret_cast<char*>(v), 8, kElementExtended) == 0 && in_range(*v);
    };
    if (!real(&t.cx) || !real(&t.cy)) return false;
    // The flag is stored as a short and just 0 and 1 are accepted.
    if (session_get_bytes(c, reinterpret_cast<char*>(&t.placed), 2, kElementShorts) != 0 ||
        (t.placed != 0 && t.placed != 1))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!real(&t.xs[i]) || !real(&t.ys[i])) return false;
    return true;
}

}  // namespace

// One entry point for the script system, with mode choosing between registering, turning text into
// a token and back, playing, and listing the elements. The cases share one field order, so a
// change to it has to be made in each of them.
bool proc_transform(short mode, session_channel* c, token_header* h, char** text, bool) {
    TransformToken t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("transform", proc_transform);
            register_token(kTransformToken, proc_transform, kTokenNeedsDocument);
            register_token_flags(kTransformToken, 2);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_next(text, "center") || !kw_real_in(text, "x", &t.cx, -kCoordinateLimit, kCoordinateLimit) ||
                !kw_real_in(text, "y", &t.cy, -kCoordinateLimit, kCoordinateLimit))
                return false;
            // The word "option" in the text stands for a pivot placed by hand; without it the
            // pivot is worked out from the corners when played.
            t.placed = kw_optional(text, "option") ? 1 : 0;
            for (int i = 0; i < 4; ++i) {
                char kx[8], ky[8];
                std::snprintf(kx, sizeof kx, "p%dx", i);
                std::snprintf(ky, sizeof ky, "p%dy", i);
                if (!kw_real_in(text, kx, &t.xs[i], -kCoordinateLimit, kCoordinateLimit) ||
                    !kw_real_in(text, ky, &t.ys[i], -kCoordinateLimit, kCoordinateLimit))
                    return false;
            }
            // Trailing text makes the line invalid. The token is written only after this test, so
            // a bad line leaves nothing half written.
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kTransformToken, kTransformLength);
            w.real(t.cx);
            w.real(t.cy);
            w.s16(t.placed);
            for (int i = 0; i < 4; ++i) {
                w.real(t.xs[i]);
                w.real(t.ys[i]);
            }
            return true;
        }
        case kScriptTokenToText: {
            if (!read_transform_token(c, h, t)) return false;
            char line[512];
            int n = std::snprintf(line, sizeof line, "transform center x %s y %s %s",
                                  double_text(t.cx).c_str(), double_text(t.cy).c_str(),
                                  t.placed ? "option " : "");
            // snprintf returns the length it would have needed, so n can pass the buffer's size.
            // The test in the loop stops before line + n could point beyond the end.
            for (int i = 0; i < 4 && n > 0 && n < int(sizeof line); ++i)
                n += std::snprintf(line + n, sizeof line - size_t(n), "p%dx %s p%dy %s ", i,
                                   double_text(t.xs[i]).c_str(), i, double_text(t.ys[i]).c_str());
            script_output(line);
            script_output("\n");
            return true;
        }
        case kScriptPlay: {
            if (!read_transform_token(c, h, t)) return false;
            // The result is not passed on: a well-formed token counts as played even when the tool
            // could not apply it.
            do_transformation(t.placed != 0, CNode(t.cx, t.cy), t.xs, t.ys);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // The offset is taken before the read that steps over the field, so each pair of calls
            // must stay together and in the token's order.
            add_sl_slider_double(322, get_session_offset(c), -3072, 3072, 1, 0);
            session_get_bytes(c, nullptr, 8, kElementExtended);
            add_sl_slider_double(323, get_session_offset(c), -3072, 3072, 1, 0);
            session_get_bytes(c, nullptr, 8, kElementExtended);
            add_sl_short(299, get_session_offset(c), 0, 1);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            for (short i = 0; i < 8; ++i) {
                add_sl_slider_double(short(74 + i), get_session_offset(c), 0, 1, 1, 0);
                session_get_bytes(c, nullptr, 8, kElementExtended);
            }
            return true;
        }
        default:
            return true;
    }
}

// ---- Installation -----------------------------------------------------------------------

void register_transform_tool() {
    CToolSelector::RegisterToolClass(kTransformTool, [] {
        // The nothrow form gives a null pointer when memory runs out, and no exception leaves the
        // factory.
        return static_cast<CTool*>(new (std::nothrow) CTransformTool);
    });
    static const script_handler handlers[] = {proc_transform};
    add_script_handlers(handlers, 1);
}

CTransformTool* CurrentTransformTool() { return current_transform_tool(); }

}  // namespace Vexlo::Lumivar::Tools
