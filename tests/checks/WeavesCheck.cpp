#include "tests/checks/WeavesCheck.h"

#include <string>
#include <vector>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

enum { kNew, kShow, kOpenList, kPick, kBucket, kOpenAgain, kPickPlain, kFill, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Weaves showed the Weaves section with the shipped weaves and their icons",
    "a click on the selector opened its list",
    "a click on \"Tartan\" made it the current weave and the fill source",
    "the paint bucket filled the document with the weave",
    "a click on the selector opened its list again",
    "a click on \"Plain Weave\" made it the current weave and the fill source",
    "Edit > Fill, its dialog answered OK, filled the document with the weave",
};

constexpr short kWeaves = 6;
constexpr short kSelectorId = 2;

struct Check : CheckProgress {};
Check* gCheck = nullptr;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

Point object_point(short id) {
    palette_obj* o = check_section_object(kWeaves, id);
    const Rect r = o ? o->rect : Rect{0, 0, 0, 0};
    check_reveal(kWeaves, r);
    return check_section_point(kWeaves, short((r.left + r.right) / 2), short((r.top + r.bottom) / 2));
}

void click(Point p) {
    InjectMouse(kEventMouseDown, p.h, p.v);
    InjectMouse(kEventMouseUp, p.h, p.v);
}

void pick(const char* key) {
    CWeaveSelector* s = CWeaveSelector::getInstance();
    Str255 name;
    name[0] = UInt8(std::string(key).size());
    std::memcpy(name + 1, key, name[0]);
    Point at{0, 0};
    if (!s || !check_list_cell_point(s, s->GetIndexByKey(name), at)) {
        check_say(std::string("weaves check: the list shows no cell for \"") + key + "\"");
        gCheck->passed = false;
        return;
    }
    click(at);
}

// The current weave's colour at a document pixel, its pattern starting at the document's corner.
UInt32 expected(int x, int y) {
    if (!global_weaving) return 0xFFFFFFFF;
    UInt32 p = 0;
    const Rect area{SInt16(y), SInt16(x), SInt16(y + 1), SInt16(x + 1)};
    const Rect buffer{0, 0, 1, 1};
    renderweaving(global_weaving, area, &p, 1, 1, buffer);
    global_weaving->drawdown.clear();
    return p & 0xFFFFFF;
}

// Sampled pixels of the document that differ from the weave, of those sampled.
std::pair<int, int> compare(canvas* doc) {
    int wrong = 0, seen = 0;
    for (int y = 0; y < doc->height; y += 7)
        for (int x = 0; x < doc->width; x += 5, ++seen)
            if ((check_canvas_pixel(doc, x, y) & 0xFFFFFF) != expected(x, y)) ++wrong;
    return {wrong, seen};
}

void run(canvas* doc, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kShow: {
            score_card_object* s = check_section(kWeaves);
            if (!s || !score_card_visible(s)) check_pick_menu(c.answers, "Window", std::vector<std::string>{"Library Panels", "Show Weaves"});
            else if (s->closed) check_click(check_section_centre(kWeaves, s->triangle_rect()));
            break;
        }
        case kOpenList:
        case kOpenAgain: check_click(object_point(kSelectorId)); break;
        case kPick: pick("Tartan"); break;
        case kPickPlain: pick("Plain Weave"); break;
        case kBucket:
            execute_command("Toolbox|Paint_Bucket", CMDParams(0, 0, true));
            click(check_global_point(doc, doc->width / 2, doc->height / 2));
            break;
        case kFill:
            check_pick_menu(c.answers, "Edit", std::string("Fill"));
            c.answers->Then(TypedAnswer({}, 1));
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    auto& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    CWeaveSelector* s = CWeaveSelector::getInstance();
    switch (step) {
        case kShow: {
            score_card_object* card = check_section(kWeaves);
            need(card && score_card_visible(card) && !card->closed, "the Weaves section open");
            std::string names;
            int icons = 0;
            for (unsigned long i = 0; s && i < s->GetCellCount(); ++i) {
                names += (i ? ", " : "") + text_of(s->GetKey(i));
                if (s->GetCell(i) && s->GetCell(i)->icon) ++icons;
            }
            check_say("  the library \"" + text_of(GetWeavingFileName()) + "\" is open; the selector lists " + names +
                      ", " + std::to_string(icons) + " with icons");
            need(text_of(GetWeavingFileName()) == "Lumivar Weaves", "the shipped library open");
            need(names == "Plain Weave, Twill, Tartan, Herringbone, Point Twill", "the shipped weaves in the selector");
            need(s && icons == int(s->GetCellCount()), "every weave with its icon");
            need(check_section_object(kWeaves, kSelectorId) != nullptr, "the selector object");
            break;
        }
        case kOpenList:
        case kOpenAgain: need(s && s->is_open(), "the list open"); break;
        case kPick:
        case kPickPlain: {
            const std::string want = step == kPick ? "Tartan" : "Plain Weave";
            check_say("  the current weave is \"" + text_of(global_weaving_name) + "\"; the fill source is " +
                      std::to_string(fill_with));
            need(global_weaving && text_of(global_weaving_name) == want, want + " current");
            need(fill_with == kFillWithWeave, "the weave the fill source");
            break;
        }
        case kBucket:
        case kFill: {
            const auto [wrong, seen] = compare(doc);
            check_say("  " + std::to_string(seen - wrong) + " of " + std::to_string(seen) +
                      " sampled pixels are the weave's; at (1, 1) " + check_hex(check_canvas_pixel(doc, 1, 1) & 0xFFFFFF) +
                      ", the weave " + check_hex(expected(1, 1)));
            need(seen > 0 && wrong == 0, "the document filled with the current weave");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "weaves"); }

const CheckSteps kSteps{"weaves", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_weaves_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool weaves_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
