/*
 * Plays a scripted user against the colour sections and compares what the program then holds and
 * draws with what the step should have brought about. start_colors_check hands at_wait to
 * check_begin, and at_wait passes the shared Check and the step table to check_steps_wait. For a
 * step, run notes the two colours and injects the mouse, key, menu or command input; unseen
 * gathers what is not as expected, often writing a picture of the screen as well. The steps build
 * on one another's leavings: an open text field, a held button, a painted stroke, a chosen tool.
 * Their order is therefore part of the check.
 */
#include "tests/checks/ColorsCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "palettes/panels/ColorPicker.h"
#include "palettes/panels/ColorSwatchPanel.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/InfoPalette.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The answer given to the system colour picker in kDoubleClick. With some of its bits flipped it
// also serves as the colour that kStoreSwatch puts into the first swatch.
constexpr UInt32 kChosen = 0x003366CC;

// The value of a step is its place in kSaid and the number that run and unseen switch on, so a new
// step goes into the same place in both lists. Order matters beyond that: kTyped types into the
// field kField left open, kOptionRelease lets go of the button kOptionDropper holds, and the
// dropper steps need the stroke from kStroke.
enum {
    kNew, kShow, kTriangle, kRing, kSlider, kField, kTyped, kBrush, kStroke, kSwap, kOptionDropper, kOptionRelease, kDropperTool, kDropper, kArrows,
    kHideInfo, kShowInfo, kHideWheel, kShowWheel, kMixer, kSwatch, kStoreSwatch, kInfo, kInfoPointer,
    kInfoSelection, kInfoPen, kInfoDropper, kInfoHex, kInfoLayout, kDoubleClick, kShowHsv, kShowRgb,
    kStepCount
};
// Paired with the enum by position alone. The fixed size makes an extra sentence a compile error,
// but a missing one would leave a null pointer at the end of the array and shift the sentences
// after the gap onto the wrong steps.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the Colors section is shown and open in its section palette",
    "a drag in the triangle toward its tip saturated the current colour",
    "a drag around the hue ring turned the current colour's hue",
    "a drag of the red slider's thumb changed the current colour's red",
    "a click at the end of the green slider's field and four backspaces emptied the field",
    "200 typed into the green slider's field and Return made the current colour's green 200",
    "the brush is the current tool",
    "a stroke painted the document in the current colour",
    "the swap button exchanged the current and background colours",
    "an Option drag of the brush from the paper onto the stroke picked the stroke's colour while the button was held",
    "the release kept the stroke's colour and the brush",
    "the dropper is the current tool",
    "the dropper dragged over the stroke picked its colour and recorded one colour token",
    "a click in the wheel's triangle and Shift-Down moved its marker ten pixels down and darkened the colour",
    "Hide Color Info from the Colors section's menu left the wheel alone in the Colors section",
    "Show Color Info from the Colors section's menu brought the colour information back beside the wheel",
    "Hide Color Wheel from the Colors section's menu left the colour information alone in the Colors section",
    "Show Color Wheel from the Colors section's menu brought the wheel back",
    "the Mixer section's triangle opened it with its swatch strip",
    "a click on a swatch of the strip made its colour the current colour",
    "a Command-click on the first swatch stored the current colour in it",
    "Window > Show Info showed the Info section",
    "the pointer over the document set the Info section's position",
    "a drag of the rectangular selection tool set the Info section's selection rectangle",
    "a click of the pen tool set the Info section's position to the pen's point",
    "with the dropper current the Info section shows the current colour",
    "Hexadecimal from the Info section's menu writes the colour's values in hexadecimal",
    "Page Layout Preview from the Info section's menu shows the document on its page",
    "a double-click on the current colour's square took the colour the system picker chose",
    "Display as HSV made the three sliders read Hue, Saturation and Value, tooltips too",
    "Display as RGB made the three sliders read Red, Green and Blue again, tooltips too",
};

constexpr short kBrushPage = 4;  // the property bar's page of the brush tool

// What has to survive from run to unseen. before and back_before hold the current and background
// colours as they stood before the step's input. before is normally RGB, but kArrows overwrites it
// with an HLS value. tokens and recorder belong to the kDropper step: the count of recorded
// colours and the hook that was installed before the counting one.
struct Check : CheckProgress {
    UInt32 before = 0, back_before = 0;
    int tokens = 0;
    void (*recorder)(short, UInt32) = nullptr;
};
// Null until start_colors_check runs, which is also how colors_check_started tells. The step
// functions and counted use it without a test, so it has to be set before at_wait can be called.
Check* gCheck = nullptr;

// Six digits with the top byte masked off, so 0x003366CC is written 3366CC and a value with
// something in the high byte still fits the same form.
std::string hex(UInt32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", unsigned(v & 0x00FFFFFF));
    return b;
}

// The Colors section, in whichever section palette holds it.
constexpr short kColorsSection = 1, kRingObject = 2, kCurrentSquare = 5, kSwapButton = 7, kRedSlider = 9,
                kGreenSlider = 10, kBlueSlider = 11;
// Has to agree with the keys 2, 0 and 0 that the kTyped step sends one by one.
constexpr UInt32 kTypedGreen = 200;
// Object ids count within their section: the swatch strip is object 2 of the Mixer section just as
// the hue ring is object 2 of the Colors section. A lookup by id therefore needs the right section
// beside it.
constexpr short kMixerSection = 2, kSwatchStrip = 2, kInfoSection = 36;
// The Info section's row icons: the selection's corners, or the dropper's colour rows.
constexpr short kTopLeftIcon = 8, kBottomRightIcon = 9, kHSVIcon = 10, kRGBIcon = 11;
// Document pixels the Info steps point at and drag between.
// They lie right of where the Info section first shows, over the document's top-left.
constexpr short kInfoX = 400, kInfoY = 330, kSelLeft = 300, kSelTop = 300, kSelRight = 420, kSelBottom = 380,
                kPenX = 450, kPenY = 340;
// Looked up anew at each use instead of being kept, and null when there is no such section;
// callers test for that.
score_card_object* section() { return CScoreCardMgr::GetAt(kColorsSection); }
palette* colors() {
    score_card_object* s = section();
    return s ? s->owner : nullptr;
}

// Walks the objects that the iterator gives for one section of its palette and returns the first
// with this id, or null when the section or the object is missing. The wheel steps use the null as
// an answer: with the colour information hidden, the red slider must not be found.
palette_obj* object(short id, short card = kColorsSection) {
    score_card_object* s = CScoreCardMgr::GetAt(card);
    if (!s) return nullptr;
    TPaletteObjectIterator it;
    it.Init(s->owner, nullptr, s);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o->id == id) return o;
    return nullptr;
}

// Turns an offset inside the palette window into a screen point by adding the top left of the
// window's content. With content at 500 across and 100 down, (20, 30) becomes h 520, v 130.
// Without a window the offset comes back as it is.
Point window_point(short h, short v) {
    Rect c{0, 0, 0, 0};
    if (palette* p = colors(); p && p->window) GetWindowBounds(p->window, kWindowContentRgn, &c);
    return Point{short(c.top + v), short(c.left + h)};
}

// A point of the section's page, as its objects are laid out there: the hue ring stands at
// (4, 4) of the page wherever the section palette has put and scrolled it.
Point global(short h, short v) {
    // Measuring from the ring cancels both the section's place and its scrolling. With the ring's
    // left edge at 10 in the window, page column 84 falls at 10 - 4 + 84 = 90. When the wheel is
    // hidden there is no ring to measure from, and the result is the screen's origin.
    palette_obj* ring = object(kRingObject);
    if (!ring) return Point{0, 0};
    return window_point(short(ring->rect.left - 4 + h), short(ring->rect.top - 4 + v));
}

// Button down, six moves and button up. The products are divided by 6 last, so the sixth move
// lands exactly on the end point whatever the rounding before it: a 40 pixel drag passes 6, 13,
// 20, 26, 33 and 40. The moves between matter to code that follows the pointer, such as the
// dropper.
void drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 6; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 6), short(from.v + (to.v - from.v) * i / 6));
    InjectMouse(kEventMouseUp, to.h, to.v);
}
void click(Point at) {
    InjectMouse(kEventMouseDown, at.h, at.v);
    InjectMouse(kEventMouseUp, at.h, at.v);
}

// The wheel's own object, reached through the ring's buddy. Null stands for a hidden wheel as well
// as for an object of another kind, which is what the Hide and Show steps test.
CColorWheelBuddy* wheel() {
    auto* o = dynamic_cast<quickdraw_rect_object*>(object(kRingObject));
    return o ? dynamic_cast<CColorWheelBuddy*>(o->buddy) : nullptr;
}

// The mixer section's swatch strip and the window point of the strip's place.
palette_obj* strip() {
    // Besides the id, the object has to be a quickdraw_rect_object, so another kind of object with
    // the same id is passed over.
    score_card_object* s = CScoreCardMgr::GetAt(kMixerSection);
    if (!s) return nullptr;
    TPaletteObjectIterator it;
    it.Init(s->owner, nullptr, s);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o->id == kSwatchStrip && dynamic_cast<quickdraw_rect_object*>(o)) return o;
    return nullptr;
}
// place counts positions in the strip's layout, which is not the same as the colour's number;
// kSwatch reads that from the layout's index. The layout is worked out from the strip's present
// width, so the point follows a resized palette. The point lies 7 pixels right of the swatch's
// left edge, halfway down the strip.
Point swatch_point(size_t place) {
    palette_obj* o = strip();
    score_card_object* s = CScoreCardMgr::GetAt(kMixerSection);
    if (!o || !s) return Point{0, 0};
    const std::vector<SwatchPlace> places = swatch_layout(o->rect.right - o->rect.left);
    if (place >= places.size()) return Point{0, 0};
    Rect c{0, 0, 0, 0};
    if (s->owner && s->owner->window) GetWindowBounds(s->owner->window, kWindowContentRgn, &c);
    return Point{short(c.top + (o->rect.top + o->rect.bottom) / 2), short(c.left + o->rect.left + short(places[place].x) + 7)};
}
// The panel point of the triangle the arrow step clicks: a third of the way in on the middle row.
constexpr short kArrowH = 94, kArrowV = 81;

// The high byte is cleared so that the pixel can be compared directly with a current colour.
UInt32 canvas_at(canvas* doc, int x, int y) { return check_canvas_pixel(doc, x, y) & 0x00FFFFFF; }

// Compares red, green and blue one by one, so a large error in one channel is not averaged away by
// the others. 0x3366CC and 0x3C69C3 differ by 9, 3 and 9 and are near at a slack of 24, but not at
// 8. The top byte is ignored.
bool near(UInt32 a, UInt32 b, int slack) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int(a >> s & 255) - int(b >> s & 255)) > slack) return false;
    return true;
}

// Takes one picture of the whole screen, writes it to png and reads a single pixel from it. The
// file is written before the range test, so a picture is left even when the point lies off the
// screen. Many steps call this for the picture alone and drop the result. 0xFFFFFFFF means there
// was no pixel; a real one has a zero top byte.
UInt32 screen_at(Point at, const std::string& png) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0xFFFFFFFFu;
    WritePixelsPNG(screen, png);
    if (at.h < 0 || at.v < 0 || at.h >= screen.width || at.v >= screen.height) return 0xFFFFFFFFu;
    return screen.at(at.h, at.v) & 0x00FFFFFF;
}

// The middle of the current colour's square, inside its frame.
Point square_point() {
    palette_obj* o = object(kCurrentSquare);
    return o ? window_point(short((o->rect.left + o->rect.right) / 2), short((o->rect.top + o->rect.bottom) / 2))
             : Point{0, 0};
}

// Stands in for the program's colour recorder during the kDropper step. It counts the call and
// passes it on to the hook that was there before, so recording goes on as usual.
void counted(short primary, UInt32 rgb) {
    ++gCheck->tokens;
    if (gCheck->recorder) gCheck->recorder(primary, rgb);
}

// Performs the input of one step; judging the outcome is left to unseen. doc is not touched by the
// first steps, as kNew is what asks for a document, but from kStroke on its size is read directly
// and it must exist.
void run(canvas* doc, int step) {
    // Taken before any input of the step, so unseen can tell a change from a colour that was
    // already right, and kSwap can check that both colours crossed over.
    gCheck->before = fore_rgb_color;
    gCheck->back_before = back_rgb_color;
    switch (step) {
        case kNew:
            check_say("the colours at start are " + hex(fore_rgb_color) + " and " + hex(back_rgb_color));
            check_pick_menu(gCheck->answers, "File", "New...");
            break;
        // One of three things happens, by the state the section was left in: hidden brings the
        // menu, closed brings a click on its triangle, and open brings a scroll to the ring. A
        // missing section gets no input at all and is reported by unseen.
        case kShow:
            // The section palettes show the Colors section by default; Show Colors brings it
            // back if the last run hid it, and its triangle opens it if it was left closed.
            if (score_card_object* s = section(); s && !score_card_visible(s))
                check_pick_menu(gCheck->answers, "Window", "Show Colors");
            else if (s && s->closed)
                click(window_point(short((s->triangle_rect().left + s->triangle_rect().right) / 2),
                                   short((s->triangle_rect().top + s->triangle_rect().bottom) / 2)));
            // The Mixer section left open by the last run may have scrolled the wheel out of view.
            else if (palette_obj* ring = object(kRingObject))
                check_reveal(kColorsSection, ring->rect);
            break;
        case kRing:
            // From the ring's left to its top: a quarter turn clockwise.
            drag(global(14, 84), global(84, 14));
            break;
        case kTriangle:
            // Along the middle row from the white and black edge toward the pure hue.
            drag(global(58, 85), global(138, 85));
            break;
        case kSlider:
            // The thumb is found from the slider's own indicator rectangle, so the drag starts on
            // it whatever red the earlier steps left. The end point keeps the same height and lies
            // 40 pixels to the right.
            if (auto* s = dynamic_cast<slider_object*>(object(kRedSlider)); s && s->legacy) {
                const Rect& i = s->legacy->indicator_rect;
                const Point from = window_point(short((i.left + i.right) / 2), short((i.top + i.bottom) / 2));
                drag(from, Point{from.v, short(from.h + 40)});
            }
            break;
        case kField:
            // A click at the end of the field's text and its digits taken back.
            if (palette_obj* o = object(kGreenSlider)) {
                click(window_point(short(o->ro_rect.right - 3), short((o->ro_rect.top + o->ro_rect.bottom) / 2)));
                // A channel goes up to 255, three digits at most, so four backspaces empty the
                // field with one to spare. The field stays open for typing, and the next step
                // depends on that.
                for (int i = 0; i < 4; ++i) check_key(kVK_Delete, kBackspaceCharCode);
            }
            break;
        case kTyped:
            // No click comes first: the keys go to the field that kField left open. Return is what
            // ends the entry. From 0x3366CC the result would be 0x33C8CC, since 200 is C8 in
            // hexadecimal.
            if (object(kGreenSlider)) {
                check_key(kVK_ANSI_2, '2');
                check_key(kVK_ANSI_0, '0');
                check_key(kVK_ANSI_0, '0');
                check_key(kVK_Return, kReturnCharCode);
            }
            break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // The library's default brush paints at 60 %, which a stroke never passes: the stroke
            // below is to lay the current colour itself.
            check_type_bar_field(kBrushPage, "Brush Opacity", "100");
            break;
        // A level line through the middle of the document, from a quarter to three quarters of its
        // width. The later dropper steps rely on its passing through the exact centre, where they
        // and the checks read its colour.
        case kStroke: {
            const Point a = check_global_point(doc, doc->width / 4, doc->height / 2);
            const Point b = check_global_point(doc, doc->width * 3 / 4, doc->height / 2);
            drag(a, b);
            break;
        }
        case kSwap:
            if (palette_obj* o = object(kSwapButton))
                click(window_point(short((o->rect.left + o->rect.right) / 2), short((o->rect.top + o->rect.bottom) / 2)));
            break;
        // Starts 30 document pixels above the stroke and ends on it, with no button release,
        // because unseen has to look while the button is still held. The swap before this moved
        // the stroke's colour to the background, so the pick must bring it back to the front.
        case kOptionDropper: {
            const Point from = check_global_point(doc, doc->width / 2, doc->height / 2 - 30),
                        to = check_global_point(doc, doc->width / 2, doc->height / 2);
            InjectMouse(kEventMouseDown, from.h, from.v, optionKey);
            for (int i = 1; i <= 6; ++i)
                InjectMouse(kEventMouseDragged, from.h, short(from.v + (to.v - from.v) * i / 6), optionKey);
            break;
        }
        // Ends the drag at the point where it stopped, with Option still down. unseen puts the
        // same questions as for the held button: the release must change neither the colour nor
        // the tool.
        case kOptionRelease: {
            const Point to = check_global_point(doc, doc->width / 2, doc->height / 2);
            InjectMouse(kEventMouseUp, to.h, to.v, optionKey);
            break;
        }
        case kDropperTool: execute_command("Toolbox|Dropper", CMDParams(0, 0, true)); break;
        case kDropper: {
            // The count is cleared and the old hook saved before the counting hook goes in,
            // because counted uses both. All of this must stand before the drag is injected.
            // unseen puts the old hook back.
            gCheck->tokens = 0;
            gCheck->recorder = color_road_hooks().rec_color_change;
            color_road_hooks().rec_color_change = counted;
            // From the paper onto the stroke, sampled at every new point of the way.
            drag(check_global_point(doc, doc->width / 2, doc->height / 2 - 30),
                 check_global_point(doc, doc->width / 2, doc->height / 2));
            break;
        }
        case kInfo:
            if (score_card_object* s = CScoreCardMgr::GetAt(kInfoSection); s && !score_card_visible(s))
                check_pick_menu(gCheck->answers, "Window", "Show Info");
            break;
        case kInfoPointer: {
            const Point at = check_global_point(doc, kInfoX, kInfoY);
            // The pointer comes in from 3 pixels to the left, so the second event is a real change
            // of place even if the pointer already stood on the target.
            InjectMouse(kEventMouseMoved, short(at.h - 3), at.v);
            InjectMouse(kEventMouseMoved, at.h, at.v);
            break;
        }
        case kInfoSelection:
            execute_command("Toolbox|Rectangular_Selection", CMDParams(0, 0, true));
            drag(check_global_point(doc, kSelLeft, kSelTop), check_global_point(doc, kSelRight, kSelBottom));
            break;
        case kInfoPen: {
            execute_command("Toolbox|Pen", CMDParams(0, 0, true));
            click(check_global_point(doc, kPenX, kPenY));
            break;
        }
        case kInfoDropper: execute_command("Toolbox|Dropper", CMDParams(0, 0, true)); break;
        case kDoubleClick: {
            // A fresh answerer, told its colour before the clicks, so that the answer is waiting
            // when the second click opens the picker. It also starts with no questions on record,
            // which lets unseen look at the last one asked.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PickColor(kChosen);
            // The Mixer section opened below may have scrolled the square out of view.
            if (palette_obj* o = object(kCurrentSquare)) check_reveal(kColorsSection, o->rect);
            // Worked out after the scrolling above, which can move the square within the window.
            // Both clicks use the same point, as a double-click needs.
            const Point at = square_point();
            click(at);
            click(at);
            break;
        }
        case kArrows: {
            // kArrowH and kArrowV are measured in the wheel's panel, which begins at (4, 4) of the
            // page; hence the 4 added to each here, and none in the call to color_at or in the
            // marker's check.
            const Point at = global(short(kArrowH + 4), short(kArrowV + 4));
            click(at);
            // What the click picks (HLS), to tell the key's darkening from.
            if (CColorWheelBuddy* w = wheel()) w->color_at(kArrowH, kArrowV, gCheck->before);
            InjectKey(kVK_DownArrow, kDownArrowCharCode, shiftKey, true);
            InjectKey(kVK_DownArrow, kDownArrowCharCode, shiftKey, false);
            break;
        }
        case kHideInfo: check_pick_section_menu(gCheck->answers, kColorsSection, "Hide Color Info"); break;
        case kShowInfo: check_pick_section_menu(gCheck->answers, kColorsSection, "Show Color Info"); break;
        case kHideWheel: check_pick_section_menu(gCheck->answers, kColorsSection, "Hide Color Wheel"); break;
        case kShowWheel: check_pick_section_menu(gCheck->answers, kColorsSection, "Show Color Wheel"); break;
        case kInfoHex: check_pick_section_menu(gCheck->answers, kInfoSection, "Hexadecimal"); break;
        case kInfoLayout: check_pick_section_menu(gCheck->answers, kInfoSection, "Page Layout Preview"); break;
        case kMixer:
            // An already open section gets no click, since another one on the triangle would close
            // it. The triangle's rectangle is relative to the window, so the window's content
            // origin is added.
            if (score_card_object* s = CScoreCardMgr::GetAt(kMixerSection); s && s->closed) {
                Rect c{0, 0, 0, 0};
                if (s->owner && s->owner->window) GetWindowBounds(s->owner->window, kWindowContentRgn, &c);
                const Rect t = s->triangle_rect();
                click(Point{short(c.top + (t.top + t.bottom) / 2), short(c.left + (t.left + t.right) / 2)});
            }
            break;
        case kSwatch: click(swatch_point(7)); break;
        // 0x3366CC with the low four bits of each channel flipped is 0x3C69C3. The colour is made
        // current first because a Command-click stores the current colour, where a plain click
        // would pick up the swatch's own.
        case kStoreSwatch: {
            // A colour no swatch holds, for the first one to take.
            set_color_rgb(kChosen ^ 0x0F0F0F, false);
            const Point at = swatch_point(0);
            InjectMouse(kEventMouseDown, at.h, at.v, cmdKey);
            InjectMouse(kEventMouseUp, at.h, at.v, cmdKey);
            break;
        }
        // Both steps run the same command, since it flips the mode instead of setting it. The
        // palette must therefore be in RGB mode when kShowHsv begins, or the two steps would each
        // end in the other's mode.
        case kShowHsv:
        case kShowRgb:
            // The colour set's menu item that flips the colour-info mode, its label following it.
            execute_command("MenuColorSetPal|Display_as_RGB", CMDParams(0, 0, true));
            break;
        default: break;
    }
}

// Each slider's title and tooltip, as the palette shows them, against the mode's names.
void need_slider_names(std::string& out, bool hsv) {
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    const short ids[] = {kRedSlider, kGreenSlider, kBlueSlider};
    const char* const titles[2][3] = {{"Red", "Green", "Blue"}, {"Hue", "Saturation", "Value"}};
    for (int i = 0; i < 3; ++i) {
        auto* s = dynamic_cast<slider_object*>(object(ids[i]));
        const std::string title = s && s->legacy ? std::string(reinterpret_cast<const char*>(s->legacy->title + 1),
                                                               s->legacy->title[0])
                                                 : "";
        const std::string tip = s ? std::string(reinterpret_cast<const char*>(s->tip + 1), s->tip[0]) : "";
        std::string low = titles[hsv][i];
        low[0] = char(low[0] - 'A' + 'a');
        check_say("  slider " + std::to_string(i + 1) + " reads \"" + title + "\", its tooltip \"" + tip + "\"");
        need(title == titles[hsv][i], "slider " + std::to_string(i + 1) + " reads \"" + title + "\", not " +
                                          titles[hsv][i]);
        need(tip == "The current colour's " + low, "slider " + std::to_string(i + 1) + "'s tooltip is \"" + tip + "\"");
    }
}

// The section's menu popped up and its item was picked, as the answers saw it; its items said.
void need_menu_picked(std::string& out) {
    // The loop runs to the end and keeps the last pop-up menu among the questions asked. A menu
    // that appeared without the wanted item is told apart from no menu at all by the answerer's
    // list of failures.
    const Asked* popped = nullptr;
    if (gCheck->answers)
        for (const Asked& a : gCheck->answers->asked())
            if (a.kind == AskKind::PopUpMenu) popped = &a;
    check_need(out, popped != nullptr, "no menu popped up from the section's header");
    check_need(out, gCheck->answers && gCheck->answers->failures().empty(), "the item was not in the menu");
    if (!popped) return;
    std::string items;
    for (const std::string& line : popped->lines) items += (items.empty() ? "" : ", ") + line;
    check_say("  the section's menu lists " + items);
}

// Collects through check_need the expectations of the step that do not hold, so one call can
// report several. A step without a case here, such as kNew, gives an empty string. Values kept by
// the program are compared exactly, while colours read from the screen get some slack.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Read by the cases below as packed bytes: hue in bits 24 to 31, saturation in 16 to 23, and
    // in 8 to 15 the byte that falls when the colour darkens.
    const UInt32 hls = fore_hsv_color;
    switch (step) {
        case kShow: {
            score_card_object* s = section();
            need(s != nullptr, "there is no Colors section");
            need(s && score_card_visible(s), "the Colors section is not shown");
            need(s && !s->closed, "the Colors section is not open");
            // Page point (84, 10) lies on the top of the ring, where a vivid hue has at least one
            // strong channel. The failure value is ruled out first, because its channels would all
            // pass the test for brightness.
            const UInt32 shown = screen_at(global(84, 10), png);
            need(shown != 0xFFFFFFFFu && ((shown >> 16 & 255) > 200 || (shown >> 8 & 255) > 200 || (shown & 255) > 200),
                 "the screen does not show the hue ring (" + hex(shown) + ")");
            break;
        }
        case kRing: {
            const int hue = int(hls >> 24);
            // The hue runs from 0 to 255 around the ring, and the drag ends at the top, which is
            // 128. Whole-pixel pointer positions make it land slightly off, so 125 to 131 is
            // accepted.
            need(std::abs(hue - 128) <= 3, "the hue is " + std::to_string(hue) + ", not the ring's top");
            need(fore_rgb_color != gCheck->before, "the colour did not change");
            const UInt32 shown = screen_at(square_point(), png);
            need(near(shown, fore_rgb_color, 24), "the current colour's square shows " + hex(shown) + ", not " +
                                                      hex(fore_rgb_color));
            break;
        }
        case kTriangle:
            need(int(hls >> 16 & 255) > 200, "the saturation is " + std::to_string(hls >> 16 & 255));
            need(near(screen_at(square_point(), png), fore_rgb_color, 24), "the square does not show the colour");
            break;
        case kSlider:
            need((fore_rgb_color >> 16 & 255) != (gCheck->before >> 16 & 255), "the red did not change");
            // The low sixteen bits are green and blue together; one comparison shows that moving
            // the red slider left both alone.
            need((fore_rgb_color & 0xFFFF) == (gCheck->before & 0xFFFF), "green or blue changed too");
            screen_at(square_point(), png);
            break;
        case kField: {
            auto* s = dynamic_cast<slider_object*>(object(kGreenSlider));
            // The field has to be empty and still being edited, while the colour stays as it was:
            // taking the digits away must not count as entering a value.
            need(s && s->editing() && te_text(s->field).empty(), "the green slider's field is not empty and typed into");
            need(fore_rgb_color == gCheck->before, "the current colour changed");
            screen_at(square_point(), png);
            break;
        }
        case kTyped: {
            auto* s = dynamic_cast<slider_object*>(object(kGreenSlider));
            check_say("  the current colour is " + hex(fore_rgb_color) + ", the green field reads " +
                      (s ? s->readout(true) : std::string("nothing")));
            need((fore_rgb_color >> 8 & 255) == kTypedGreen, "the current colour's green is not the typed 200");
            // The mask 0xFF00FF keeps red and blue and drops green, the one channel that the typed
            // number may change.
            need((fore_rgb_color & 0xFF00FF) == (gCheck->before & 0xFF00FF), "red or blue changed too");
            const UInt32 shown = screen_at(square_point(), png);
            need(near(shown, fore_rgb_color, 24), "the current colour's square shows " + hex(shown) + ", not " +
                                                      hex(fore_rgb_color));
            break;
        }
        case kBrush:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 1, "another tool is current");
            break;
        case kStroke: {
            const UInt32 painted = canvas_at(doc, doc->width / 2, doc->height / 2);
            // A wider slack than for the palette's square, as this pixel was laid down by a brush
            // and not filled in one flat colour.
            need(near(painted, fore_rgb_color, 40),
                 "the stroke is " + hex(painted) + ", not the current colour " + hex(fore_rgb_color));
            screen_at(check_global_point(doc, doc->width / 2, doc->height / 2), png);
            break;
        }
        case kSwap:
            // Compares crosswise with the colours noted before the click: the new current colour
            // is the old background one and the reverse. Merely copying one over the other would
            // fail unless the two were equal.
            need(fore_rgb_color == gCheck->back_before && back_rgb_color == gCheck->before,
                 "the colours are " + hex(fore_rgb_color) + " and " + hex(back_rgb_color));
            screen_at(square_point(), png);
            break;
        case kOptionDropper:
        case kOptionRelease: {
            const UInt32 under = canvas_at(doc, doc->width / 2, doc->height / 2);
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 1, "the brush is no longer the tool");
            // Compared exactly with the document's own pixel instead of the colour once used for
            // painting, so the brush's small deviations do not matter here.
            need(fore_rgb_color == under, "the current colour is " + hex(fore_rgb_color) + ", not the stroke's " + hex(under));
            screen_at(square_point(), png);
            break;
        }
        case kDropperTool:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 29, "another tool is current");
            break;
        case kDropper: {
            // Puts the earlier hook back and so ends the counting. Doing it again is harmless, as
            // recorder keeps its value.
            color_road_hooks().rec_color_change = gCheck->recorder;
            const UInt32 under = canvas_at(doc, doc->width / 2, doc->height / 2);
            need(fore_rgb_color == under, "the current colour is " + hex(fore_rgb_color) + ", not " + hex(under));
            // The drag crosses paper and stroke and samples along the way, yet it must be recorded
            // as one change of colour. A count of 0 means nothing was recorded, and more than 1
            // means that samples on the way were recorded too.
            need(gCheck->tokens == 1, std::to_string(gCheck->tokens) + " colour tokens were recorded");
            screen_at(square_point(), png);
            break;
        }
        case kInfo:
        case kInfoPointer:
        case kInfoSelection:
        case kInfoPen:
        case kInfoDropper: {
            // The Info steps share this case: the section must be showing for all of them, its
            // point and rectangle are written out, and then the parts that belong to one step are
            // tested.
            score_card_object* s = CScoreCardMgr::GetAt(kInfoSection);
            need(s && score_card_visible(s), "the Info section is not shown");
            const Point m = InfoPal_GetMousePt();
            const Rect r = InfoPal_GetSelRect();
            check_say("  the Info section shows the point " + std::to_string(m.h) + ", " + std::to_string(m.v) +
                      " and the rectangle " + std::to_string(r.left) + ", " + std::to_string(r.top) + " to " +
                      std::to_string(r.right) + ", " + std::to_string(r.bottom) + ", tool " +
                      std::to_string(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool()));
            if (step == kInfoPointer)
                need(std::abs(m.h - kInfoX) <= 1 && std::abs(m.v - kInfoY) <= 1, "the point is not the pointer's");
            // The drag's screen pixel holds more than a picture pixel below 100 %.
            const int slack =
                1 + (0x10000 - 1) / std::max<int>(doc->view_scale ? doc->view_scale : 0x10000, 1);
            // A scale of 0x10000 is 100 %, and 0 is taken as that. The slack is then 1 + 65535 /
            // 65536 = 1; at 50 % it is 1 + 65535 / 32768 = 2, and at 25 % it is 4. The right and
            // bottom edges are allowed one pixel more than the left and top.
            if (step == kInfoSelection)
                need(std::abs(r.left - kSelLeft) <= slack && std::abs(r.top - kSelTop) <= slack &&
                         std::abs(r.right - kSelRight) <= slack + 1 &&
                         std::abs(r.bottom - kSelBottom) <= slack + 1,
                     "the rectangle is not the dragged selection's");
            if (step == kInfoPen) need(std::abs(m.h - kPenX) <= 1 && std::abs(m.v - kPenY) <= 1, "the point is not the pen's");
            if (step == kInfoDropper)
                need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 29, "the dropper is not current");
            // The corners' icons for the selection tools, the colour rows' with the dropper; a
            // hidden object stands 10,000 pixels to the right.
            const bool dropper = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 29;
            for (short id : {kTopLeftIcon, kBottomRightIcon, kHSVIcon, kRGBIcon}) {
                palette_obj* icon = object(id, kInfoSection);
                // True when the kind of icon suits the tool. With the dropper the two colour icons
                // are wanted and the corners are not; with another tool it is the other way round.
                // Left of 5000 counts as shown, well short of where hidden objects are put.
                const bool want = (id == kHSVIcon || id == kRGBIcon) == dropper;
                need(icon && (icon->rect.left < 5000) == want,
                     "the Info section's icon " + std::to_string(id) + (want ? " is not shown" : " is shown"));
            }
            if (s && s->owner && s->owner->window) {
                Rect c{0, 0, 0, 0};
                GetWindowBounds(s->owner->window, kWindowContentRgn, &c);
                // The RGB icon's red bar, or the top-left icon's corner, on the screen.
                const palette_obj* icon = object(dropper ? kRGBIcon : kTopLeftIcon, kInfoSection);
                const UInt32 at = icon ? screen_at(Point{short(c.top + icon->rect.top + (dropper ? 6 : 2)),
                                                         short(c.left + icon->rect.left + 2)}, png)
                                       : screen_at(Point{c.top, c.left}, png);
                // The icon's colour is tested in these two steps, one for each set of icons. For
                // the other steps the call above serves for its picture.
                if (step == kInfoSelection || step == kInfoDropper)
                    need(dropper ? near(at, 0xD22828, 40) : near(at, 0x282828, 40),
                         "the Info section's row icon shows " + hex(at) + " at " +
                             (icon ? std::to_string(icon->rect.left) + ", " + std::to_string(icon->rect.top) : "") +
                             " of the window at " + std::to_string(c.left) + ", " + std::to_string(c.top));
            }
            break;
        }
        case kInfoHex:
        case kInfoLayout: {
            // The menu itself is checked first, then the mode that its item should have set. The
            // screen pixel taken at the window's corner is not compared with anything.
            need_menu_picked(out);
            if (step == kInfoHex) need(InfoPal_GetRGBMode() == 2, "the RGB mode is " + std::to_string(InfoPal_GetRGBMode()));
            if (step == kInfoLayout)
                need(InfoPal_GetPreviewMode() == 1, "the preview mode is " + std::to_string(InfoPal_GetPreviewMode()));
            if (score_card_object* s = CScoreCardMgr::GetAt(kInfoSection); s && s->owner && s->owner->window) {
                Rect c{0, 0, 0, 0};
                GetWindowBounds(s->owner->window, kWindowContentRgn, &c);
                screen_at(Point{c.top, c.left}, png);
            }
            break;
        }
        case kDoubleClick: {
            need(fore_rgb_color == kChosen, "the current colour is " + hex(fore_rgb_color));
            // The colour alone would not show how it came about; the last question the program
            // asked must also have been the colour picker.
            need(gCheck->answers && !gCheck->answers->asked().empty() &&
                     gCheck->answers->asked().back().kind == AskKind::ColorPicker,
                 "no colour picker was asked");
            const UInt32 shown = screen_at(square_point(), png);
            need(near(shown, kChosen, 24), "the square shows " + hex(shown));
            break;
        }
        case kArrows: {
            CColorWheelBuddy* w = wheel();
            float x = 0, y = 0;
            need(w && w->marker(x, y), "the Colors section has no wheel");
            check_say("  the marker stands at " + std::to_string(x) + ", " + std::to_string(y) + "; the colour is " +
                      hex(fore_rgb_color));
            // The drawn marker follows the colour's 8-bit channels: within a pixel of the keyed place.
            need(std::abs(x - kArrowH) <= 1 && std::abs(y - (kArrowV + 10)) <= 1, "the marker is not ten pixels below the click");
            // before holds the HLS value of the clicked point here, put there by run, so this
            // compares the same byte of two HLS values. Ten pixels further down in the triangle
            // must give a smaller one.
            need(int(hls >> 8 & 255) < int(gCheck->before >> 8 & 255), "the colour did not darken");
            screen_at(global(84, 84), png);
            break;
        }
        case kHideInfo:
        case kShowInfo:
        case kHideWheel:
        case kShowWheel: {
            // The two flags say which halves should be there: hiding the information leaves the
            // wheel, hiding the wheel leaves the information, and both Show steps expect the two
            // together.
            const bool info = step != kHideInfo, shows_wheel = step != kHideWheel;
            const ColorWheelMode want = step == kHideInfo ? kWheelOnly : step == kHideWheel ? kInfoOnly : kWheelAndInfo;
            need(color_wheel_mode() == want, "the wheel mode is " + std::to_string(color_wheel_mode()));
            need((wheel() != nullptr) == shows_wheel, shows_wheel ? "the wheel is not shown" : "the wheel is still shown");
            // The red slider stands for the whole of the colour information. A hidden half is
            // expected to have no object in the section, unlike the Info section's icons, which
            // are moved aside.
            need((object(kRedSlider) != nullptr) == info,
                 info ? "the colour information is not shown" : "the colour information is still shown");
            need(section() && score_card_visible(section()), "the Colors section is not shown");
            need_menu_picked(out);
            if (palette* p = colors(); p && p->window) {
                Rect c{0, 0, 0, 0};
                GetWindowBounds(p->window, kWindowContentRgn, &c);
                screen_at(Point{c.top, c.left}, png);
            }
            break;
        }
        case kMixer: {
            score_card_object* s = CScoreCardMgr::GetAt(kMixerSection);
            need(s && !s->closed && score_card_visible(s), "the Mixer section is not open");
            need(strip() != nullptr, "the Mixer section has no swatch strip");
            // Place 0 of the strip is expected to show colour 0 of the swatch set. kStoreSwatch
            // relies on the same match when it clicks place 0 and then reads colour 0.
            const UInt32 shown = screen_at(swatch_point(0), png);
            const UInt32 first = CColorMixCanvas::GetSwatchColours().GetColour(0) & 0x00FFFFFF;
            need(near(shown, first, 24), "the first swatch shows " + hex(shown) + ", not " + hex(first));
            break;
        }
        case kSwatch: {
            const std::vector<SwatchPlace> places = swatch_layout(strip() ? strip()->rect.right - strip()->rect.left : 0);
            // Place 7 is the one run clicked, and its index is the number of the colour there. A
            // strip with fewer than eight places gives -1, which fails the test below without
            // asking the set for a colour.
            const int index = places.size() > 7 ? places[7].index : -1;
            const UInt32 want = index < 0 ? 0 : CColorMixCanvas::GetSwatchColours().GetColour(UInt16(index)) & 0x00FFFFFF;
            need(index >= 0 && CColorMixCanvas::GetSwatchColours().GetCurrent() == index,
                 "swatch " + std::to_string(index) + " is not the current swatch");
            need(fore_rgb_color == want, "the current colour is " + hex(fore_rgb_color) + ", not " + hex(want));
            screen_at(swatch_point(7), png);
            break;
        }
        case kStoreSwatch: {
            // First the stored value, which must match exactly, then the strip on the screen,
            // which must have been redrawn with it.
            const UInt32 stored = CColorMixCanvas::GetSwatchColours().GetColour(0) & 0x00FFFFFF;
            need(stored == (kChosen ^ 0x0F0F0F), "the first swatch holds " + hex(stored) + ", not " + hex(fore_rgb_color));
            const UInt32 shown = screen_at(swatch_point(0), png);
            need(near(shown, fore_rgb_color, 24), "the first swatch shows " + hex(shown));
            break;
        }
        case kShowHsv:
        case kShowRgb: {
            const bool hsv = step == kShowHsv;
            need(get_color_info_hsv() == hsv, "the colour-info mode did not switch");
            need_slider_names(out, hsv);
            if (palette_obj* o = object(kGreenSlider)) screen_at(window_point(o->rect.left, o->rect.top), png);
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish("colors", gCheck->passed, gCheck->answers); }

// Ties the sentences, the step count and the three functions together for the shared step runner.
// kSaid and kStepCount must describe the same list, or a step would be announced with another's
// sentence.
const CheckSteps kSteps{"colors", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The Check is static, so gCheck stays valid until the program ends, long after this call has
// returned. gCheck is set before check_begin is given at_wait, because at_wait uses it without a
// test.
void start_colors_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool colors_check_started() { return gCheck != nullptr; }
// Needs both the passed mark and a step number at the end of the list, so a run that stopped early
// does not count. A check that was not started gives false.
bool colors_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
