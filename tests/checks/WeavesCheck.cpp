#include "tests/checks/WeavesCheck.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "materials/WeaveBodies.h"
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
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

enum {
    kNew, kShow, kOpenList, kPick, kBucket, kOpenAgain, kPickPlain, kFill,
    kRecordOpen, kRecordPick, kRecordFill, kDelete, kPlay, kFillAgain, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Weaves showed the Weaves section with the shipped weaves and their icons",
    "a click on the selector opened its list",
    "a click on \"Tartan\" made it the current weave and the fill source",
    "the paint bucket filled the document with the weave",
    "a click on the selector opened its list again",
    "a click on \"Plain Weave\" made it the current weave and the fill source",
    "Edit > Fill, its dialog answered OK, filled the document with the weave",
    "a self-contained recording started and a click on the selector opened its list",
    "a click on \"Twill\" made it current and the recording took it with its weave",
    "the recording ended and Edit > Fill filled the document with Twill",
    "Twill was deleted from the library, and the selector made another weave current",
    "the recording, played through the script playback, brought Twill back into the library and made it current",
    "Edit > Fill filled the document with Twill again, pixel for pixel as before",
};

constexpr const char* kRecorded = "Twill";

constexpr short kWeaves = 6;
constexpr short kSelectorId = 2;

struct Check : CheckProgress {
    CheckRecording recording;
    std::vector<std::pair<short, short>> tokens;
    UInt32 filled_hash = 0;
    bool played = false;
};
Check* gCheck = nullptr;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }
std::vector<UInt8> pascal(const std::string& s) {
    std::vector<UInt8> p(1, UInt8(std::min<size_t>(s.size(), 255)));
    p.insert(p.end(), s.begin(), s.begin() + p[0]);
    return p;
}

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

// The document's pixels, hashed.
UInt32 pixels_hash(canvas* doc) {
    UInt32 h = 2166136261u;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) h = (h ^ (check_canvas_pixel(doc, x, y) & 0xFFFFFF)) * 16777619u;
    return h;
}

// The library holds a weave of that name.
bool library_holds(const char* key) {
    const short file = GetWeavingRsrcid();
    if (file == kResFileNotOpened) return false;
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    SetResLoad(false);
    Handle r = Get1NamedResource(kWeaveResourceType, pascal(key).data());
    SetResLoad(true);
    if (r) ReleaseResource(r);
    UseResFile(saved);
    return r != nullptr;
}

// The weave and its icon removed from the library, as a home that never had it.
void delete_weave(const char* key) {
    const short file = GetWeavingRsrcid();
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    for (OSType type : {kWeaveResourceType, kWeaveIconType})
        if (Handle r = Get1NamedResource(type, pascal(key).data())) {
            RemoveResource(r);
            DisposeHandle(r);
        }
    UpdateResFile(file);
    UseResFile(saved);
    update_weave_selector();
}

void fill(Check& c) {
    check_pick_menu(c.answers, "Edit", std::string("Fill"));
    c.answers->Then(TypedAnswer({}, 1));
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
        case kFill: fill(c); break;
        case kRecordOpen:
            script_fully_self_contained = true;
            if (!check_start_recording(c.recording, c.folder)) check_say("weaves check: the recording did not start");
            check_click(object_point(kSelectorId));
            break;
        case kRecordPick: pick(kRecorded); break;
        case kRecordFill:
            check_end_recording(c.recording, false);
            script_fully_self_contained = false;
            c.tokens = check_recorded_tokens(c.recording);
            check_end_recording(c.recording, true);
            fill(c);
            break;
        case kDelete: delete_weave(kRecorded); break;
        case kPlay: c.played = check_play_script_file(c.folder + "/Recorded.rsrc", c.recording.recorded); break;
        case kFillAgain: fill(c); break;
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
        case kRecordPick:
            need(global_weaving && text_of(global_weaving_name) == kRecorded, std::string(kRecorded) + " current");
            break;
        case kRecordFill: {
            std::string names;
            for (const auto& t : c.tokens) names += (names.empty() ? "" : ", ") + std::to_string(t.first);
            check_say("  the recording holds tokens " + names);
            const bool carried = c.tokens.size() >= 3 && c.tokens[c.tokens.size() - 2].first == kWeaveBodyToken &&
                                 c.tokens.back().first == kWeavingToken;
            need(carried, "the weave's body, then its change, recorded");
            c.filled_hash = pixels_hash(doc);
            const auto [wrong, seen] = compare(doc);
            need(seen > 0 && wrong == 0, "the document filled with Twill");
            break;
        }
        case kDelete: {
            const std::string now = text_of(global_weaving_name);
            check_say(std::string("  the library ") + (library_holds(kRecorded) ? "holds" : "lacks") + " Twill; the selector " +
                      (s && (unsigned long)(s->GetIndexByKey(pascal(kRecorded).data())) < s->GetCellCount() ? "lists" : "does not list") +
                      " it; the current weave is \"" + now + "\"");
            need(!library_holds(kRecorded), "Twill gone from the library");
            need(now != kRecorded, "another weave current");
            break;
        }
        case kPlay: {
            const bool listed = s && (unsigned long)(s->GetIndexByKey(pascal(kRecorded).data())) < s->GetCellCount();
            check_say(std::string("  the script ") + (c.played ? "played" : "did not play") + "; the library " +
                      (library_holds(kRecorded) ? "holds" : "lacks") + " Twill, the selector " + (listed ? "lists" : "does not list") +
                      " it and the current weave is \"" + text_of(global_weaving_name) + "\"");
            need(c.played, "the recording played");
            need(library_holds(kRecorded) && listed, "Twill back in the library and the selector");
            need(text_of(global_weaving_name) == kRecorded, "Twill current");
            break;
        }
        case kFillAgain: {
            const UInt32 hash = pixels_hash(doc);
            check_say(std::string("  the document's pixels are ") + (hash == c.filled_hash ? "the same as" : "unlike") +
                      " the fill before Twill was deleted");
            need(hash == c.filled_hash, "the same pixels as the first Twill fill");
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
