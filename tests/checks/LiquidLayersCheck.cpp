/*
 * Drives the Liquid Lens and Liquid Metal layers through their menus and dialogs with injected
 * input, then compares layer pixels, plug-in records and screen grabs with snapshots taken
 * earlier. For a step, run starts the action from a menu and unseen judges its result, returning
 * the failures as text. Steps that open a layer's dialog also start a plan: a repeating timer
 * calls drive, which works through numbered stages while the dialog is up, until end_plan removes
 * the timer. These parts share state through gCheck, and later steps rely on the layers, records
 * and saved file that earlier ones left.
 */
#include "tests/checks/LiquidLayersCheck.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/WindowMenu.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginBrushes.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order is the order of the scenario, and kSaid is indexed by the same values, so a new step
// needs its sentence at the same position. With kStepCount sizing the array, a sentence left out
// at the end would compile and leave a null pointer there.
enum { kNew, kPaint, kLens, kCancel, kMetal, kMetalCancel, kSave, kClose, kReopen, kRedraw, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted in a checkerboard",
    "Liquid Lens picked: its dialog, the twirl tool, a drag in the document twisting the picture, OK",
    "Layers > Options on the lens, another twirl, then Cancel",
    "Liquid Metal picked: its dialog, two clicks adding balls, the select tool dragging one, OK",
    "Layers > Options on the metal, the create tool dragging out a ball, Backspace, Raindrops, the map pop-up, the size slider dragged over a selected ball, then Cancel",
    "File > Save As saved the document natively",
    "File > Close closed it",
    "File > Open brought the lens back with its record",
    "Layers > Options on the reopened lens, the a key drawing it again from its field, then Cancel",
};

// Item numbers inside the two dialogs. They are not shared: Cancel is item 16 in the lens dialog
// and item 18 in the metal dialog, so a stage must use the set that belongs to its plan.
constexpr short kOK = 1, kCancelItem = 16, kTwirlItem = 12;
constexpr short kMetalOK = 1, kMetalRaindrops = 4, kMetalCancelItem = 18, kMetalCreate = 11, kMetalSelect = 12, kMetalToolName = 19;
constexpr short kMetalMap = 15, kMetalSize = 7;
// The twirl stroke crosses this centre, and the compared block reaches kBlock pixels to either
// side: x from 90 to 149 and y from 60 to 119, which makes 3600 pixels. The thresholds on changed
// pixels in drive are measured against that number.
constexpr int kCentreX = 120, kCentreY = 90, kBlock = 30;
// The two balls the clicks add, and where the drag takes the first.
constexpr int kBallAX = 50, kBallAY = 40, kBallBX = 110, kBallBY = 40, kMovedX = 50, kMovedY = 110;
// The ball the create tool drags out on the existing metal, Cancel then taking it away.
constexpr int kCreatedX = 140, kCreatedY = 110, kCreatedRadius = 14;
// Byte offset in the lens record at which its settings end and the tagged field begins.
constexpr size_t kLensRecord = 24;
// The select tool's band, dragged over an empty place and held there.
constexpr int kBandLeft = 140, kBandTop = 66, kBandRight = 180, kBandBottom = 96;

// Selects which script of stages drive follows. Twirl and TwirlCancel share one script and differ
// in the button pressed at the end and in a few grabs and checks.
enum class Plan { None, Twirl, TwirlCancel, Metal, MetalCancel, Redraw };

struct Check : CheckProgress {
    std::string unseen;
    // The plan and its stage decide what the next timer call does. fires counts the calls since
    // the stage began, so it serves both as the wait before acting and as the time limit.
    Plan plan = Plan::None;
    int stage = 0, fires = 0;
    bool dialog_seen = false;
    // Block snapshots, kept as baselines. before_drag is taken afresh before the twirl stroke,
    // before Raindrops and before the map change, so its meaning depends on the stage.
    // before_options spans the lens's Cancel step, and before_save must outlive closing the
    // document, because the reopened lens is compared with it.
    std::vector<UInt32> before_drag, before_options, before_save;
    size_t twisted = 0;
    std::vector<UInt8> record, metal_record;
    std::vector<UInt32> metal_field;
    std::string tool_shown;
    bool metal_added = false, metal_moved = false;
    // Counts of metal pixels about the selected ball, before the slider is pressed and while it is
    // held. They are -1 when there is no metal layer, which makes the growth test fail.
    long size_before = -1, size_held = -1;
    Point size_press{0, 0};
    // The screen as it stood before the select tool's band was begun, compared both while the band
    // is held and after its release.
    ScreenPixels band_before;
};
Check* gCheck = nullptr;
EventLoopTimerRef g_timer = nullptr;

// Failures gather in gCheck->unseen, which run clears at the start of a step and unseen returns at
// its end. A failure found by drive during the dialog therefore counts against the step that
// opened it.
void need(bool ok, const std::string& what) { check_need(gCheck->unseen, ok, what); }

// The brush suite's stroke loop watched: every stroke a plug-in runs through track and the points
// it hands on are counted, then passed to the plug-in's own procedures.
struct TrackWatch {
    // The suite's own procedure, kept so that the wrapper can still run the stroke. The two
    // callbacks below it belong to the stroke most recently started.
    decltype(AIBrushSuite::track) real = nullptr;
    TrackFirstPointProc first = nullptr;
    TrackNextPointProc next = nullptr;
    int strokes = 0, points = 0;
};
TrackWatch g_track;

// The counting lambdas have to turn into plain function pointers, so they cannot capture and must
// find the plug-in's callbacks in g_track. That holds for one stroke at a time: a nested stroke
// would replace the outer one's callbacks. A null callback is passed on as null, so the real track
// still sees which ones the plug-in left out.
SInt32 watched_track(const void* event, void* document, TrackFirstPointProc first, TrackNextPointProc next,
                    TrackEndProc end) {
    ++g_track.strokes;
    g_track.first = first;
    g_track.next = next;
    return g_track.real(
        event, document,
        first ? +[](BrushSavePnt* p, UInt16 m) { ++g_track.points, g_track.first(p, m); } : TrackFirstPointProc(nullptr),
        next ? +[](BrushSavePnt* p) { ++g_track.points, g_track.next(p); } : TrackNextPointProc(nullptr), end);
}

void watch_track() {
    auto* suite = const_cast<AIBrushSuite*>(zvtBrushInit());
    // Without the second test a repeated call would store watched_track as the real procedure, and
    // the wrapper would then call itself without end.
    if (!suite || suite->track == watched_track) return;
    g_track.real = suite->track;
    suite->track = watched_track;
}

// Gathers the plug-in layers in the iterator's order. The kind is tested before the cast, and an
// object whose kind says plug-in but whose type does not is left out. A null document gives an
// empty list.
std::vector<cruiser_plugin*> plugin_layers(canvas* doc) {
    std::vector<cruiser_plugin*> out;
    if (!doc) return out;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (c->kind == kCruiserPlugin)
            if (auto* p = dynamic_cast<cruiser_plugin*>(c)) out.push_back(p);
    return out;
}

// Copies the bytes out of the handle, so the snapshot stays valid when the layer is edited or its
// document is closed. A missing layer and an empty handle both give an empty vector, and two of
// those compare equal, so callers also test that the layer exists.
std::vector<UInt8> record_of(const cruiser_plugin* p) {
    if (!p || !p->plugin_data || !*p->plugin_data) return {};
    const auto* b = reinterpret_cast<const UInt8*>(*p->plugin_data);
    return std::vector<UInt8>(b, b + GetHandleSize(p->plugin_data));
}

// The lens or the metal, by its kind's identifier.
cruiser_plugin* liquid_layer(canvas* doc, bool metal) {
    const std::string wanted = metal ? "ZVT OKD Liquid Metal" : "ZVT OKD Liquid Lens";
    for (cruiser_plugin* p : plugin_layers(doc)) {
        const unsigned char* id = p->plugin_instance ? p->plugin_instance->identifier : nullptr;
        // The identifier is a Pascal string: its first byte is the length and the text starts at
        // the second, so it is rebuilt from that length before comparing. When several layers
        // match, the first one found is returned.
        if (id && std::string(reinterpret_cast<const char*>(id) + 1, id[0]) == wanted) return p;
    }
    return nullptr;
}

// A layer's own pixel at a document point: 0xTTRRGGBB, TT its transparency.
UInt32 pixel_at(cruiser* c, int x, int y) {
    auto* l = dynamic_cast<layer*>(c);
    // The starting value reads as fully transparent, so a null layer, or one without valid pixels,
    // counts as clear and not as metal. That is why tests with clear_at also ask for the layer
    // itself: without it, a lost layer would pass as an empty place.
    UInt32 p = 0xFFFFFFFFu;
    if (l && l->pd.valid()) RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &p);
    return p;
}
bool metal_at(cruiser* c, int x, int y) {
    // Metal means fully opaque and not pure black. A half-transparent edge pixel is neither metal
    // nor clear, so the test points lie at ball centres or well away from them.
    const UInt32 p = pixel_at(c, x, y);
    return (p >> 24) == 0 && (p & 0x00FFFFFFu) != 0;
}
bool clear_at(cruiser* c, int x, int y) { return (pixel_at(c, x, y) >> 24) == 0xFF; }

// A packed ball's centre: the record's big-endian floats after its 36-byte head.
bool ball_centre(const std::vector<UInt8>& r, size_t index, float& x, float& y) {
    // A ball takes 28 bytes, and its centre is the first two floats. Ball 0 starts at byte 36 and
    // ball 1 at byte 64, so reading ball 1 needs a record of at least 72 bytes; a shorter one
    // returns false and leaves x and y as they were.
    const size_t at = 36 + 28 * index;
    if (r.size() < at + 8) return false;
    auto be_float = [&](size_t o) {
        // The word is put together byte by byte, which gives the same value whatever the host's
        // byte order, and its bits are then copied into the float without a conversion.
        const UInt32 w = UInt32(r[o]) << 24 | UInt32(r[o + 1]) << 16 | UInt32(r[o + 2]) << 8 | r[o + 3];
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    };
    x = be_float(at);
    y = be_float(at + 4);
    return true;
}
// The count the record's head gives, when the record holds that many balls and the trailer.
size_t balls_in(const std::vector<UInt8>& r) {
    // This comes before the subtraction below, which is unsigned and would wrap to a huge size for
    // a record shorter than 40 bytes. The 40 is the 36-byte head and a 4-byte trailer. A 96-byte
    // record has room for (96 - 40) / 28 = 2 balls, so a count of 3 in its head gives 0.
    if (r.size() < 40) return 0;
    const size_t n = size_t(r[4]) << 24 | size_t(r[5]) << 16 | size_t(r[6]) << 8 | r[7];
    return n <= (r.size() - 40) / 28 ? n : 0;
}

// Every word of the metal's stored field, the first plane of its base picture.
std::vector<UInt32> field_of(cruiser_plugin* p) {
    std::vector<UInt32> out;
    picture* base = p ? p->plugin_picture : nullptr;
    if (!base || !base->pd.valid()) return out;
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
            UInt32 w = 0;
            RIP_pb_get(base->pd, short(y), short(x), 1, &w);
            out.push_back(w);
        }
    return out;
}

// The shown pixels along the band's outline that differ from an earlier grab.
size_t band_outline_changes(const ScreenPixels& before, const ScreenPixels& now, canvas* doc) {
    size_t n = 0;
    auto at = [&](int x, int y) {
        n += check_shown_pixel(before, doc, x, y, 0) != check_shown_pixel(now, doc, x, y, 0);
    };
    for (int x = kBandLeft; x <= kBandRight; ++x) at(x, kBandTop), at(x, kBandBottom);
    // The side columns leave out the corner rows, which the horizontal edges have already covered,
    // so a pixel counts once. The band gives 2 * 41 + 2 * 29 = 140 points, the same total that the
    // band stage works out for its outline.
    for (int y = kBandTop + 1; y < kBandBottom; ++y) at(kBandLeft, y), at(kBandRight, y);
    return n;
}

// Takes document coordinates and converts them to the screen at the moment of the call. The
// sample's last flag stays true for press and move and turns false on release, so a drag is one
// press, some moves and one release.
void inject_mouse(canvas* doc, MousePhase phase, int x, int y) {
    const Point g = check_global_point(doc, x, y);
    InjectMouseEvent(MouseSample{phase, double(g.h), double(g.v), 0, phase != kMouseRelease}, false);
}

// The lens's own pixels over a block about the drag's centre.
std::vector<UInt32> block_of(cruiser* c) {
    std::vector<UInt32> out;
    auto* l = dynamic_cast<layer*>(c);
    if (!l || !l->pd.valid()) return out;
    // Document coordinates are turned into the layer's own by taking off its origin, so the same
    // part of the picture is read even if the layer's origin has changed between two snapshots.
    for (int y = kCentreY - kBlock; y < kCentreY + kBlock; ++y)
        for (int x = kCentreX - kBlock; x < kCentreX + kBlock; ++x) {
            UInt32 p = 0;
            RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &p);
            out.push_back(p);
        }
    return out;
}

size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    // Snapshots of unequal length start from the longer length, so an absent one cannot pass as
    // equal: nothing against a full block gives 3600. Two empty snapshots give 0, which is why
    // callers put in 1 when the layer is gone and 0 differences would mean success.
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

// Raindrops fall until the button goes down: once they have covered a good part of the block
// about the centre (or after ten seconds), a press on the dialog's tool name (which does nothing
// there) stops them, from whichever loop pumps the window system; the release follows.
// The metal's pixels about a point.
long metal_about(cruiser* c, int cx, int cy) {
    // Counts over an 81 by 81 square, at most 6561 pixels. A ball's growth shows as a larger
    // count, without the check needing to know its exact outline.
    long n = 0;
    for (int y = cy - 40; y <= cy + 40; ++y)
        for (int x = cx - 40; x <= cx + 40; ++x) n += metal_at(c, x, y);
    return n;
}

Point g_rain_stop{0, 0};
int g_rain_steps = 0;
bool g_rain_pressed = false;
// Called repeatedly, this presses on one call and releases on the next, so the button is down for
// one interval in between. Returning false after the release ends the repetition.
bool stop_raindrops() {
    if (g_rain_pressed) {
        InjectMouse(kEventMouseUp, g_rain_stop.h, g_rain_stop.v);
        return false;
    }
    cruiser* metal = liquid_layer(check_document(), true);
    const size_t rained = metal ? differing(gCheck->before_drag, block_of(metal)) : 0;
    // 900 is a quarter of the 3600 pixels in the block. The step count bounds the wait even when
    // no metal layer is found, since rained then stays 0.
    if (++g_rain_steps >= 200 || rained > 900) {
        InjectMouse(kEventMouseDown, g_rain_stop.h, g_rain_stop.v);
        g_rain_pressed = true;
    }
    return true;
}

// Checkered in 4-pixel cells, so that a twist shows.
void paint_checks(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // The sum of the cell numbers decides the colour: at x 0, y 0 it is even and gives
            // 0xFF1E1EE1, and at x 4, y 0 it is odd and gives 0xFFDCDC23. Blue runs against red
            // and green, so neighbouring cells differ in all three channels.
            const UInt32 g = ((x / 4 + y / 4) & 1) ? 220 : 30;
            row[size_t(x)] = 0xFF000000u | (g << 16) | (g << 8) | (255 - g);
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// Gives null when no window is in front or the front one is hidden. The first stage of a plan
// waits on this until the dialog has come up.
DialogRef front_dialog() {
    WindowRef w = FrontWindow();
    return w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
}

void click_item(DialogRef d, short item) {
    const Rect r = check_dialog_item_box(d, item);
    check_click(Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
}

// Fills the caller's pixels as well as writing the picture, and some stages go on to compare those
// pixels. If the grab fails no file is written.
void grab(const std::string& name, ScreenPixels* screen) {
    if (GrabScreen(screen)) WritePixelsPNG(*screen, gCheck->folder + "/" + name + ".png");
}

std::string dialog_texts(DialogRef d) {
    std::string out;
    for (const std::string& s : DescribeDialogItems(d)) out += s + " | ";
    return out;
}

void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    // At two sixtieths of a second a call, 2000 calls are about 67 seconds for one stage. Most
    // stages set fires back to 0 as they finish, so the limit applies to the stage and not to the
    // whole plan.
    if (++c.fires > 2000 || !doc) {
        need(false, "the dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        if (DialogRef d = front_dialog()) click_item(d, kCancelItem);
        // Pushes the limit far away, so that with a document open the failure is not reported
        // again on the next call. A count this low also keeps the stages at their waiting tests,
        // so nothing more is pressed while the dialog closes.
        c.fires = -100000;
        return;
    }
    DialogRef d = front_dialog();
    cruiser* lens = liquid_layer(doc, false);
    ScreenPixels screen;
    if (c.plan == Plan::Redraw) {
        switch (c.stage) {
            case 0:
                if (!d || c.fires < 3) return;
                c.dialog_seen = true;
                // Key code 0 is the A key on a Mac keyboard; the code and the character are both
                // given.
                check_key(0, 'a');
                check_say("the a key was typed into the reopened lens's dialog");
                ++c.stage;
                c.fires = 0;
                return;
            case 1: {
                // A stage acts on the call whose count reaches its number: 15 calls of two
                // sixtieths of a second are half a second, which gives the dialog time to handle
                // the previous stage's input before its result is judged.
                if (c.fires < 15) return;
                grab("lens-reopened-redrawn", &screen);
                // The baseline was taken in kSave, before the document was closed, so a difference
                // of 0 means the twist was drawn again from what the file holds. A missing lens
                // counts as 1 difference and fails.
                const size_t off = lens ? differing(c.before_save, block_of(lens)) : 1;
                check_say("drawn again from its field, " + std::to_string(off) +
                          " of the lens's pixels differ from before saving");
                need(off == 0, "the reopened lens's field did not bring back its twist");
                if (off == 0) check_say("the reopened lens drew its twist again from its field");
                if (d) click_item(d, kCancelItem);
                ++c.stage;
                return;
            }
            default: return;
        }
    }
    if (c.plan == Plan::MetalCancel) {
        cruiser* metal = liquid_layer(doc, true);
        switch (c.stage) {
            case 0:
                if (!d || c.fires < 3) return;
                c.dialog_seen = true;
                click_item(d, kMetalCreate);
                ++c.stage;
                c.fires = 0;
                return;
            case 1:
                if (c.fires < 5) return;
                c.tool_shown = d ? GetDialogItemString(d, kMetalToolName) : "";
                need(c.tool_shown == "Tool: Create", "the create tool was not picked");
                // The line starts at the ball's centre and runs kCreatedRadius pixels to the
                // right, over a place where the metal has no ball.
                check_pen_line(doc, kCreatedX, kCreatedY, kCreatedX + kCreatedRadius, kCreatedY);
                check_say("a drag outwards from an empty place was injected with the create tool");
                ++c.stage;
                c.fires = 0;
                return;
            case 2: {
                if (c.fires < 20) return;
                grab("metal-created", &screen);
                const bool made = metal && metal_at(metal, kCreatedX, kCreatedY);
                check_say("the metal at the created ball: " + check_hex(pixel_at(metal, kCreatedX, kCreatedY)));
                need(made, "the create tool's drag did not make a ball");
                if (made) check_say("the create tool's drag made a ball");
                check_key(51, 8);  // Backspace: the new ball is the selection
                ++c.stage;
                c.fires = 0;
                return;
            }
            case 3: {
                if (c.fires < 10) return;
                // Both halves are needed: the new ball's place must be clear, and the older ball
                // must still be there, or deleting the whole layer's metal would pass as well.
                const bool deleted = metal && clear_at(metal, kCreatedX, kCreatedY) && metal_at(metal, kMovedX, kMovedY);
                need(deleted, "Backspace did not delete the selected ball");
                if (deleted) check_say("Backspace deleted the selected ball alone");
                // Taken after the deletion and before Raindrops is clicked. stop_raindrops
                // measures its progress against this same snapshot, so it must be in place before
                // the repetition starts.
                c.before_drag = metal ? block_of(metal) : std::vector<UInt32>{};
                if (d) {
                    const Rect name = check_dialog_item_box(d, kMetalToolName);
                    g_rain_stop = Point{short((name.top + name.bottom) / 2), short(name.left + 4)};
                    g_rain_steps = 0;
                    // Must be false again before the repetition starts: a value left true would
                    // send a release without a press and end the repetition while the drops still
                    // fall.
                    g_rain_pressed = false;
                    click_item(d, kMetalRaindrops);
                    RepeatFromWindowSystem(stop_raindrops, 50);
                }
                ++c.stage;
                c.fires = 0;
                return;
            }
            case 4: {
                if (c.fires < 20) return;
                grab("metal-raindrops", &screen);
                const size_t rained = metal ? differing(c.before_drag, block_of(metal)) : 0;
                check_say("Raindrops changed " + std::to_string(rained) + " of the metal's pixels about the centre");
                need(rained > 200, "Raindrops did not scatter balls");
                // The document, checkered, becomes the clone source the metal then reflects.
                set_clone_source(doc);
                // The baseline is taken again, now with the rained balls under the first map. No
                // stage changes the balls until the fallback has been judged, so a return to that
                // map must give exactly these pixels.
                c.before_drag = metal ? block_of(metal) : std::vector<UInt32>{};
                // The answer is given before the click that opens the pop-up, so it is ready by
                // the time the menu asks for a choice.
                c.answers->PickPopUpItem({"Clone Source"});
                if (d) click_item(d, kMetalMap);
                check_say("Clone Source was picked from the map pop-up");
                ++c.stage;
                c.fires = 0;
                return;
            }
            case 5: {
                if (c.fires < 20) return;
                grab("metal-clone-source", &screen);
                const size_t changed = metal ? differing(c.before_drag, block_of(metal)) : 0;
                size_t alerts = 0;
                // Goes through everything the answerer has recorded, and a single alert is enough
                // to fail the stage even if the picture changed as expected.
                for (const Asked& a : c.answers->asked()) alerts += a.kind == AskKind::Alert;
                check_say("the clone source map changed " + std::to_string(changed) + " of the metal's pixels, with " +
                          std::to_string(alerts) + " alert(s)");
                need(changed > 200 && alerts == 0, "the metal did not take the clone source as its map");
                if (changed > 200 && alerts == 0) check_say("the metal reflects the clone source");
                // Back to the first map, then Clone Source again with no clone source at all.
                clone_source = nullptr;
                c.answers->PickPopUpItem({"Chrome"});
                if (d) click_item(d, kMetalMap);
                ++c.stage;
                c.fires = 0;
                return;
            }
            case 6:
                if (c.fires < 10) return;
                // This time the choice is expected to raise an alert, so the press on its button 1
                // is prepared together with the pop-up answer.
                c.answers->PickPopUpItem({"Clone Source"}).PressButton(AskKind::Alert, 1);
                if (d) click_item(d, kMetalMap);
                ++c.stage;
                c.fires = 0;
                return;
            case 7: {
                if (c.fires < 20) return;
                std::string alert;
                for (const Asked& a : c.answers->asked())
                    if (a.kind == AskKind::Alert)
                        for (const std::string& line : a.lines) alert += line + " ";
                // With the clone source gone, 0 differences from the snapshot taken before the
                // first switch show that the metal is back on the first map. The alert's lines are
                // joined with spaces beforehand, so its sentence is found even when it is split
                // between words.
                const size_t off = metal ? differing(c.before_drag, block_of(metal)) : 1;
                check_say("without a clone source the alert says: " + alert + "; " + std::to_string(off) +
                          " of the metal's pixels differ from the first map's");
                const bool fell_back =
                    alert.find("That map could not be loaded; the first map is used instead.") != std::string::npos &&
                    off == 0;
                need(fell_back, "without a clone source the metal did not fall back to the first map with the alert");
                if (fell_back) check_say("without a clone source the metal falls back to the first map and says so");
                if (d) click_item(d, kMetalSelect);
                ++c.stage;
                c.fires = 0;
                return;
            }
            case 8:
                if (c.fires < 5) return;
                // Clicking the ball with the select tool makes it the selection, so that the
                // slider in the next stage changes its size.
                check_click(check_global_point(doc, kMovedX, kMovedY));
                ++c.stage;
                c.fires = 0;
                return;
            case 9: {
                if (c.fires < 10) return;
                c.size_before = metal ? metal_about(metal, kMovedX, kMovedY) : -1;
                if (d) {
                    // A press well inside the slider's bar, right of where the ball's size stands,
                    // dragged further right and held there.
                    const Rect r = check_dialog_item_box(d, kMetalSize);
                    // The press lands at three fifths of the slider's width, and the six moves
                    // below take it 24 pixels further right. No release is sent here, because the
                    // next stage has to measure the ball while the button is still down.
                    c.size_press = Point{short((r.top + r.bottom) / 2), short(r.left + (r.right - r.left) * 3 / 5)};
                    InjectMouse(kEventMouseDown, c.size_press.h, c.size_press.v);
                    for (int i = 1; i <= 6; ++i)
                        InjectMouse(kEventMouseDragged, short(c.size_press.h + 4 * i), c.size_press.v);
                }
                ++c.stage;
                c.fires = 0;
                return;
            }
            case 10:
                if (c.fires < 10) return;
                c.size_held = metal ? metal_about(metal, kMovedX, kMovedY) : -1;
                // The drag may still be on its way to the slider: looked at again for a while.
                if (c.size_held <= c.size_before + c.size_before / 2 && c.fires < 300) return;
                InjectMouse(kEventMouseUp, short(c.size_press.h + 24), c.size_press.v);
                ++c.stage;
                c.fires = 0;
                return;
            case 11: {
                if (c.fires < 10) return;
                check_say("the metal about the selected ball covered " + std::to_string(c.size_before) +
                          " pixels, with the size slider dragged and held " + std::to_string(c.size_held));
                // The first condition rejects a ball that was not there before the drag: starting
                // from 0, a single pixel of metal would otherwise count as growth.
                const bool live = c.size_before > 0 && c.size_held > c.size_before + c.size_before / 2;
                need(live, "the selected ball did not grow while the size slider was dragged");
                if (live) check_say("the selected ball grows with the size slider while it is dragged");
                if (d) click_item(d, kMetalCancelItem);
                ++c.stage;
                return;
            }
            default: return;
        }
    }
    if (c.plan == Plan::Metal) {
        cruiser* metal = liquid_layer(doc, true);
        switch (c.stage) {
            case 0:
                if (!d || c.fires < 3) return;
                c.dialog_seen = true;
                grab("metal-dialog", &screen);
                check_say("the metal dialog shows: " + dialog_texts(d));
                check_click(check_global_point(doc, kBallAX, kBallAY));
                check_click(check_global_point(doc, kBallBX, kBallBY));
                check_say("two clicks in the document were injected with the brush tool");
                ++c.stage;
                c.fires = 0;
                return;
            case 1:
                if (c.fires < 15) return;
                // The place the first ball will be dragged to must still be clear, so that metal
                // found there later can be put down to the drag.
                c.metal_added = metal && metal_at(metal, kBallAX, kBallAY) && metal_at(metal, kBallBX, kBallBY) &&
                                clear_at(metal, kMovedX, kMovedY);
                check_say("the metal at the clicks: " + check_hex(pixel_at(metal, kBallAX, kBallAY)) + " and " +
                          check_hex(pixel_at(metal, kBallBX, kBallBY)) + ", between them " +
                          check_hex(pixel_at(metal, (kBallAX + kBallBX) / 2, kBallAY)));
                need(c.metal_added, "the clicks did not add two metal balls");
                if (c.metal_added) check_say("the clicks added two balls of metal");
                {
                    // Over the document the brush tool's cursor: a ball, black in its middle.
                    const CursorImage& cursor = CurrentCursorImage();
                    // The index of the middle pixel: for a 16 by 16 cursor it is 16 * 8 + 8 = 136.
                    // The size is tested before this index is used, and the message checks it
                    // again because another cursor may hold fewer pixels.
                    const size_t middle = size_t(cursor.width) * size_t(cursor.height / 2) + size_t(cursor.width / 2);
                    const bool ball = cursor.standard == -1 && cursor.width == 16 && cursor.height == 16 &&
                                      cursor.argb.size() == 256 && cursor.argb[middle] == 0xFF000000u;
                    check_say(std::string("over the document the cursor is ") +
                              (ball ? "the metal brush's"
                                    : "another: " + std::to_string(cursor.width) + "x" + std::to_string(cursor.height) +
                                          " middle " + check_hex(middle < cursor.argb.size() ? cursor.argb[middle] : 0) +
                                          " hot spot " + std::to_string(cursor.hotSpot.h)));
                    need(ball, "the metal brush's cursor does not show over the document");
                }
                grab("metal-balls", &screen);
                if (d) click_item(d, kMetalSelect);
                ++c.stage;
                c.fires = 0;
                return;
            case 2:
                if (c.fires < 5) return;
                c.tool_shown = d ? GetDialogItemString(d, kMetalToolName) : "";
                check_say("the metal dialog names the tool: " + c.tool_shown);
                need(c.tool_shown == "Tool: Select", "the select tool was not picked");
                check_pen_line(doc, kBallAX, kBallAY, kMovedX, kMovedY);
                check_say("a drag from the first ball downwards was injected");
                ++c.stage;
                c.fires = 0;
                return;
            case 3:
                if (c.fires < 20) return;
                grab("metal-moved", &screen);
                // Checks three places, so that neither a copy left at the old spot nor a drag that
                // took both balls along can pass as a move.
                c.metal_moved = metal && metal_at(metal, kMovedX, kMovedY) && clear_at(metal, kBallAX, kBallAY) &&
                                metal_at(metal, kBallBX, kBallBY);
                check_say("after the drag the metal at the new place: " + check_hex(pixel_at(metal, kMovedX, kMovedY)) +
                          ", at the old: " + check_hex(pixel_at(metal, kBallAX, kBallAY)));
                need(c.metal_moved, "the drag did not move the ball");
                if (c.metal_moved) check_say("the drag moved the ball");
                {
                    const UInt32 shown = check_shown_pixel(screen, doc, kMovedX, kMovedY, 0);
                    check_say("the view shows the moved ball as " + check_hex(shown));
                }
                // Copied from this stage's grab, before the band's press, because screen is local
                // and gone by the next timer call.
                c.band_before = screen;
                // A press on no ball, dragged to the band's far corner and held there.
                inject_mouse(doc, kMousePress, kBandLeft, kBandTop);
                // Eight moves lead from corner to corner. The integer division rounds the steps
                // down on the way, the first one to 145, 69, but the last lands exactly on 180,
                // 96. The button stays down until the next stage has looked at the band.
                for (int i = 1; i <= 8; ++i)
                    inject_mouse(doc, kMouseMove, kBandLeft + (kBandRight - kBandLeft) * i / 8,
                                 kBandTop + (kBandBottom - kBandTop) * i / 8);
                ++c.stage;
                c.fires = 0;
                return;
            case 4: {
                if (c.fires < 10) return;
                grab("metal-band", &screen);
                const size_t drawn = band_outline_changes(c.band_before, screen, doc);
                const size_t outline = size_t(2 * (kBandRight - kBandLeft + 1) + 2 * (kBandBottom - kBandTop - 1));
                check_say("with the button held the band's outline shows at " + std::to_string(drawn) + " of its " +
                          std::to_string(outline) + " pixels");
                // Nine tenths of the outline are enough, 126 of its 140 pixels, because a band
                // pixel can happen to have the colour already on the screen. After the release the
                // test is strict and allows no pixel to differ.
                need(drawn * 10 >= outline * 9, "the select tool's band does not draw its outline");
                if (drawn * 10 >= outline * 9) check_say("the select tool's band draws its outline");
                inject_mouse(doc, kMouseRelease, kBandRight, kBandBottom);
                ++c.stage;
                c.fires = 0;
                return;
            }
            case 5: {
                if (c.fires < 10) return;
                grab("metal-band-released", &screen);
                const size_t left = band_outline_changes(c.band_before, screen, doc);
                need(left == 0, "the band's outline stayed after the release (" + std::to_string(left) + " pixels)");
                if (left == 0) check_say("the release took the band's outline away");
                if (d) click_item(d, kMetalOK);
                ++c.stage;
                return;
            }
            default: return;
        }
    }
    // Reached by the two twirl plans, since the branches above return from every stage of theirs.
    // The closing stage presses OK for Twirl and Cancel for TwirlCancel.
    switch (c.stage) {
        case 0:
            if (!d || c.fires < 3) return;
            c.dialog_seen = true;
            grab(c.plan == Plan::Twirl ? "lens-dialog" : "lens-options", &screen);
            check_say("the dialog shows: " + dialog_texts(d));
            click_item(d, kTwirlItem);
            ++c.stage;
            c.fires = 0;
            return;
        case 1:
            if (c.fires < 5) return;
            c.tool_shown = d ? GetDialogItemString(d, 17) : "";
            check_say("the dialog names the tool: " + c.tool_shown);
            need(c.tool_shown == "Tool: Twirl Right", "the twirl tool was not picked");
            if (d && c.plan == Plan::Twirl && GrabScreen(&screen)) {
                // The tools are picture buttons, the picked one framed in red.
                const Rect picked = check_dialog_item_box(d, kTwirlItem),
                           other = check_dialog_item_box(d, kTwirlItem + 1);
                auto at = [&](short h, short v) {
                    // A point beyond the right or bottom of the grab reads as 0 and is not looked
                    // up. The mask drops the top byte, so the colours can be compared as plain
                    // RGB.
                    return h < screen.width && v < screen.height ? screen.at(h, v) & 0xFFFFFF : 0;
                };
                int inked = 0;
                // The loops stay 2 pixels inside the button because darkness is judged by the blue
                // channel alone: the red frame has no blue and would be counted as ink.
                for (short v = short(picked.top + 2); v < picked.bottom - 2; ++v)
                    for (short h = short(picked.left + 2); h < picked.right - 2; ++h)
                        inked += (at(h, v) & 0xFF) < 0x60;
                const UInt32 frame = at(picked.left, short(picked.top + 5)),
                             plain = at(other.left, short(other.top + 5));
                check_say("the twirl button's picture has " + std::to_string(inked) +
                          " dark pixels, its frame " + check_hex(frame) + ", the next button's " +
                          check_hex(plain));
                need(inked >= 10 && frame == 0xFF0000 && plain == 0xFFFFFF,
                     "the tool buttons are not picture buttons framing the picked one");
            }
            // The snapshot comes after the tool is picked and just before the stroke, so the count
            // of changed pixels covers the twirl alone. In the second plan the lens already
            // carries the first twist, and the new one is measured on top of it.
            c.before_drag = lens ? block_of(lens) : std::vector<UInt32>{};
            if (!c.before_drag.empty())
                check_say("the lens's colour at the drag's centre before it: " +
                          check_hex(c.before_drag[c.before_drag.size() / 2]));
            // Cleared just before the stroke, so that the test for exactly one stroke does not
            // count those of earlier plans.
            g_track.strokes = g_track.points = 0;
            check_pen_stroke(doc, kCentreX - 20, kCentreX + 20, kCentreY);
            check_say("a pen stroke through the document's centre was injected");
            ++c.stage;
            c.fires = 0;
            return;
        case 2: {
            if (c.fires < 20) return;
            grab(c.plan == Plan::Twirl ? "lens-twirled" : "lens-options-twirled", &screen);
            c.twisted = lens ? differing(c.before_drag, block_of(lens)) : 0;
            check_say("the twirl changed " + std::to_string(c.twisted) + " of the lens's pixels about the drag");
            // More than 50 of the block's 3600 pixels must change. The exact number is left open,
            // as the check asks whether the picture was twisted and not for a particular shape.
            need(c.twisted > 50, "the drag did not twist the picture under the lens");
            check_say("the brush suite's track ran " + std::to_string(g_track.strokes) + " stroke(s) handing on " +
                      std::to_string(g_track.points) + " points");
            need(g_track.strokes == 1 && g_track.points > 2, "the twirl's stroke did not go through the brush suite's track");
            if (d) click_item(d, c.plan == Plan::Twirl ? kOK : kCancelItem);
            ++c.stage;
            return;
        }
        default: return;
    }
}

// Has to come before the menu pick that opens the dialog, so the timer is already installed when
// the dialog appears. The tick clock is set from its present value here and handed back to real
// time by end_plan.
void start_plan(Plan plan) {
    gCheck->plan = plan;
    gCheck->stage = 0;
    gCheck->fires = 0;
    gCheck->dialog_seen = false;
    TestSetTickCount(TickCount());
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &g_timer);
}

// Called at the end of every step, including those that opened no dialog; the plan is then None
// and the dialog test is skipped. Setting it to None here also keeps a second call from reporting
// the same dialog again.
void end_plan() {
    if (g_timer) RemoveEventLoopTimer(g_timer);
    g_timer = nullptr;
    TestUseRealClock();
    if (gCheck->plan != Plan::None) need(gCheck->dialog_seen, "the layer's dialog never showed");
    gCheck->plan = Plan::None;
}

void pick(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Layers", path)) check_fail(*gCheck, "liquid layers", "no Layers menu");
}

void run(canvas* doc, int step) {
    gCheck->unseen.clear();
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) check_fail(*gCheck, "liquid layers", "no File menu");
            break;
        case kPaint: paint_checks(doc); break;
        case kLens:
            set_floating_picture(doc, nullptr);
            start_plan(Plan::Twirl);
            pick({"Dynamic Plugins", "Liquid Lens"});
            break;
        case kCancel: {
            cruiser_plugin* lens = liquid_layer(doc, false);
            // Layers > Options is picked with the lens as the floating picture, so it opens this
            // layer's dialog. The snapshot below is taken before the plan starts and is what
            // Cancel has to bring back.
            if (lens) set_floating_picture(doc, lens);
            gCheck->before_options = lens ? block_of(lens) : std::vector<UInt32>{};
            start_plan(Plan::TwirlCancel);
            pick({"Options"});
            break;
        }
        case kMetal:
            set_floating_picture(doc, nullptr);
            start_plan(Plan::Metal);
            pick({"Dynamic Plugins", "Liquid Metal"});
            break;
        case kMetalCancel: {
            cruiser_plugin* metal = liquid_layer(doc, true);
            if (metal) set_floating_picture(doc, metal);
            gCheck->metal_record = record_of(metal);
            start_plan(Plan::MetalCancel);
            pick({"Options"});
            break;
        }
        case kSave: {
            // The records and pixels are copied while the document is still open, since the next
            // step closes it and its layers go with it.
            gCheck->record = record_of(liquid_layer(doc, false));
            gCheck->before_save = block_of(liquid_layer(doc, false));
            gCheck->metal_record = record_of(liquid_layer(doc, true));
            gCheck->metal_field = field_of(liquid_layer(doc, true));
            const std::string saved = gCheck->folder + "/liquid-layers.rif";
            // Takes away the file of an earlier run, so a save that did nothing cannot leave an
            // old document for the reopen step to find. The result is ignored because the file is
            // usually absent on a first run.
            std::remove(saved.c_str());
            if (!check_pick_menu(gCheck->answers, "File", "Save As...")) check_fail(*gCheck, "liquid layers", "no File menu");
            gCheck->answers->SaveAs(saved);
            break;
        }
        case kClose: check_pick_menu(gCheck->answers, "File", "Close"); break;
        case kReopen:
            check_pick_menu(gCheck->answers, "File", "Open...");
            gCheck->answers->OpenFiles({gCheck->folder + "/liquid-layers.rif"});
            break;
        case kRedraw: {
            cruiser_plugin* lens = liquid_layer(doc, false);
            if (lens) set_floating_picture(doc, lens);
            start_plan(Plan::Redraw);
            pick({"Options"});
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    // Ends the plan first, so the timer cannot press anything while the results are read and a
    // dialog that did not show is reported with this step. An empty string returned at the end
    // means the step passed.
    end_plan();
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const std::vector<cruiser_plugin*> layers = plugin_layers(doc);
    cruiser_plugin* lens = liquid_layer(doc, false);
    cruiser_plugin* metal = liquid_layer(doc, true);
    switch (step) {
        case kLens: {
            need(layers.size() == 1, std::to_string(layers.size()) + " dynamic layers after OK, not 1");
            const std::vector<UInt8> r = layers.empty() ? std::vector<UInt8>{} : record_of(layers.back());
            // The size test comes first, so the comparison reads no bytes past the end: the record
            // must be longer than 24 + 16 = 40 bytes, with the tag in bytes 24 to 27.
            const bool field = r.size() > kLensRecord + 16 && std::memcmp(r.data() + kLensRecord, "LFLD", 4) == 0;
            need(field, "the lens record does not carry the twisted field after its settings");
            need(!r.empty() && r[0] == 4, "the lens record does not keep the twirl tool");
            if (field && r[0] == 4) check_say("OK kept the lens layer with the twirl tool and its field");
            break;
        }
        case kCancel: {
            const size_t off = lens ? differing(gCheck->before_options, block_of(lens)) : 1;
            check_say("after Cancel " + std::to_string(off) + " of the lens's pixels differ from before Options");
            need(off == 0, "Cancel did not put the lens back");
            if (off == 0) check_say("Cancel put the lens back as it was");
            break;
        }
        case kMetal: {
            need(layers.size() == 2, std::to_string(layers.size()) + " dynamic layers after the metal's OK, not 2");
            const std::vector<UInt8> r = record_of(metal);
            float x = 0, y = 0, x2 = 0, y2 = 0;
            const bool two = balls_in(r) == 2 && ball_centre(r, 0, x, y) && ball_centre(r, 1, x2, y2);
            check_say("the metal record keeps " + std::to_string(balls_in(r)) + " balls, the first at " +
                      std::to_string(int(x)) + "," + std::to_string(int(y)));
            need(two, "the metal record does not keep two balls");
            // Both centres are tested: the first must be at the end of the drag, 50, 110, and the
            // second where it was clicked, 110, 40. Less than 2 pixels of difference is allowed on
            // an axis, as the record holds floats while the input was given in whole pixels.
            const bool moved = two && std::abs(x - kMovedX) < 2 && std::abs(y - kMovedY) < 2 &&
                               std::abs(x2 - kBallBX) < 2 && std::abs(y2 - kBallBY) < 2;
            need(moved, "the metal record does not keep the moved ball where the drag left it");
            if (moved) check_say("OK kept the metal layer with the moved ball");
            break;
        }
        case kMetalCancel: {
            const bool gone = metal && clear_at(metal, kCreatedX, kCreatedY) && metal_at(metal, kMovedX, kMovedY);
            need(gone, "Cancel did not take the created ball away");
            // The pixels alone would miss a change that does not show at the two test points, so
            // the whole record is also compared with the one copied before the dialog opened.
            const bool same = metal && record_of(metal) == gCheck->metal_record;
            need(same, "Cancel changed the metal's record");
            if (gone && same) check_say("Cancel put the metal back as it was");
            break;
        }
        case kReopen: {
            need(layers.size() == 2, std::to_string(layers.size()) + " dynamic layers after opening, not 2");
            const bool same = lens && record_of(lens) == gCheck->record;
            need(same, "the lens record did not come back byte for byte");
            if (same) check_say("the lens came back with its record");
            const bool metal_same = metal && record_of(metal) == gCheck->metal_record;
            need(metal_same, "the metal record did not come back byte for byte");
            const bool shows = metal && metal_at(metal, kMovedX, kMovedY) && clear_at(metal, kBallAX, kBallAY);
            need(shows, "the reopened metal does not show its balls");
            if (metal_same && shows) check_say("the metal came back with its record and shows its balls");
            // The test for a field that is not empty matters, because field_of gives an empty
            // vector both for a missing layer and for a missing base picture, and two of those
            // would compare equal.
            const bool field_same = !gCheck->metal_field.empty() && field_of(metal) == gCheck->metal_field;
            need(field_same, "the reopened metal's field is not the one saved bit for bit");
            if (field_same) check_say("the reopened metal's field is the saved one bit for bit");
            break;
        }
        default: break;
    }
    return gCheck->unseen;
}

void finish() { check_finish(*gCheck, "liquid layers"); }

const CheckSteps kSteps{"liquid-layers", kSaid, kStepCount, run, unseen, finish, kReopen};

// Works on gCheck, so the pointer must be set before check_begin is given this callback.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void prepare_liquid_layers_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

void start_liquid_layers_check(const std::string& folder) {
    // Static, because the wait callback and the dialog timer go on using it through gCheck after
    // this function has returned. The track procedure is wrapped before the check begins, so the
    // first twirl is already counted.
    static Check check;
    gCheck = &check;
    watch_track();
    check_begin(check, folder, at_wait);
}

// False before the check has been started, when gCheck is still null, and false until the step
// counter has reached kStepCount, so a run that stopped early does not pass.
bool liquid_layers_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
