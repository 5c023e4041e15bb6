/*
 * Plays a painter's session on the mixer palette and the lighting dialog with injected pen, mouse
 * and key input. From the wait callback, run performs a step and unseen lists what did not come
 * out. The steps build on each other: the knife, the dropper and a later run all look at the first
 * stroke, and a key pressed in one step is let go in the next. A timer, drive, works the dialog
 * and leaves its findings in gDriven. If a pad file exists at the first step, the kept pad, view
 * and swatch are checked and the painting and lighting steps pass idle.
 */
#include "tests/checks/MixerCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/ImpastoDialog.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/MixerFiles.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/panels/ColorMixerPanel.h"
#include "palettes/panels/ColorSwatchPanel.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/tablet/PenInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// Palette object numbers and dialog item numbers are separate sets: 3, 4 and 5 are tool buttons
// here but sliders in kSliderItems. The swatch row is object 2, written as a plain number where it
// is used.
constexpr short kMixerSection = 2, kPadId = 9, kBrushButton = 3, kKnifeButton = 4, kDropButton = 5;
constexpr short kPreview = 7, kOK = 1, kCancel = 2, kDisplaySlider = 11;
// The two colours lie far apart in red and blue, so a swatch left with the paint's colour cannot
// pass for the stored one.
constexpr UInt32 kPaint = 0xC02020, kSwatchColour = 0x1030C0;
constexpr int kSwatch = 3;

enum {
    kNew,
    kShow,
    kPaintPad,
    kKnifeStroke,
    kKnife,
    kSpacePan,
    kDropper,
    kStoreSwatch,
    kDepth,
    kLightCancel,
    kLightOK,
    kStepCount
};
// One entry for each step, in the enum's order. Some entries are two literals that the compiler
// joins, so the comma alone marks where an entry ends; losing one would shift the lines after it
// by a step.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a click on the Mixer's title showed the mixer palette alone with its pad, each part drawn in "
    "its place",
    "a pen drag on the pad painted it with the mixer's oil brush",
    "a drag of the palette knife across the stroke smeared its paint and left the bare pad bare",
    "Ctrl held over the pad swapped the brush for the palette knife, and letting go brought the "
    "brush back",
    "a drag with the space bar held panned the pad",
    "the dropper took the pad's colour at its click",
    "a Command-click on a mixer swatch stored the current colour in it and framed it as the current swatch",
    "a stroke of the Thick Impasto variant painted depth into the document",
    "Canvas > Surface Lighting showed its dialog; a marker drag relit the sphere and the document; "
    "the sphere followed the display slider while it was held; Cancel restored them",
    "Canvas > Surface Lighting again: a marker drag and OK kept the new lighting and recorded it",
};

// Holds what a later step needs from an earlier one. doc_before is taken once, ahead of the first
// lighting dialog, and serves both lighting steps; light_before is taken anew each time the dialog
// is opened; recording spans both dialogs.
struct Check : CheckProgress {
    bool second_run = false;
    gCRPoint pan_before{0, 0};
    UInt32 pad_at_stroke = 0;
    std::vector<UInt32> doc_before;
    float light_before[3] = {0, 0, 0};
    CheckRecording recording;
    CColorMixTabletPoint stroke{};  // the pad point at the stroke's middle
    std::vector<UInt32> pad_before;  // the pad down the knife's path before it
};
Check* gCheck = nullptr;

// The dialog as the user works it, one action a few timer fires apart.
struct Driven {
    // phase is the next action to take, 0 to 3, and becomes 4 once the closing button was clicked.
    // fires counts the timer calls since the last action.
    int phase = 0, fires = 0;
    // Picks the button that ends the dialog, OK or Cancel, and the names of the pictures written
    // on the way.
    bool ok = false;
    EventLoopTimerRef timer = nullptr;
    std::string title, texts;
    std::vector<UInt32> sphere_before, sphere_after;
    std::vector<UInt32> doc_during;
    bool marker_moved = false;
    int held_changed = -1;  // sphere samples changed while the display slider was held
    Point held_at{0, 0};
    int spill = -1;  // slider title and readout pixels found outside their items
};
Driven gDriven;

constexpr short kSliderItems[] = {3, 4, 5, 6, 8, 9, 10, 11};

// Each slider's title and readout are drawn inside its item: nothing but the dialog's background
// lies between the window's left edge and an item, nor between an item and the sphere's frame.
int slider_spill(DialogRef d) {
    // A failed grab gives -1, which the test for exactly 0 in unseen turns down as well.
    ScreenPixels s;
    if (!GrabScreen(&s)) return -1;
    // Local coordinates are those of the current port, so the dialog's port is set before its
    // corner is turned into a screen point.
    SetPortDialogPort(d);
    Point origin{0, 0};
    LocalToGlobal(&origin);
    const Rect sphere = check_dialog_item_box(d, kPreview);
    auto at = [&](int h, int v) { return h >= 0 && v >= 0 && h < s.width && v < s.height ? s.at(h, v) & 0xFFFFFF : 0u; };
    // The colour to compare with is read 5 pixels right of and 8 below the window's corner, so
    // that place has to stay free of items.
    const UInt32 background = at(origin.h + 5, origin.v + 8);
    int n = 0;
    for (short item : kSliderItems) {
        const Rect b = check_dialog_item_box(d, item);
        for (int v = b.top; v < b.bottom; ++v) {
            for (int h = origin.h; h < b.left; ++h) n += !check_near(at(h, v), background, 24);
            // A strip of 4 pixels beside the item and one of 8 beside the sphere are left
            // uncounted.
            for (int h = b.right + 4; h < sphere.left - 8; ++h) n += !check_near(at(h, v), background, 24);
        }
    }
    return n;
}

palette_obj* pad_object() { return check_section_object(kMixerSection, kPadId); }

// The global screen point of pad area point (h, v) from the area's top-left.
Point pad_point(short h, short v) {
    palette_obj* o = pad_object();
    if (!o) return Point{0, 0};
    return check_section_point(kMixerSection, short(o->rect.left + h), short(o->rect.top + v));
}

// A pixel holds its coverage in the top byte and its colour in the lower three. A place off the
// 1600 by 1600 pad gives 0, which reads the same as bare pad.
UInt32 pad_pixel(int x, int y) {
    CPicture* p = g_ColorMixCanvas.Canvas();
    if (!p || x < 0 || y < 0 || x >= 1600 || y >= 1600) return 0;
    return reinterpret_cast<const UInt32*>(p->RowPointer(short(y)))[x];
}

// The pad point under area point (h, v).
CColorMixTabletPoint pad_at(short h, short v) {
    palette_obj* o = pad_object();
    CColorMixTabletPoint p{};
    if (!o) return p;
    p.x = float(o->rect.left + h);
    p.y = float(o->rect.top + v);
    // Turns p from section coordinates into pad coordinates in place. The result depends on the
    // scale and pan of the moment, so the same (h, v) means another pad point after a pan.
    g_ColorMixCanvas.ScalePanMousePoint(Point{o->rect.top, o->rect.left}, o->rect, p);
    return p;
}

// The global point where a pad point is shown with the pad's present scale and pan.
Point shown_point(const CColorMixTabletPoint& p) {
    palette_obj* o = pad_object();
    if (!o) return Point{0, 0};
    const float s = g_ColorMixCanvas.Scale();
    const float W = float(o->rect.right - o->rect.left), H = float(o->rect.bottom - o->rect.top);
    const gCRPoint pan = g_ColorMixCanvas.Pan();
    // The pan is the share of the hidden width and height that lies left of and above the view.
    // With an area 200 wide at scale 1 and a pan of 0.5, ox = (1600 - 200) * 0.5 = 700, so pad x
    // 795 is shown at 95.
    const float ox = (1600 - W / s) * pan.X(), oy = (1600 - H / s) * pan.Y();
    return pad_point(short(std::lround((p.x - ox) * s)), short(std::lround((p.y - oy) * s)));
}

// Sends samples + 1 evenly spaced pen events between entering and leaving proximity: a press, the
// moves, and a release without pressure. samples is the divisor and must be at least 1. With 40
// samples over the brush stroke's 130 pixels the events lie 3.25 pixels apart.
void pen_drag(Point from, Point to, int samples) {
    PenDevice device;
    device.systemId = 33;
    device.capabilities = kPenHasPressure;
    InjectPenProximity(device, true);
    for (int i = 0; i <= samples; ++i) {
        PenSample s;
        s.device = device;
        s.phase = i == 0 ? kPenPress : i == samples ? kPenRelease : kPenMove;
        s.globalX = from.h + (to.h - from.h) * double(i) / samples;
        s.globalY = from.v + (to.v - from.v) * double(i) / samples;
        s.pressure = i == samples ? 0 : 0.8;
        s.buttons = i == samples ? 0 : 1;
        InjectPenEvent(s);
        // The first and last pen events are accompanied by a mouse press and release at the same
        // place; the moves between them come from the pen alone.
        if (i == 0 || i == samples)
            InjectMouseEvent(MouseSample{i == 0 ? kMousePress : kMouseRelease, s.globalX, s.globalY, 0, i == 0}, true);
    }
    InjectPenProximity(device, false);
}

// The knife's path runs down the pad across the brush's stroke, away from its middle.
constexpr short kKnifeColumn = 140;

// The pad's pixels down an area column from 20 to 180.
std::vector<UInt32> pad_column(short h) {
    // Collects 161 values, entry i standing for v = 20 + i. Lists taken before and after a stroke
    // can be compared by index as long as the pad is not panned in between.
    std::vector<UInt32> out;
    for (short v = 20; v <= 180; ++v) {
        const CColorMixTabletPoint p = pad_at(h, v);
        out.push_back(pad_pixel(int(p.x), int(p.y)));
    }
    return out;
}

// If the button is not found nothing is clicked; it is the look at the selected tool in unseen
// that brings this to light.
void click_button(short id) {
    if (palette_obj* o = check_section_object(kMixerSection, id)) check_click(check_section_centre(kMixerSection, o->rect));
}

std::string user_folder() { return ContentsManager::GetInstance().GetFolder(kContentUserDomain); }

// Takes every third pixel both ways, row by row, so a 100 by 100 rectangle gives 34 * 34 = 1156
// samples. Places off the screen are entered as 0 rather than skipped, so equal rectangles give
// lists that match by index. A failed grab gives an empty list.
std::vector<UInt32> grab_rect(const Rect& r) {
    ScreenPixels s;
    std::vector<UInt32> out;
    if (!GrabScreen(&s)) return out;
    for (int y = r.top; y < r.bottom; y += 3)
        for (int x = r.left; x < r.right; x += 3)
            out.push_back(x >= 0 && y >= 0 && x < s.width && y < s.height ? s.at(x, y) & 0xFFFFFF : 0);
    return out;
}

// Turns two opposite corners of the document into screen points; Rect wants them as top, left,
// bottom, right.
Rect doc_screen_rect(canvas* doc) {
    const Point a = check_global_point(doc, 0, 0), b = check_global_point(doc, doc->width, doc->height);
    return Rect{a.v, a.h, b.v, b.h};
}

// Counts the pairs that are not within 6 of each other and adds the difference in length, so 1156
// samples against an empty list count as 1156.
int differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += !check_near(a[i], b[i], 6);
    return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Clearing the reference lets finish call this again after drive has already stopped the timer.
void stop() {
    if (gDriven.timer) RemoveEventLoopTimer(gDriven.timer);
    gDriven.timer = nullptr;
}

// The dialog's slider drawn in its item.
const slider* dialog_slider_in(DialogRef d, short item) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    // The list is a ring: the walk starts behind the entry sliders points to and ends on meeting
    // it again. The cast relies on the queue link standing at the very start of a slider.
    for (queue* q = sliders ? sliders->next : nullptr; q && q != sliders; q = q->next) {
        const slider* s = reinterpret_cast<const slider*>(q);
        // Vertically the bar's middle decides which item it belongs to, while sideways the whole
        // bar has to lie within the item. The window test keeps out sliders that belong to other
        // windows.
        const short middle = short((s->bar_rect.top + s->bar_rect.bottom) / 2);
        if (s->window == GetDialogWindow(d) && s->value_ptr && middle >= box.top && middle < box.bottom &&
            s->bar_rect.left >= box.left && s->bar_rect.right <= box.right)
            return s;
    }
    return nullptr;
}

// Takes one action after each eight fires, about a quarter of a second, which gives the dialog
// time to redraw. Phases 1 and 2 first read what the action before them brought about and then act
// themselves. While no dialog is in front the call returns without counting.
void drive(EventLoopTimerRef, void*) {
    Driven& c = gDriven;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (!d) return;
    if (++c.fires > 900) {
        check_say("mixer check: the lighting dialog did not go on");
        check_key(kVK_Escape, 0x1B);
        stop();
        return;
    }
    if (c.fires < 8) return;
    c.fires = 0;
    const Rect sphere = check_dialog_item_box(d, kPreview);
    switch (c.phase) {
        case 0: {
            Str255 title;
            GetWTitle(w, title);
            // A Str255 carries its length in the first byte and its text from the second on.
            c.title = std::string(reinterpret_cast<const char*>(title + 1), title[0]);
            for (const std::string& line : DescribeDialogItems(d)) c.texts += line + " | ";
            GrabScreenToPNG(gCheck->folder + (c.ok ? "/lighting-ok-open.png" : "/lighting-open.png"));
            // The sphere and the space around the sliders are read before the drag below, while
            // this dialog's lighting is still untouched.
            c.sphere_before = grab_rect(sphere);
            c.spill = slider_spill(d);
            canvas* doc = check_document();
            if (doc && doc->impasto_map) {
                const float* dir = doc->impasto_map->lights[0].direction;
                std::copy(dir, dir + 3, gCheck->light_before);
                // The marker has to be pressed where it is drawn, so its centre is worked out from
                // the light's direction and the sphere's box. It is dragged to a quarter of the
                // way in from the left and the top: in a box from 100 to 200 that is 125. Without
                // an impasto map there is no drag, and marker_moved stays false.
                const Point m = impasto_marker_centre(dir, sphere.left, sphere.top, short(sphere.right - sphere.left),
                                                      short(sphere.bottom - sphere.top));
                const Point to{short(sphere.top + (sphere.bottom - sphere.top) / 4),
                               short(sphere.left + (sphere.right - sphere.left) / 4)};
                check_drag(m, to);
            }
            break;
        }
        case 1: {
            GrabScreenToPNG(gCheck->folder + (c.ok ? "/lighting-ok-dragged.png" : "/lighting-dragged.png"));
            c.sphere_after = grab_rect(sphere);
            canvas* doc = check_document();
            if (doc) c.doc_during = grab_rect(doc_screen_rect(doc));
            if (doc && doc->impasto_map) {
                const float* dir = doc->impasto_map->lights[0].direction;
                // Adds up the changes of the first two components. Going from 0.30 to 0.27 in one
                // and from 0.10 to 0.13 in the other gives 0.06, which counts as moved.
                c.marker_moved = std::fabs(dir[0] - gCheck->light_before[0]) + std::fabs(dir[1] - gCheck->light_before[1]) > 0.05f;
            }
            // The display slider's indicator pressed and dragged to the slider's left end, the
            // button held down.
            if (const slider* s = dialog_slider_in(d, kDisplaySlider)) {
                // The press goes to the point of the slider's present value, where its indicator
                // is, and the drag ends at the point of value 0. No release follows here: phase 2
                // sends it at held_at.
                const Point from = check_slider_point(d, s, *s->value_ptr), to = check_slider_point(d, s, 0);
                InjectMouse(kEventMouseDown, from.h, from.v);
                // Moves on by eighths in whole pixels: from 200 to 120 the pointer visits 190, 180
                // and so on, and the last step lands on 120 exactly.
                for (int i = 1; i <= 8; ++i)
                    InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 8), from.v);
                c.held_at = to;
            }
            break;
        }
        case 2: {
            // Still held: the sphere shows the slider's value already.
            c.held_changed = differing(c.sphere_after, grab_rect(sphere));
            GrabScreenToPNG(gCheck->folder + (c.ok ? "/lighting-ok-held.png" : "/lighting-held.png"));
            InjectMouse(kEventMouseUp, c.held_at.h, c.held_at.v);
            break;
        }
        case 3: {
            const Rect b = check_dialog_item_box(d, c.ok ? kOK : kCancel);
            check_click(Point{short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
            // With the timer gone, drive cannot act on another dialog that comes to the front. The
            // increment after the switch still runs and brings phase to 4.
            stop();
            break;
        }
        default: return;
    }
    ++c.phase;
}

void start_driving(bool ok) {
    // The reset also drops the timer reference, so an earlier timer has to be stopped before this
    // is called.
    gDriven = Driven{};
    gDriven.ok = ok;
    // The dialog is left to the clicks drive injects instead of getting a prepared answer.
    gCheck->answers->AnswerByInput();
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &gDriven.timer);
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path))
        check_fail(*gCheck, "mixer", "no \"" + path.back() + "\" in the " + title + " menu");
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            // The later steps depend on this, so it is settled first. The pad file in the user's
            // folder is taken as the sign that an earlier run has painted.
            gCheck->second_run = std::filesystem::exists(user_folder() + "/" + kMixerPadFileName);
            pick("File", {"New..."});
            break;
        case kShow: {
            // Shown alone by a click on its title, as a painter opens it, the first time it is
            // drawn.
            score_card_object* s = check_section(kMixerSection);
            // Only a section that is visible but closed is opened by its title; in the other cases
            // check_open_section brings it up.
            if (s && score_card_visible(s) && s->closed)
                check_click(check_section_centre(kMixerSection, s->title_rect()));
            else
                check_open_section(gCheck->answers, kMixerSection, "Show Mixer");
            break;
        }
        case kPaintPad:
            // In the second run this step and those after it send no input, so the kept pad is not
            // painted over.
            if (gCheck->second_run) break;
            set_color_rgb(kPaint, true);
            // The brush's button alone, as a painter first takes the pad's brush; the knife's
            // button is taken later.
            click_button(kBrushButton);
            // The middle of the stroke is (30 + 160) / 2 = 95 across and 100 down, the place
            // unseen reads. Changing these ends means changing that place too.
            pen_drag(pad_point(30, 100), pad_point(160, 100), 40);
            break;
        case kKnifeStroke:
            if (gCheck->second_run) break;
            // Has to be read before the knife moves. The knife goes from 40 to 160, inside the 20
            // to 180 that pad_column reads, so the pad beyond both ends of its path is compared as
            // well.
            gCheck->pad_before = pad_column(kKnifeColumn);
            click_button(kKnifeButton);
            pen_drag(pad_point(kKnifeColumn, 40), pad_point(kKnifeColumn, 160), 40);
            break;
        case kKnife: {
            if (gCheck->second_run) break;
            // The brush has to be selected again first, as it is the tool expected in saveTool
            // while the key is held.
            click_button(kBrushButton);
            const Point p = pad_point(100, 150);
            // The key is let go at the start of the next step's run, so unseen still finds it
            // held.
            InjectModifierKeys(0, cmdKey);
            InjectMouse(kEventMouseMoved, p.h, p.v, cmdKey);
            break;
        }
        case kSpacePan: {
            if (gCheck->second_run) break;
            const Point p = pad_point(100, 150);
            InjectModifierKeys(cmdKey, 0);
            // A move without modifiers over the pad comes first, so the key's release is noticed
            // before the space bar goes down.
            InjectMouse(kEventMouseMoved, short(p.h + 1), p.v, 0);
            gCheck->pan_before = g_ColorMixCanvas.Pan();
            // The space bar is held until the drag was seen.
            InjectKey(kVK_Space, ' ', 0, true);
            InjectMouse(kEventMouseMoved, p.h, p.v, 0);
            // Drags 60 pixels to the right and 40 down; Point takes the vertical value first.
            check_drag(p, Point{short(p.v + 40), short(p.h + 60)});
            break;
        }
        case kDropper: {
            if (gCheck->second_run) break;
            InjectKey(kVK_Space, ' ', 0, false);
            click_button(kDropButton);
            // Green is neither the paint nor bare pad, so finding the paint's colour afterwards
            // shows that the click took it from the pad.
            set_color_rgb(0x00FF00, true);
            // Where the stroke's middle is shown now that the pad has panned.
            const Point p = shown_point(gCheck->stroke);
            check_click(p);
            break;
        }
        case kStoreSwatch: {
            if (gCheck->second_run) break;
            set_color_rgb(kSwatchColour, true);
            if (palette_obj* o = check_section_object(kMixerSection, 2)) {
                // The swatches are taken to lie 18 pixels apart, so swatch 3 is clicked 3 * 18 + 7
                // = 61 pixels from the row's left edge and 7 below its top.
                const Point p = check_section_point(kMixerSection, short(o->rect.left + kSwatch * 18 + 7),
                                                    short(o->rect.top + 7));
                InjectMouse(kEventMouseDown, p.h, p.v, cmdKey);
                InjectMouse(kEventMouseUp, p.h, p.v, cmdKey);
            }
            break;
        }
        case kDepth:
            if (gCheck->second_run) break;
            if (!check_choose_shipped_variant("Basics", "Thick Impasto"))
                check_fail(*gCheck, "mixer", "no Thick Impasto variant");
            check_paint_row(doc, 1, 2);
            // The pointer off the document, so the brush ghost at the stroke's end is not taken
            // for the lighting the next steps compare.
            InjectMouse(kEventMouseMoved, 1100, 1000);
            break;
        case kLightCancel:
            if (gCheck->second_run) break;
            // Recording starts ahead of the dialog that is cancelled and ends after the one left
            // with OK. The single lighting token expected at the end therefore also shows that
            // Cancel recorded none.
            check_start_recording(gCheck->recording, gCheck->folder);
            gCheck->doc_before = grab_rect(doc_screen_rect(doc));
            pick("Canvas", {"Surface Lighting"});
            start_driving(false);
            break;
        case kLightOK:
            if (gCheck->second_run) break;
            pick("Canvas", {"Surface Lighting"});
            start_driving(true);
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    GrabScreenToPNG(png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kShow: {
            score_card_object* s = check_section(kMixerSection);
            need(s && score_card_visible(s), "the mixer section shown");
            need(pad_object() != nullptr, "the pad area");
            // Between the swatch row and the tool boxes the section shows its plain background,
            // the same colour all across.
            palette_obj* swatches = check_section_object(kMixerSection, 2);
            palette_obj* brush = check_section_object(kMixerSection, kBrushButton);
            ScreenPixels screen;
            // There has to be a gap of at least two pixels between the rows. With the swatches
            // ending at 40 and the brush button starting at 46, the line is read at 43.
            if (swatches && brush && brush->rect.top > swatches->rect.bottom + 1 &&
                GrabScreen(&screen)) {
                const short v = short((swatches->rect.bottom + brush->rect.top) / 2);
                std::vector<UInt32> row;
                for (short h = swatches->rect.left; h < swatches->rect.right; h += 4) {
                    const Point g = check_section_point(kMixerSection, h, v);
                    if (g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height)
                        row.push_back(screen.at(g.h, g.v) & 0xFFFFFF);
                }
                // The first place sets the colour the others are held against. With an empty row
                // the lambda is not called, so row.front() is not reached, and the need below
                // fails on the emptiness instead.
                const int odd = int(std::count_if(row.begin(), row.end(), [&](UInt32 c) {
                    return !check_near(c, row.front(), 8);
                }));
                check_say("  between the swatches and the tool boxes " + std::to_string(odd) +
                          " of " + std::to_string(row.size()) + " places differ from " +
                          (row.empty() ? std::string("nothing") : check_hex(row.front())));
                need(!row.empty() && odd == 0,
                     "the plain background between the swatches and the tool boxes");
            } else {
                need(false, "the swatch row above the tool boxes");
            }
            need(g_fLoadedPrefs, "the mixer's files read at the first drawing");
            if (gCheck->second_run) {
                // The stroke was painted with the pad unpanned; the view kept is the panned one.
                palette_obj* o = pad_object();
                const int W = o ? o->rect.right - o->rect.left : 0, H = o ? o->rect.bottom - o->rect.top : 0;
                // Works the stroke's place out for a pan of 0.5 at scale 1, as pad_at would use
                // the present pan. With an area 200 wide and high that is 700 + 95 = 795 across
                // and 700 + 100 = 800 down.
                const UInt32 painted = pad_pixel(int((1600 - W) * 0.5f + 95), int((1600 - H) * 0.5f + 100));
                const gCRPoint pan = g_ColorMixCanvas.Pan();
                char view[80];
                std::snprintf(view, sizeof view, "the view kept at pan (%.3f, %.3f)", pan.X(), pan.Y());
                check_say(std::string("  ") + view);
                // A shift of the view by the 60 and 40 pixels of the pan step, with a 200 pixel
                // area at scale 1, is 60 / 1400 or about 0.043 and 40 / 1400 or about 0.029. The
                // limit of 0.49 lies between the unpanned 0.5 and values moved down by that much.
                need(pan.X() < 0.49f && pan.Y() < 0.49f, "the panned view kept across the restart");
                const UInt32 swatch = CColorMixCanvas::GetSwatchColours().GetColour(kSwatch);
                check_say("the second run, after a restart: the pad at the stroke " + check_hex(painted) +
                          " (coverage " + std::to_string(painted >> 24) + "), swatch " + std::to_string(kSwatch) +
                          " " + check_hex(swatch));
                need((painted >> 24) > 100, "the pad's paint kept across the restart");
                need(swatch == kSwatchColour, "the swatch kept across the restart");
            }
            break;
        }
        case kPaintPad: {
            if (gCheck->second_run) break;
            const CColorMixTabletPoint p = pad_at(95, 100);
            // Kept as a pad point and not as a screen point, since the pan step moves the view and
            // the dropper has to find the same paint afterwards.
            gCheck->stroke = p;
            const UInt32 px = pad_pixel(int(p.x), int(p.y)), above = pad_pixel(int(p.x), int(p.y) - 40);
            gCheck->pad_at_stroke = px;
            check_say("  the pad at the stroke " + check_hex(px) + " coverage " + std::to_string(px >> 24) +
                      ", 40 pixels above coverage " + std::to_string(above >> 24) + "; tool " +
                      std::to_string(g_ColorMixCanvas.GetSelectedTool()));
            need(g_ColorMixCanvas.GetSelectedTool() == 0, "the oil brush selected by its button");
            need((px >> 24) > 100 && check_near(px, kPaint, 60), "the stroke's paint on the pad");
            need((above >> 24) == 0, "bare pad beside the stroke");
            ScreenPixels s;
            const Point g = pad_point(95, 100);
            need(GrabScreen(&s) && check_near(s.at(g.h, g.v), kPaint, 70), "the paint shown in the palette");
            break;
        }
        case kKnifeStroke: {
            if (gCheck->second_run) break;
            const std::vector<UInt32> now = pad_column(kKnifeColumn);
            // Bare pad the knife passed over stays bare; paint it passed over stays paint, none
            // of it turned white.
            int bared = 0, whitened = 0, painted = 0, moved = 0;
            for (size_t i = 0; i < now.size() && i < gCheck->pad_before.size(); ++i) {
                const UInt32 was = gCheck->pad_before[i], is = now[i];
                if ((was >> 24) > 100) ++painted;
                // Thinning is let through and wiping is not: paint going from a coverage of 200 to
                // 60 passes, while 200 to 40 counts as wiped bare.
                if ((was >> 24) > 100 && (is >> 24) < 50) ++bared;
                if ((is >> 24) > 0 && check_near(is, 0xFFFFFF, 40)) ++whitened;
                if (was != is) ++moved;
            }
            check_say("  the knife's path: " + std::to_string(painted) +
                      " pixels of paint before, " + std::to_string(moved) + " changed, " +
                      std::to_string(bared) + " wiped bare, " + std::to_string(whitened) +
                      " white; tool " + std::to_string(g_ColorMixCanvas.GetSelectedTool()));
            need(g_ColorMixCanvas.GetSelectedTool() == 1, "the knife selected by its button");
            need(painted > 0, "the stroke's paint under the knife's path");
            need(moved > 0, "the paint smeared");
            need(whitened == 0, "no white on the pad");
            need(bared == 0, "no paint wiped away");
            // The palette shows the pad as it is down the knife's path.
            ScreenPixels screen;
            int unlike = 0;
            if (GrabScreen(&screen))
                for (short v = 20; v <= 180; v += 4) {
                    const CColorMixTabletPoint p = pad_at(kKnifeColumn, v);
                    const UInt32 px = pad_pixel(int(p.x), int(p.y));
                    const Point g = pad_point(kKnifeColumn, v);
                    const UInt32 shown = screen.at(g.h, g.v) & 0xFFFFFF;
                    // Bare pad is shown white; paint as its colour over white by its coverage.
                    const UInt32 a = px >> 24;
                    // Blends one channel with white by the coverage a. A channel of 192 at a
                    // coverage of 128 gives (192 * 128 + 255 * 127) / 255 = 223; a coverage of 0
                    // gives 255 and one of 255 the channel itself.
                    auto over = [&](int shift) {
                        return UInt32((((px >> shift) & 0xFF) * a + 255 * (255 - a)) / 255)
                               << shift;
                    };
                    if (!check_near(shown, over(16) | over(8) | over(0), 40)) ++unlike;
                }
            // The 41 follows from the loop above, (180 - 20) / 4 + 1, and has to change along with
            // its range or step.
            check_say("  down the knife's path the screen differs from the pad at " +
                      std::to_string(unlike) + " of 41 places");
            need(unlike == 0, "the pad shown as it is");
            break;
        }
        case kKnife: {
            if (gCheck->second_run) break;
            // Both values are read before GetMixerPaletteCursor is called below, because that call
            // puts the brush back and changes them.
            const SInt32 held = g_ColorMixCanvas.GetSelectedTool();
            const SInt32 saved = saveTool;
            // Letting go of the key brings the brush back.
            const short cursor = GetMixerPaletteCursor(0, false);
            check_say("  with Ctrl held the tool was " + std::to_string(held) + " (kept " + std::to_string(saved) +
                      "), let go " + std::to_string(g_ColorMixCanvas.GetSelectedTool()) + " with cursor " +
                      std::to_string(cursor));
            need(held == 1 && saved == 0, "the knife while Ctrl is held");
            // A saveTool of -1 means that no tool is being kept for later.
            need(g_ColorMixCanvas.GetSelectedTool() == 0 && saveTool == -1 && cursor == 206, "the brush back");
            break;
        }
        case kSpacePan: {
            if (gCheck->second_run) break;
            const gCRPoint now = g_ColorMixCanvas.Pan();
            char line[120];
            std::snprintf(line, sizeof line, "  the pan went from (%.3f, %.3f) to (%.3f, %.3f)", gCheck->pan_before.X(),
                          gCheck->pan_before.Y(), now.X(), now.Y());
            check_say(line);
            need(now.X() != gCheck->pan_before.X() || now.Y() != gCheck->pan_before.Y(), "the pad panned");
            // While the space bar is held the hand stands in for the brush.
            need(g_ColorMixCanvas.GetSelectedTool() == 5 && saveTool == 0, "the hand while the space bar is held");
            break;
        }
        case kDropper: {
            if (gCheck->second_run) break;
            UInt32 expected = 0;
            g_ColorMixCanvas.SampleColour(gCheck->stroke, expected);
            const UInt32 now = fore_rgb_color & 0xFFFFFF;
            check_say("  the current colour after the dropper " + check_hex(now) + ", the pad there " + check_hex(expected));
            need(g_ColorMixCanvas.GetSelectedTool() == 2, "the dropper selected");
            // The close match ties the colour to the pad at the stroke; the looser one against
            // kPaint makes sure the stroke's paint was still there to be taken.
            need(check_near(now, expected & 0xFFFFFF, 2) && check_near(now, kPaint, 60), "the pad's colour taken");
            break;
        }
        case kStoreSwatch: {
            if (gCheck->second_run) break;
            const UInt32 c = CColorMixCanvas::GetSwatchColours().GetColour(kSwatch);
            check_say("  swatch " + std::to_string(kSwatch) + " now " + check_hex(c));
            need(c == kSwatchColour, "the colour stored in the swatch");
            // The swatch made current is framed by its outer two pixels in its colour with each
            // channel's top bit turned over.
            if (palette_obj* o = check_section_object(kMixerSection, 2)) {
                // Stays at -1 if the layout has no place for this swatch, and the frame is then
                // not looked at.
                float x = -1;
                for (const SwatchPlace& p : swatch_layout(o->rect.right - o->rect.left))
                    if (p.index == kSwatch) x = p.x;
                ScreenPixels screen;
                const auto at = [&](float h) {
                    const Point g = check_section_point(kMixerSection, short(o->rect.left + std::ceil(h)), short(o->rect.top + 7));
                    return g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height ? screen.at(g.h, g.v) & 0xFFFFFF
                                                                                           : 0xFFFFFFFFu;
                };
                if (x >= 0 && GrabScreen(&screen)) {
                    // x rounded up is the first whole pixel of the swatch and belongs to its
                    // frame; 7 further on lies its inside.
                    const UInt32 frame = at(x), inside = at(x + 7);
                    check_say("  the current swatch's frame " + check_hex(frame) + " around " + check_hex(inside));
                    need(CColorMixCanvas::GetSwatchColours().GetCurrent() == kSwatch, "the stored swatch current");
                    // For the stored colour the frame is expected at 0x1030C0 ^ 0x808080 =
                    // 0x90B040, far enough from the inside to be told apart.
                    need(check_near(inside, kSwatchColour, 12) && check_near(frame, kSwatchColour ^ 0x808080u, 12),
                         "the current swatch framed in its colour with the top bits turned over");
                }
            }
            need(g_fSomethingChanged, "the mixer marked changed, to be written at quit");
            break;
        }
        case kDepth:
            if (gCheck->second_run) break;
            need(doc->impasto_map != nullptr && doc->impasto_on, "impasto shown with its lighting");
            break;
        case kLightCancel:
        case kLightOK: {
            if (gCheck->second_run) break;
            const Driven& c = gDriven;
            // Each of the phases 0 to 3 adds one, so 4 means that the closing button was clicked.
            // A smaller number means the findings checked below are incomplete.
            need(c.phase == 4, "the dialog worked to its end");
            check_say("  the dialog \"" + c.title + "\" showed: " + c.texts);
            need(c.title == "Surface Lighting", "the dialog's title");
            check_say("  the sliders' titles and readouts: " + std::to_string(c.spill) + " pixels outside their places");
            need(c.spill == 0, "every slider's title and readout whole inside its place");
            need(c.texts.find("Show light markers") != std::string::npos && c.texts.find("Show impasto") != std::string::npos,
                 "the dialog's check boxes");
            const int sphere = differing(c.sphere_before, c.sphere_after);
            // doc_during was grabbed in phase 1, ahead of the display slider's drag, so this
            // counts the marker's effect on the document alone.
            const int during = differing(gCheck->doc_before, c.doc_during);
            check_say("  the sphere changed in " + std::to_string(sphere) + " samples, the document in " +
                      std::to_string(during) + " while the marker was dragged");
            need(c.marker_moved, "the light moved by the marker drag");
            need(sphere > 20, "the sphere relit");
            need(during > 5, "the document relit while the dialog was open");
            check_say("  while the display slider was held at its left end the sphere changed in " +
                      std::to_string(c.held_changed) + " samples");
            need(c.held_changed > 20, "the sphere following the display slider while it was held");
            // Without an impasto map the light is compared with itself and counts as unchanged,
            // which makes the OK step fail.
            const float* dir = doc->impasto_map ? doc->impasto_map->lights[0].direction : gCheck->light_before;
            const bool same = dir[0] == gCheck->light_before[0] && dir[1] == gCheck->light_before[1] &&
                              dir[2] == gCheck->light_before[2];
            if (step == kLightCancel) {
                const int after = differing(gCheck->doc_before, grab_rect(doc_screen_rect(doc)));
                check_say("  after Cancel the document differs in " + std::to_string(after) + " samples");
                need(same, "the light as it was after Cancel");
                // Up to 20 samples may differ on the screen, while the light's direction has to
                // match its old value exactly.
                need(after <= 20, "the document as it was after Cancel");
            } else {
                need(!same, "the new light kept after OK");
                // The recording is ended before its tokens are read, and the second call, with
                // true, comes after the reading.
                check_end_recording(gCheck->recording, false);
                int lighting = 0;
                const auto tokens = check_recorded_tokens(gCheck->recording);
                check_end_recording(gCheck->recording, true);
                // Tokens whose first value is 297 are the ones counted as lighting.
                for (const auto& t : tokens) lighting += t.first == 297;
                check_say("  the recording holds " + std::to_string(tokens.size()) + " token(s), " +
                          std::to_string(lighting) + " of them lighting");
                need(lighting == 1, "one lighting token, from OK alone");
            }
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // Drive has normally stopped its own timer by now; this covers a dialog that was not worked to
    // its end.
    stop();
    check_finish(*gCheck, "mixer");
}

const CheckSteps kSteps{"mixer", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_mixer_check(const std::string& folder) {
    // Static, so that gCheck stays valid for the wait callback and the timer after this function
    // has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start, when gCheck is null, and until the last step is behind. The second run
// goes through the same number of steps, so one count serves both.
bool mixer_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
