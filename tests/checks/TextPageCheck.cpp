#include "tests/checks/TextPageCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/text/CText.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"

namespace {

constexpr short kTextPage = 12, kTextTool = 15, kSectionsPalette = 15;
constexpr UInt32 kRed = 0xE01010, kBlue = 0x1020E0;
constexpr int kShadowX = 10, kShadowY = 4;  // the shadow's place the field takes, and its default
constexpr short kX = 80, kY = 160;          // where the text starts

// Every control of the text page, by name.
const char* const kControls[] = {
    "Font",     "Text Color",   "Size",     "Opacity:", "Blur",
    "Tracking", "Leading",      "Justify",  "Curve",    "Place",
    "Shadow",   "Shadow Color", "Shadow X", "Shadow Y", "Settings For"};

enum {
    kNew,
    kTool,
    kTracking,
    kShadow,
    kOffset,
    kShadowFor,
    kRed_,
    kTextFor,
    kBlue_,
    kClick,
    kType,
    kUntracked,
    kAdjuster,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is current, its property bar page showing every control whole on the screen, "
    "none over another, and no palette in front of the bar",
    "20 typed into the tracking slider's box set the tracking to 20 hundredths of the size",
    "\"Shadow\" picked in the shadow pop-up turned the shadow on",
    "10 typed into the Shadow X box put the shadow 10 pixels right of the text",
    "\"Shadow\" picked in the settings-for pop-up pointed the colour at the shadow",
    "a red main colour made the shadow's colour red",
    "\"Text\" picked in the settings-for pop-up pointed the colour at the text again",
    "a blue main colour left the shadow red",
    "a click with the text tool made a text layer",
    "the typed keys \"HHHH\" show in blue with a red shadow 10 pixels right of and 4 below them",
    "0 typed into the tracking slider's box drew the four letters narrower by three gaps of a "
    "fifth "
    "of the size",
    "with the layer adjuster current the text layer shows a handle at each corner of its rectangle",
};

struct Check : CheckProgress {
    int blue_width = 0;  // the shown text's width with the tracking typed
};
Check* gCheck = nullptr;

text_cruiser* text_layer(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserText ? static_cast<text_cruiser*>(c) : nullptr;
}

// The screen's box of the pixels near the text that are blue, and of those that are red.
struct Shown {
    Rect blue{0, 0, 0, 0}, red{0, 0, 0, 0};
    int blues = 0, reds = 0;
};
void widen(Rect& r, int& n, short h, short v) {
    if (n++ == 0) r = Rect{v, h, short(v + 1), short(h + 1)};
    r.left = std::min(r.left, h);
    r.top = std::min(r.top, v);
    r.right = std::max(r.right, short(h + 1));
    r.bottom = std::max(r.bottom, short(v + 1));
}
Shown shown_text(canvas* doc, const ScreenPixels& screen) {
    Shown s;
    text_cruiser* t = text_layer(doc);
    if (!t) return s;
    const Rect b = t->bounds;
    const Point a = check_global_point(doc, b.left - 30, b.top - 30);
    const Point z = check_global_point(doc, b.right + 30, b.bottom + 30);
    for (int v = std::max<int>(a.v, 0); v < z.v && v < screen.height; ++v)
        for (int h = std::max<int>(a.h, 0); h < z.h && h < screen.width; ++h) {
            const UInt32 p = screen.at(h, v);
            const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), bl = int(p & 255);
            // Strong colours only: the text box and caret drawn over the text are pale.
            if (bl > 0xA0 && r < 0x50 && g < 0x50) widen(s.blue, s.blues, short(h), short(v));
            if (r > 0xA0 && g < 0x50 && bl < 0x50) widen(s.red, s.reds, short(h), short(v));
        }
    return s;
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            check_pick_menu(gCheck->answers, "File", std::string("New..."));
            break;
        case kTool: {
            // A section palette lies just above the bar and in front of it, where the text's
            // taller page reaches.
            palette* bar = CPaletteMgr::GetAt(3);
            palette* sections = CPaletteMgr::GetAt(kSectionsPalette);
            if (bar && bar->window && sections && sections->window) {
                Rect b{0, 0, 0, 0}, s{0, 0, 0, 0};
                GetWindowBounds(bar->window, kWindowStructureRgn, &b);
                GetWindowBounds(sections->window, kWindowContentRgn, &s);
                ShowWindow(sections->window);
                MoveWindow(sections->window, short(b.left + 200), short(b.top - 4 - (s.bottom - s.top)), false);
                BringToFront(sections->window);
            }
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            break;
        }
        case kTracking:
        case kUntracked:
            if (!check_type_bar_slider(kTextPage, "Tracking", step == kTracking ? "20" : "0"))
                check_say("text page check: no tracking slider");
            break;
        case kShadow:
            check_pick_bar_popup(gCheck->answers, kTextPage, "Shadow", "Shadow");
            break;
        case kOffset:
            check_type_bar_slider(kTextPage, "Shadow X", "10");
            break;
        case kShadowFor:
            check_pick_bar_popup(gCheck->answers, kTextPage, "Settings For", "Shadow");
            break;
        case kRed_:
            set_color_rgb(kRed, true);
            break;
        case kTextFor:
            check_pick_bar_popup(gCheck->answers, kTextPage, "Settings For", "Text");
            break;
        case kBlue_:
            set_color_rgb(kBlue, true);
            break;
        case kClick: {
            const Point at = check_global_point(doc, kX, kY);
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            break;
        }
        case kType:
            for (int i = 0; i < 4; ++i) check_key(0, 'H');
            break;
        case kAdjuster:
            execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true));
            break;
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    char line[240];
    text_cruiser* layer = text_layer(doc);
    CText* t = layer ? layer->text : nullptr;
    const float tracking = float(text_settings.tracking) / 65536.0f;
    switch (step) {
        case kTool: {
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == kTextTool,
                 "another tool is current");
            palette* bar = CPaletteMgr::GetAt(3);
            Rect content{0, 0, 0, 0};
            if (bar && bar->window) GetWindowBounds(bar->window, kWindowContentRgn, &content);
            need(bar && bar->current_state && bar->current_state->number == kTextPage,
                 "the bar shows another page");
            std::vector<std::pair<std::string, Rect>> seen;
            for (const char* name : kControls) {
                palette_obj* o = check_bar_object(kTextPage, name);
                if (!o) {
                    need(false, std::string("the page has no ") + name);
                    continue;
                }
                const Rect& r = o->bounds;
                const Rect g{short(content.top + r.top), short(content.left + r.left),
                             short(content.top + r.bottom), short(content.left + r.right)};
                std::snprintf(line, sizeof line, "%s at %d,%d to %d,%d on the screen", name, g.left,
                              g.top, g.right, g.bottom);
                need(r.left >= 0 && r.top >= 0 && r.right <= content.right - content.left &&
                         r.bottom <= content.bottom - content.top && g.left >= 0 && g.top >= 0 &&
                         g.right <= screen.width && g.bottom <= screen.height,
                     std::string(line) + " does not lie whole inside the bar on the screen");
                for (const auto& [other, o2] : seen) {
                    Rect common;
                    need(!SectRect(&r, &o2, &common), std::string(name) + " lies over " + other);
                }
                seen.emplace_back(name, r);
            }
            std::snprintf(line, sizeof line, "the bar is %d by %d pixels, %zu controls shown",
                          content.right - content.left, content.bottom - content.top, seen.size());
            check_say(line);
            // No window in front of the bar reaches over it.
            if (bar && bar->window) {
                Rect b{0, 0, 0, 0};
                GetWindowBounds(bar->window, kWindowStructureRgn, &b);
                std::string over;
                for (WindowRef w = FrontWindow(); w && w != bar->window; w = GetNextWindow(w)) {
                    Rect r{0, 0, 0, 0}, common{0, 0, 0, 0};
                    GetWindowBounds(w, kWindowStructureRgn, &r);
                    if (IsWindowVisible(w) && SectRect(&r, &b, &common))
                        over += (over.empty() ? "" : ", ") + std::to_string(r.left) + "," + std::to_string(r.top) +
                                " to " + std::to_string(r.right) + "," + std::to_string(r.bottom);
                }
                check_say("in front of the bar and over it: " + (over.empty() ? std::string("nothing") : over));
                need(over.empty(), "windows in front of the bar hide it: " + over);
            }
            break;
        }
        case kTracking:
            std::snprintf(line, sizeof line, "the tracking is %.3f of the size", tracking);
            check_say(line);
            need(std::fabs(tracking - 0.2f) < 0.005f, line);
            break;
        case kShadow:
            need(text_settings.shadow_state == 1, "the shadow is not on");
            break;
        case kOffset:
            std::snprintf(line, sizeof line, "the shadow lies %.1f right and %.1f below",
                          text_settings.shadow_x / 65536.0, text_settings.shadow_y / 65536.0);
            check_say(line);
            need(text_settings.shadow_x == kShadowX << 16 && text_settings.shadow_y == kShadowY
                                                                                           << 16,
                 line);
            break;
        case kShadowFor:
            need(GetTextSettingsFor() == 1, "the controls do not edit the shadow");
            break;
        case kRed_:
            need(text_shadow_colour() == kRed,
                 "the shadow's colour is " + check_hex(text_shadow_colour()));
            break;
        case kTextFor:
            need(GetTextSettingsFor() == 0, "the controls do not edit the text");
            break;
        case kBlue_:
            need(text_shadow_colour() == kRed,
                 "the shadow's colour is " + check_hex(text_shadow_colour()));
            break;
        case kClick:
            need(t != nullptr, "no text layer is current");
            break;
        case kType:
        case kUntracked: {
            need(t && t->GetText() == "HHHH",
                 "the text is \"" + (t ? t->GetText() : std::string()) + "\"");
            if (!t) break;
            Vector2D offset;
            t->GetShadowOffset(offset);
            std::snprintf(line, sizeof line,
                          "the layer's tracking is %.3f, its shadow %d at %.0f,%.0f in %s",
                          t->GetTracking(), t->GetShadowMethod(), offset.x, offset.y,
                          check_hex(t->GetShadowFill()->Get() & 0xFFFFFF).c_str());
            check_say(line);
            need(std::fabs(t->GetTracking() - (step == kType ? 0.2f : 0.0f)) < 0.005f &&
                     t->GetShadowMethod() == 1 && offset.x == kShadowX && offset.y == kShadowY &&
                     (t->GetShadowFill()->Get() & 0xFFFFFF) == kRed &&
                     (t->GetFill()->Get() & 0xFFFFFF) == kBlue,
                 line);
            const Shown s = shown_text(doc, screen);
            std::snprintf(line, sizeof line,
                          "shown: blue %d pixels from %d to %d across, red %d pixels reaching %d "
                          "right and %d below the blue",
                          s.blues, s.blue.left, s.blue.right, s.reds, s.red.right - s.blue.right,
                          s.red.bottom - s.blue.bottom);
            check_say(line);
            need(s.blues > 100 && s.reds > 50 &&
                     std::abs(s.red.right - s.blue.right - kShadowX) <= 1 &&
                     std::abs(s.red.bottom - s.blue.bottom - kShadowY) <= 1,
                 line);
            const int width = s.blue.right - s.blue.left;
            if (step == kType) {
                gCheck->blue_width = width;
                break;
            }
            // Three gaps of a fifth of the 24-pixel size.
            const double narrower = gCheck->blue_width - width,
                         expected = 3 * 0.2 * t->GetPointSize();
            std::snprintf(
                line, sizeof line,
                "without tracking the text is %d pixels wide, %.0f narrower (%.1f expected)", width,
                narrower, expected);
            check_say(line);
            need(std::fabs(narrower - expected) <= 3, line);
            break;
        }
        case kAdjuster: {
            need(layer && layer->selected, "the text layer is not selected");
            if (!layer) break;
            const Rect& b = layer->bounds;
            int marked = 0;
            for (const Point corner : {Point{b.top, b.left}, Point{b.top, b.right},
                                       Point{b.bottom, b.left}, Point{b.bottom, b.right}}) {
                const Point at = check_global_point(doc, corner.h, corner.v);
                int dark = 0;
                for (int v = at.v - 3; v <= at.v + 3; ++v)
                    for (int h = at.h - 3; h <= at.h + 3; ++h)
                        if (h >= 0 && v >= 0 && h < screen.width && v < screen.height)
                            dark += (screen.at(h, v) & 0xFF) < 0x60 &&
                                    (screen.at(h, v) >> 16 & 0xFF) < 0x60;
                marked += dark >= 9;
            }
            std::snprintf(line, sizeof line, "%d of the rectangle's four corners show a handle",
                          marked);
            check_say(line);
            need(marked == 4, line);
            break;
        }
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "text page"); }

const CheckSteps kSteps{"text page", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_text_page_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool text_page_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
