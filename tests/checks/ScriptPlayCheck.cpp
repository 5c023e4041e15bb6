/*
 * Records scripts in the running program, plays them back in three ways and compares the painted
 * documents with the recorded ones. The main loop calls at_wait at its waits; that performs a step
 * once through act, then asks seen at later waits until the step has taken effect or its time is
 * up. The first script makes a document with a wetted watercolour layer and is mapped onto a
 * selection, then exported, imported and deleted. The second holds one pen stroke and is played
 * from the library dialog and by key. Later steps rely on documents, brush values and names that
 * earlier ones left in Check.
 */
#include "tests/checks/ScriptPlayCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/hosts/BrushEngineHost.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "app/dialogs/ScriptLibraryDialog.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "palettes/panels/ColorRecording.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"

namespace {

// The time a step may take to show its effect, ten seconds at 60 ticks a second, counted from the
// moment it was performed.
constexpr UInt32 kStepTicks = 600;
constexpr UInt32 kColor = 0x00C03020;
const char* const kName = "Wash";

// Its name ends in a backslash and a character: Play Script by Key and that key play it.
const char* const kStrokeName = "Stroke\\S";
// The stroke, in picture points, across the middle of the first rows.
constexpr int kStrokeLeft = 40, kStrokeRight = 200, kStrokeRow = 60;

// The order is the script of the run: next() goes from one value to the following one, and kDone
// has to stay last. kPlaying, kPlayingStroke and kPlayingByKey perform nothing; they wait for the
// playback that the step before them started.
enum Step {
    kNewFirst, kSelectAll, kRecord, kNewRecorded, kColorChange, kWaterLayer, kWet, kStop,
    kNewTarget, kPlay, kPlaying, kExport, kImport, kDelete,
    kNewStroked, kStrokeOpacity, kRecordStroke, kStroke, kStopStroke, kNewFresh, kOtherSize,
    kOtherOpacity, kPlayStroke, kPlayingStroke,
    kNewKeyed, kPlayByKey, kPlayingByKey, kDone,
};

struct Check {
    std::string folder;
    int step = kNewFirst;
    bool started = false;
    // The tick count when the current step was performed, from which its time limit runs.
    UInt32 since = 0;
    // Main loop waits since the step began, including the one that performed it.
    int waits = 0;
    bool passed = true;
    std::unique_ptr<DialogAnswerer> answers;
    // These pointers are not owned. They are compared by address to tell a newly made document
    // from those already known, and finish goes through them to mark the documents unchanged.
    canvas* first = nullptr;
    canvas* recorded = nullptr;
    canvas* target = nullptr;
    canvas* played = nullptr;  // the document the first script made
    canvas* stroked = nullptr;
    canvas* fresh = nullptr;
    canvas* keyed = nullptr;  // the document the script played by key paints
    // The selection in the target document that the first script should be fitted into, in picture
    // points.
    Rect target_rect{0, 0, 0, 0};
    // Copied while the playback runs, because the playback state that holds the mapping is gone
    // when compare looks at it.
    bool mapped = false;
    Fixed scale_x = 0, scale_y = 0;
    SInt32 brush_seed = 0;  // the brush engine's random seed as the recording started
    // The brush page's size, opacity and grain as the stroke was recorded, and its colour.
    std::vector<std::string> bar;
    float radius = 0, grain = 0;
    UInt32 stroke_color = 0;
};
Check* gCheck = nullptr;

// A second name for check_say, not a function of its own; document below is made the same way from
// check_document.
void (&say)(const std::string&) = check_say;
// Marks the run as failed and lists what the answerer could not do, but does not end the run.
// Where a later step would be pointless, the caller also has to call finish.
void fail(const std::string& why) {
    gCheck->passed = false;
    say("script check: " + why);
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) say("  " + f);
}

canvas* (&document)() = check_document;

// The old answerer is destroyed before the new one is made, so two never exist side by side. The
// reference returned lets the caller chain its answers in the order the dialogs will come.
DialogAnswerer& fresh_answers() {
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
    return *gCheck->answers;
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path))
        fail("no menu \"" + title + "\" in the menu bar");
}

// The scripts' commands as the painter reaches them: Window > Scripts.
void pick_script_command(const std::string& item) { pick("Window", {"Scripts", item}); }

// As the scripts palette's menu runs a command: by its name.
void run(const char* name) { execute_command(name, CMDParams{}); }

void grab(const std::string& name) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/" + name + ".png");
}

constexpr short kBrushPage = 4;
// The order matters: joined pairs texts with these names by position, and the size step reads the
// first entry as the brush size.
const char* const kBarFields[] = {"Brush Size", "Brush Opacity", "Brush Grain"};
std::vector<std::string> bar_texts() {
    std::vector<std::string> out;
    for (const char* f : kBarFields) out.push_back(check_bar_field_text(kBrushPage, f));
    return out;
}
// Takes texts in the order of kBarFields and no more of them than it has names. Texts of 40, 50
// and 10 give "Brush Size 40, Brush Opacity 50, Brush Grain 10".
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + std::string(kBarFields[i]) + " " + texts[i];
    return out;
}

// How far of the way from the paper toward the stroke's colour a pixel lies, the largest of
// its channels'.
double share_of_way(UInt32 pixel, UInt32 paper, UInt32 color) {
    // Works the same for colours lighter or darker than the paper, as the signs cancel. With paper
    // 255, colour 55 and pixel 215 a channel gives -40 / -200, or 0.2. A pixel that moved away
    // from the colour gives a negative share and leaves the result at 0.
    double most = 0;
    for (int k = 0; k < 24; k += 8) {
        const int p = int((paper >> k) & 0xFF), c = int((color >> k) & 0xFF),
                  v = int((pixel >> k) & 0xFF);
        // A channel where paper and colour lie close together is left out: with a distance of 4, a
        // rounding of one step would already count as 25 %. This also keeps the division below
        // from meeting zero.
        if (std::abs(c - p) < 16) continue;
        most = std::max(most, double(v - p) / double(c - p));
    }
    return most;
}

// The library dialog as each of its rounds shows it, and the names its list holds.
void library_shown(DialogRef) {
    // The number runs on through all the dialogs of the run, so later pictures do not overwrite
    // earlier ones.
    static int shown = 0;
    grab("library-" + std::to_string(++shown));
    std::string names;
    for (const library_entry& e : library_entries("(background)"))
        names += (names.empty() ? "" : ", ") + e.name;
    say("the library dialog lists: " + names);
}

// The children form a ring whose head is a member of the document and no layer itself; the walk
// ends when it comes back to that head, or at a null link. The result keeps the order of the list,
// and compare relies on its last entry.
std::vector<cruiser*> layers_of(canvas* doc) {
    std::vector<cruiser*> out;
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next)
        out.push_back(cruiser::FromLink(q));
    return out;
}

// Rows of a plane of two documents that differ; -1 when a plane is missing.
int differing_rows(const picture_database& a, const picture_database& b, short width, short height) {
    // Kept apart from 0, so that a missing plane cannot pass for two equal ones.
    if (!a.valid() || !b.valid()) return -1;
    std::vector<UInt32> ra(static_cast<size_t>(width)), rb(static_cast<size_t>(width));
    int n = 0;
    for (short r = 0; r < height; ++r) {
        // The cast is there because RIP_pb_get takes a plane that is not const; here it is used
        // for reading a row into the buffer.
        RIP_pb_get(const_cast<picture_database&>(a), r, 0, width, ra.data());
        RIP_pb_get(const_cast<picture_database&>(b), r, 0, width, rb.data());
        // A row counts once however many of its pixels differ. The caller has to pass a width and
        // height that suit both planes.
        n += ra != rb;
    }
    return n;
}

// Judges the first script's playback against the recorded document: size, kinds of layers, pixels
// and water, then the colour, the name, the random seed and the mapping. Apart from the missing
// document, a mismatch does not end the comparison, so one run reports them all.
void compare(canvas* played) {
    gCheck->played = played;
    canvas* rec = gCheck->recorded;
    // The script contains its own File > New, so its work has to appear in a document other than
    // the selected target or the recorded one.
    if (!played || played == gCheck->target || played == rec) {
        fail("the script made no document of its own");
        return;
    }
    const std::vector<cruiser*> a = layers_of(rec), b = layers_of(played);
    bool kinds = a.size() == b.size();
    // The loop condition stops at the first difference, and with unequal counts it does not start,
    // so b is not indexed past its end.
    for (size_t i = 0; kinds && i < a.size(); ++i) kinds = a[i]->kind == b[i]->kind;
    const bool water = !b.empty() && b.back()->kind == kCruiserWatercolor;
    const bool size = played->width == rec->width && played->height == rec->height;
    // Stays at -1 when the sizes differ, which fails the test for 0 further down.
    const int pixels = size ? differing_rows(rec->pd, played->pd, rec->width, rec->height) : -1;
    int wet = -1;
    if (water && kinds) {
        // The cast holds for both: b's last layer is known to be a watercolour layer, and equal
        // kinds make a's last one the same.
        auto* la = static_cast<picture*>(a.back());
        auto* lb = static_cast<picture*>(b.back());
        wet = differing_rows(la->wd, lb->wd, rec->width, rec->height);
    }
    char line[320];
    std::snprintf(line, sizeof line,
                  "played: a document of %d x %d with %zu layers (recorded %zu), the last a "
                  "watercolour layer: %s; pixel rows differing %d, water rows differing %d; the "
                  "colour %06X",
                  played->width, played->height, b.size(), a.size(), water ? "yes" : "no", pixels,
                  wet, unsigned(brush_fore_color()));
    say(line);
    if (!size || !kinds || !water || pixels != 0 || wet != 0)
        fail("the played document does not match the recorded one");
    // The target step set the foreground colour to black, so finding this colour again shows that
    // the script brought it.
    if (brush_fore_color() != kColor) fail("the colour change was not played");
    // The played File > New takes the program's next number, never the recorded name.
    const std::string name = played->getFileName().StrGet();
    bool shared = false;
    for (canvas* other : {gCheck->first, rec, gCheck->target})
        shared = shared || (other && name == other->getFileName().StrGet());
    say("the played document is named \"" + name + "\", the recorded one \"" +
        std::string(rec->getFileName().StrGet()) + "\"; a name shared: " + (shared ? "yes" : "no"));
    if (shared) fail("the played document took the name of an open one");
    // The target step moved the seed 7 away from the recorded one, so equality cannot come from a
    // seed that was merely left alone.
    const bool seeded = get_new_brush_seed() == gCheck->brush_seed;
    say(std::string("the brush engine's random seed is the recorded one again: ") + (seeded ? "yes" : "no"));
    if (!seeded) fail("the script's brush seed was not played");
    const Rect& s = gCheck->target_rect;
    // The recording began with the whole first document selected, so the scale is the target
    // selection's size over that document's. If both documents are 800 x 600, the selection is 200
    // x 300 and the scales are 0.25 and 0.5, held as 16384 and 32768 in 16.16 fixed point.
    const Fixed want_x = FixRatio(short(s.right - s.left), gCheck->first->width);
    const Fixed want_y = FixRatio(short(s.bottom - s.top), gCheck->first->height);
    std::snprintf(line, sizeof line, "mapped onto the selection: %s, scale %.3f x %.3f (wanted %.3f x %.3f)",
                  gCheck->mapped ? "yes" : "no", gCheck->scale_x / 65536.0,
                  gCheck->scale_y / 65536.0, want_x / 65536.0, want_y / 65536.0);
    say(line);
    // Compared exactly, without a tolerance.
    if (!gCheck->mapped || gCheck->scale_x != want_x || gCheck->scale_y != want_y)
        fail("the script was not mapped onto the selection");
}

bool listed(const std::string& name) {
    // A negative id marks a name that the library does not hold.
    return find_library_entry(name, "(background)").id >= 0;
}

// Ends the run, after the last step or after a failure that makes going on pointless. The wait
// observer is removed first, so at_wait is not called again while things are taken down.
void finish() {
    SetMainLoopWaitObserver(nullptr);
    // The injected pen goes before the window system does.
    EndTabletInjection();
    set_library_dialog_observer(nullptr);
    gCheck->answers.reset();
    // Clears the changed mark, so the documents made here do not count as unsaved work when the
    // program quits.
    for (canvas* doc : {gCheck->first, gCheck->recorded, gCheck->target, gCheck->played, gCheck->stroked,
                        gCheck->fresh, gCheck->keyed, canvas::main_buffer})
        if (doc) doc->changed = false;
    say(gCheck->passed ? "script check passed." : "script check failed.");
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    // The program sends the quit event to itself, so it leaves through its own event handling and
    // not from inside a wait of the main loop.
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// Clearing started is what makes the next wait perform the new step; the wait count begins again
// from 0 with it.
void next() {
    ++gCheck->step;
    gCheck->started = false;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

// Export writes this file, the export step reads it to check it, and import takes it back in, so
// all three have to agree on the path.
std::string text_path() { return gCheck->folder + "/Wash.txt"; }

// Performs the action of the current step and does not wait for its effect, which is left to seen.
// at_wait calls it once for a step. The steps that only watch a playback fall to the default and
// do nothing.
void act(Check& c, canvas* doc) {
    switch (c.step) {
        case kNewFirst:
        case kNewRecorded:
        case kNewTarget:
        case kNewStroked:
        case kNewFresh:
        case kNewKeyed:
            pick("File", {"New..."});
            break;
        case kSelectAll:
            pick("Select", {"All"});
            break;
        case kStrokeOpacity:
            // As the painter sets it: 20 typed into the property bar's Opacity field.
            if (!check_type_bar_field(kBrushPage, "Brush Opacity", "20"))
                fail("the brush's page of the property bar shows no Opacity field");
            break;
        case kOtherSize:
        case kOtherOpacity:
            // Another brush before the playback: the script's own is to come back with it.
            if (!check_type_bar_field(kBrushPage,
                                      c.step == kOtherSize ? "Brush Size" : "Brush Opacity",
                                      c.step == kOtherSize ? "40" : "50"))
                fail("the brush's page of the property bar shows no Size or Opacity field");
            break;
        case kRecord:
        case kRecordStroke:
            pick_script_command("Record Script");
            break;
        case kStroke:
            check_pen_stroke(doc, kStrokeLeft, kStrokeRight, kStrokeRow);
            break;
        case kColorChange:
            // As the colour panel changes the current colour.
            cur_color_hit();
            // Nothing confirms this step on the spot; compare looks for the colour after the
            // playback.
            set_color_rgb(kColor, false);
            break;
        case kWaterLayer:
            run("MenuLayers|New_Watercolor_Layer");
            break;
        case kWet:
            run("MenuLayers|Wet_Entire_WC_Layer");
            break;
        case kStop:
        case kStopStroke:
            // While it records the item says it stops, and the name is asked.
            pick_script_command("Stop Recording Script...");
            // The name goes into item 3 and button 1 accepts it. The answer is added after the
            // menu pick, so it follows the pick in the same answerer.
            gCheck->answers->Then(TypedAnswer({{3, c.step == kStop ? kName : kStrokeName}}, 1));
            break;
        case kPlayStroke:
            // The library dialog opens on the script just recorded: Play.
            pick_script_command("Playback Script");
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        case kPlayByKey:
            // The command's key, then the key the script's name ends with, typed at once: the
            // command waits for the second.
            InjectKey(kVK_ANSI_P, 'p', cmdKey | optionKey, true);
            // The same key with the same modifiers, now released, so that the S after it arrives
            // as a key of its own.
            InjectKey(kVK_ANSI_P, 'p', cmdKey | optionKey, false);
            check_key(kVK_ANSI_S, 's');
            break;
        case kPlay:
            // The answer is in place before the command runs, so the library dialog finds it
            // whenever it opens.
            fresh_answers().PressButton(AskKind::Dialog, 1);
            run("MenuScriptsPal|Playback_Script");
            break;
        case kExport: {
            // Export (item 9) of the selected script, then cancel the dialog shown again.
            fresh_answers()
                .PressButton(AskKind::Dialog, 9)
                .SaveAs(text_path())
                .PressButton(AskKind::Dialog, 2);
            run("MenuScriptsPal|Playback_Script");
            break;
        }
        // Four answers in the order the dialogs come: item 8 imports, the file is the one just
        // exported, the script gets a new name, and item 2 closes the library dialog when it is
        // shown again. The new name keeps the imported script apart from the original, which the
        // delete step needs.
        case kImport:
            fresh_answers()
                .PressButton(AskKind::Dialog, 8)
                .OpenFiles({text_path()})
                .Then(TypedAnswer({{3, "Wash again"}}, 1))
                .PressButton(AskKind::Dialog, 2);
            run("MenuScriptsPal|Playback_Script");
            break;
        case kDelete:
            // The imported script is the current one: delete it, then cancel.
            fresh_answers().PressButton(AskKind::Dialog, 3).PressButton(AskKind::Dialog, 2);
            run("MenuScriptsPal|Playback_Script");
            break;
        default:
            break;
    }
}

// The step has done what it should; false while it has still to happen.
bool seen(Check& c, canvas* doc) {
    // A false result means look again at the next wait, until the time limit. A step that has
    // clearly gone wrong calls fail and still returns true, so the run moves on and the failure
    // stays noted.
    switch (c.step) {
        case kNewFirst:
            if (!doc) return false;
            c.first = doc;
            say("File > New made the first document of " + std::to_string(doc->width) + " x " +
                std::to_string(doc->height));
            return true;
        case kSelectAll: {
            bool rect = false;
            // The selection has to be a rectangle, not just any selection.
            if (!is_selection(doc, &rect) || !rect) return false;
            say("Select > All selected the whole of it");
            return true;
        }
        case kRecord:
            if (!full_recording) return false;
            // Taken at the start of the recording, for comparison after the playback; the target
            // step also works out its different seed from it.
            c.brush_seed = get_new_brush_seed();
            say("Window > Scripts > Record Script started a recording");
            return true;
        case kNewRecorded:
            // Until the new document is in front, the first one is still found here, and that
            // means waiting on.
            if (!doc || doc == c.first) return false;
            c.recorded = doc;
            say("File > New, recorded, made a document");
            return true;
        case kColorChange:
            say("the colour changed, recorded");
            return true;
        case kWaterLayer:
            // The new layer is expected to be the document's floating picture; until it is, the
            // step keeps waiting.
            if (!doc->floating_picture || doc->floating_picture->kind != kCruiserWatercolor) return false;
            say("New Watercolor Layer, recorded, added a watercolour layer");
            return true;
        case kWet:
            say("Wet Entire Watercolor Layer, recorded, wetted it");
            grab("recorded");
            return true;
        case kStop:
            if (full_recording) return false;
            // The recording has ended by now, so a missing name is final and is reported at once
            // without waiting for the time limit.
            if (!listed(kName)) {
                fail("the recording is not in the library as \"" + std::string(kName) + "\"");
                return true;
            }
            say("Window > Scripts > Stop Recording Script... ended the recording, named \"" +
                std::string(kName) + "\" through the naming dialog");
            return true;
        case kNewTarget: {
            if (!doc || doc == c.recorded || doc == c.first) return false;
            c.target = doc;
            // Moves the foreground away from the recorded colour, so that compare can tell whether
            // the script sets it.
            set_brush_colors(0x00000000, brush_back_color());
            // In the order top, left, bottom, right. A document 800 wide and 600 high gives 150,
            // 200, 450, 400: a quarter of the width and half of the height, so the two scales
            // differ and a mix-up of the axes would show.
            c.target_rect = {short(doc->height / 4), short(doc->width / 4), short(doc->height * 3 / 4),
                             short(doc->width / 2)};
            make_rect_selection(doc, c.target_rect, 0, false);
            // Playing the script has to bring the recorded seed back.
            set_new_brush_seed(c.brush_seed + 7);
            say("a new document with a smaller selection");
            return true;
        }
        case kPlay:
            // By the first look at this step the playback has to be running; if it is not, that
            // counts as a failure at once.
            if (!global_pbs) {
                fail("the library dialog's play started no playback");
                return true;
            }
            for (const Asked& q : c.answers->asked())
                if (q.kind == AskKind::Dialog) {
                    std::string shown;
                    for (const std::string& l : q.lines) shown += (shown.empty() ? "" : "; ") + l;
                    say("the library dialog showed: " + shown);
                }
            say("Play in the library dialog started the script");
            return true;
        case kPlaying:
            // While the script plays, each look copies the mapping if it is active and asks for
            // another look. The document is compared when the playback state has gone.
            if (global_pbs) {
                if (global_pbs->mapping_active) {
                    c.mapped = true;
                    c.scale_x = global_pbs->scale_x;
                    c.scale_y = global_pbs->scale_y;
                }
                return false;
            }
            compare(document());
            grab("played");
            return true;
        case kExport: {
            std::ifstream in(text_path());
            std::stringstream text;
            text << in.rdbuf();
            // Any one of the three words will do as a sign that the text holds the script. A file
            // that could not be read leaves the text empty and fails.
            const bool ok = text.str().find("wet_entire") != std::string::npos ||
                            text.str().find("new_3") != std::string::npos ||
                            text.str().find("new ") != std::string::npos;
            say(std::string("Export wrote the script as text: ") + (ok ? "yes" : "no"));
            if (!ok) fail("the exported text does not hold the script");
            return true;
        }
        case kImport:
            say(std::string("Import read it back as \"Wash again\": ") + (listed("Wash again") ? "yes" : "no"));
            if (!listed("Wash again")) fail("the imported script is not in the library");
            return true;
        case kDelete:
            say(std::string("Delete removed \"Wash again\": ") + (listed("Wash again") ? "no" : "yes"));
            // Both halves matter: the imported script has to be gone and the original still there.
            if (listed("Wash again") || !listed(kName)) fail("delete removed the wrong script");
            grab("library");
            return true;
        case kNewStroked:
        case kNewFresh:
        case kNewKeyed: {
            if (!doc || doc == c.stroked || doc == c.target || doc == c.fresh) return false;
            bool rect = false;
            // A document with a selection is not accepted, because a script is mapped onto a
            // selection, as the first playback shows, and the stroke would not land on the same
            // pixels.
            if (is_selection(doc, &rect)) return false;
            (c.step == kNewStroked ? c.stroked : c.step == kNewFresh ? c.fresh : c.keyed) = doc;
            say(c.step == kNewStroked ? "File > New made a document to paint in"
                                      : "File > New made a fresh document to play onto");
            return true;
        }
        case kPlayByKey: {
            // The stroke is long enough to be still playing here; painted counts as well.
            const UInt32 mid = check_canvas_pixel(doc, (kStrokeLeft + kStrokeRight) / 2, kStrokeRow);
            // Waits while no playback runs and the middle of the stroke still is paper. A playback
            // that has already ended is recognised by its paint.
            if (!global_pbs && (mid & 0xFFFFFF) == (doc->paper_color & 0xFFFFFF)) return false;
            say("Play Script by Key, typed as command-option-P and then S, played \"" + std::string(kStrokeName) + "\"");
            return true;
        }
        case kPlayingByKey: {
            if (global_pbs) return false;
            // Gives -1 when the front document is not the one made for this playback, so that
            // counts as a mismatch too.
            const int rows = doc == c.keyed && c.stroked
                                 ? differing_rows(c.stroked->pd, doc->pd, doc->width, doc->height)
                                 : -1;
            say("played by key: pixel rows differing from the painted one " + std::to_string(rows));
            grab("stroke-played-by-key");
            if (doc != c.keyed || rows != 0) fail("the script played by key does not match the recorded one");
            return true;
        }
        case kStrokeOpacity:
            // The typed 20 reaches the brush as 0.2; the small tolerance is for floating point.
            // The values below are read after it has arrived, so they describe the brush that the
            // stroke is recorded with.
            if (std::abs(bdef.opacity - 0.2f) > 0.001f) return false;
            c.bar = bar_texts();
            c.radius = bdef.radius;
            c.grain = bdef.grain;
            c.stroke_color = *cur_rgb_color & 0xFFFFFF;
            say("20 typed into the property bar's Opacity field: the brush paints at 20 %; the bar "
                "shows " + joined(c.bar));
            return true;
        case kOtherSize:
            // It is enough that the size field shows something other than at the recording, which
            // proves that the brush was changed before the playback.
            if (bar_texts()[0] == c.bar[0]) return false;
            return true;
        case kOtherOpacity:
            if (std::abs(bdef.opacity - 0.5f) > 0.001f) return false;
            say("40 and 50 typed into the property bar's Size and Opacity fields: it shows " +
                joined(bar_texts()));
            return true;
        case kRecordStroke:
            if (!full_recording) return false;
            say("Window > Scripts > Record Script started a second recording");
            return true;
        case kStroke: {
            if (doc != c.stroked) return false;
            const UInt32 mid = check_canvas_pixel(doc, (kStrokeLeft + kStrokeRight) / 2, kStrokeRow);
            // The middle of the stroke is tested without the top byte. While it still has the
            // paper's colour, the stroke has not been painted there.
            if ((mid & 0xFFFFFF) == (doc->paper_color & 0xFFFFFF)) return false;
            say("a pen stroke painted across it, recorded, " + check_hex(mid) + " at its middle");
            grab("stroked");
            return true;
        }
        case kStopStroke:
            if (full_recording) return false;
            if (!listed(kStrokeName)) fail("the stroke's recording is not in the library");
            else say("Stop Recording Script... named it \"" + std::string(kStrokeName) + "\"");
            return true;
        case kPlayStroke:
            // As in the first play step, a playback that is not running at the first look is a
            // failure.
            if (!global_pbs) {
                fail("Window > Scripts > Playback Script started no playback");
                return true;
            }
            say("Window > Scripts > Playback Script played the chosen script");
            return true;
        case kPlayingStroke: {
            if (global_pbs) return false;
            canvas* played = document();
            // The whole picture is compared with the painted one, so a stroke of the right colour
            // in the wrong place fails as well.
            const int rows = played == c.fresh && c.stroked
                                 ? differing_rows(c.stroked->pd, played->pd, played->width, played->height)
                                 : -1;
            const UInt32 mid = played ? check_canvas_pixel(played, (kStrokeLeft + kStrokeRight) / 2, kStrokeRow) : 0;
            say("played onto the fresh document: " + check_hex(mid) + " at the stroke's middle, pixel rows differing from the painted one " + std::to_string(rows));
            grab("stroke-played");
            if (played != c.fresh || rows != 0) fail("the played stroke does not match the recorded one");
            // The stroke at 20 % takes the paper no more than 20 % of the way to its colour.
            const double share = played ? share_of_way(mid, played->paper_color & 0xFFFFFF, c.stroke_color) : 1;
            say("the played stroke's middle lies " + std::to_string(int(share * 100 + 0.5)) +
                " % of the way from the paper to the colour of the stroke recorded at 20 %");
            // Leaves one percentage point for rounding. With paper 255 and colour 55 in a channel,
            // a pixel of 215 lies at 0.20 and passes, while 212 lies at 0.215 and fails.
            if (share > 0.21) fail("the stroke recorded at 20 % plays back past 20 % of the way to its colour");
            // The script set the brush it was recorded with: the bar shows that brush still.
            const std::vector<std::string> now = bar_texts();
            char brush[96];
            std::snprintf(brush, sizeof brush, "the brush %.1f pixels across at %d %%, grain %d %%",
                          2 * bdef.radius, int(bdef.opacity * 100 + 0.5), int(bdef.grain * 100 + 0.5));
            say("after the playback the property bar shows " + joined(now) + "; " + brush);
            // The property bar and the brush are tested separately, since the bar could show the
            // recorded values while the brush holds others, or the reverse. Size and opacity had
            // been set to 40 and 50 before the playback, so a script that left the brush alone
            // would be caught here.
            if (now != c.bar || std::abs(bdef.opacity - 0.2f) > 0.001f ||
                std::abs(bdef.radius - c.radius) > 0.01f || std::abs(bdef.grain - c.grain) > 0.001f)
                fail("after the playback the property bar and the brush are not the recorded brush's (" +
                     joined(c.bar) + ")");
            return true;
        }
        default:
            return true;
    }
}

// The main loop's entry into the run. The first wait of a step performs it and returns, so the
// program can handle the injected input before anything is judged. Later waits ask seen, and a
// step that succeeds hands over to the next one, which is performed at the wait after that.
void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    canvas* doc = document();
    ++c.waits;
    if (c.step >= kDone) return;
    if (!c.started) {
        // The first step is the one that makes a document, so it alone may begin without one.
        if (c.step != kNewFirst && !doc) {
            fail("no document");
            finish();
            return;
        }
        act(c, doc);
        c.started = true;
        c.since = TickCount();
        return;
    }
    // The action happens at wait 1, waits 2 and 3 are passed over, and seen is first asked at wait
    // 4. The three steps that watch a playback are asked from wait 2 on, because a short script
    // could be over before the fourth wait and its mapping would go unnoticed.
    if (c.waits < 4 && c.step != kPlaying && c.step != kPlayingStroke && c.step != kPlayingByKey) return;
    if (seen(c, doc)) {
        next();
        if (c.step == kDone) finish();
        return;
    }
    // Running out of time ends the whole run, unlike a failure noted by seen, because the steps
    // that follow build on this one.
    if (TickCount() - c.since > kStepTicks) {
        fail("step " + std::to_string(c.step) + " was not seen through");
        finish();
    }
}

}  // namespace

// The Check is static because the observers use it long after this call returns. gCheck is set
// before they are installed, as at_wait follows it without a test.
void start_script_play_check(const std::string& folder) {
    static Check check;
    check.folder = folder;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be made does not throw.
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    check.since = TickCount();
    set_library_dialog_observer(library_shown);
    SetMainLoopWaitObserver(at_wait);
}

// Stays true after the run has ended, since gCheck is not cleared.
bool script_play_check_started() { return gCheck != nullptr; }
// Reaching kDone is required as well, so a run that has stopped early or is still going does not
// count as passed.
bool script_play_check_passed() { return gCheck && gCheck->passed && gCheck->step == kDone; }
