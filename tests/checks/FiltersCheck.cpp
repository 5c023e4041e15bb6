/*
 * Works the program's filter dialogs by injected input and judges their previews and results
 * against slow, plain reference sums made here. at_wait hands the main loop's waits to the shared
 * step runner with run, which starts a step, and unseen, which judges it. While a filter's dialog
 * is up, the timer callback drive goes through that step's stages instead. They all share the
 * state behind gCheck, and the references read gSource and gDisc, so a step has to copy its source
 * pixels before the filter can change them. The steps lean on what earlier ones left and must keep
 * their order.
 */
#include "tests/checks/FiltersCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values are the order of the steps and the index into kSaid, so the two lists must change
// together. kStepCount is also the step number that filters_check_passed takes as the end.
enum { kNew, kPaint, kSoften, kUndo, kReplay, kSharpen, kHighpass, kLayer, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted",
    ("Effects > Focus > Soften showed its dialog; its live preview matched the square kernel, then the disc "
     "after a click on Circular and after a click on the radius slider; OK softened the picture as the disc "
     "reference does"),
    "Edit > Undo put the picture back",
    "the recording played back gave the same pixels",
    "Sharpen with the square kernels sharpened the rectangle selected as the reference does and left the rest",
    "Highpass with the disc high-passed the selected channel as the reference does and left the colours",
    "Soften on a layer softened its pixels as the reference does and left the canvas",
};

enum : short { kSquareItem = 5, kCircularItem = 6, kAmountItem = 4 };

// One step's dialog, driven from a timer: its stages look at the preview against a reference
// and click; the last presses OK.
struct Stage {
    const char* what;
    // The reference of a pixel at (x, y) of the previewed picture, as the preview shows it.
    UInt32 (*reference)(int x, int y);
    short click;  // the item clicked after the look (0: none, 1: OK)
    double at = 0.5;  // where along the item the click lands
    float radius = 0;  // of the disc the reference sums; below 0 the dialog's radius
};

// The state that run, drive and unseen pass to one another. The steps outlive a single call, so
// whatever a later judgement needs is kept here.
struct Check : CheckProgress {
    CheckRecording recording;
    // before is the document ahead of a filter, for undo and for the pixels that must stay; after
    // is the softened document, which the replay has to give again.
    std::vector<UInt32> before, after;
    std::vector<UInt8> mask_before;
    EventLoopTimerRef timer = nullptr;
    // fires counts timer ticks since the present stage began, not since the dialog opened; stage
    // is the index into stages.
    int fires = 0, stage = 0;
    // Not owned. Null tells drive that it has nothing to do.
    const std::vector<Stage>* stages = nullptr;
    std::vector<std::string> looked;  // what each stage saw
    // Counts stages that failed their look, not pixels.
    int misses = 0;
    // Taken just before OK is clicked, while the dialog is still on the screen; unseen writes it
    // out later.
    ScreenPixels grab;
    bool grabbed = false;
    bool dialog_seen = false;
    float slider_amount = 0;
    layer* layer_made = nullptr;
    std::vector<UInt32> on_document;  // the document's pixels as OK was pressed
};
Check* gCheck = nullptr;

// Marks the whole check as failed but does not stop it; the caller decides whether to go on.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("filters check: " + why);
}

// --- The pictures and their plain references

int gW = 0, gH = 0;
// A copy, so the references still see the unfiltered pixels after the document or layer has
// changed.
std::vector<UInt32> gSource;  // the pixels the reference reads, gW x gH

// Packs the rows without padding: pixel (x, y) is at y * width + x, the layout that at, compare
// and the whole-picture comparisons rely on.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// Call this before the filter runs; afterwards the references would be worked out from pixels
// already filtered.
void use_source(picture* p) {
    gW = p->width;
    gH = p->height;
    gSource = pixels(p);
}

// Row and column are clamped separately, which repeats the edges: at(-3, 5) reads (0, 5), and
// at(gW, gH) reads the last pixel of the last row.
UInt32 at(int x, int y) { return gSource[size_t(std::clamp(y, 0, gH - 1)) * size_t(gW) + size_t(std::clamp(x, 0, gW - 1))]; }

// [1 2 1] / 4 down and across, each byte rounded, the edges repeated; byte 3 the pixel's own.
UInt32 mix(UInt32 a, UInt32 b, UInt32 c) {
    // The + 2 rounds to nearest: bytes 10, 20 and 41 give (10 + 40 + 41 + 2) >> 2 = 23, for a true
    // 22.75.
    UInt32 out = b & 0xFF000000u;
    for (int k = 0; k < 24; k += 8) out |= (((a >> k & 0xFF) + 2 * (b >> k & 0xFF) + (c >> k & 0xFF) + 2) >> 2) << k;
    return out;
}
// Goes down the three columns first and then across their results. Both passes round, so swapping
// them could change a byte by one and break the exact comparison.
UInt32 binomial(int x, int y) {
    auto down = [](int cx, int cy) { return mix(at(cx, cy - 1), at(cx, cy), at(cx, cy + 1)); };
    return mix(down(x - 1, y), down(x, y), down(x + 1, y));
}

// The disc of radius r row by row: the offsets floor(-sqrt(r^2 - y^2)) ... floor(sqrt(r^2 - y^2)).
struct Disc {
    // rows[k] belongs to the row offset k - J, and n is the number of pixels in all the rows, the
    // divisor of the mean.
    int J = 0;
    std::vector<std::pair<int, int>> rows;  // (first, last) for y = -J ... J
    long n = 0;
};
// The floor on both ends makes rows lopsided when the root is not whole. For r = 2, row 0 runs -2
// to 2, rows -1 and 1 have root 1.73 and run -2 to 1, and rows -2 and 2 hold one pixel: n = 5 + 4
// + 4 + 1 + 1 = 15.
Disc disc(float r) {
    Disc d;
    d.J = int(std::floor(r));
    for (int y = -d.J; y <= d.J; ++y) {
        const float s = r * r - float(y * y);
        const float root = std::sqrt(std::max(s, 0.0f));
        d.rows.emplace_back(int(std::floor(-root)), int(std::floor(root)));
        d.n += int(std::floor(root)) - int(std::floor(-root)) + 1;
    }
    return d;
}
// Has to be filled by disc() before a disc reference is called: as it starts out it has no rows,
// and n = 0 would be the divisor.
Disc gDisc;

// The rounded mean of the disc around (x, y) of the bytes value() takes from each word.
template <class Value>
long disc_mean(int x, int y, Value value) {
    // Reads n pixels for one mean, which is why the comparisons of whole pictures with a disc look
    // at a part of the pixels.
    long sum = 0;
    for (int k = 0; k <= 2 * gDisc.J; ++k)
        for (int dx = gDisc.rows[size_t(k)].first; dx <= gDisc.rows[size_t(k)].second; ++dx)
            sum += value(at(x + dx, y - gDisc.J + k));
    // Adding half of n rounds to nearest, as the sum is not negative: with n = 15 a sum of 112
    // gives 119 / 15 = 7 and a sum of 113 gives 120 / 15 = 8.
    return (sum + gDisc.n / 2) / gDisc.n;
}
UInt32 disc_soften(int x, int y) {
    UInt32 out = at(x, y) & 0xFF000000u;
    for (int k = 0; k < 24; k += 8) out |= UInt32(disc_mean(x, y, [k](UInt32 w) { return long(w >> k & 0xFF); })) << k;
    return out;
}
// Sharpen at strength 1 both ways: twice the distance from the blur.
UInt32 square_sharpen(int x, int y) {
    // Each colour byte becomes 2 * original - blur, held to a byte: 200 with blur 180 gives 220,
    // 250 with blur 230 gives 270 and so 255, 10 with blur 30 gives 0.
    const UInt32 o = at(x, y), b = binomial(x, y);
    UInt32 out = o & 0xFF000000u;
    for (int k = 0; k < 24; k += 8)
        out |= UInt32(std::clamp(2 * int(o >> k & 0xFF) - int(b >> k & 0xFF), 0, 255)) << k;
    return out;
}
// A channel's values in byte 0 of the source; the preview shows them as grey.
UInt32 disc_highpass_grey(int x, int y) {
    // A value equal to its surroundings becomes 128. With a mean of 190, 210 gives 148; with a
    // mean of 180, 40 gives -12, held to 0.
    const long v = std::clamp(long(at(x, y) & 0xFF) - disc_mean(x, y, [](UInt32 w) { return long(w & 0xFF); }) + 128, 0L, 255L);
    // The multiplication copies the value into the three colour bytes, 0x94 becoming 0x949494, and
    // leaves byte 3 at zero.
    return UInt32(v) * 0x010101u;
}

// --- The dialogs

void pick(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Effects", path)) fail("no Effects menu in the menu bar");
}

// Gives a point in screen coordinates, halfway down the item and the fraction along of its width:
// 0.3 of a box from 100 to 200 is 130.
Point item_point(DialogRef d, short item, double along) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // LocalToGlobal works from the current port, so the dialog's port is set for it and the former
    // one put back.
    SetPortDialogPort(d);
    Point p{short((box.top + box.bottom) / 2), short(box.left + (box.right - box.left) * along)};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// Shown preview pixels (those wholly selected) that are not the reference; how many were looked at.
int preview_misses(UInt32 (*reference)(int, int), int* checked) {
    // Returns -1 with nothing checked when there is no preview to read; drive counts any result
    // but 0 as a miss.
    const PreviewState s = preview_state();
    *checked = 0;
    if (!s.shown) return -1;
    Rect visible;
    picture* p = nullptr;
    preview_clip_rect(&p, &visible, false);
    if (!p) return -1;
    int misses = 0;
    for (int y = 0; y < s.rows && visible.top + y < visible.bottom; ++y)
        for (int x = 0; x < s.columns && visible.left + x < visible.right; ++x) {
            // The preview starts at the visible rectangle's corner, so its column 3 with
            // visible.left at 40 is column 43 of the picture, the coordinate the reference needs.
            const int px = visible.left + x, py = visible.top + y;
            // In a document's pixels a nonzero byte 3 marks a pixel not wholly selected, where the
            // preview may differ from the plain reference.
            if (p->is_document && (at(px, py) >> 24) != 0) continue;
            ++*checked;
            misses += (s.shown[size_t(y) * size_t(s.columns) + size_t(x)] & 0xFFFFFF) != (reference(px, py) & 0xFFFFFF);
        }
    return misses;
}

// The timer goes on firing when no dialog is up, and those ticks do nothing. Otherwise one tick
// does at most one stage: look, click, move on.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d || !c.stages) return;
    // At two sixtieths of a second a tick, 900 ticks are 30 seconds for a stage. The count also
    // runs on after the last stage, so a dialog that stays up after OK ends here too. Item 2, by
    // custom Cancel, is clicked so that the dialog does not hold up the program.
    if (++c.fires > 900) {
        fail("the dialog's stages did not finish");
        c.stages = nullptr;
        check_click(item_point(d, 2, 0.5));
        return;
    }
    // Twelve ticks, about 0.4 seconds, give the dialog time to take the last click and redraw its
    // preview before the look.
    if (!preview_shown() || c.fires < 12 || c.stage >= int(c.stages->size())) return;
    const Stage& s = (*c.stages)[size_t(c.stage)];
    c.dialog_seen = true;
    // Kept for unseen, which has to sum the result with the very radius the dialog had at OK.
    if (s.radius < 0) c.slider_amount = amount;  // the radius the slider was set to
    // Set before the look, since the disc references read gDisc. A radius of 0 leaves it alone,
    // for stages whose reference needs no disc.
    if (s.radius) gDisc = disc(s.radius < 0 ? amount : s.radius);
    // What the document itself shows while the dialog is still open.
    if (s.click == 1) c.on_document = pixels(check_document());
    if (s.reference) {
        int checked = 0;
        const int misses = preview_misses(s.reference, &checked);
        char text[200];
        std::snprintf(text, sizeof text, "%s: %d of %d preview pixels differ from the reference (radius %.2f)", s.what,
                      misses, checked, double(amount));
        c.looked.push_back(text);
        // Fewer than 100 pixels looked at counts as a miss, so an empty or wholly skipped preview
        // cannot pass for a match.
        if (misses != 0 || checked < 100) c.misses += 1;
    }
    // The grab and the copy of the document come before this click, because OK ends the state they
    // are meant to record.
    if (s.click == 1) {
        c.grabbed = GrabScreen(&c.grab);
        check_click(item_point(d, 1, 0.5));
    } else if (s.click) {
        check_click(item_point(d, s.click, s.at));
    }
    // Moving on resets the tick count, so the next stage gets its own settling time and its own
    // time limit.
    ++c.stage;
    c.fires = 0;
}

// Keeps the pointer to the stages, so the list must outlive the dialog; the constant lists below
// do. The looks and misses of the dialog before are dropped here, so unseen must have judged them
// by now.
void start_dialog(const std::vector<Stage>* stages) {
    Check& c = *gCheck;
    c.stages = stages;
    c.stage = c.fires = 0;
    c.dialog_seen = false;
    c.looked.clear();
    c.misses = 0;
    c.grabbed = false;
    c.answers->AnswerByInput();
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// May be called again when the timer is already gone, as finish does after the steps that stop it
// themselves.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    gCheck->stages = nullptr;
}

// The soften's dialog: the square kernel at radius 2, the disc at 2 after Circular, then the
// disc at whatever radius the click on the slider gave, and OK.
const std::vector<Stage> kSoftenStages{
    {"the square kernel", binomial, kCircularItem},
    {"the disc", disc_soften, kAmountItem, 0.3, 2.0f},
    {"the disc at the slider's radius", disc_soften, 1, 0.5, -1.0f},
};
const std::vector<Stage> kSharpenStages{{"the square sharpen", square_sharpen, 1}};
// The radius 3 has to agree with the amount that run sets for this step, or the preview is
// compared with the wrong disc.
const std::vector<Stage> kHighpassStages{{"the disc high-pass of the channel", disc_highpass_grey, 1, 0.5, 3.0f}};
// With no reference the preview is not compared; the stage just grabs the screen and presses OK,
// and unseen judges the layer's pixels.
const std::vector<Stage> kLayerStages{{"the layer's dialog", nullptr, 1}};

// --- The steps

mask_entry* channel() { return get_scripted_mask(kMaskCanvasChannel, 1); }

// The middle half both ways, in the order top, left, bottom, right: 600 wide and 400 high gives
// 100, 150, 300, 450. run selects it and unseen compares over it, so both must get the same
// answer.
Rect selected(canvas* doc) {
    return {short(doc->height / 4), short(doc->width / 4), short(doc->height * 3 / 4), short(doc->width * 3 / 4)};
}

// The seed is fixed, so a document of a given size gets the same picture on every run.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    UInt32 seed = 17;
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Broad bands with noise over them, so that blurs and edges both show.
            const UInt32 band = UInt32(((x / 24 + y / 16) & 1) ? 0xC08040 : 0x3060A0);
            // The noise flips no more than the low five bits of a colour byte, so the bands stay
            // apart (0xC0 moves within 0xC0 to 0xDF), and byte 3 stays 0.
            row[size_t(x)] = band ^ (seed >> 8 & 0x1F1F1F);
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// Returns null when no picture could be made, with the document left as it was.
layer* add_layer(canvas* doc) {
    const Rect r{0, 0, doc->height, doc->width};
    layer* l = make_floating_picture(doc, &r, 0xFF000000u);
    if (!l) return nullptr;
    // The layer's pixels start at (data_left, data_top) within its own buffer. The negative origin
    // puts that pixel on the document's corner: with data_left 8, column 8 - 8 = 0.
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    l->bounds = r;
    l->opacity = 0xFFFF;
    l->name = TKVStringUTF8("Filtered");
    l->is_floating = 0;  // a layer of its own, not a floating selection
    doc->AppendChild(l);
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // The ramps wrap round, red going from 252 at x = 36 to 3 at x = 37, which gives the blur
        // sharp edges as well as slopes.
        for (short x = 0; x < doc->width; ++x) row[size_t(x)] = UInt32((x * 7) & 0xFF) << 16 | UInt32((y * 5) & 0xFF) << 8 | ((x ^ y) & 0xFF);
        RIP_pb_put(l->pd, short(y + l->data_top), l->data_left, doc->width, row.data());
    }
    doc->floating_picture = l;
    mask_list_reset();
    doc->Invalidate();
    return l;
}

// Starts a step and returns; a filter's dialog is then worked by drive, and the outcome is judged
// in unseen.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kSoften:
            // Both copies are taken before the menu pick, while the picture is still unfiltered.
            c.before = pixels(doc);
            use_source(doc);
            // Sets what the dialog opens with, 0 being the square kernel and 1 the disc, so the
            // first stage knows which reference applies whatever was used last.
            aperture_type = 0;
            amount = 2.0f;
            pick({"Focus", "Soften"});
            start_dialog(&kSoftenStages);
            break;
        case kUndo:
            stop_dialog_timer();
            // Has to come before the undo, as this is what the replayed recording is compared
            // with.
            c.after = pixels(doc);
            // Ended before the undo is picked, so that the recording holds the soften and not its
            // undoing.
            check_end_recording(c.recording, false);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kReplay:
            check_play_recording(
                c.recording, [](short token) { return token == kImageProcessorToken; },
                [](short, bool played) {
                    if (!played) fail("the filter's token did not play");
                });
            break;
        case kSharpen:
            check_end_recording(c.recording, true);
            // Selected before the pixels are read, because byte 3 of the copy must already show
            // the selection: preview_misses skips by it, and unseen compares whole words.
            if (!make_rect_selection(doc, selected(doc), 0, false)) fail("no rectangle selection");
            c.before = pixels(doc);
            use_source(doc);
            aperture_type = 0;
            amount = 2.0f;
            // Strengths of 1 are what square_sharpen's fixed 2 * original - blur stands for; other
            // values would need another reference.
            highlight = gshadow = 1.0f;
            sharpen_red = sharpen_green = sharpen_blue = 1;
            pick({"Focus", "Sharpen"});
            start_dialog(&kSharpenStages);
            break;
        case kHighpass: {
            stop_dialog_timer();
            // Drops the sharpen's rectangle, since the high-pass is compared over the whole
            // channel.
            do_selection_none(doc);
            do_new_mask();
            mask_entry* m = channel();
            if (!m || !m->mask) {
                fail("no new channel");
                break;
            }
            std::vector<UInt8> values(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                // Blocks 20 wide and 12 high of two values: (5, 5) gets 40 and (25, 5) gets 210.
                for (short x = 0; x < doc->width; ++x) values[size_t(x)] = ((x / 20 + y / 12) & 1) ? 210 : 40;
                RIP_pb_put_mask_packed(m->mask->pixels, y, 0, doc->width, values.data());
            }
            c.before = pixels(doc);
            // The reference reads the channel's values from byte 0.
            gW = doc->width;
            gH = doc->height;
            // The upper bytes stay 0, so preview_misses skips no pixel of the channel for its byte
            // 3.
            gSource.assign(size_t(gW) * size_t(gH), 0);
            c.mask_before.assign(gSource.size(), 0);
            for (short y = 0; y < doc->height; ++y) {
                // Reads the values back from the mask instead of reusing those written, so the
                // reference starts from what the channel really holds.
                get_mask_span_packed(m->mask, y, 0, doc->width, c.mask_before.data() + size_t(y) * size_t(gW));
                for (int x = 0; x < gW; ++x) gSource[size_t(y) * size_t(gW) + size_t(x)] = c.mask_before[size_t(y) * size_t(gW) + size_t(x)];
            }
            aperture_type = 1;
            amount = 3.0f;
            pick({"Esoterica", "Highpass..."});
            start_dialog(&kHighpassStages);
            break;
        }
        case kLayer:
            stop_dialog_timer();
            // Goes back from the channel to the canvas, as the last filter is meant for picture
            // pixels.
            select_mask(doc, get_scripted_mask(kMaskCanvas, 1));
            c.before = pixels(doc);
            c.layer_made = add_layer(doc);
            if (!c.layer_made) {
                fail("no layer could be made");
                break;
            }
            // From here gW and gH are the size of the layer's buffer, which need not be the
            // document's.
            use_source(c.layer_made);
            aperture_type = 0;
            amount = 2.0f;
            pick({"Focus", "Soften"});
            start_dialog(&kLayerStages);
            break;
        default: break;
    }
}

// The pictures' pixels against the reference at every pixel of area (every pixel outside it
// unchanged from was); the misses said.
std::string compare(const std::vector<UInt32>& now, const std::vector<UInt32>& was, const Rect& area, int step_x,
                    UInt32 (*reference)(int, int), int* wrong) {
    // now and was must both be gW x gH, the size of the present source. Pixels left out by the
    // thinning are in neither count.
    int in = 0, out = 0, bad = 0, moved = 0;
    for (int y = 0; y < gH; ++y)
        for (int x = 0; x < gW; ++x) {
            const size_t i = size_t(y) * size_t(gW) + size_t(x);
            const bool inside = y >= area.top && y < area.bottom && x >= area.left && x < area.right;
            if (inside) {
                // Thins along diagonals, so that all rows and columns still get looked at: with 5,
                // (3, 2) is compared and (4, 2) is not. With 1 nothing is left out.
                if ((x + y) % step_x) continue;
                ++in;
                // Compares the whole word, so byte 3 has to come through unchanged too, unlike in
                // the preview's look.
                bad += now[i] != reference(x, y);
            } else {
                ++out;
                moved += now[i] != was[i];
            }
        }
    *wrong = bad + moved;
    char text[200];
    std::snprintf(text, sizeof text, "%d pixels compared with the reference, %d differ; %d outside, %d changed", in, bad,
                  out, moved);
    return text;
}

// Judges a finished step. The needs that did not hold are gathered in out, which is returned after
// the step's screen picture is written.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("filters check: " + s); };
    int wrong = 0;
    switch (step) {
        case kSoften: {
            need(c.dialog_seen, "no dialog with its preview was seen");
            for (const std::string& s : c.looked) say(s);
            // The count of looks matters as well: a dialog that closed early would have no misses
            // but fewer than three looks.
            need(c.looked.size() == 3 && c.misses == 0, "the preview did not match its references");
            // The dialog opened at radius 2, so a value above 3 shows that the click on the slider
            // took effect.
            need(c.slider_amount > 3.0f, "the click on the slider did not move the radius");
            need(aperture_type == 1, "the click on Circular did not choose the disc");
            gDisc = disc(c.slider_amount);
            // The disc at a large radius is summed pixel by pixel here: every fifth pixel.
            const std::string s = compare(pixels(doc), c.before, Rect{0, 0, doc->height, doc->width}, 5, disc_soften, &wrong);
            say("Soften: " + s);
            need(wrong == 0, s);
            break;
        }
        case kUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kReplay: need(pixels(doc) == c.after, "the played recording gave other pixels"); break;
        case kSharpen: {
            need(c.dialog_seen, "no dialog was seen");
            for (const std::string& s : c.looked) say(s);
            need(c.misses == 0, "the preview did not match the reference");
            const std::string s = compare(pixels(doc), c.before, selected(doc), 1, square_sharpen, &wrong);
            say("Sharpen: " + s);
            need(wrong == 0, s);
            const std::vector<UInt32> now = pixels(doc);
            int shown = 0, off = 0;
            // shown counts pixels the document had already changed while the dialog was open, off
            // those that differ from the final ones. Together they check that the document itself
            // previews the filter and that OK keeps just those pixels.
            for (size_t k = 0; k < now.size() && k < c.on_document.size(); ++k) {
                shown += c.on_document[k] != c.before[k];
                off += c.on_document[k] != now[k];
            }
            const std::string d = "before OK the document showed " + std::to_string(shown) +
                                  " sharpened pixels, " + std::to_string(off) + " of them other than OK gave";
            say("Sharpen: " + d);
            need(c.on_document.size() == now.size() && shown > 0 && off == 0, d);
            break;
        }
        case kHighpass: {
            need(c.dialog_seen, "no dialog was seen");
            for (const std::string& s : c.looked) say(s);
            need(c.misses == 0, "the preview did not match the reference");
            need(pixels(doc) == c.before, "the colours changed");
            mask_entry* m = channel();
            if (!m || !m->mask) break;
            std::vector<UInt32> now(gSource.size());
            std::vector<UInt8> row(static_cast<size_t>(gW));
            for (short y = 0; y < gH; ++y) {
                get_mask_span_packed(m->mask, y, 0, short(gW), row.data());
                // Spread to grey because disc_highpass_grey gives its result in that form.
                for (int x = 0; x < gW; ++x) now[size_t(y) * size_t(gW) + size_t(x)] = UInt32(row[size_t(x)]) * 0x010101u;
            }
            // The area covers everything, so nothing lies outside and now can stand in for the
            // unused earlier pixels.
            const std::string s = compare(now, now, Rect{0, 0, short(gH), short(gW)}, 3, disc_highpass_grey, &wrong);
            say("Highpass: " + s);
            need(wrong == 0, s);
            break;
        }
        case kLayer: {
            need(c.dialog_seen, "no dialog was seen");
            need(pixels(doc) == c.before, "the canvas changed");
            layer* l = c.layer_made;
            if (!l) break;
            // In the layer's buffer coordinates: with data_left 8 and a document 600 wide it runs
            // from 8 to 608. Buffer pixels around it must stay as they were.
            const Rect area{l->data_top, l->data_left, short(l->data_top + doc->height), short(l->data_left + doc->width)};
            const std::string s = compare(pixels(l), gSource, area, 1, binomial, &wrong);
            say("the layer: " + s);
            need(wrong == 0, s);
            break;
        }
        default: break;
    }
    // The dialog is gone by now, so the grab drive took is written in place of a fresh one, and
    // the flag cleared so that it is used once.
    if (c.grabbed && (step == kSoften || step == kSharpen || step == kHighpass || step == kLayer)) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "filters");
}

const CheckSteps kSteps{"filters", kSaid, kStepCount, run, unseen, finish};

// Waits also come while a filter's dialog is up. Passing those on would let the steps move before
// the dialog was answered, so they are left to drive.
void at_wait(const EventRecord&) {
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

// The state is static because the timer and the later waits use it through gCheck long after this
// returns.
void start_filters_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check is started and until the last step is done, even if nothing has failed so
// far.
bool filters_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
