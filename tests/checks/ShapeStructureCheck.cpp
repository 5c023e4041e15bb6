/*
 * Drives the Shapes menu commands and the shape script lines through a chain of steps, with undos
 * in between, and compares layers, control points and screen pixels with what each should leave.
 * run_action does a step's work by menu picks, played lines or direct changes to the document;
 * unseen then returns a text of what is missing. Both are reached from at_wait through the kSteps
 * table. The shapes made early on are kept in the Check behind gCheck and used again by later
 * steps, so steps cannot be reordered or dropped alone.
 */
#include "tests/checks/ShapeStructureCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeStructure.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/transform/ReferenceLayers.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr UInt32 kFill = 0x3070D0, kPathColour = 0x20A040, kWhite = 0xFFFFFF;
// The fills that the played lines give in decimal: red 200 green 32 blue 32 is 0xC82020, and red
// 30 green 160 blue 40 is 0x1EA028. Change them together with those lines.
constexpr UInt32 kPlayedFill = 0xC82020, kDefaultFill = 0x1EA028;

// Each value is the step number and the index of its text in kSaid, so both lists must keep the
// same order, with kStepCount last.
enum {
    kNew, kShapes, kCompound, kCompoundUndo, kCompoundAgain, kRelease, kReleaseUndo, kPaths, kJoin, kJoinUndo,
    kAverage, kAverageUndo, kTransform, kDuplicate, kDuplicateUndo, kAttributes, kDefaults, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "two played make_shape lines put a filled rectangle and a smaller one inside it, both selected",
    "Shapes > Make Compound made them one shape with the smaller as its member, shown with a hole",
    "Edit > Undo gave both rectangles back, the middle filled again",
    "Shapes > Make Compound made the compound again",
    "Shapes > Release Compound gave both rectangles back as layers",
    "Edit > Undo made the compound again, shown with its hole",
    "two open stroked paths stand side by side, the facing ends selected",
    "Shapes > Join Endpoints joined them into one path, the second gone, the gap stroked",
    "Edit > Undo gave both paths back",
    "Shapes > Average Points through its dialog brought the two first anchors together",
    "Edit > Undo put the anchors back",
    "Shapes > Set Duplicate Transform through its dialog set half size turned by 45 degrees",
    "Shapes > Duplicate put a turned, half-size copy of the compound above it 100 pixels right and down, shown on the screen",
    "Edit > Undo took the copy away",
    "a played set_shape_attr gave the selected compound a red fill",
    "a played set_def_shape_attr changed the defaults and a played make_shape took them",
};

struct Check : CheckProgress {
    // Plain pointers to layers, kept from step to step. The inner rectangle is selected again
    // after the compound is undone, and the right path's anchors are read after the join is
    // undone, so these steps count on Undo bringing back the same objects.
    shape *outer = nullptr, *inner = nullptr, *left = nullptr, *right = nullptr, *copy = nullptr, *made = nullptr;
    // The anchors as kPaths placed them, in 16.16 fixed point: the reference for the join, the
    // average and both of their undos.
    std::vector<BPoint> left_anchors, right_anchors;
    Bounds outer_bounds{0, 0, 0, 0};
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "shape structure", why); }
void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "shape structure", title, item);
}

// Lists the layers from bottom to top, so back() is the top one. The child list is circular and
// its head is no layer, so the walk ends when it comes round to the head.
std::vector<cruiser*> layers(canvas* doc) {
    std::vector<cruiser*> out;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}
// Counts the shapes held inside a compound; a plain shape gives 0. Members hang in the shape's own
// queue and are not counted by layers().
size_t members(shape* s) {
    size_t n = 0;
    for (queue* q = s->members.next; q != &s->members; q = q->next) ++n;
    return n;
}
// The first of the chosen layers also becomes the current one. With an empty list everything is
// deselected and the current layer stays as it was.
void only_selected(canvas* doc, std::initializer_list<cruiser*> chosen) {
    for (cruiser* c : layers(doc)) c->selected = 0;
    for (cruiser* c : chosen) c->selected = 1;
    if (chosen.size()) set_floating_picture(doc, *chosen.begin());
}

// The rectangles: the outer over a fifth to three fifths of the picture, the inner in its middle.
Rect outer_rect(canvas* doc) {
    // For a canvas 500 wide and 400 high this is left 100, top 80, right 300, bottom 240, with its
    // middle at (200, 160). The examples below use the same canvas.
    return Rect{short(doc->height / 5), short(doc->width / 5), short(doc->height * 3 / 5), short(doc->width * 3 / 5)};
}
void middle(canvas* doc, int* x, int* y) {
    const Rect r = outer_rect(doc);
    *x = (r.left + r.right) / 2;
    *y = (r.top + r.bottom) / 2;
}

// Plays one script line. Lines that the command reads after its first one come from a stream over
// the local string, so the stream must be in place before the line is played, and it is ended and
// closed while the string still exists. Without such lines no stream is set up.
bool play(const std::string& line, const std::string& continued = "") {
    std::string lines = continued;
    FILE* f = lines.empty() ? nullptr : fmemopen(lines.data(), lines.size(), "r");
    if (f) init_scriptin_stream(f);
    const bool played = check_play_line(gCheck->folder, line);
    if (f) {
        term_scriptin_stream();
        std::fclose(f);
    }
    return played;
}

std::string make_shape_line(const Rect& r) {
    char line[128];
    std::snprintf(line, sizeof line, "make_shape type 101 top %d left %d bottom %d right %d flags 0", r.top, r.left,
                  r.bottom, r.right);
    return line;
}

// An open stroked path of three anchors from (x, y) along the row, made as the pen leaves one.
shape* open_path(canvas* doc, int x, int y, int step) {
    shape* s = allocate_shape(kShapeDrawn, 0);
    if (!s || allocate_shape_points(s, 3) != 0) return s;
    control_point* cp = shape_points(s);
    for (short i = 0; i < 3; ++i) {
        // Coordinates are 16.16 fixed point. The middle anchor is lowered by half a step: from
        // (50, 320) with step 50 the anchors are (50, 320), (100, 345) and (150, 320).
        const BPoint a{SInt32(x + i * step) << 16, SInt32(y + (i == 1 ? step / 2 : 0)) << 16};
        cp[i].anchor = cp[i].c1 = a;
        // The last point gets no curve flag, since no segment follows it in an open path.
        cp[i].flags = kCPCorner | (i < 2 ? kCPCurve : 0);
    }
    // With c1 on its own anchor and c2 on the next one, the segments are straight. This takes a
    // second loop because the next anchor has to be filled in first.
    for (short i = 0; i < 2; ++i) cp[i].c2 = cp[i + 1].anchor;
    refresh_closing_record(s);
    s->flags = kShapeOpen | kShapeStroked;
    s->stroke_color = kPathColour;
    s->stroke_width = 3 << 16;
    s->miter_limit = 7 << 16;
    s->join_cap = 0x11;
    s->fill_opacity = s->stroke_opacity = 0xFFFF;
    s->flatness = 1;
    s->name = TKVStringUTF8("Path");
    // The shape is built by hand and not by a command, so its bounds, its place in the layer list
    // and the redraw are seen to here, after the points and stroke width are set.
    shape_bounds(s);
    doc->AppendChild(s);
    inval_shape_with_wings(s);
    return s;
}

std::vector<BPoint> anchors(shape* s) {
    std::vector<BPoint> out;
    if (const control_point* cp = s ? shape_points(s) : nullptr)
        for (short i = 0; i < s->count; ++i) out.push_back(cp[i].anchor);
    return out;
}
// Compares exactly, without tolerance: an undo has to give back the very same coordinates.
bool same(const std::vector<BPoint>& a, const std::vector<BPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

// Looks through the dialogs recorded so far for one whose title contains the first text and which
// has a line containing the second.
bool asked_with(const char* title, const char* part) {
    if (!gCheck->answers) return false;
    for (const Asked& a : gCheck->answers->asked())
        if (a.title.find(title) != std::string::npos)
            for (const std::string& line : a.lines)
                if (line.find(part) != std::string::npos) return true;
    return false;
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kShapes: {
            set_default_shape_fill_color(kFill);
            // Filled without a stroke, so the samples in the middle and in the ring meet plain
            // kFill. The other flags are kept.
            if (shape_defaults) shape_defaults->flags = (shape_defaults->flags | kShapeFilled) & ~UInt32(kShapeStroked);
            const Rect o = outer_rect(doc);
            // A quarter of the size comes off at each side: 100 to 300 by 80 to 240 gives an inner
            // rectangle of 150 to 250 by 120 to 200, with the same middle.
            const short dh = short((o.right - o.left) / 4), dv = short((o.bottom - o.top) / 4);
            const Rect i{short(o.top + dv), short(o.left + dh), short(o.bottom - dv), short(o.right - dh)};
            if (!play(make_shape_line(o))) fail("the outer make_shape did not play");
            // The played line leaves its new shape as the current layer. It has to be noted before
            // the next line makes another one current.
            gCheck->outer = static_cast<shape*>(doc->floating_picture);
            if (!play(make_shape_line(i))) fail("the inner make_shape did not play");
            gCheck->inner = static_cast<shape*>(doc->floating_picture);
            only_selected(doc, {gCheck->outer, gCheck->inner});
            break;
        }
        case kCompound:
        case kCompoundAgain:
            // The selection is set afresh, so the command does not depend on what the step before
            // left selected.
            only_selected(doc, {gCheck->outer, gCheck->inner});
            pick("Shapes", "Make Compound");
            break;
        case kRelease:
            only_selected(doc, {gCheck->outer});
            pick("Shapes", "Release Compound");
            break;
        case kCompoundUndo:
        case kReleaseUndo:
        case kJoinUndo:
        case kAverageUndo:
        case kDuplicateUndo: pick("Edit", check_undo_item()); break;
        case kPaths: {
            only_selected(doc, {});
            // On the 500 by 400 canvas the left path has its anchors at columns 50, 100 and 150
            // and the right one at 200, 250 and 300, all about row 320, below the rectangles. The
            // gap to be joined runs from 150 to 200.
            const int y = doc->height * 4 / 5, apart = doc->width / 10;
            gCheck->left = open_path(doc, doc->width / 10, y, apart);
            gCheck->right = open_path(doc, doc->width / 10 + 3 * apart, y, apart);
            shape_points(gCheck->left)[2].flags |= kCPSelected;
            shape_points(gCheck->right)[0].flags |= kCPSelected;
            // Saved before the join changes the left path's points.
            gCheck->left_anchors = anchors(gCheck->left);
            gCheck->right_anchors = anchors(gCheck->right);
            break;
        }
        case kJoin: pick("Shapes", "Join Endpoints"); break;
        case kAverage:
            // The facing ends were selected for the join. They are cleared first, so that just the
            // two first anchors are averaged.
            deselect_all_control_points_in(gCheck->left);
            deselect_all_control_points_in(gCheck->right);
            shape_points(gCheck->left)[0].flags |= kCPSelected;
            shape_points(gCheck->right)[0].flags |= kCPSelected;
            // The flags of a first point were changed by hand, so the closing records are brought
            // up to date before the command runs.
            refresh_closing_record(gCheck->left);
            refresh_closing_record(gCheck->right);
            pick("Shapes", "Average Points");
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        case kTransform:
            pick("Shapes", "Set Duplicate Transform");
            // Half size both ways and a turn of 45 degrees, which unseen looks for as a scale of
            // 0x8000 and an angle of a quarter of pi. The offset is left alone.
            gCheck->answers->Then(TypedAnswer({{5, "50"}, {6, "50"}, {8, "45"}}, 1));
            break;
        case kDuplicate:
            only_selected(doc, {gCheck->outer});
            // Taken before the command runs, as the reference for how far the copy has moved.
            gCheck->outer_bounds = gCheck->outer->fixed_bounds;
            pick("Shapes", "Duplicate");
            break;
        case kAttributes:
            only_selected(doc, {gCheck->outer});
            if (!play("set_shape_attr recordlist 0 0 0 0 0 0 0 0 1 0 0 0 0",
                      "fill_color red 200 green 32 blue 32\nend_shape_attributes\n"))
                fail("set_shape_attr did not play");
            break;
        case kDefaults: {
            if (!play("set_def_shape_attr stroke 0 s_color red 0 green 0 blue 0",
                      "set_def_shape_attr2 s_width  5.0 s_opacity 1.000 cap 1 join 1 m_limit  7.0 fill 1\n"
                      "set_def_shape_attr3 f_color red 30 green 160 blue 40\n"
                      "set_def_shape_attr4 f_opacity 1.000 eo_fill 0 flatness   1\nend_def_shape_attr\n"))
                fail("set_def_shape_attr did not play");
            // Columns 350 to 450 and rows 40 to 120 in the example, right of the outer rectangle,
            // so the sample in its middle is not covered by the older shapes.
            const Rect r{short(doc->height / 10), short(doc->width * 7 / 10), short(doc->height * 3 / 10),
                         short(doc->width * 9 / 10)};
            if (!play(make_shape_line(r))) fail("the last make_shape did not play");
            gCheck->made = static_cast<shape*>(doc->floating_picture);
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // A failed grab reads as 0, black, which is far from the colours looked for, so the screen
    // tests then fail.
    auto shown = [&](int x, int y) { return grabbed ? check_shown_pixel(screen, doc, x, y, 0) : 0u; };
    int mx = 0, my = 0;
    middle(doc, &mx, &my);
    const Rect o = outer_rect(doc);
    // An eighth of the way across, column 125 in the example: between the outer edge at 100 and
    // the inner one at 150, so it lies in the ring that stays filled around the hole.
    const int ring_x = o.left + (o.right - o.left) / 8;
    Check& c = *gCheck;
    // Expects the compound as the sole layer, so it fits just the steps before kPaths. The white
    // canvas must show through the hole.
    auto compound_shown = [&] {
        need(c.outer && members(c.outer) == 1, "the outer rectangle has no member");
        need(layers(doc).size() == 1, std::to_string(layers(doc).size()) + " layers");
        need(check_near(shown(mx, my), kWhite, 8), "the middle is not a hole (" + check_hex(shown(mx, my)) + ")");
        need(check_near(shown(ring_x, my), kFill, 8), "the ring is not filled (" + check_hex(shown(ring_x, my)) + ")");
    };
    // Both rectangles have the same fill, so the middle shows kFill again once the inner one is a
    // layer of its own.
    auto both_shown = [&] {
        need(layers(doc).size() == 2 && c.outer && members(c.outer) == 0, "the two rectangles are not layers");
        need(check_near(shown(mx, my), kFill, 8), "the middle is not filled (" + check_hex(shown(mx, my)) + ")");
    };
    switch (step) {
        case kShapes:
            need(c.outer && c.inner && c.outer != c.inner, "the rectangles were not made");
            both_shown();
            break;
        case kCompound:
            compound_shown();
            need(check_undo_item().find("Make Compound") != std::string::npos,
                 "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kCompoundAgain:
        case kReleaseUndo: compound_shown(); break;
        case kCompoundUndo:
        case kRelease: both_shown(); break;
        case kPaths: need(c.left && c.right && layers(doc).size() == 3, "the paths were not made"); break;
        case kJoin: {
            need(layers(doc).size() == 2 && layers(doc).back() == c.left, "the second path is still a layer");
            // Three and three anchors make six: the join adds a segment across the gap and merges
            // no points.
            need(c.left && c.left->count == 6, "the joined path has " + std::to_string(c.left ? c.left->count : 0) + " anchors");
            // Halfway between the facing ends: (150 + 200) / 2 is column 175, on row 320. The sum
            // and division come before the shift, which turns 16.16 into whole pixels.
            const int gap_x = (c.left_anchors[2].x + c.right_anchors[0].x) / 2 >> 16, gap_y = c.left_anchors[2].y >> 16;
            need(check_near(shown(gap_x, gap_y), kPathColour, 24), "the gap is not stroked (" + check_hex(shown(gap_x, gap_y)) + ")");
            need(check_undo_item().find("Join") != std::string::npos, "the Undo item is \"" + check_undo_item() + "\"");
            break;
        }
        case kJoinUndo:
            need(layers(doc).size() == 3, "the second path is not back");
            need(same(anchors(c.left), c.left_anchors) && same(anchors(c.right), c.right_anchors), "the paths differ");
            break;
        case kAverage: {
            need(asked_with("Average", "Both axes"), "no Average Points dialog with its choices");
            const BPoint a = anchors(c.left)[0], b = anchors(c.right)[0];
            // The expected column is the mean of the old ones, (50 + 200) / 2 = 125. One unit of
            // 16.16 either way is allowed for rounding.
            const SInt32 x = (c.left_anchors[0].x + c.right_anchors[0].x) / 2;
            need(a.x == b.x && a.y == b.y && std::abs(a.x - x) <= 1, "the first anchors are not together");
            need(check_undo_item().find("Average") != std::string::npos, "the Undo item is \"" + check_undo_item() + "\"");
            break;
        }
        case kAverageUndo:
            need(same(anchors(c.left), c.left_anchors) && same(anchors(c.right), c.right_anchors), "the anchors are not back");
            break;
        case kTransform: {
            need(asked_with("Duplicate Transform", "Keep proportions"), "no duplicate-transform dialog with its items");
            standard_xform s;
            transform_to_standard_xform(duplicate_transform(), s);
            // A scale of one half is 0x8000 in 16.16. The angle is in radians, also 16.16, and its
            // sign is ignored, so a turn either way passes.
            need(std::abs(s.h_scale - 0x8000) <= 2 && std::abs(s.v_scale - 0x8000) <= 2,
                 "the scales are " + std::to_string(s.h_scale) + " and " + std::to_string(s.v_scale));
            need(std::abs(std::fabs(s.angle / 65536.0) - M_PI / 4) < 0.001, "the angle is " + std::to_string(s.angle / 65536.0));
            // The offset was not typed into the dialog, so it must still be 100 pixels. The
            // duplicate step relies on that.
            need(duplicate_transform().v[kRefDestX] == 100 << 16, "the offset changed");
            break;
        }
        case kDuplicate: {
            // The copy stands right above its source.
            cruiser* above = c.outer->link.next != &doc->children ? cruiser::FromLink(c.outer->link.next) : nullptr;
            // The paths lie above the compound too. Without leaving them out, a missing copy would
            // make the left path pass for it.
            c.copy = above && above->kind == kCruiserShape && above != c.left && above != c.right
                         ? static_cast<shape*>(above)
                         : nullptr;
            need(c.copy && members(c.copy) == 1, "no compound copy above the compound");
            need(doc->floating_picture == c.copy, "the copy is not the current layer");
            // What follows reads the copy's bounds and points, so it stops here if there is none.
            if (!c.copy) break;
            const Bounds& b = c.copy->fixed_bounds;
            // Dividing by 131072, twice 65536, averages the two edges and turns 16.16 into pixels
            // in one go.
            const double cx = (b.min_x + b.max_x) / 131072.0, cy = (b.min_y + b.max_y) / 131072.0;
            const double ox = (c.outer_bounds.min_x + c.outer_bounds.max_x) / 131072.0,
                         oy = (c.outer_bounds.min_y + c.outer_bounds.max_y) / 131072.0;
            need(std::fabs(cx - ox - 100) < 2 && std::fabs(cy - oy - 100) < 2, "the copy is not 100 pixels right and down");
            const std::vector<BPoint> p = anchors(c.copy), q = anchors(c.outer);
            const double side = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), was = std::hypot(q[1].x - q[0].x, q[1].y - q[0].y);
            // The lengths are in 16.16, so 0x20000 allows 2 pixels. A first side of 200 must have
            // become 100.
            need(std::fabs(side * 2 - was) < 0x20000, "the copy is not half the size");
            // A side turned by 45 degrees runs as far across as it does down.
            need(std::fabs(std::fabs(double(p[1].y - p[0].y)) - std::fabs(double(p[1].x - p[0].x))) < 0x20000,
                 "the copy is not turned by 45 degrees");
            need(check_near(shown(int(cx), int(cy)), kWhite, 8), "the copy's hole is not shown");
            const int edge_y = int(cy + (was / 65536.0) * 0.5 * 0.35 / 2);
            // Either point will do. In the example the copy is 100 by 80 before its turn, so
            // straight below its centre the ring runs from about 28 to 57 pixels; a quarter of a
            // 200 pixel side, 50, falls inside it.
            need(check_near(shown(int(cx), edge_y + 2), kFill, 8) || check_near(shown(int(cx), int(cy) + int(was / 65536.0 * 0.25)), kFill, 8),
                 "the copy's fill is not shown");
            break;
        }
        // The three left are the compound and the two paths.
        case kDuplicateUndo: need(layers(doc).size() == 3, "the copy is still there"); break;
        case kAttributes:
            need(c.outer && c.outer->fill_color == kPlayedFill, "the compound's fill is " + check_hex(c.outer ? c.outer->fill_color : 0));
            need(check_near(shown(ring_x, my), kPlayedFill, 8), "the ring is not shown red (" + check_hex(shown(ring_x, my)) + ")");
            break;
        case kDefaults:
            need(GetDefaultShapeFillColor() == kDefaultFill, "the default fill is " + check_hex(GetDefaultShapeFillColor()));
            // The stroke width comes from s_width 5.0 in the played line, 5 << 16 in fixed point.
            // The test against the outer shape makes sure a new layer became current.
            need(c.made && c.made != c.outer && c.made->fill_color == kDefaultFill && c.made->stroke_width == 5 << 16,
                 "the new shape did not take the defaults");
            if (c.made) {
                const int x = (c.made->bounds.left + c.made->bounds.right) / 2, y = (c.made->bounds.top + c.made->bounds.bottom) / 2;
                need(check_near(shown(x, y), kDefaultFill, 8), "the new shape is not shown in the default fill");
            }
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "shape structure"); }

const CheckSteps kSteps{"shape structure", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_shape_structure_check(const std::string& folder) {
    // Static, so that it outlives this call: at_wait keeps reaching it through gCheck, which must
    // be set before check_begin.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start; afterwards it takes both the passed flag and a step count that has
// reached the end.
bool shape_structure_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
