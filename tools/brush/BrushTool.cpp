/*
 * Turns pen and mouse events into brush strokes. A press is first classed by its modifier keys; a
 * painting press passes a run of checks on brush, layer and mask, and then track_down opens the
 * stroke. From there samples are read from the spooler in global 16.16 coordinates, kept
 * window-local in a ring of four, damped, converted to picture coordinates, constrained or filled
 * in between, and handed to DrawPointProcessor. The release drains what the spooler still holds
 * before it ends the stroke. The stroke's state lives in file-level variables, so one stroke runs
 * at a time and track_down has to set them afresh.
 */
#include "tools/brush/BrushTool.h"

#include <cmath>

#include "brushes/computed/CubicCurve.h"
#include "brushes/controls/ColorVariability.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/WaterColorCommands.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/Housekeeping.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/tablet/TabletEvents.h"
#include "platform/ui/MacWindows.h"
#include "tools/brush/ClonePointEditing.h"
#include "tools/brush/SnapToShape.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/cursor/CCursor.h"
#include "tools/ghost/BrushGhost.h"
#include "tools/stroke/DrawPointProcessor.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/substitution/BrushSubstitution.h"
#include "tools/substitution/SubstitutedTools.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/Zoom.h"

namespace Vexlo::Lumivar::Tools {

bool brush_tracking = false;
// The last four samples of the stroke, window-local 16.16 and already damped. fifoptr is the slot
// to be written next, so the newest sample is previous_slot(fifoptr).
BrushSavePnt fifo[4] = {};
BrushSavePnt* fifoptr = fifo;
// Samples taken since the press, which counts as 1. It tells queue_inbetweens how many ring slots
// belong to this stroke.
SInt16 npoints = 0;
// Window position of the last accepted sample before damping, kept to recognise a resting pointer.
SInt32 last_fx = 0, last_fy = 0;
bool stroke_any = false;
bool plugin_floater_locked = false;
bool brush_is_constrained = false;
// Where a Shift stroke began, in picture 16.16; its points are projected onto a line through here.
long constrain_org[2] = {0, 0};
// Turns true once a constrained stroke has left its origin by more than 10 pixels and stays so
// until the next press.
bool bJitterDone = false;
// The direction of a constrained stroke is chosen once and then held. The angle is in radians,
// counter-clockwise with y upwards.
bool constraint_angle_set = false;
double constraint_angle = 0;

namespace {

// The hooks of the host program. A hook may be empty, so each call tests it first.
BrushToolServices gServices;
// A release is ending the stroke (the cancel check may abort from inside it).
bool gInTrackUp = false;

// Alerts of the checks before a stroke.
constexpr short kNoCloneSourceAlert = 30;   // template
constexpr short kGroupLayerAlert = 219;     // template
constexpr short kLockedLayerAlert = 606;    // message list
constexpr short kNoBrushBuffersAlert = 11;  // message list
constexpr short kWetOnMaskAlert = 218;      // template
constexpr short kDryBrushOnWatercolourAlert = 130;  // template
constexpr short kInkOnMaskAlert = 625, kDryBrushOnInkAlert = 627;  // message list
constexpr short kHiddenMaskAlert = 301;        // message list
constexpr short kDigitalWetOnMaskAlert = 643;  // message list
constexpr short kDepthOnWatercolourAlert = 641;  // message list
constexpr short kNoNozzleAlert = 136;          // message list, caution
constexpr SInt32 kImageHoseStroke = 3;
// The dab an eraser is switched to while it works in a liquid ink layer, and the one it gets back
// afterwards.
constexpr short kLiquidInkEraserDab = 14, kEraserDab = 4;

constexpr double kPi = 3.14159265358979323846;

// The method category of the cloning methods.
constexpr short kCloningCategory = 5;

// Takes the ids marked "template" above; those marked "message list" go to stop_alert. The two
// number ranges are separate, so an id given to the wrong function names another alert.
void stop_alrt(short id) {
    if (gServices.stop_alrt) gServices.stop_alrt(id);
}
void stop_alert(short index) {
    if (gServices.stop_alert) gServices.stop_alert(index);
}

// On the Brush Creator's pad a brush takes the layer it paints in: liquid ink and watercolour a
// new layer of their kind, any other brush the pad's canvas.
void activate_proper_layer(canvas* doc) {
    if (!doc) return;
    if (bdef.is_liquid_ink_brush())
        do_new_liquid_ink_layer(true, false);
    else if (bdef.is_wet_brush())
        do_new_water_color_layer(true, false);
    else
        activate_canvas(doc, true);
}
// Without a service the answer is 2. The caller acts on 1, so no nozzle is opened then.
short caution_alert(short index) { return gServices.caution_alert ? gServices.caution_alert(index) : 2; }

BrushSavePnt* next_slot(BrushSavePnt* p) { return p == fifo + 3 ? fifo : p + 1; }
BrushSavePnt* previous_slot(BrushSavePnt* p) { return p == fifo ? fifo + 3 : p - 1; }

// The window-local position of the global origin, 16.16.
void global_origin_in_window(WindowRef window, SInt32* dx, SInt32* dy) {
    // GlobalToLocal works in the current port, so the window's port is set first, and it stays set
    // on return. For a window whose content starts at global (100, 50) the result is (-100, -50)
    // in 16.16; adding it to a global sample makes that sample window-local.
    SetPortWindowPort(window);
    Point origin{0, 0};
    GlobalToLocal(&origin);
    *dx = SInt32(origin.h) * 65536;
    *dy = SInt32(origin.v) * 65536;
}

// The spooler's values in the order of a stroke point.
struct Sample {
    SInt32 x, y, pressure, time, tilt, bearing, wheel, rotation;
    // BrushSavePnt takes time before pressure, the reverse of the spooler's order, so the two
    // change places here.
    BrushSavePnt point() const { return {x, y, time, pressure, tilt, bearing, wheel, rotation}; }
};

// False when the spooler has no sample to give, which ends the reading loop in track_move.
bool read_sample(Sample& s) {
    return CSpooler::getInstance()->dragEvent(&s.x, &s.y, &s.pressure, &s.time, &s.tilt, &s.bearing,
                                              &s.wheel, &s.rotation);
}

BrushSavePnt to_picture(const LmvrEditArea& area, BrushSavePnt p) {
    // Only the position is converted; pressure, time and the pen angles pass through as they are.
    const long in[2] = {p.h, p.v};
    long out[2];
    area.window_fixed_to_picture_fixed(in, out);
    p.h = SInt32(out[0]);
    p.v = SInt32(out[1]);
    return p;
}

// Whether this stroke's points follow a shape's outline.
bool g_snap_to_shape = false;

// A point that cannot snap to the shape is left out; the first one that snaps again starts a
// new piece of the stroke.
void queue_point(const BrushSavePnt& point) {
    BrushSavePnt p = point;
    if (!SnapToShape::Move(p, g_snap_to_shape)) return;
    // Set by track_down when the press itself could not snap. It is cleared along with QueueFirst,
    // so one piece gets one first point and the rest go through QueueNext.
    if (SnapToShape::m_bNeedDrawStart) {
        DrawPointProcessor::Instance().QueueFirst(p);
        SnapToShape::m_bNeedDrawStart = 0;
    } else {
        DrawPointProcessor::Instance().QueueNext(p);
    }
}

// Compares squares, and strictly: a point 6 across and 8 down gives 36 + 64 = 100 and does not
// count yet. The distance is in picture pixels, while CBrushTool::IsDistanceGreaterThanJitter
// measures in window pixels and so depends on the zoom.
bool distance_greater_than_jitter(const long* origin, const BrushSavePnt& p) {
    const double dx = (p.h - double(origin[0])) / 65536.0, dy = (p.v - double(origin[1])) / 65536.0;
    return dx * dx + dy * dy > 100.0;
}

// Rounds to 16.16 and limits to 0..65536, both included. The limit is needed because a Catmull-Rom
// curve can overshoot its samples: a pressure of 1.04 between two full presses comes back as
// 65536.
SInt32 clamp_unit(double v) {
    const double r = std::trunc(v * 65536.0 + 0.5);
    return SInt32(r < 0 ? 0 : r > 65536 ? 65536 : r);
}

// Rounds a turn to 16.16 and brings it into 0..65535, so a whole turn becomes 0: 1.25 turns give
// 81920, then 16384.
SInt32 wrap_turn(double v) {
    SInt64 r = SInt64(std::trunc(v * 65536.0 + 0.5));
    while (r < 0) r += 65536;
    while (r > 65535) r -= 65536;
    return SInt32(r);
}

// The uniform Catmull-Rom segment of one pen value of four samples, in pixels or units.
CubicCurve pen_value_curve(const BrushSavePnt* const P[4], SInt32 BrushSavePnt::*field) {
    // The member pointer lets one function serve pressure, tilt and wheel. CatmullGeomToCoef has
    // to run before the curve is evaluated, as it makes the coefficients from the four values.
    const float k = 1.0f / 65536.0f;
    CubicCurve curve(float(P[0]->*field) * k, float(P[1]->*field) * k, float(P[2]->*field) * k,
                     float(P[3]->*field) * k);
    curve.CatmullGeomToCoef();
    return curve;
}

// The Catmull-Rom segment of the pen positions of four samples, in pixels.
CubicCurve2D pen_position_curve(const BrushSavePnt* const P[4]) {
    const float k = 1.0f / 65536.0f;
    CPoint2D points[4];
    for (int i = 0; i < 4; ++i) points[i] = CPoint2D(float(P[i]->h) * k, float(P[i]->v) * k);
    CubicCurve2D curve;
    curve.CatmullGeomToCoef(points);
    return curve;
}

// n + 1 points on the curve from the sample before the newest (drawn already) to the newest,
// which is included: the stroke reaches every sample as it arrives. The curve leaves the earlier
// sample in the direction the samples before it give and arrives along the last step.
void queue_inbetweens(const LmvrEditArea& area, SInt32 n) {
    const BrushSavePnt* P[4];
    // The curve runs from P[1] at t = 0 to P[2] at t = 1. No sample follows the newest yet, so it
    // stands in for its own successor as P[3].
    P[2] = P[3] = previous_slot(fifoptr);  // the newest
    P[1] = previous_slot(const_cast<BrushSavePnt*>(P[2]));
    // With two samples the slot before P[1] still holds an earlier stroke's data, so P[1] is
    // doubled instead. The caller must have at least two samples in the ring.
    P[0] = npoints >= 3 ? previous_slot(const_cast<BrushSavePnt*>(P[1])) : P[1];
    // For n = 3 the step is 0.25 and the loop queues t = 0.25, 0.5, 0.75 and 1. t = 0 is left out
    // because that point was queued with the sample before.
    const float dt = 1.0f / float(n + 1);
    const CubicCurve2D position = pen_position_curve(P);
    const CubicCurve pressure = pen_value_curve(P, &BrushSavePnt::pressure),
                     tilt = pen_value_curve(P, &BrushSavePnt::tilt),
                     wheel = pen_value_curve(P, &BrushSavePnt::wheel);
    // Angles go the shorter way round and in a straight line, since a spline through the jump from
    // 1 to 0 would swing through the whole turn. From 0.9 to 0.1 the difference is -0.8, so b2
    // becomes 1.1; halfway gives 1.0, which wrap_turn makes 0.
    auto turns = [&](SInt32 BrushSavePnt::*field, double t) {
        const double b1 = P[1]->*field / 65536.0;
        double b2 = P[2]->*field / 65536.0;
        if (b2 - b1 > 0.5) b2 -= 1.0;
        if (b2 - b1 < -0.5) b2 += 1.0;
        return b1 + (b2 - b1) * t;
    };
    const double time_step = double(P[2]->time - P[1]->time) / double(n + 1);
    for (SInt32 i = 1; i <= n + 1; ++i) {
        const float t = float(i) * dt;
        BrushSavePnt p;
        const CPoint2D at = position.EvaluateAt(t);
        p.h = SInt32(std::trunc(double(at.x) * 65536.0 + 0.5));
        p.v = SInt32(std::trunc(double(at.y) * 65536.0 + 0.5));
        p.pressure = clamp_unit(pressure.EvaluateAt(t));
        p.tilt = clamp_unit(tilt.EvaluateAt(t));
        p.wheel = clamp_unit(wheel.EvaluateAt(t));
        p.time = SInt32(std::trunc(P[1]->time + i * time_step + 0.5));
        p.bearing = wrap_turn(turns(&BrushSavePnt::bearing, t));
        p.rotation = wrap_turn(turns(&BrushSavePnt::rotation, t));
        // The curve is evaluated in window coordinates, as the ring holds them, and each point is
        // converted afterwards.
        p = to_picture(area, p);
        // The ring keeps unconstrained positions, so each point in between has to be put on the
        // line by itself.
        if (brush_is_constrained) {
            long pt[2] = {p.h, p.v};
            snap_fixed_to_nearest_octant(constrain_org, pt);
            p.h = SInt32(pt[0]);
            p.v = SInt32(pt[1]);
        }
        queue_point(p);
    }
}

// For exits from track_down after the spooler may have been started. Playback and segmented
// strokes never start it and pass false.
void end_spooling(bool started) {
    if (started) CSpooler::getInstance()->mouseUp();
}

// The brush paints from the clone source: a cloning method, or its colour taken from the source.
bool brush_clones() { return bdef.clone_sample != 0 || get_methods_category() == kCloningCategory; }

}  // namespace

namespace {

// Without the service the ghost counts as switched off.
bool ghost_preferred() { return gServices.brush_ghost_preferred && gServices.brush_ghost_preferred(); }
bool enhanced_preferred() { return gServices.enhanced_ghost_preferred && gServices.enhanced_ghost_preferred(); }

CBrushGhost::GhostMetrics ghost_metrics(SInt32 tilt, SInt32 bearing, SInt32 wheel, SInt32 rotation) {
    CBrushGhost::GhostMetrics m;
    m.tilt = float(tilt) / 65536.0f;
    m.bearing = float(bearing) / 65536.0f;
    m.rotation = float(rotation) / 65536.0f;
    // Asks the substitution for the brush in use, which need not be the main one. The wheel counts
    // only for a brush with airbrush controls; otherwise, or with no brush, it is 0.
    const BrushDefinition* b = BrushSubstitution::instance()->getCurrentBrush();
    m.wheel = b && b->uses_airbrush_controls() ? float(wheel) / 65536.0f : 0.0f;
    return m;
}

// The ghost at the hover point: true when it shows (the ghost cursor then replaces the
// painting cursor).
bool hover_ghost(const DocEvent& event) {
    if (!event.area || !ghost_preferred()) return false;
    CBrushGhost* ghost = event.area->getBrushGhost();
    if (!ghost) return false;
    // The enhanced ghost takes its shape from the hovering pen. When the spooler has no hover
    // sample the ghost is drawn with the metrics it had before.
    if (enhanced_preferred()) {
        Sample s{};
        CSpooler* spooler = CSpooler::getInstance();
        spooler->activate();
        if (spooler->moveEvent(&s.x, &s.y, &s.pressure, &s.time, &s.tilt, &s.bearing, &s.wheel, &s.rotation))
            ghost->setBrushMetrics(ghost_metrics(s.tilt, s.bearing, s.wheel, s.rotation));
    }
    return ghost->draw(event.winPoint, false);
}

void erase_area_ghost(const DocEvent& event) {
    if (event.area && event.area->IsCurrent())
        if (CBrushGhost* g = event.area->cachedBrushGhost()) g->erase();
}

}  // namespace

void updateBrushGhost(LmvrEditArea& area, SInt32 x, SInt32 y, SInt32 tilt, SInt32 bearing, SInt32 wheel,
                      SInt32 rotation) {
    // Expects global 16.16 coordinates, so track_move calls it before it shifts the sample into
    // the window.
    if (!enhanced_preferred()) return;
    CBrushGhost* ghost = area.getBrushGhost();
    if (!ghost) return;
    ghost->setBrushMetrics(ghost_metrics(tilt, bearing, wheel, rotation));
    Point p{SInt16(y >> 16), SInt16(x >> 16)};
    if (WindowRef w = area.GetWindow()) {
        // This runs for each sample of a stroke, so the port is put back as it was found.
        GrafPtr saved;
        GetPort(&saved);
        SetPortWindowPort(w);
        GlobalToLocal(&p);
        SetPort(saved);
    }
    ghost->draw(WinPoint(p), false);
}

void CBrushTool::EraseGhost(LmvrEditArea* area, bool alsoInvalidate) {
    // Only the current area's ghost is touched. The invalidation applies to the enhanced ghost
    // alone.
    if (!area || !area->IsCurrent()) return;
    CBrushGhost* ghost = area->cachedBrushGhost();
    if (!ghost) return;
    ghost->erase();
    if (alsoInvalidate && enhanced_preferred()) ghost->invalidate();
}

void install_brush_tool_services(const BrushToolServices* services) {
    // The services are copied, so the caller's struct need not outlive the call; null empties all
    // hooks.
    gServices = services ? *services : BrushToolServices{};
}

// Sorts a press: 0 paints, 1 adjusts the layer, 2 picks a colour, 3 resizes the brush, 4 and 5 go
// to the clone points. OnMouseDown and OnTrackCursor both ask here, so the cursor shown matches
// what a press would do. Shift alone falls through to 0 and is dealt with in track_down as a
// constrained stroke.
int brush_press_class(const DocEvent& event, short toolId) {
    const UInt32 m = event.modifiers & kToolModifierMask;
    const bool cloning = brush_clones();
    const bool pad = event.canvas_ && event.canvas_->brush_lab_canvas;
    if (m == (kCommandKey | kOptionKey)) return 3;
    // A Brush Creator pad has no layer to adjust by hand, so these keys paint there.
    if (m == kCommandKey || m == (kCommandKey | kShiftKey) ||
        m == (kCommandKey | kShiftKey | kOptionKey))
        return pad ? 0 : 1;
    if (m == kOptionKey) return cloning || toolId == 27 ? 4 : 2;
    if (m == (kShiftKey | kOptionKey)) return cloning ? 5 : 0;
    return 0;
}

bool CBrushTool::IsDistanceGreaterThanJitter(const DocEvent& event, const long* a, const long* b) const {
    // Missing input counts as not moved.
    if (!event.area || !a || !b) return false;
    Point wa{0, 0}, wb{0, 0};
    event.area->picture_fixed_to_window_point(a, &wa);
    event.area->picture_fixed_to_window_point(b, &wb);
    const long dx = wa.h - wb.h, dy = wa.v - wb.v;
    return dx * dx + dy * dy > 100;
}

CBrushTool::~CBrushTool() {
    // bdef outlives the tool, so a tool destroyed in mid-stroke must hand the eraser its own dab
    // back.
    if (liquidInkEraser) {
        bdef.dab_type = kEraserDab;
        build_current_variant(false);
    }
}

void CBrushTool::OnMouseDown(const DocEvent& event) {
    // A wheel resize of the brush ends with the next press or move.
    if (gInBrushResizeScroll) CompleteBrushResizeWheel();
    // The early returns below leave the updates suspended; OnMouseUp and AbortAction resume them.
    if (gServices.suspend_layer_updates) gServices.suspend_layer_updates();
    const int klass = brush_press_class(event, toolId);
    switch (klass) {
        case 1: {
            layerAdjust = true;
            DocEvent copy = event;
            // With all three keys down, AdjustLayer sees Command + Option. OnTrackCursor drops
            // Shift in the same way so that hovering and pressing agree.
            if ((event.modifiers & kToolModifierMask) == (kCommandKey | kShiftKey | kOptionKey))
                copy.modifiers &= ~kShiftKey;
            AdjustLayer(copy);
            return;
        }
        case 2:
            if (tool_services().dropper_down) tool_services().dropper_down(event, multi_color_loading());
            break;
        case 3:
            if (gServices.brush_size_change) gServices.brush_size_change(event);
            return;
        case 4:
        case 5:
            clone_point_press(event, klass == 4);
            break;
        default: {
            // Any answer other than 0 refuses the stroke.
            if (gServices.standard_build_test && gServices.standard_build_test(true) != 0) return;
            // Both the pointer and what it points to must be set for a clone source to exist.
            if (brush_clones() && !(glbLumivar.clone_source && *glbLumivar.clone_source)) {
                stop_alrt(kNoCloneSourceAlert);
                return;
            }
            canvas* doc = event.canvas_;
            // The selected entry of the mask list: 0 the canvas, 1 the layer's transparency, 2
            // and 3 a channel, 4 a layer mask.
            auto selected_mask = [&] { return doc && doc->selected_mask ? short(doc->selected_mask->kind) : short(0); };
            // on_mask captures this variable by reference. It is read again before the liquid ink
            // checks because the watercolour step may have made or activated another layer.
            short mask = selected_mask();
            auto on_mask = [&] { return mask >= 1 && mask <= 4; };
            // Looked up at each call rather than stored, since the checks below can change the
            // current layer. -1 stands for no layer.
            auto current_kind = [&] { return doc && doc->floating_picture ? doc->floating_picture->kind : short(-1); };
            const bool pad = is_preview_pad(event);
            // Watercolour lands only in a watercolour layer: a stroke off one makes one first. A
            // dry brush lays dye there, but not what the layer's planes hold otherwise: digital
            // wet paint (its wet plane is the dye) and depth (the dye settled on the paper).
            if (bdef.is_wet_brush()) {
                if (on_mask()) {
                    stop_alrt(kWetOnMaskAlert);
                    return;
                }
                if (doc && current_kind() != kCruiserWatercolor) do_new_water_color_layer(true, false);
            } else if (current_kind() == kCruiserWatercolor) {
                // On the pad the stroke moves to a fitting layer instead of being refused.
                if (pad) {
                    activate_proper_layer(doc);
                } else if (!bdef.is_eraser()) {
                    constexpr UInt16 kDrawDepth = 2;
                    if (bdef.z_drawing_mask & kDrawDepth) {
                        stop_alert(kDepthOnWatercolourAlert);
                        return;
                    }
                    if (bdef.is_digital_wet_brush() && mask != 1 && mask != 4) {
                        stop_alrt(kDryBrushOnWatercolourAlert);
                        return;
                    }
                }
            }
            // Liquid ink the same with its own layers.
            mask = selected_mask();
            // Erasers skip this block; in a liquid ink layer track_down gives them a dab of their
            // own.
            if (!bdef.is_eraser()) {
                if (bdef.is_liquid_ink_brush()) {
                    if (on_mask()) {
                        stop_alert(kInkOnMaskAlert);
                        return;
                    }
                    if (doc && current_kind() != kCruiserLiquidInk) do_new_liquid_ink_layer(true, false);
                } else if (current_kind() == kCruiserLiquidInk && mask != 4) {
                    if (!pad) {
                        stop_alert(kDryBrushOnInkAlert);
                        return;
                    }
                    activate_proper_layer(doc);
                }
            }
            if (bdef.is_digital_wet_brush() && on_mask()) {
                stop_alert(kDigitalWetOnMaskAlert);
                return;
            }
            // A hidden channel or layer mask is not painted blind.
            if (doc && doc->selected_mask && mask != 1 && mask != 4 && !mask_is_visible(doc->selected_mask)) {
                stop_alert(kHiddenMaskAlert);
                return;
            }
            // The image hose lays the cells of a nozzle: without one the press offers to open
            // one and ends.
            if (bdef.stroke_type == kImageHoseStroke && !structured_clone_source) {
                // The press ends whatever the answer, so painting takes a second press once a
                // nozzle is loaded.
                if (caution_alert(kNoNozzleAlert) == 1 && gServices.open_nozzle) gServices.open_nozzle();
                return;
            }
            // Read only now, because the steps above may have replaced the current layer.
            cruiser* current = doc ? doc->floating_picture : nullptr;
            if (current && current->kind == kCruiserGroup) {
                stop_alrt(kGroupLayerAlert);
                return;
            }
            if (IsLayerLocked()) {
                stop_alert(kLockedLayerAlert);
                return;
            }
            // False means that no drag follows: the stroke was refused, or playback has already
            // finished it. The base class then hears nothing of the press.
            if (!track_down(event)) return;
            break;
        }
    }
    actionActive = true;
    CTool::OnMouseDown(event);
}

bool CBrushTool::track_down(const DocEvent& event) {
    canvas* doc = event.canvas_;
    // Opens the stroke and returns true only when there is one to follow with moves and a release.
    // From switchToSubstitution on, an exit with false must first switch back to the main brush
    // and end the spooler if it was started.
    if (!doc || !event.area || doc->kind == kCruiserGroup) return false;
    // Without this reset the stroke would inherit the line and angle of an earlier constrained
    // one.
    brush_is_constrained = constraint_angle_set = bJitterDone = false;
    SetPortWindowPort(event.window);
    picture* target = get_drawing_buffer();
    cruiser* current = doc->floating_picture;
    // A shape or text layer without a drawing buffer cannot take paint; the user is offered to
    // commit it and the press ends.
    if (current && (current->kind == kCruiserShape || current->kind == kCruiserText) && !target) {
        if (gServices.commit_to_floater_dialog) gServices.commit_to_floater_dialog(current);
        return false;
    }
    // Merged mouse moves would cost the stroke samples; track_up turns merging on again.
    SetMouseCoalescingEnabled(false);
    if (current && current->kind == kCruiserLiquidInk && bdef.is_eraser()) {
        // The flag makes track_up, or the destructor, put the normal eraser dab back.
        liquidInkEraser = true;
        bdef.dab_type = kLiquidInkEraserDab;
        build_current_variant(false);
    }
    BrushSubstitution::instance()->switchToSubstitution();
    set_drawing_buffer();
    SetPortWindowPort(event.window);
    // A click in playback mode stamps the saved stroke: the pen is not followed.
    const bool spooling = !stroke_playback && !segmented_strokes;
    if (spooling) CSpooler::getInstance()->mouseDown(Point(event.winPoint), event.when);
    set_pen_type();
    // Refused unless plugin_floater_locked is set. Playback and track_up clear that flag, so it
    // holds for one stroke.
    if (current && current->kind == kCruiserPlugin && !plugin_floater_locked) {
        end_spooling(spooling);
        BrushSubstitution::instance()->switchToMain();
        if (gServices.commit_to_floater_dialog) gServices.commit_to_floater_dialog(current);
        return false;
    }
    if (!test_brush_buffers_allocated()) {
        stop_alert(kNoBrushBuffersAlert);
        end_spooling(spooling);
        BrushSubstitution::instance()->switchToMain();
        return false;
    }
    if (stroke_playback) {
        long at[2];
        event.docPoint.convert2fixed(at);
        SInt32 p[2] = {SInt32(at[0]), SInt32(at[1])};
        // Shift + Option is the one combination that plays the stroke uncentred.
        const bool centered = (event.modifiers & kToolModifierMask) != (kShiftKey | kOptionKey);
        rec_a_stroke_playback(p, centered);
        // The whole stroke is played within the press, undo step included, so there is nothing
        // left to track.
        play_stroke(p, centered, true, 1, 0);
        done_with_undo();
        BrushSubstitution::instance()->switchToMain();
        plugin_floater_locked = false;
        return false;
    }
    if (segmented_strokes) {
        const bool painting = track_down_segmented(event, target);
        if (!painting) BrushSubstitution::instance()->switchToMain();
        return painting;
    }
    if (gServices.set_painting_cursor) gServices.set_painting_cursor();

    Sample s{};
    // Without a sample the event's own global position starts the stroke, with pressure 0 and time
    // -1. Being global like a spooler sample, it gets the same shift into the window below.
    if (!read_sample(s))
        s = {SInt32(event.globalPoint.x) * 65536,
             SInt32(event.globalPoint.y) * 65536,
             0,
             -1,
             0,
             0,
             0,
             0};
    SInt32 dx, dy;
    global_origin_in_window(event.window, &dx, &dy);
    s.x += dx;
    s.y += dy;
    last_fx = s.x;
    last_fy = s.y;
    brush_tracking = true;
    fifoptr = fifo;
    npoints = 1;
    actionActive = true;
    *fifoptr = s.point();
    fifoptr = next_slot(fifoptr);
    stroke_modifiers = SInt16(event.modifiers);
    BrushSavePnt p = to_picture(*event.area, fifo[0]);
    // True when Shift is the only key down among the bits tested, so Shift with Option or Command
    // does not constrain.
    if ((event.modifiers & 0x0B00) == kShiftKey) {
        constrain_org[0] = p.h;
        constrain_org[1] = p.v;
        brush_is_constrained = true;
    }
    set_preferred_snap_path();
    // Strokes follow shapes with the align-to-path toggle, or with Shift + Option while the
    // brush does not clone; never on a Brush Creator pad.
    const bool lab = event.canvas_ && event.canvas_->brush_lab_canvas;
    g_snap_to_shape = !lab && (get_toggle_to_path() ||
                               ((event.modifiers & kToolModifierMask) == (kShiftKey | kOptionKey) &&
                                !brush_clones()));
    // If the press is off the shape nothing is queued yet, and queue_point starts the stroke at
    // the first point that snaps.
    if (SnapToShape::Begin(p, g_snap_to_shape)) {
        DrawPointProcessor::Instance().QueueFirst(p);
        SnapToShape::m_bNeedDrawStart = 0;
    } else {
        SnapToShape::m_bNeedDrawStart = 1;
    }
    // The press shows its first dab at once.
    finish_batch_draw();
    stroke_any = true;
    return true;
}

void CBrushTool::OnMouseMove(const DocEvent& event) {
    if (dragging_clone_source)
        clone_source_move(event);
    else if (dragging_clone_dest)
        clone_dest_move(event);
    else if (brush_tracking)
        track_move(event);
}

void CBrushTool::track_move(const DocEvent& event) {
    if (!event.area) return;
    // Segmented strokes do not use the spooler and have their own path for press, move and
    // release.
    if (segmented_strokes) {
        track_move_segmented(event);
        return;
    }
    SetMouseCoalescingEnabled(false);
    Sample s{};
    // One mouse event may stand for several samples, so the spooler is read until it is empty.
    while (read_sample(s)) {
        updateBrushGhost(*event.area, s.x, s.y, s.tilt, s.bearing, s.wheel, s.rotation);
        SInt32 dx, dy;
        global_origin_in_window(event.window, &dx, &dy);
        s.x += dx;
        s.y += dy;
        if (s.x == last_fx && s.y == last_fy) {
            // The pointer rests (the reading goes on while the button is held): what the point
            // processor holds back is drawn and the window shows everything painted so far, so
            // that the stroke keeps up with the pointer.
            DrawPointProcessor::Instance().DrawRemaining();
            finish_batch_draw();
            // A resting sample is dropped, except for brushes that go on laying paint with time;
            // for them it runs on as a normal point.
            if (!bdef.continuous_time_deposition) continue;
        }
        // Stored before damping, because the next sample is compared undamped as well.
        last_fx = s.x;
        last_fy = s.y;
        BrushSavePnt* slot = fifoptr;
        *slot = s.point();
        ++npoints;
        fifoptr = next_slot(fifoptr);
        stroke_any = true;
        const BrushSavePnt* prev = previous_slot(slot);
        // The share of the previous position to keep, in 16.16. Settings of 1.0 and above are cut
        // to 0xF800, or 0.96875, since at 1.0 the point would never leave its predecessor. With
        // 0x8000, a previous h of 100 and a new one of 110 give 105. As the previous point is
        // damped too, the smoothing carries on along the stroke.
        const double d = global_damping < 0x10000 ? double(global_damping) : double(0xF800);
        slot->h += SInt32(std::trunc((double(prev->h) - slot->h) * d / 65536.0));
        slot->v += SInt32(std::trunc((double(prev->v) - slot->v) * d / 65536.0));
        BrushSavePnt p = to_picture(*event.area, *slot);
        if (brush_is_constrained) {
            // Until the pen is clearly off the origin its direction means little, so points are
            // held back and no angle is chosen. They still enter the ring and count in npoints.
            if (!bJitterDone) bJitterDone = distance_greater_than_jitter(constrain_org, p);
            if (!bJitterDone) continue;
            long pt[2] = {p.h, p.v};
            snap_fixed_to_nearest_octant(constrain_org, pt);
            p.h = SInt32(pt[0]);
            p.v = SInt32(pt[1]);
        }
        if (!g_use_brush_inbetweens || g_brush_inbetweens < 1) {
            queue_point(p);
        } else if (npoints >= 2) {
            // p is not used on this path: the points are made anew from the ring, ending at the
            // newest sample, and constrained there.
            queue_inbetweens(*event.area, g_brush_inbetweens);
        }
    }
    // Nothing stays held back between two mouse events, so the window shows the stroke up to the
    // last sample.
    DrawPointProcessor::Instance().DrawRemaining();
    finish_batch_draw();
}

void CBrushTool::OnMouseUp(const DocEvent& event) {
    // Comes first so that it happens for every kind of press, including those that never began a
    // stroke.
    if (gServices.resume_layer_updates) gServices.resume_layer_updates();
    if (dragging_clone_source)
        clone_source_up();
    else if (dragging_clone_dest)
        clone_dest_up();
    else if (brush_tracking)
        track_up(event);
    actionActive = false;
    CTool::OnMouseUp(event);
}

void CBrushTool::track_up(const DocEvent& event) {
    SetMouseCoalescingEnabled(true);
    actionActive = false;
    brush_tracking = false;
    // The segmented code ends the stroke itself; the brush and the eraser dab still have to be
    // restored here.
    if (segmented_strokes) {
        track_up_segmented(event, get_drawing_buffer());
        BrushSubstitution::instance()->switchToMain();
        if (liquidInkEraser) {
            bdef.dab_type = kEraserDab;
            build_current_variant(false);
            liquidInkEraser = false;
        }
        return;
    }
    CSpooler& spooler = *CSpooler::getInstance();
    // While this is set, an AbortAction from inside the calls below only clears the queued points
    // and does not end the stroke a second time.
    gInTrackUp = true;
    // The body of the stroke: the samples until the spooler reads the release.
    while (spooler.notDoneStroke() && event.area) track_move(event);
    DrawPointProcessor::Instance().DrawRemaining();
    if (event.area) {
        SetPortWindowPort(event.window);
        BrushSavePnt last = to_picture(*event.area, *previous_slot(fifoptr));
        // A constrained stroke skips this point because it has not been projected onto the line
        // and would stick out from it.
        if (SnapToShape::End(last, g_snap_to_shape) && !brush_is_constrained) {
            if (SnapToShape::m_bNeedDrawStart)
                DrawPointProcessor::Instance().QueueFirst(last);
            else
                DrawPointProcessor::Instance().QueueNext(last);
            SnapToShape::m_bNeedDrawStart = 0;
        }
        DrawPointProcessor::Instance().DrawRemaining();
    }
    // The stroke is finished while the substituted brush is still in place; only then may
    // switchToMain run.
    draw_end();
    spooler.mouseUp();
    BrushSubstitution::instance()->switchToMain();
    if (liquidInkEraser) {
        bdef.dab_type = kEraserDab;
        build_current_variant(false);
        liquidInkEraser = false;
    }
    plugin_floater_locked = false;
    gInTrackUp = false;
}

void CBrushTool::AbortAction() {
    if (gServices.resume_layer_updates) gServices.resume_layer_updates();
    actionActive = false;
    // Remembered before it is cleared, since the test below needs to know whether a stroke was
    // open.
    const bool tracking = brush_tracking;
    brush_tracking = false;
    if (!main_drawing_buffer || !(tracking || gInTrackUp)) return;
    // Points still queued are thrown away first, so track_up does not draw them.
    DrawPointProcessor::Instance().Clear();
    // A release already under way ends the stroke itself, once.
    if (gInTrackUp) return;
    // An abort brings no event of its own, so one is made for track_up to close the spooler, brush
    // and drawing in the usual way.
    DocEvent event(nullptr);
    if (event.IsValid()) track_up(event);
}

void CBrushTool::OnTrackCursor(const DocEvent& event) {
    if (gInBrushResizeScroll) CompleteBrushResizeWheel();
    const int klass = brush_press_class(event, toolId);
    clone_point_hover(event, klass);
    if (klass == 1) {
        DocEvent copy = event;
        if ((event.modifiers & kToolModifierMask) == (kCommandKey | kShiftKey | kOptionKey))
            copy.modifiers &= ~kShiftKey;
        layerAdjust = true;
        TrackFloaterAdjuster(copy);
        return;
    }
    // The other keys do not paint, so the brush's ghost must not stay on the screen.
    if (klass != 0) {
        erase_area_ghost(event);
        return;
    }
    if (hover_ghost(event))
        CCursor::set_cursor(CCursor::kGhost);
    else if (gServices.set_painting_cursor)
        gServices.set_painting_cursor();
}

void CBrushTool::BeginTool(short) {
    // The plain brush gives the category the cloner chose back; the tools built on it do not.
    if (toolId == 1) CClonerTool::SwitchOut();
}

void CBrushTool::EndTool(short) {
    // Clears what the tool left on the screen: the clone markers and, in the current area, the
    // origin of a segmented stroke and the ghost.
    hide_clone_markers();
    if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) {
        remove_segment_origin(*area);
        EraseGhost(area, true);
    }
}

void snap_fixed_to_nearest_octant(long* origin, long* point) {
    // The first call with a real offset picks the direction, and later calls reuse it, so the line
    // does not jump as the pen wanders.
    if (!constraint_angle_set) {
        const double dx = (point[0] - double(origin[0])) / 65536.0;
        const double dy = (point[1] - double(origin[1])) / 65536.0;
        // A point on the origin has no direction; it stays as it is and the choice waits for the
        // next one.
        if (dx == 0 && dy == 0) return;
        // dy is negated because picture y grows downwards. Horizontal and vertical take every
        // angle less than 30 degrees away, leaving the diagonals the 30 degrees between. An offset
        // of (10, -4) is 21.8 degrees and gives 0; (10, -8) is 38.7 and gives floor(61.2 / 45) *
        // 45 = 45.
        const double a = std::atan2(-dy, dx) * 180.0 / kPi;
        double chosen;
        if (a > -30 && a < 30)
            chosen = 0;
        else if (a > 60 && a < 120)
            chosen = 90;
        else if ((a > 150 && a < 210) || (a > -210 && a < -150))
            chosen = 180;
        else if (a > -120 && a < -60)
            chosen = -90;
        else
            chosen = std::floor((a + 22.5) / 45.0) * 45.0;
        constraint_angle = chosen * kPi / 180.0;
        constraint_angle_set = true;
    }
    snap_fixed_to_angle(origin, point, constraint_angle);
}

void snap_fixed_to_angle(long* origin, long* point, double angle) {
    // Drops the point at a right angle onto the line through the origin; the origin is not
    // changed. From (0, 0) at 45 degrees the point (10, -8) has dx 10 and dy 8, so proj is 12.73
    // and the result (9, -9). A point behind the origin gives a negative proj and lands on the far
    // side of the same line.
    const double ox = origin[0] / 65536.0, oy = -(origin[1] / 65536.0);
    const double dx = point[0] / 65536.0 - ox, dy = -(point[1] / 65536.0) - oy;
    const double c = std::cos(angle), s = std::sin(angle);
    const double proj = dx * c + dy * s;
    point[0] = long(std::trunc((ox + c * proj) * 65536.0 + 0.5));
    point[1] = -long(std::trunc((oy + s * proj) * 65536.0 + 0.5));
}

}  // namespace Vexlo::Lumivar::Tools
