/*
 * Exercises the Weaves section of the running program by injected clicks, keys and menu picks, and
 * judges the result from the weave globals, the document's pixels and grabs of the screen. The
 * step number ties it together: run performs a step, unseen lists what is missing after it, and
 * kSteps hands both to the shared step machinery, which at_wait enters at the program's waits.
 * While the weave editor is open, drive_editor works it in stages, and busy holds the step until
 * it has closed. What must outlast a step is kept in the one Check behind gCheck. The order
 * matters: the recording made early is played after its weave has been deleted, and the fill that
 * follows is compared with the hash taken before.
 */
#include "tests/checks/WeavesCheck.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "materials/WeaveBodies.h"
#include "materials/WeaveEditor.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveScripts.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/sessions/RecordingSession.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// Steps in the order they run. kStepCount also stands for the finished state, which
// weaves_check_passed tests for, so it has to stay last.
enum {
    kNew, kShow, kOpenList, kPick, kBucket, kOpenAgain, kPickPlain, kFill,
    kRecordOpen, kRecordPick, kRecordFill, kDelete, kPlay, kFillAgain,
    kEdit, kCancelEdit, kSlide, kShaded, kFlat, kStepCount
};
// Indexed by step, so a new step needs its text at the same place. A text too few still compiles:
// the later ones shift down and the last entry becomes null.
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
    // The long texts are parenthesised: one text in two literals, not a missing comma.
    ("the section's Edit button opened the weave editor with the weave's four texts and their lengths; the typed "
     "threading showed its new length, a click in the tie-up inverted its cell and the section's preview changed at "
     "once, and OK took the threading, the preview changing again"),
    ("opened again, typed threading and a tie-up click were followed by Cancel: the threading stayed, the tie-up "
     "came back as it was"),
    "drags of the section's scale and thickness sliders changed the weave's threads",
    "a click on the Shaded switch made the weave's fibres shaded and changed the preview",
    "a second click on the Shaded switch made them flat again",
};

// The weave that is recorded, deleted and played back. It differs from the two picked before it,
// so picking it is a real change for the recording to take. Several messages spell the name out
// and have to be changed along with it.
constexpr const char* kRecorded = "Twill";

constexpr short kWeaves = 6;
constexpr short kSelectorId = 2, kPreviewId = 3, kEditId = 4, kShadedId = 5, kHScaleId = 6, kVThickId = 9;
// Must match the keys that drive_editor types. It runs from 8 down to 1, so the length expected
// beside it is 8.
constexpr const char* kTypedThreading = "8-1";

struct Check : CheckProgress {
    CheckRecording recording;
    // Read from the recording in kRecordFill; the judgement uses the first of each pair, the
    // token's number.
    std::vector<std::pair<short, short>> tokens;
    // Hash of the document after the first Twill fill, taken in kRecordFill and compared in
    // kFillAgain.
    UInt32 filled_hash = 0;
    bool played = false;
    CheckDialogDriver driver;
    // Gathered by drive_editor while the editor is open, then said and emptied when kEdit is
    // judged.
    std::vector<std::string> seen, faults;
    // preview0 is taken anew before each opening of the editor and each click on Shaded; preview1
    // is set only in the editor's OK run.
    std::vector<UInt32> preview0, preview1;  // before the editor, after its tie-up click
    // The tie-up cell's value just before the click on it, so that the next stage can tell whether
    // it was inverted.
    UInt8 cell_before = 0;
    bool cell_toggled = false, editor_opened = false, cancelling = false;
    std::string threading_kept;
    // Slider values before the drags, in 16.16 fixed point: 0x20000 is a scale of 2 pixels, and a
    // ratio of 0x8000 is 50 percent.
    SInt32 h_scale0 = 0, v_ratio0 = 0;
    SInt16 warp0 = 0, weft0 = 0;
};
Check* gCheck = nullptr;

// A Pascal string holds its length in byte 0 and its characters from byte 1; null gives an empty
// text.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }
// Every byte starts out as the length and the characters then overwrite all but the first: "Twill"
// becomes 5 followed by its five letters. Text past 255 characters is cut, since one byte holds
// the length.
std::vector<UInt8> pascal(const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 255);
    std::vector<UInt8> p(n + 1, UInt8(n));
    if (n) std::memcpy(p.data() + 1, s.data(), n);
    return p;
}

// Works out the object's middle in the section and reveals its rectangle before asking for the
// global point, so the point fits where the section then stands. A missing object gives an empty
// rectangle, and so the section's corner.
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

// Expects the selector's list to have been opened by the step before. The name is looked up as a
// Pascal string, its index turned into a cell, and the cell clicked. With no such cell the whole
// check is marked failed and no click is sent.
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
    // This value has its top byte set, so it can never equal a pixel masked to 24 bits: without a
    // current weave, compare counts all its samples as wrong.
    if (!global_weaving) return 0xFFFFFFFF;
    UInt32 p = 0;
    // Rect takes top, left, bottom, right, so x 5 and y 7 give {7, 5, 8, 6}: a single pixel,
    // rendered into the one-pixel buffer.
    const Rect area{SInt16(y), SInt16(x), SInt16(y + 1), SInt16(x + 1)};
    const Rect buffer{0, 0, 1, 1};
    renderweaving(global_weaving, area, &p, 1, 1, buffer);
    // The weave is the one the program itself is using, so a drawdown made for this single pixel
    // is not left in it.
    global_weaving->drawdown.clear();
    return p & 0xFFFFFF;
}

// Sampled pixels of the document that differ from the weave, of those sampled.
std::pair<int, int> compare(canvas* doc) {
    // Sampling every fifth column of every seventh row keeps the one-pixel renders few: a document
    // 100 wide and 50 high gives 20 by 8, or 160 samples. An empty document gives none and so none
    // wrong, which is why callers also require seen to be above 0.
    int wrong = 0, seen = 0;
    for (int y = 0; y < doc->height; y += 7)
        for (int x = 0; x < doc->width; x += 5, ++seen)
            if ((check_canvas_pixel(doc, x, y) & 0xFFFFFF) != expected(x, y)) ++wrong;
    return {wrong, seen};
}

// The document's pixels, hashed.
UInt32 pixels_hash(canvas* doc) {
    // Works like FNV-1a, but takes a whole 24-bit pixel in each round instead of a byte. It covers
    // every pixel, row by row, and the multiplication wraps at 32 bits, so both hashes have to be
    // made by this same loop.
    UInt32 h = 2166136261u;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) h = (h ^ (check_canvas_pixel(doc, x, y) & 0xFFFFFF)) * 16777619u;
    return h;
}

// The library holds a weave of that name.
bool library_holds(const char* key) {
    const short file = GetWeavingRsrcid();
    if (file == kResFileNotOpened) return false;
    // Get1NamedResource looks only in the current resource file, so the library is made current
    // for the search and the program's own choice is put back afterwards.
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    // With loading off, the lookup finds the resource without reading its data. The setting is
    // global to the Resource Manager, so it is turned on again straight after the lookup.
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
            // RemoveResource takes the entry out of the file's map but leaves its memory
            // allocated, so the handle is disposed of as well.
            RemoveResource(r);
            DisposeHandle(r);
        }
    // Writes the removal to the file before the selector is brought up to date, which kDelete then
    // expects to have made another weave current.
    UpdateResFile(file);
    UseResFile(saved);
    update_weave_selector();
}

// Queues the dialog's answer behind the menu pick: nothing typed, then item 1, the OK button.
void fill(Check& c) {
    check_pick_menu(c.answers, "Edit", std::string("Fill"));
    c.answers->Then(TypedAnswer({}, 1));
}

constexpr short kNameId = 10, kColumnsId = 11, kRowsId = 12;

// The "(none)" for a missing object shows in the log and matches none of the texts wanted, so the
// comparison fails.
std::string object_text(short id) {
    palette_obj* o = check_section_object(kWeaves, id);
    return o ? text_of(o->name) : "(none)";
}

// The section's name and repeat texts against the current weave's: what is missing.
void repeat_shown(std::string& out) {
    const std::string name = object_text(kNameId), columns = object_text(kColumnsId), rows = object_text(kRowsId);
    check_say("  the section shows \"" + name + "\", " + columns + " by " + rows);
    if (!global_weaving) return check_need(out, false, "a current weave");
    // The repeat is counted in pattern cells, the scale times the number of threads: 8 threads at
    // a scale of 2 read "16 columns".
    const std::string want_columns = std::to_string(h_scale * int(global_weaving->threading.size())) + " columns";
    const std::string want_rows = std::to_string(v_scale * int(global_weaving->treadling.size())) + " rows";
    check_need(out, name == text_of(global_weaving_name), "the weave's name in the section");
    check_need(out, columns == want_columns && rows == want_rows, "the weave's repeat in the section");
}

// An empty result means the grab failed. Callers test for it separately, because an empty preview
// also differs from a real one and would pass for a change.
std::vector<UInt32> preview_on_screen() {
    ScreenPixels screen;
    return GrabScreen(&screen) ? check_section_screen(screen, kWeaves, kPreviewId) : std::vector<UInt32>{};
}

void grab(const std::string& name) { GrabScreenToPNG(gCheck->folder + "/" + name + ".png"); }
// Only notes the fault; it counts against the check once unseen passes it to check_need.
void fault(const std::string& what) { gCheck->faults.push_back(what); }

// The global middle of a tie-up cell, the grid laid out in the item's global box as the dialog does.
Point tieup_point(DialogRef d, short treadle, short shaft) {
    const tieup_grid g = tieup_grid_of(check_dialog_item_box(d, kWeaveEditorTieUp), global_weaving->treadles);
    const Rect r = tieup_cell_rect(g, treadle, shaft);
    // Point holds the vertical coordinate first, so the row's middle goes before the column's.
    return Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
}

// Input sent in one stage is judged in the next, because the dialog has to handle the events in
// between. The weave under edit is read directly from global_weaving, which follows a tie-up click
// at once, before OK or Cancel.
void drive_editor(DialogRef d, int stage) {
    Check& c = *gCheck;
    // Counted from 0, so this is the cell the messages call treadle 2, shaft 1. The Cancel run
    // uses treadle 1, shaft 2 instead.
    constexpr short kT = 1, kS = 0;
    if (c.cancelling) {
        if (stage == 0) {
            c.editor_opened = true;
            c.threading_kept = global_weaving->threading_text;
            c.cell_before = global_weaving->tieup[0][1];
            // Changes the threading's text, so that Cancel has something to throw away.
            check_key(kVK_ANSI_5, '5');
            check_click(tieup_point(d, 0, 1));
        } else if (stage == 1) {
            c.cell_toggled = global_weaving->tieup[0][1] != c.cell_before;
            // Item 2 is Cancel, item 1 is OK. The dialog closes after this, so there is no later
            // stage for this run.
            check_click(check_dialog_item_centre(d, 2));
        }
        return;
    }
    switch (stage) {
        case 0: {
            c.editor_opened = true;
            grab("weave-editor-open");
            std::string shown;
            // Each text is followed by the item with its length, so the loop goes one past the
            // weft colours to take in the last length.
            for (short item = kWeaveEditorThreading; item <= kWeaveEditorWeftColours + 1; ++item)
                shown += (shown.empty() ? "" : " | ") + GetDialogItemString(d, item);
            c.seen.push_back("the editor shows " + shown);
            if (GetDialogItemString(d, kWeaveEditorThreading) != global_weaving->threading_text ||
                GetDialogItemString(d, kWeaveEditorThreading + 1) != weave_text_count(*global_weaving, 0, global_weaving->threading_text))
                fault("the editor does not show the threading and its length");
            // The threading is selected when the editor opens: typing replaces it.
            check_key(kVK_ANSI_8, '8');
            check_key(kVK_ANSI_Minus, '-');
            check_key(kVK_ANSI_1, '1');
            break;
        }
        case 1: {
            const std::string typed = GetDialogItemString(d, kWeaveEditorThreading);
            const std::string count = GetDialogItemString(d, kWeaveEditorThreading + 1);
            c.seen.push_back("typed, the threading reads \"" + typed + "\" of length " + count);
            if (typed != kTypedThreading || count != "8") fault("the typed threading or its length is not shown");
            c.cell_before = global_weaving->tieup[kT][kS];
            check_click(tieup_point(d, kT, kS));
            break;
        }
        case 2: {
            // The click from the stage before has been handled by now, so the cell, the grid and
            // the section's preview can all be read with the dialog still open.
            c.cell_toggled = global_weaving->tieup[kT][kS] != c.cell_before;
            c.preview1 = preview_on_screen();
            // The grid shows the cell at once: black when lifted, white when not.
            ScreenPixels screen;
            const Point at = tieup_point(d, kT, kS);
            // The fallback is neither black nor white, so a failed grab or a point off the screen
            // is reported as a fault whichever way the cell was turned.
            const UInt32 shown = GrabScreen(&screen) && at.h >= 0 && at.v >= 0 && at.h < screen.width && at.v < screen.height
                                     ? screen.at(at.h, at.v) & 0xFFFFFF
                                     : 0x123456;
            if (shown != (global_weaving->tieup[kT][kS] ? 0u : 0xFFFFFFu)) fault("the grid does not show the cell's new value");
            c.seen.push_back(std::string("the tie-up click turned treadle 2, shaft 1 ") +
                             (global_weaving->tieup[kT][kS] ? "on" : "off") + ", the grid showing " + check_hex(shown) +
                             "; the section's preview " +
                             (c.preview1 != c.preview0 ? "changed" : "stayed"));
            if (!c.cell_toggled) fault("the click did not invert the tie-up cell");
            if (c.preview1.empty() || c.preview1 == c.preview0) fault("the preview did not follow the tie-up");
            grab("weave-editor-tieup");
            check_click(check_dialog_item_centre(d, 1));
            break;
        }
        default: break;
    }
}

void drag_slider(short id, short by) {
    if (palette_obj* o = check_section_object(kWeaves, id)) check_reveal(kWeaves, o->rect);
    check_drag_thumb(kWeaves, id, by);
}

// Only starts each step's action. The injected events are handled after it returns, so the outcome
// is left to unseen.
void run(canvas* doc, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kShow: {
            score_card_object* s = check_section(kWeaves);
            // Three cases: a hidden section is shown from the menu, a visible but closed one is
            // opened by its triangle, and an open one is left alone, since another click would
            // close it.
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
            // Set before the recording starts and cleared once it has ended, so that the pick in
            // between is recorded with the weave's body and playback can bring back a deleted
            // weave.
            script_fully_self_contained = true;
            if (!check_start_recording(c.recording, c.folder)) check_say("weaves check: the recording did not start");
            check_click(object_point(kSelectorId));
            break;
        case kRecordPick: pick(kRecorded); break;
        case kRecordFill:
            // The tokens are read between the two calls that end the recording. The fill comes
            // after both, so it is not part of what kPlay plays back.
            check_end_recording(c.recording, false);
            script_fully_self_contained = false;
            c.tokens = check_recorded_tokens(c.recording);
            check_end_recording(c.recording, true);
            fill(c);
            break;
        case kDelete: delete_weave(kRecorded); break;
        case kPlay: c.played = check_play_script_file(c.folder + "/Recorded.rsrc", c.recording.recorded); break;
        case kFillAgain: fill(c); break;
        case kEdit:
        case kCancelEdit:
            // Set before the editor opens, because drive_editor chooses between its OK and Cancel
            // runs by it.
            c.cancelling = step == kCancelEdit;
            // Cleared here and set by the editor's first stage; until then busy keeps the step
            // from being judged.
            c.editor_opened = false;
            c.preview0 = preview_on_screen();
            c.driver.dialog = [] { return weave_editor_dialog; };
            c.driver.stage = drive_editor;
            c.driver.stuck = [] { fault("the editor's stages did not finish"); };
            // Driving starts before the click, so that the driver is already waiting when the
            // dialog appears. It asks for the dialog through a function because the pointer is
            // still null at this point.
            check_start_driving(c.driver, c.answers);
            check_click(object_point(kEditId));
            break;
        case kSlide:
            // The old values have to be taken before the drags, as kSlide is judged by comparing
            // against them. Without a current weave the thread sizes count as 0.
            c.h_scale0 = global_fiber_h_scale;
            c.v_ratio0 = v_ratio;
            c.warp0 = SInt16(global_weaving ? global_weaving->warp_thickness + global_weaving->warp_gap : 0);
            c.weft0 = SInt16(global_weaving ? global_weaving->weft_thickness : 0);
            drag_slider(kHScaleId, 30);
            drag_slider(kVThickId, -40);
            break;
        case kShaded:
        case kFlat:
            c.preview0 = preview_on_screen();
            check_click(object_point(kShadedId));
            break;
        default: break;
    }
}

// Returns what the step lacks, gathered by check_need. Steps without a case of their own, such as
// kNew and kRecordOpen, are judged only by the grab and the answerer's failures.
std::string unseen(canvas* doc, int step, const std::string& png) {
    auto& c = *gCheck;
    ScreenPixels screen;
    // One grab serves both the PNG and the preview comparisons below, so the saved picture shows
    // what was judged.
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
            // Compared as one string, so the order of the weaves counts as well as their names.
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
            repeat_shown(out);
            break;
        }
        case kRecordPick:
            need(global_weaving && text_of(global_weaving_name) == kRecorded, std::string(kRecorded) + " current");
            break;
        case kRecordFill: {
            std::string names;
            for (const auto& t : c.tokens) names += (names.empty() ? "" : ", ") + std::to_string(t.first);
            check_say("  the recording holds tokens " + names);
            // Looks at the last two tokens: with five recorded, number 3 must be the weave's body
            // and number 4 the change to it. At least one other token has to come before them.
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
            // The cast turns a negative index into a huge one, so both that and an index past the
            // end count as not listed.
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
        case kEdit: {
            // The driver is stopped before anything is judged; busy has held this step back until
            // the editor had opened and closed.
            check_stop_driving(c.driver);
            for (const std::string& line : c.seen) check_say("  " + line);
            c.seen.clear();
            for (const std::string& f : c.faults) need(false, f);
            c.faults.clear();
            const std::vector<UInt32> now = check_section_screen(screen, kWeaves, kPreviewId);
            check_say("  after OK the threading is \"" + (global_weaving ? global_weaving->threading_text : "") +
                      "\"; the preview " + (now != c.preview1 ? "changed again" : "stayed"));
            need(c.editor_opened, "the editor opened from the section's button");
            need(weave_editor_dialog == nullptr, "the editor closed");
            need(global_weaving && global_weaving->threading_text == kTypedThreading, "the typed threading taken on OK");
            need(c.cell_toggled, "the tie-up cell inverted");
            // Must differ from both earlier previews: matching preview1 would mean that OK drew
            // nothing new, matching preview0 that the picture had gone back to the weave as it
            // was.
            need(!now.empty() && now != c.preview1 && now != c.preview0, "the preview redrawn with the new threading");
            repeat_shown(out);
            break;
        }
        case kCancelEdit:
            check_stop_driving(c.driver);
            check_say("  after Cancel the threading is \"" + (global_weaving ? global_weaving->threading_text : "") +
                      "\"; treadle 1, shaft 2 is " + (global_weaving && global_weaving->tieup[0][1] ? "on" : "off"));
            need(c.editor_opened && weave_editor_dialog == nullptr, "the editor opened and closed");
            need(global_weaving && global_weaving->threading_text == c.threading_kept, "the threading kept on Cancel");
            // Both halves are needed: had the click missed the cell, its value would be unchanged
            // and would look restored.
            need(c.cell_toggled && global_weaving && global_weaving->tieup[0][1] == c.cell_before,
                 "the tie-up back as it was after Cancel");
            break;
        case kSlide: {
            const SInt16 warp = SInt16(global_weaving ? global_weaving->warp_thickness + global_weaving->warp_gap : 0);
            const SInt16 weft = SInt16(global_weaving ? global_weaving->weft_thickness : 0);
            check_say("  the horizontal scale went from " + std::to_string(c.h_scale0 >> 16) + " to " +
                      std::to_string(global_fiber_h_scale >> 16) + " pixels (a warp thread and its gap " +
                      std::to_string(c.warp0) + " to " + std::to_string(warp) + "); the vertical thickness from " +
                      std::to_string(c.v_ratio0 * 100 / 65536) + " to " + std::to_string(v_ratio * 100 / 65536) +
                      " percent (a weft pick " + std::to_string(c.weft0) + " to " + std::to_string(weft) + " pixels)");
            // Adding 0x8000 before the shift rounds the 16.16 scale to the nearest pixel: 0x28000,
            // or 2.5, becomes 3. The warp thread and its gap together must come to that width.
            need(global_fiber_h_scale > c.h_scale0 && warp == (global_fiber_h_scale + 0x8000) >> 16,
                 "the scale slider widened the warp threads");
            need(v_ratio < c.v_ratio0 && weft < c.weft0, "the thickness slider thinned the weft picks");
            break;
        }
        case kShaded:
        case kFlat: {
            const std::vector<UInt32> now = check_section_screen(screen, kWeaves, kPreviewId);
            const SInt16 want = step == kShaded ? kWeaveShaded : kWeaveFlat;
            check_say(std::string("  the weave's fibres are ") +
                      (global_weaving && global_weaving->fibre_type == kWeaveShaded ? "shaded" : "flat") +
                      "; the preview " + (now != c.preview0 ? "changed" : "stayed"));
            need(global_weaving && global_weaving->fibre_type == want, step == kShaded ? "shaded fibres" : "flat fibres");
            need(!now.empty() && now != c.preview0, "the preview redrawn");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "weaves"); }

// The editor's step is judged once the editor has opened from the click and closed again.
bool busy() {
    // The second half covers the time between the click on Edit and the dialog's first stage, when
    // the dialog pointer may still be null and the step would otherwise be judged too early.
    return weave_editor_dialog || ((gCheck->step == kEdit || gCheck->step == kCancelEdit) && !gCheck->editor_opened);
}

const CheckSteps kSteps{"weaves", kSaid, kStepCount, run, unseen, finish, kNew, busy};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_weaves_check(const std::string& folder) {
    // Static, because the waits go on using it through gCheck long after this function has
    // returned. gCheck is set before check_begin is given at_wait, which dereferences it.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start and while steps remain: passed alone does not tell that the last step was
// reached.
bool weaves_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
