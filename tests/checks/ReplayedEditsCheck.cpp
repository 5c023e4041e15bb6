/*
 * Edits curves and text by injected input while recording, then plays the recording into a second
 * document and demands the same layers and pixels. The main loop's waits call check_steps_wait
 * with kSteps; run_action does one step and unseen judges it on the document as it then stands.
 * The recording opens in kLoop and closes in kNewForPlay, so the steps between are what the replay
 * must reproduce. Check carries what a later step compares with: anchor and layer counts, the
 * composite before a font change, and both documents.
 */
#include "tests/checks/ReplayedEditsCheck.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/ToolboxCheckSupport.h"
#include "app/workspace/PreferenceRecords.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/Clipboard.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/text/CText.h"
#include "editing/text/FontMenu.h"
#include "editing/text/TextScripts.h"
#include "editing/shapes/raster/CFont.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/PointTools.h"
#include "tools/shapes/QuickCurve.h"

namespace {

using Vexlo::Lumivar::Tools::CToolSelector;

constexpr short kBrushTool = 1, kTextTool = 15, kTextPage = 12;
constexpr UInt32 kFill = 0x20A060;
constexpr double kPi = 3.14159265358979323846;

// The order is the running order and indexes kSaid. Several steps need the one before: the added
// anchor is still selected when Delete is pressed, and so is the picked one when Clear is chosen.
enum {
    kNew,
    kQuickPick,
    kLoop,
    kArc,
    kAddPick,
    kAdd,
    kDeleteKey,
    kPointPick,
    kPickAnchor,
    kClear,
    kTextPick,
    kTextClick,
    kType,
    kFont,
    kNewForPlay,
    kPlay,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the quick-curve button of the pen's flyout made it the current tool",
    "an injected freehand loop became a closed filled curve, recorded",
    "an open freehand stroke became a second shape layer",
    "the add-point tool, picked from the shape selection tool's flyout, is the current tool",
    "a click on the loop added an anchor there, selected",
    "the Delete key under the add-point tool deleted that anchor, the shape layers kept",
    "the shape selection tool, picked from the flyout, is the current tool",
    "a click on the open curve's middle anchor selected it alone",
    "Edit > Clear deleted the selected anchor, the curve severed there, the shape layers kept",
    "a click on the text tool's icon made it the current tool, its font pop-up listing the fonts",
    "a click with it made a text layer",
    "the typed keys \"Ag\" were laid out",
    "another font picked in the property bar's font pop-up became the layer's font, drawn "
    "differently",
    "File > New made a second document",
    "the recording, its tool changes left out, played under the brush into it to the same pixels "
    "and the same layers",
};

struct Check : CheckProgress {
    CheckRecording recording;
    int played = 0, failed = 0;
    // Both stay null until their steps are reached, which finish allows for. The first document
    // must stay open through kPlay, where its layers and pixels are read again.
    canvas* first = nullptr;
    canvas* second = nullptr;
    BPoint gone{0, 0};           // the anchor the step takes away
    int anchors_before = 0;      // the shapes' anchors before it
    size_t layers_before = 0;    // and the layers
    CFont* font = nullptr;       // the font picked
    std::vector<UInt32> before;  // the composite before the font changed
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "replayed edits", why); }

void click(canvas* doc, double x, double y) { check_click_at(doc, x, y); }
void stroke(canvas* doc, const std::vector<std::pair<double, double>>& p) {
    check_freehand_stroke(doc, p);
}
// Curves are laid out in fractions of the shorter side, so they keep their proportions and fit
// whichever way the document is longer.
int side(canvas* doc) { return std::min<int>(doc->width, doc->height); }

// Goes once round the circular list of direct children, in list order; without a document the
// result is empty.
std::vector<cruiser*> layers(canvas* doc) {
    std::vector<cruiser*> out;
    for (queue* q = doc ? doc->children.next : nullptr; q && q != &doc->children; q = q->next)
        out.push_back(cruiser::FromLink(q));
    return out;
}
// Keeps the order of layers, on which other steps rely: the loop was drawn first and is at the
// front, the open curve second and at the back.
std::vector<shape*> shapes(canvas* doc) {
    std::vector<shape*> out;
    for (cruiser* c : layers(doc))
        if (c->kind == kCruiserShape) out.push_back(static_cast<shape*>(c));
    return out;
}
int anchors(canvas* doc) {
    int n = 0;
    for (shape* s : shapes(doc)) n += s->count;
    return n;
}
// Compares the stored coordinates exactly, with no rounding to pixels, so a neighbouring anchor is
// not mistaken for the deleted one.
bool has_anchor_at(canvas* doc, const BPoint& at) {
    for (shape* s : shapes(doc))
        for (short i = 0; i < s->count; ++i)
            if (shape_points(s)[i].anchor.x == at.x && shape_points(s)[i].anchor.y == at.y)
                return true;
    return false;
}
// Collects over all the shapes, not just the current one, so a size of 1 means that one anchor is
// selected in the whole document.
std::vector<BPoint> selected_anchors(canvas* doc) {
    std::vector<BPoint> out;
    for (shape* s : shapes(doc))
        for (short i = 0; i < s->count; ++i)
            if (shape_points(s)[i].flags & kCPSelected) out.push_back(shape_points(s)[i].anchor);
    return out;
}

// The layer list as the Layers palette names it: kind and name of each, bottom first.
std::string layer_list(canvas* doc) {
    std::string out;
    // Gives text such as: shape "A", text "B". It is compared between the two documents as well as
    // spoken, so a change of kind, name or order shows.
    for (cruiser* c : layers(doc)) {
        const char* kind = c->kind == kCruiserShape  ? "shape"
                           : c->kind == kCruiserText ? "text"
                                                     : "other";
        out += std::string(out.empty() ? "" : ", ") + kind + " \"" + std::string(c->name) + "\"";
    }
    return out.empty() ? "no layers" : out;
}
// Every pixel of the document as it composites, row after row.
std::vector<UInt32> composite(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    // Called once before the rows are read. The flags are the same for every composite taken here,
    // so two results can be compared directly.
    composite_start();
    for (short y = 0; y < doc->height; ++y)
        pb_get_composited(doc, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width), false,
                          false, false);
    // The top byte is cleared so that comparisons see colour alone.
    for (UInt32& p : out) p &= 0x00FFFFFF;
    return out;
}
long differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    // Places that one buffer has and the other lacks count as different: sizes 100 and 90 with 3
    // mismatches in the shared part give 13.
    long n = long(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// The text of the current layer, or null when there is no document, no current layer or a current
// layer of another kind.
CText* text(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserText ? static_cast<text_cruiser*>(c)->text : nullptr;
}

// The tokens whose script lines the check tells: the points deleted, the Clear and the font.
bool told_token(short token) {
    return token == kDeletePointsToken || token == kClearToken ||
           token == kTextParameterChangeToken;
}

// Acts on one step. Where something needed is missing it calls fail and returns, leaving the rest
// of the step undone.
void run_action(canvas* doc, int step) {
    // Without a document the one step that can act is the first, which makes it; the others would
    // read the document's size.
    if (!doc) {
        if (step == kNew) check_pick(*gCheck, "replayed edits", "File", "New...");
        return;
    }
    const int s = side(doc);
    switch (step) {
        case kQuickPick:
            if (!check_pick_from_flyout(11, 1)) fail("no pen icon in the toolbox");
            break;
        case kLoop: {
            // Both settings must be in place before the stroke, because the step asks for a curve
            // that is filled as well as closed.
            shapes_preferences.switches |= kPrefsFillClosed;
            if (shape_defaults) shape_defaults->fill_color = kFill;
            // Started before the first stroke, so the replay can build the layers from an empty
            // document.
            if (!check_start_recording(gCheck->recording, gCheck->folder))
                fail("no recording could be started");
            std::vector<std::pair<double, double>> p;
            // The 41 points go once round a circle. With a side of 500 the centre is at 150, 150
            // and the radius 80: i = 0 is at 230, 150, i = 10 at 150, 230, and i = 40 is back at
            // the start.
            for (int i = 0; i <= 40; ++i)
                p.push_back({s * (0.3 + 0.16 * std::cos(2 * kPi * i / 40)),
                             s * (0.3 + 0.16 * std::sin(2 * kPi * i / 40))});
            // Ends the stroke one pixel beside its start, not on it: at 231 in the example above.
            p.back().first += 1;
            stroke(doc, p);
            break;
        }
        case kArc: {
            std::vector<std::pair<double, double>> p;
            // One full sine wave, well below the loop. With a side of 500 it runs from x 50 to 275
            // between y 360 and 420, while the loop ends at y 230, so the strokes do not touch.
            for (int i = 0; i <= 30; ++i) {
                const double x = 0.1 + 0.45 * i / 30;
                p.push_back({s * x, s * (0.78 + 0.06 * std::sin((x - 0.1) * 2 * kPi / 0.45))});
            }
            stroke(doc, p);
            break;
        }
        case kAddPick:
            if (!check_pick_from_flyout(16, 2)) fail("no shape selection icon in the toolbox");
            break;
        case kAdd: {
            // The middle of the loop's longest segment, far from its anchors.
            const std::vector<shape*> all = shapes(doc);
            if (all.empty() || all[0]->count < 2) return fail("no loop to add an anchor to");
            const shape* loop = all[0];
            const control_point* cp = shape_points(loop);
            short best = 0;
            // Starts below zero so that the first segment is taken whatever its length.
            double length = -1;
            for (short i = 0; i < loop->count; ++i) {
                // The modulo joins the last anchor to the first, as the loop is closed: with 5
                // anchors, segment 4 runs from anchor 4 to anchor 0.
                const control_point &a = cp[i], &b = cp[(i + 1) % loop->count];
                const double d =
                    std::hypot(double(b.anchor.x - a.anchor.x), double(b.anchor.y - a.anchor.y));
                if (d > length) length = d, best = i;
            }
            const control_point &a = cp[best], &b = cp[(best + 1) % loop->count];
            // The middle of a cubic Bezier curve, its value at t = 1/2, then turned from 16.16
            // fixed point into pixels. End points 0 and 8 with control points 0 and 8 give (0 + 0
            // + 24 + 8) / 8 = 4.
            auto m = [](double p0, double p1, double p2, double p3) {
                return (p0 + 3 * p1 + 3 * p2 + p3) / 8 / 65536.0;
            };
            // The inner two points are c1 of the segment's first anchor and c2 of its second. The
            // click has to fall on the curve itself; the middle of the straight line between the
            // anchors would miss a bent segment.
            click(doc, m(a.anchor.x, a.c1.x, b.c2.x, b.anchor.x),
                  m(a.anchor.y, a.c1.y, b.c2.y, b.anchor.y));
            break;
        }
        case kDeleteKey:
        case kClear: {
            // Everything is noted before the deletion, since unseen can see only what is left. The
            // Delete key and the Clear command share these notes and differ in how many layers
            // should remain: with two layers before, Delete leaves two and Clear three.
            const std::vector<BPoint> picked = selected_anchors(doc);
            gCheck->gone = picked.empty() ? BPoint{0, 0} : picked[0];
            gCheck->anchors_before = anchors(doc);
            gCheck->layers_before = layers(doc).size();
            if (step == kDeleteKey)
                check_key(kVK_ForwardDelete, 0x7F);
            else
                check_pick(*gCheck, "replayed edits", "Edit", "Clear");
            break;
        }
        case kPointPick:
            if (!check_pick_from_flyout(16, 0)) fail("no shape selection icon in the toolbox");
            break;
        case kPickAnchor: {
            const std::vector<shape*> all = shapes(doc);
            shape* arc = all.empty() ? nullptr : all.back();
            if (!arc || arc->count < 3) return fail("no open curve with three anchors");
            // With at least three anchors, count / 2 is an inner one: index 1 of 3, 2 of 4, 2 of
            // 5. Curve is left on both sides of it, so deleting it cuts the shape in two.
            const BPoint at = shape_points(arc)[arc->count / 2].anchor;
            // Anchors are held in 16.16 fixed point and the click takes pixels.
            click(doc, at.x / 65536.0, at.y / 65536.0);
            break;
        }
        case kTextPick:
            if (!check_click_toolbox_icon(kTextTool)) fail("no text tool icon in the toolbox");
            break;
        case kTextClick:
            click(doc, doc->width * 0.62, doc->height * 0.45);
            break;
        case kType:
            // The key code is 0 for both letters; the character passed with it tells them apart.
            for (UInt32 c : {UInt32('A'), UInt32('g')}) {
                InjectKey(0, c, 0, true);
                InjectKey(0, c, 0, false);
            }
            break;
        case kFont: {
            CText* t = text(doc);
            FontList& list = font_list();
            // Two fonts are the least that allow a change, and the message says which of the two
            // conditions failed.
            if (!t || list.getCFontCount() < 2)
                return fail(std::string(t ? "" : "no text layer is current; ") +
                            std::to_string(list.getCFontCount()) + " fonts to pick from");
            // Taken before the pick, for unseen to tell whether the letters are really drawn anew.
            gCheck->before = composite(doc);
            // A font of another family than the layer's, one word so the pop-up's item is plain.
            gCheck->font = nullptr;
            for (UInt32 i = 0; i < list.getCFontCount() && !gCheck->font; ++i)
                if (CFont* f = list.getCFont(i);
                    f && f != t->GetFont() && f->Name().find(' ') == std::string::npos)
                    gCheck->font = f;
            // If each other font has a space in its name, the first font is taken, or the second
            // when the first is the layer's own. With two fonts or more this is still a different
            // one.
            if (!gCheck->font)
                gCheck->font = list.getCFont(list.getCFont(0) == t->GetFont() ? 1 : 0);
            if (!check_pick_bar_popup(gCheck->answers, kTextPage, "Font", gCheck->font->Name()))
                fail("the text page has no font pop-up");
            break;
        }
        case kNewForPlay:
            // Kept because from the next step on the document passed in is the new one.
            gCheck->first = doc;
            // Ended before File > New, so the making of the second document is not part of what is
            // played.
            check_end_recording(gCheck->recording, false);
            // Tells the first line alone of each chosen token, cut at the line break.
            for (const std::string& line : check_recorded_lines(gCheck->recording, told_token))
                check_say("recorded: " + line.substr(0, line.find('\n')));
            check_pick(*gCheck, "replayed edits", "File", "New...");
            break;
        case kPlay:
            gCheck->second = doc;
            // Clear plays under the tool it was recorded under, whatever tool is current.
            set_tool(kBrushTool);
            // Counted from zero, with successes and failures apart; unseen accepts no failure.
            gCheck->played = gCheck->failed = 0;
            check_play_recording(
                gCheck->recording, [](short token) { return token != kNewToolToken; },
                [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (!doc) return out;
    // Names both the tool found and the tool wanted, so a pick that landed on a neighbour in the
    // flyout can be recognised.
    auto tool_is = [&](short tool) {
        need(CToolSelector::CurrentTool() == tool,
             "tool " + std::to_string(CToolSelector::CurrentTool()) + " is current, not " +
                 std::to_string(tool));
    };
    const std::vector<shape*> all = shapes(doc);
    CText* t = text(doc);
    switch (step) {
        case kQuickPick:
            tool_is(Vexlo::Lumivar::Tools::kQuickCurveTool);
            break;
        case kLoop:
            // The count is tested first, so the list is not indexed when it is empty.
            need(all.size() == 1 && !(all[0]->flags & kShapeOpen) && (all[0]->flags & kShapeFilled),
                 "no closed filled curve");
            break;
        case kArc:
            need(all.size() == 2 && (all[1]->flags & kShapeOpen), "no open second curve");
            break;
        case kAddPick:
            tool_is(kAddPointTool);
            break;
        case kAdd:
            need(selected_anchors(doc).size() == 1, "not one anchor added and selected");
            break;
        case kPointPick:
            tool_is(kShapeSelectionTool);
            break;
        case kPickAnchor:
            need(selected_anchors(doc).size() == 1, "not one anchor selected");
            break;
        case kDeleteKey:
        case kClear:
            // Anchors are summed over all shapes, so the count still holds after Clear has spread
            // one curve over two layers.
            need(anchors(doc) == gCheck->anchors_before - 1,
                 "the shapes hold " + std::to_string(anchors(doc)) +
                     " anchors, not one fewer than " + std::to_string(gCheck->anchors_before));
            need(!has_anchor_at(doc, gCheck->gone),
                 "an anchor is still where the selected one was");
            // Clear of the open curve's middle anchor leaves it in two.
            need(layers(doc).size() == gCheck->layers_before + (step == kClear ? 1 : 0),
                 "the layers are " + layer_list(doc));
            break;
        case kTextPick: {
            tool_is(kTextTool);
            // Chosen by its icon as by its command, the tool's font pop-up lists the fonts.
            const long fonts = font_menu() ? long(CountMenuItems(font_menu())) : 0;
            need(fonts > 0 && font_list().getCFontCount() == UInt32(fonts),
                 "the font pop-up lists " + std::to_string(fonts) + " fonts");
            break;
        }
        case kTextClick:
            need(t != nullptr, "no text layer is current");
            break;
        case kType:
            need(t && t->GetText() == "Ag", "the text is not \"Ag\"");
            break;
        case kFont:
            // Compares the font object with the one picked; the name serves the message.
            need(t && t->GetFont() == gCheck->font,
                 "the layer's font is \"" + (t ? t->GetFontName() : "") + "\"");
            // More than 20 changed pixels are asked for, so the font must differ on the canvas and
            // not just in the layer's record.
            need(differing(composite(doc), gCheck->before) > 20, "the text is drawn as before");
            if (t)
                check_say("the layer's font is " + t->GetFontName() +
                          "; the layers: " + layer_list(doc));
            break;
        case kNewForPlay:
            // An empty layer list matters here: a layer already present would add to the replayed
            // ones.
            need(doc != gCheck->first && layers(doc).empty(), "no fresh second document");
            break;
        case kPlay: {
            tool_is(kBrushTool);
            need(gCheck->failed == 0, std::to_string(gCheck->failed) + " tokens failed");
            check_say("played " + std::to_string(gCheck->played) +
                      " tokens; the layers: " + layer_list(doc));
            need(layer_list(doc) == layer_list(gCheck->first),
                 "the first document's layers are " + layer_list(gCheck->first));
            // The sizes come first because pixels are compared by index, and rows of different
            // lengths would not line up.
            const bool sized =
                doc->width == gCheck->first->width && doc->height == gCheck->first->height;
            need(sized, "the documents differ in size");
            if (sized) {
                const long differ = differing(composite(doc), composite(gCheck->first));
                check_say(std::to_string(differ) +
                          " composited pixels differ from the first document's");
                // No tolerance: the replay goes through the same drawing, so one differing pixel
                // fails the step.
                need(differ == 0, "the played pixels differ");
            }
            break;
        }
        default:
            break;
    }
    // Grabbed once the tests are done, and for failed steps too, so the picture can be looked at
    // beside the message.
    GrabScreenToPNG(png);
    return out;
}

// Also reached when the run stops early, hence the null tests. The recording is closed for good
// here, after the last use of it in kPlay.
void finish() {
    check_end_recording(gCheck->recording, true);
    // Marked as unchanged before check_finish, so that neither document counts as having unsaved
    // edits.
    if (gCheck->first) gCheck->first->changed = false;
    if (gCheck->second) gCheck->second->changed = false;
    check_finish(*gCheck, "replayed edits");
}

const CheckSteps kSteps{"replayed-edits", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// gCheck is set before at_wait is handed over, because at_wait reads it, and the state is static
// so that it outlasts this call.
void start_replayed_edits_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start, after a failure, and as long as steps remain.
bool replayed_edits_check_passed() {
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
