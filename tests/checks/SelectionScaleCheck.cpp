/*
 * Scales a rectangle selection to half its size through the menu and its dialog, commits it, and
 * checks that the hole left behind is pure paper and that the pixels just around it are unaltered.
 * run_action performs a step and unseen judges it, with the Check object carrying the pixels,
 * flatness map and hole that were taken before the scale; judged needs all three, so the steps
 * cannot change places. The same judgement is made on the committed document and again on a copy
 * of the saved PNG file. Bands of brown running across the selection's sides make a wrongly
 * coloured edge pixel stand out.
 */
#include "tests/checks/SelectionScaleCheck.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/events/KeyCodes.h"
#include "tests/checks/CheckSupport.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/TransformTool.h"

namespace {

// The order is that of the run and also of the sentences in kSaid, which these values index.
enum { kNew, kPaint, kImpasto, kSelect, kScale, kCommit, kSave, kOpen, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "brown bands lie across the Canvas",
    "a Broad Impasto stroke crosses the bands",
    "a drag with the rectangle selection tool selected a rectangle across the bands",
    "Effects > Orientation > Scale... with 50 and OK showed the selection at half its size",
    "Enter committed the scale: the hole is paper to its edges and the pixels around it are as they were",
    "File > Save As saved the document as a PNG file",
    "File > Open opened a copy of the PNG file, its hole paper to its edges and the pixels around it as they were",
};

// The top byte is zero because pixels() clears it in what these colours are compared with.
constexpr UInt32 kPaper = 0x00FFFFFF, kLight = 0x00C8A078, kDark = 0x00805838;
// The drag, in document pixels: it crosses the bands and the paper between them.
constexpr int kLeft = 70, kTop = 50, kRight = 231, kBottom = 171;

struct Check : CheckProgress {
    // The first is read after the stroke and before the selection is dragged; it is what the ring
    // around the hole is compared with.
    std::vector<UInt32> before, committed;
    // Whether a pixel and those around it were flat before the scale: where the stroke's relief
    // is cut by the hole, the light shows its edge, as it should.
    std::vector<bool> flat;
    // The selection's rectangle as it stood before the scale; its right and bottom are the first
    // column and row outside the hole.
    Rect hole{0, 0, 0, 0};
    // The size that before and flat were taken at, which is needed to index them.
    int width = 0, height = 0;
};
Check* gCheck = nullptr;

std::string file(const char* name) { return gCheck->folder + "/" + name; }

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("selection scale check: " + why);
}

// Reads the document row after row into one array, so pixel (x, y) is at y * width + x: in a
// document 600 wide, (70, 50) is at 30070.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
    // Only the three colour bytes are compared; paint leaves the top byte as it finds it, so it
    // could differ from the constants.
    for (UInt32& p : out) p &= 0x00FFFFFF;
    return out;
}

// Bands of two browns across the Canvas, paper between them.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        // The pattern repeats each 40 rows: 0 to 11 light, 12 to 23 dark, 24 to 39 paper. The
        // drag's top row 50 gives 10 and its bottom row 171 gives 11, so both ends lie in a light
        // band, where paper is easily told from what was there.
        const int band = y % 40;
        const UInt32 c = band < 12 ? kLight : band < 24 ? kDark : kPaper;
        for (UInt32& p : row) p = (p & 0xFF000000u) | c;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The rows were written straight into the pixel buffer, so the document has to be told that
    // its picture is out of date.
    doc->Invalidate();
}

// What a document's pixels show against what they should after the scale: the hole (the
// selection less the half-size picture at its middle, with two pixels' slack around that for its
// smoothing) paper, the ring of pixels around the hole as before, where the Canvas was flat
// before. "" when so.
std::string judged(const std::vector<UInt32>& now, int width, int height) {
    const Check& c = *gCheck;
    // Tested first, because the loops index now and the kept arrays with the same width.
    if (now.size() != c.before.size() || width != c.width || height != c.height) return "a document of another size";
    const Rect& h = c.hole;
    const int w = h.right - h.left, t = h.bottom - h.top;
    // The part left unjudged, its far edges rounded up before the slack. For a hole of 161 by 121
    // at (70, 50), it covers columns 108 to 192 and rows 78 to 142.
    const Rect half{short(h.top + t / 4 - 2), short(h.left + w / 4 - 2), short(h.top + (3 * t + 3) / 4 + 2),
                    short(h.left + (3 * w + 3) / 4 + 2)};
    std::string out;
    int wrong = 0;
    auto at = [&](const std::vector<UInt32>& v, int x, int y) { return v[size_t(y) * size_t(width) + size_t(x)]; };
    auto note = [&](int x, int y, UInt32 is, UInt32 should) {
        // Each wrong pixel is counted, but only the first six are spelled out, to keep the message
        // readable.
        if (++wrong > 6) return;
        out += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + check_hex(is) + " not " + check_hex(should) + ";";
    };
    // Starts one pixel before the hole and includes bottom and right themselves, which lie just
    // outside it, so the ring is one pixel wide on all four sides.
    for (int y = h.top - 1; y <= h.bottom; ++y)
        for (int x = h.left - 1; x <= h.right; ++x) {
            // A hole at the document's border has part of its ring outside the document.
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const bool inside = x >= h.left && x < h.right && y >= h.top && y < h.bottom;
            const bool picture = x >= half.left && x < half.right && y >= half.top && y < half.bottom;
            if (picture || !c.flat[size_t(y) * size_t(width) + size_t(x)]) continue;
            const UInt32 should = inside ? kPaper : at(c.before, x, y);
            if (at(now, x, y) != should) note(x, y, at(now, x, y), should);
        }
    if (wrong) out = std::to_string(wrong) + " pixels of the hole or around it wrong:" + out;
    return out;
}

void run_action(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint: paint(doc); break;
        case kImpasto:
            check_choose(c, "selection scale", "Impasto", "Broad Impasto");
            // The stroke runs along row 110 from column 40 to 261, 30 pixels past the drag on
            // either side, so its relief crosses both side edges of the hole.
            check_pen_line(doc, kLeft - 30, (kTop + kBottom) / 2, kRight + 30, (kTop + kBottom) / 2);
            break;
        case kSelect: {
            c.before = pixels(doc);
            c.width = doc->width;
            c.height = doc->height;
            // Filled with the flat height first, so that a document without a depth buffer counts
            // as flat throughout.
            std::vector<UInt32> depth(size_t(c.width) * size_t(c.height), Zoziruva::kFlatHeight);
            if (doc->dd.valid())
                for (short y = 0; y < doc->height; ++y)
                    RIP_pb_get(doc->dd, y, 0, doc->width, depth.data() + size_t(y) * size_t(c.width));
            c.flat.assign(depth.size(), true);
            // A pixel stays flat only if its whole 3 by 3 neighbourhood is at the flat height, so
            // one raised pixel takes up to nine out of the comparison. Neighbours beyond the
            // border are passed over.
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int u = x + dx, v = y + dy;
                            if (u < 0 || v < 0 || u >= c.width || v >= c.height) continue;
                            if ((depth[size_t(v) * size_t(c.width) + size_t(u)] & 0x00FFFFFFu) != Zoziruva::kFlatHeight)
                                c.flat[size_t(y) * size_t(c.width) + size_t(x)] = false;
                        }
            execute_command("Toolbox|Rectangular_Selection", CMDParams(0, 0, true));
            check_drag(doc, kLeft, kTop, kRight, kBottom);
            break;
        }
        case kScale:
            // Taken before the dialog is opened, so that it is the rectangle the pixels are lifted
            // from, whatever selection_rect holds later.
            c.hole = doc->selection_rect;
            if (!check_pick_menu(c.answers, "Effects", std::vector<std::string>{"Orientation", "Scale..."})) fail("no Effects menu");
            c.answers->Then(TypedAnswer({{3, "50"}}, 1, {3}));
            break;
        case kCommit: check_key(kVK_Return, '\r'); break;
        case kSave:
            c.committed = pixels(doc);
            // A file left by an earlier run is removed, or the later test that it exists would
            // pass without a save.
            std::remove(file("scaled.png").c_str());
            if (!check_pick_menu(c.answers, "File", "Save As...")) fail("no File menu");
            c.answers->SaveAs(file("scaled.png"));
            break;
        case kOpen: {
            // A copy: the saved file is the open document's, which opening would bring forward.
            std::error_code ec;
            // Without overwrite_existing, a copy from an earlier run would make this fail and the
            // old picture would be the one opened.
            std::filesystem::copy_file(file("scaled.png"), file("scaled-copy.png"),
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (!check_pick_menu(c.answers, "File", "Open...")) fail("no File menu");
            c.answers->OpenFiles({file("scaled-copy.png")});
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    Check& c = *gCheck;
    std::string out;
    using namespace Vexlo::Lumivar::Tools;
    switch (step) {
        case kPaint:
            // The drag's corners are fixed, so the document must be at least 252 by 192 for the
            // rectangle and the ring around it to lie inside.
            check_need(out, doc->width > kRight + 20 && doc->height > kBottom + 20, "the document is too small for the check");
            break;
        case kImpasto:
            // Without depth there would be no relief for the hole to cut, and the stroke would
            // have tested nothing.
            check_need(out, doc->dd.valid(), "the Canvas has no depth");
            break;
        case kSelect: {
            const Rect& r = doc->selection_rect;
            char text[120];
            std::snprintf(text, sizeof text, "  the selection's rectangle: %d, %d to %d, %d", r.left, r.top, r.right, r.bottom);
            check_say(text);
            check_need(out, is_selection(doc, nullptr), "nothing is selected");
            // Each edge may be off by two pixels; the later steps use the rectangle the document
            // really holds, not the drag's constants.
            check_need(out, std::abs(r.left - kLeft) <= 2 && std::abs(r.top - kTop) <= 2 && std::abs(r.right - kRight) <= 2 &&
                                std::abs(r.bottom - kBottom) <= 2,
                       "the selection is not the rectangle dragged");
            break;
        }
        case kScale: {
            // The cast is tried only while the transform tool is current. A null t counts as no
            // pending scale, so it fails this step.
            CTransformTool* t = CToolSelector::CurrentTool() == kTransformTool
                                    ? dynamic_cast<CTransformTool*>(CToolSelector::GetCurrentTool())
                                    : nullptr;
            check_need(out, t && t->isDirty(), "the Scale dialog left no scale pending");
            break;
        }
        case kCommit: {
            CTransformTool* t = CToolSelector::CurrentTool() == kTransformTool
                                    ? dynamic_cast<CTransformTool*>(CToolSelector::GetCurrentTool())
                                    : nullptr;
            // Here a null t passes, unlike in the step before: if another tool is current, no
            // scale is pending in it.
            check_need(out, !t || !t->isDirty(), "Enter left the scale pending");
            const std::string wrong = judged(pixels(doc), doc->width, doc->height);
            check_need(out, wrong.empty(), "in the document " + wrong);
            // The screen shows the hole's top row and the column right of it as the document
            // holds them: paper, and the bands.
            int lit = 0;
            const Rect& h = c.hole;
            // The row's first and last pixels are left out, so that the hole's corners do not
            // count.
            for (int x = h.left + 1; x < h.right - 1; ++x)
                if (!check_near(check_shown_pixel(screen, doc, x, h.top, kPaper), kPaper, 3)) ++lit;
            // The column h.right is the first outside the hole, so it is compared with the old
            // pixels, and only where these were flat. Indexing it relies on the document reaching
            // past the selection, which the paint step asks for.
            for (int y = h.top + 1; y < h.bottom - 1; ++y)
                if (c.flat[size_t(y) * size_t(c.width) + size_t(h.right)] &&
                    !check_near(check_shown_pixel(screen, doc, h.right, y, 0), c.before[size_t(y) * size_t(c.width) + size_t(h.right)], 3))
                    ++lit;
            check_need(out, lit == 0, "the screen shows " + std::to_string(lit) + " pixels of a line along the hole's top or right edge");
            break;
        }
        case kSave:
            check_need(out, std::filesystem::exists(file("scaled.png")), "no file was saved");
            break;
        case kOpen: {
            check_need(out, doc && std::string(doc->getFileName().StrGet()) == "scaled-copy.png",
                       "the document is not the copy opened");
            // Leaves before doc is used, as a null doc has already put its message in out.
            if (!out.empty()) break;
            const std::string wrong = judged(pixels(doc), doc->width, doc->height);
            check_need(out, wrong.empty(), "in the file " + wrong);
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "selection scale"); }

const CheckSteps kSteps{"selection-scale", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_selection_scale_check(const std::string& folder) {
    // The object has to outlive this call, since at_wait reaches it through gCheck at each later
    // wait; hence the assignment before check_begin.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// A run that stopped partway does not count as passed, even with no failure noted.
bool selection_scale_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
