/*
 * Builds a small layered document and compares chosen pixels, first in screen grabs and at the end
 * in a saved file. The main loop's waits call check_steps_wait with kSteps; run_action does a step
 * and unseen judges it from one grab. Both take their points from places, so what is drawn and
 * what is tested stay in agreement at any document size. The layers pile up from step to step, and
 * the save at the end needs all of them.
 */
#include "tests/checks/RenderCacheCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeDefaults.h"
#include "fileio/formats/ImageFiles.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

// Colours as 0xRRGGBB: red fills the bottom layer, blue the group's layer, green the drawn shape.
constexpr UInt32 kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00B000;

// The order is the running order and indexes kSaid.
enum { kNew, kGroup, kMask, kShapeTool, kShapeDrag, kTextTool, kTextClick, kType, kSave, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "an open group holding a blue layer over an opaque red layer shows blue over red",
    "a layer mask hiding the group's right half shows the group masked: blue on the left, red "
    "on the right",
    "the rectangle shape tool is the current tool",
    "a drag drew a green rectangle shape over the red layer",
    "the text tool is the current tool",
    "a click with it made a text layer",
    "the typed \"W\" is shown",
    "File > Save As wrote the document as a PNG file holding what the window shows, the shape "
    "and the text drawn and the group masked, and no shape kept a raster",
};

struct Check : CheckProgress {
    std::string png;  // the document saved as a picture
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("render cache check: " + why);
}

// Picture points of the test: inside the group's blue layer left and right of the mask's edge,
// a corner of the red layer, the rectangle's middle.
struct Places {
    int left_x, right_x, mid_y, corner, shape_x, shape_y;
};
// Fractions of the document keep each point in its own area. At 800 by 600 the blue layer spans
// 200 to 600 across and 150 to 450 down; the points at x 300 and 500, y 240 lie in it on either
// side of the mask's edge at 400, and the shape's middle at 106, 450 is over bare red.
Places places(canvas* doc) {
    return {doc->width * 3 / 8, doc->width * 5 / 8, doc->height * 2 / 5, 4,
            doc->width / 8 + 6, doc->height * 3 / 4};
}

// Makes a layer filled with one colour and appends it to the given parent, or returns null with
// nothing appended.
layer* opaque_layer(cruiser_group* into, canvas* doc, const Rect& r, UInt32 colour) {
    layer* l = make_floating_picture(doc, &r, colour);
    if (!l) return nullptr;
    l->bounds = r;
    // The origin is what has to be added to the picture's own data offset to land on r: for r.left
    // 200 and data_left 2 it is 198.
    l->origin_h = short(r.left - l->data_left);
    l->origin_v = short(r.top - l->data_top);
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    into->AppendChild(l);
    return l;
}

// Walks the direct children round the circular list until it is back at the head, and returns the
// first group or null.
cruiser_group* the_group(canvas* doc) {
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        if (cruiser::FromLink(q)->kind == kCruiserGroup) return static_cast<cruiser_group*>(cruiser::FromLink(q));
    return nullptr;
}

// The red layer is appended before the group, which puts the group over it.
void build_group(canvas* doc) {
    const Rect whole{0, 0, doc->height, doc->width};
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group 1"));
    if (!g || !opaque_layer(doc, doc, whole, kRed)) {
        // The group is not yet a child of the document here, so nothing else would dispose of it.
        dispose_cruiser(g);
        fail("the layers could not be made");
        return;
    }
    g->group_open = 1;
    doc->AppendChild(g);
    const Rect middle{short(doc->height / 4), short(doc->width / 4), short(doc->height * 3 / 4),
                      short(doc->width * 3 / 4)};
    if (!opaque_layer(g, doc, middle, kBlue)) fail("the group's layer could not be made");
    // Needs the blue layer in place, and must come before mask_group, which makes the mask from
    // the group's bounds.
    compute_group_rect(g);
    set_floating_picture(doc, g);
    redo_flo_list();
    doc->Invalidate();
}

// The group's mask hides every column from the document's middle on.
void mask_group(canvas* doc) {
    cruiser_group* g = the_group(doc);
    const Rect whole{0, 0, doc->height, doc->width};
    // A result other than zero is a failure. The mask starts at 255 throughout, which hides
    // nothing.
    if (!g || !initialize_layer_mask(g, g->bounds, whole, 255)) {
        fail("the group's mask could not be made");
        return;
    }
    // Row entries count from the mask's left edge, not the document's. For a mask from 200 to 600
    // in a document 800 wide, the row has 400 entries: 0 to 199 stay 255 and 200 to 399 become 0.
    const Rect f = g->mask->GetFullRect();
    std::vector<UInt8> row(size_t(f.right - f.left), 255);
    for (int x = f.left; x < f.right; ++x)
        if (x >= doc->width / 2) row[size_t(x - f.left)] = 0;
    for (short y = 0; y < f.bottom - f.top; ++y)
        RIP_pb_put_mask_packed(g->mask->pixels, y, 0, short(row.size()), row.data());
    // The mask's pixels were written directly, so the group has to be told that what it has cached
    // no longer holds.
    g->SetCacheDirty(true);
    doc->Invalidate();
}

void run_action(canvas* doc, int step) {
    // Handled ahead of the rest because places reads the size of a document, which this step has
    // yet to make.
    if (step == kNew) {
        check_pick_menu(gCheck->answers, "File", "New...");
        return;
    }
    const Places p = places(doc);
    switch (step) {
        case kGroup: build_group(doc); break;
        case kMask: mask_group(doc); break;
        case kShapeTool:
            // Set before the drag, so that the new shape takes this fill and can be told from the
            // red and the blue.
            if (shape_defaults) shape_defaults->fill_color = kGreen;
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kShapeDrag:
            // A square of 24 by 24 pixels round the point that unseen reads.
            check_drag(doc, p.shape_x - 12, p.shape_y - 12, p.shape_x + 12, p.shape_y + 12);
            break;
        case kTextTool: execute_command("Toolbox|Text", CMDParams(0, 0, true)); break;
        case kTextClick: {
            const Point at = check_global_point(doc, doc->width * 3 / 4, doc->height * 7 / 8);
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            break;
        }
        case kType:
            InjectKey(0x0D, 'W', 0, true);
            InjectKey(0x0D, 'W', 0, false);
            break;
        case kSave:
            gCheck->png = gCheck->folder + "/vectors.png";
            // An earlier run's file is removed, so a file found afterwards comes from this save.
            std::remove(gCheck->png.c_str());
            check_pick_menu(gCheck->answers, "File", "Save As...");
            gCheck->answers->SaveAs(gCheck->png);
            // Saving a layered document as a flat picture is confirmed.
            gCheck->answers->PressButton(AskKind::Alert, 1);
            break;
        default: break;
    }
}

// Compares channel by channel and allows a difference of 6 in each, ignoring the top byte: 04AC02
// is near 00B000, 07B000 is not.
bool near(UInt32 a, UInt32 b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6) return false;
    return true;
}

std::string hex(UInt32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(v & 0xFFFFFF));
    return text;
}

int count_kind(canvas* doc, short kind) {
    int n = 0;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item()) n += c->kind == kind;
    return n;
}

// True as soon as one shape still holds a fill or stroke raster; used after the save, when none
// should be left.
bool rasters_left(canvas* doc) {
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (c->kind == kCruiserShape && (static_cast<shape*>(c)->fill_raster || static_cast<shape*>(c)->stroke_raster))
            return true;
    return false;
}

// A single grab serves both the PNG and the tests of a step, so the stored picture is the one that
// was judged.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels s;
    if (!GrabScreen(&s)) return "no screen grab";
    WritePixelsPNG(s, png);
    const Places p = places(doc);
    std::string out;
    auto at = [&](const char* what, int x, int y, UInt32 want) {
        const UInt32 got = check_unhidden_pixel(s, doc, x, y);
        check_need(out, near(got, want), std::string(what) + " shows " + hex(got) + ", not " + hex(want));
    };
    switch (step) {
        case kGroup:
            at("the group's layer", p.left_x, p.mid_y, kBlue);
            at("the group's layer right of the middle", p.right_x, p.mid_y, kBlue);
            at("the red layer", p.corner, p.corner, kRed);
            break;
        case kMask:
            at("the group's unmasked half", p.left_x, p.mid_y, kBlue);
            // The red layer must come through where the mask hides the blue one.
            at("the group's masked half", p.right_x, p.mid_y, kRed);
            at("the red layer", p.corner, p.corner, kRed);
            break;
        case kShapeTool:
            check_need(out, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 13, "the rectangle tool is not current");
            break;
        case kShapeDrag:
            check_need(out, count_kind(doc, kCruiserShape) == 1, "no shape layer");
            at("the rectangle", p.shape_x, p.shape_y, kGreen);
            break;
        case kTextTool:
            check_need(out, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 15, "the text tool is not current");
            break;
        case kTextClick: check_need(out, count_kind(doc, kCruiserText) == 1, "no text layer"); break;
        case kType: {
            // Dark ink among the red where the letter stands.
            int ink = 0;
            // Looks at 45 by 40 pixels round the click, from 30 above it to 10 below. The ground
            // has red at FF, so a red below 80 is ink; a hidden place reads FFFFFFFF, which shifts
            // to FFFF and is not counted.
            for (int y = doc->height * 7 / 8 - 30; y < doc->height * 7 / 8 + 10; ++y)
                for (int x = doc->width * 3 / 4 - 5; x < doc->width * 3 / 4 + 40; ++x)
                    ink += (check_unhidden_pixel(s, doc, x, y) >> 16) < 0x80;
            check_need(out, ink > 10, "no ink of the letter on the screen");
            break;
        }
        case kSave: {
            short w = 0, h = 0;
            std::vector<UInt32> file;
            // The size is tested along with the read because the indexing below relies on it.
            if (read_image_file(gCheck->png, 16382, w, h, file) != kImageReadNoErr || w != doc->width ||
                h != doc->height) {
                check_need(out, false, "no PNG file of the document's size");
                break;
            }
            // Every fourth pixel of the file against the window, which shows the picture 1:1,
            // right of the palette drawer's tab over the window's left edge.
            int differ = 0, compared = 0;
            for (int y = 0; y < h; y += 4)
                for (int x = 60; x < w; x += 4) {
                    const UInt32 on_screen = check_unhidden_pixel(s, doc, x, y);
                    // This value marks a place that is covered on the screen, which says nothing
                    // about the file.
                    if (on_screen == 0xFFFFFFFFu) continue;
                    ++compared;
                    differ += !near(on_screen, file[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF);
                }
            check_say("the file differs from the window at " + std::to_string(differ) + " of " +
                      std::to_string(compared) + " places");
            // The frames and handles drawn round the current layers aside.
            check_need(out, compared > 100 && differ * 100 <= compared, "the file is not what the window shows");
            // Known colours are tested in the file as well, since a file and a window that are
            // wrong alike would agree with each other.
            auto in_file = [&](const char* what, int x, int y, UInt32 want) {
                const UInt32 got = file[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
                check_need(out, near(got, want), std::string(what) + " in the file is " + hex(got));
            };
            in_file("the rectangle", p.shape_x, p.shape_y, kGreen);
            in_file("the group's unmasked half", p.left_x, p.mid_y, kBlue);
            in_file("the group's masked half", p.right_x, p.mid_y, kRed);
            check_need(out, !rasters_left(doc), "a shape kept its temporary raster");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "render cache"); }

const CheckSteps kSteps{"render-cache", kSaid, kStepCount, run_action, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The state is static because at_wait goes on using it after this returns.
void start_render_cache_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool render_cache_check_started() { return gCheck != nullptr; }
// Needs the last step reached as well as no failure on the way.
bool render_cache_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
