/*
 * Runs two step-driven checks around one kept recording. The first makes a pattern, a weave and a
 * path item, fills a document with them while recording, and leaves the recording, its id and the
 * raw pixels in a folder; the second plays a copy of that recording into a new document and
 * compares pixel by pixel. In each, run acts for a step and unseen then returns what was missing,
 * sharing state through a global pointer. The second check needs the files the first one writes in
 * its last step, and a home where the three items are absent.
 */
#include "tests/checks/RecordedItemsCheck.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathLibraryScripts.h"
#include "editing/selection/SelectionCommands.h"
#include "materials/CurrentPattern.h"
#include "materials/PatternBodies.h"
#include "materials/PatternCapture.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "materials/PortfolioFile.h"
#include "materials/WeaveBodies.h"
#include "materials/WeaveLibrary.h"
#include "materials/Weaving.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/ScriptServices.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/checks/CheckSupport.h"

namespace {

// Items only the first run's home has.
constexpr const char* kPatternName = "Kept Stripes";
constexpr const char* kWeaveName = "Kept Twill";
constexpr const char* kPathName = "Kept Box";
constexpr const char* kPathLibrary = "Paths.frs";
// The recording's id, beside it for the second run.
constexpr const char* kKeptName = "Recorded.txt";
// Script Options' "Save library items with scripts"; the Fill dialog's clone and weave sources.
constexpr short kCarryItemsBox = 7, kCloneSourceItem = 5, kWeaveSourceItem = 6;
// The placed path item: a box over part of the document.
constexpr short kBoxLeft = 10, kBoxTop = 15, kBoxRight = 90, kBoxBottom = 70;

// Gives the length byte followed by the characters, so "Twill" becomes six bytes starting with 5.
// The vector is a temporary: its data() holds only until the end of the call it is passed to, so
// don't keep the pointer.
std::vector<UInt8> P(const char* s) {
    Str255 p;
    CopyCStringToPascal(s, p, sizeof p);
    return std::vector<UInt8>(p, p + 1 + p[0]);
}
// The length comes from the first byte, not from a terminator; null reads as an empty string.
std::string text_of(ConstStringPtr p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : "";
}

// The document's pixels, row by row.
std::vector<UInt32> pixels_of(canvas* doc) {
    std::vector<UInt32> out;
    if (!doc || !doc->pd.valid()) return out;
    out.resize(size_t(doc->width) * size_t(doc->height));
    // Rows are packed at width pixels each with no padding, so the saved file's length is exactly
    // width × height × 4 bytes and the second run can use it as a size test.
    for (short r = 0; r < doc->height; ++r)
        RIP_pb_get(doc->pd, r, 0, doc->width, out.data() + size_t(r) * doc->width);
    return out;
}

// Searches only the current port of the user portfolio; the lookup's result matters, the attribute
// it fills in does not.
bool pattern_held() {
    portfolio_folder* user = pattern_folders().GetUserPortfolioFolder();
    portfolio_port* port = user ? user->GetCurrentPort() : nullptr;
    attr_pointer at;
    return port && lookup_FLOT_resource(port, P(kPatternName).data(), &at);
}

// Opening by name is the test for presence. The opened weave is disposed at once, and the pointer
// is afterwards compared with null but not followed.
bool weave_held() {
    weaving* w = open_weaving(P(kWeaveName).data());
    if (w) dispose_weaving(w);
    return w != nullptr;
}

bool path_held() { return path_item_named(kPathName) != 0; }

std::string holds_text() {
    return std::string("the pattern ") + (pattern_held() ? "held" : "missing") + ", the weave " +
           (weave_held() ? "held" : "missing") + ", the path item " +
           (path_held() ? "held" : "missing") + " (the path library \"" +
           path_library_name(path_library_path()) + "\")";
}

// The menu pick takes answers by reference and must come first, since the answerer is dereferenced
// on the next line. The answer types nothing, clicks the source item and closes with item 1.
void fill_from(std::unique_ptr<DialogAnswerer>& answers, short source) {
    check_pick_menu(answers, "Edit", std::string("Fill"));
    answers->Then(TypedAnswer({}, 1, {source}));
}

// What a step's grab and its dialogs' answers missed, as check_need words it.
std::string grab_and_answers(CheckProgress& c, const std::string& png) {
    std::string out;
    ScreenPixels screen;
    if (GrabScreen(&screen))
        WritePixelsPNG(screen, png);
    else
        check_need(out, false, "a screen grab");
    // A step may have no answerer, hence the test; otherwise every failed dialog answer is added
    // to the missing list.
    if (c.answers)
        for (const std::string& f : c.answers->failures()) check_need(out, false, f);
    return out;
}

// --- The first run: the items made, the recording made with the box ticked
// ------------------------

enum { kNew, kOptions, kItems, kPatternFill, kWeaveFill, kStop, kStepCount };
// Indexed by the step enum, so a new step needs its sentence at the same position. A forgotten
// last entry would compile and leave a null pointer.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Scripts > Script Options ticked \"Save library items with scripts\"",
    "a pattern was captured, a weave stored and a path item saved, under names only this home has",
    "while recording, the pattern was picked and Edit > Fill filled the document with it as the "
    "clone source",
    "the path item was placed as the selection and Edit > Fill filled it with the weave",
    "the recording ended with the items' bodies and was kept with the pixels",
};

// What one step leaves for a later one, or run leaves for unseen; the folder, the answerer and the
// step counter come from CheckProgress.
struct Check : CheckProgress {
    CheckRecording recording;
    std::vector<std::pair<short, short>> tokens;
    // The new document's pixels before the stripes, used to put it back and to tell that the
    // pattern fill changed it.
    std::vector<UInt32> blank;
    std::string faults;
};
// Set by the start function before the first wait; run, unseen and fault follow it without a test.
Check* gCheck = nullptr;

// run returns nothing, so its problems are gathered here, joined by "; ", until unseen reports
// them. One fault does not stop the rest of the step.
void fault(const std::string& what) {
    gCheck->faults += (gCheck->faults.empty() ? "" : "; ") + what;
}

void make_items(canvas* doc) {
    Check& c = *gCheck;
    // Stripes to capture, then the document back as it came, so that both runs fill the same.
    c.blank = pixels_of(doc);
    for (short y = 0; y < doc->height; ++y)
        for (short x = 0; x < doc->width; ++x) {
            // Red varies with the column, green with the row, and the masks keep each within its
            // byte: at x = 10, y = 5, red is 290 & 255 = 34, green 65 and blue 80, which gives
            // 0xFF224150.
            const UInt32 v =
                0xFF000000u | UInt32((x * 29) & 0xFF) << 16 | UInt32((y * 13) & 0xFF) << 8 | 0x50;
            RIP_pb_put(doc->pd, y, x, 1, &v);
        }
    // A Rect runs top, left, bottom, right, so the captured tile is 24 pixels wide and 32 high.
    if (!make_rect_selection(doc, Rect{5, 5, 37, 29}, 0, false)) fault("no rectangle to capture");
    // The capture takes no name as an argument: the name and the wrap type go through these
    // globals, which must be set before the call.
    CopyCStringToPascal(kPatternName, cp_name_string, sizeof cp_name_string);
    cp_wrap_around_type = 1;
    do_capture_pattern(true);
    // The capture rectangle has to go, or the later pattern fill would start with a selection
    // still in place.
    do_selection_none(doc);
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_put(doc->pd, y, 0, doc->width, c.blank.data() + size_t(y) * doc->width);
    doc->Invalidate();

    // Twill must be current before the store, which is given only the new name. If it cannot be
    // made current, the store is skipped.
    if (!set_weaving(P("Twill").data()) || !store_weaving(P(kWeaveName).data()))
        fault("the weave was not stored");
    // Another weave is made current so that picking the kept one while recording is a real change
    // and not a choice already in force.
    if (!set_weaving(P("Plain Weave").data())) fault("Plain Weave could not be made current");

    // The order matters: the item is saved into the library file, that library is opened, and only
    // then can the item be found by name and chosen. The first failure skips the rest.
    if (!assure_path_item(false, c.folder, kPathLibrary, kPathName,
                          check_packed_rectangle(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom)) ||
        !open_path_library(c.folder + "/" + kPathLibrary) || !set_path(path_item_named(kPathName)))
        fault("the path item was not saved and chosen");
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_pick_menu(c.answers, "File", std::string("New..."));
            break;
        case kOptions:
            check_pick_menu(c.answers, "Window",
                            std::vector<std::string>{"Scripts", "Script Options"});
            c.answers->Then(TypedAnswer({}, 1, {kCarryItemsBox}));
            break;
        case kItems:
            make_items(doc);
            break;
        case kPatternFill:
            // The recording starts before the pattern is picked, so that the pick and both fills
            // fall inside it.
            if (!check_start_recording(c.recording, c.folder)) fault("the recording did not start");
            // Begun as Record Script begins one, with the starting state: it names the path
            // library, after the current item's body, so that a player's library has the item.
            if (c.recording.channel && script_services().record_full_state)
                script_services().record_full_state(c.recording.channel);
            if (!goto_pattern_by_key(P(kPatternName).data()))
                fault("the pattern could not be picked");
            fill_from(c.answers, kCloneSourceItem);
            break;
        case kWeaveFill:
            // The placed item becomes the selection before the fill, so the weave goes inside the
            // box and the rest keeps the pattern.
            if (!place_path_item(doc, BPoint{0, 0}, path_item_named(kPathName)))
                fault("the path item was not placed");
            if (!set_weaving(P(kWeaveName).data())) fault("the weave could not be made current");
            fill_from(c.answers, kWeaveSourceItem);
            break;
        case kStop: {
            check_end_recording(c.recording, false);
            // The tokens are read between the two ending calls, and the id is written only after
            // the second.
            c.tokens = check_recorded_tokens(c.recording);
            check_end_recording(c.recording, true);
            std::ofstream(c.folder + "/" + kKeptName) << c.recording.recorded << '\n';
            // Raw 32-bit words with no header; the second run reads them back into the same
            // layout.
            const std::vector<UInt32> px = pixels_of(doc);
            std::ofstream(c.folder + "/Recorded.pixels", std::ios::binary)
                .write(reinterpret_cast<const char*>(px.data()),
                       std::streamsize(px.size() * sizeof(UInt32)));
            break;
        }
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out = grab_and_answers(c, png);
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Faults left by run are reported once and then cleared, so that they are not charged to the
    // next step as well.
    if (!c.faults.empty()) need(false, c.faults);
    c.faults.clear();
    switch (step) {
        case kNew:
            need(doc != nullptr, "a document");
            break;
        case kOptions:
            need(script_fully_self_contained, "recordings carrying their items");
            break;
        case kItems:
            check_say("  " + holds_text());
            need(pattern_held() && weave_held() && path_held(), "the three items in this home");
            break;
        case kPatternFill: {
            const bool filled = c.blank.empty() || pixels_of(doc) != c.blank;
            check_say(std::string("  the current pattern is \"") +
                      text_of(GetCurrentPatternName()) + "\", the fill source " +
                      std::to_string(fill_with) + "; the document " +
                      (filled ? "changed" : "did not change"));
            need(text_of(GetCurrentPatternName()) == kPatternName, "the pattern current");
            need(filled, "the document filled");
            break;
        }
        case kWeaveFill:
            check_say(std::string("  the current weave is \"") + text_of(global_weaving_name) +
                      "\", the fill source " + std::to_string(fill_with));
            // Both conditions are needed: the weave can be current while the fill source is still
            // the clone source of the step before.
            need(text_of(global_weaving_name) == kWeaveName && fill_with == kFillWithWeave,
                 "the weave the fill source");
            break;
        case kStop: {
            bool pattern = false, weave = false, path = false;
            std::string names;
            // The flags gather over all tokens, so neither the order of the bodies nor repeats
            // matter; one of each kind is enough.
            for (const auto& t : c.tokens) {
                pattern |= t.first == kPatternBodyToken;
                weave |= t.first == kWeaveBodyToken;
                path |= t.first == kPathBodyToken;
                names += (names.empty() ? "" : ", ") + std::to_string(t.first);
            }
            check_say("  the recording holds tokens " + names);
            need(pattern && weave && path,
                 "the pattern's, the weave's and the path item's bodies recorded");
            break;
        }
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "recorded items"); }

const CheckSteps kSteps{"recorded-items", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

// --- The second run, in a fresh home: the kept recording played
// -----------------------------------

namespace fresh {

// These names, like Check, run, unseen and finish below, hide the outer ones inside this
// namespace, while P, holds_text and the kept file names are still the outer ones.
enum { kNew, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document in a home without the pattern, the weave or the path item",
    "the kept recording, played as a script, gave the first run's pixels",
};

struct Check : CheckProgress {
    std::string kept;  // the first run's folder, holding the recording
    // Stays -1 when the id file cannot be opened, and a negative id is refused before playing.
    short id = -1;
    bool absent = false, played = false;
};
Check* gFresh = nullptr;

void run(canvas*, int step) {
    Check& c = *gFresh;
    switch (step) {
        case kNew:
            check_pick_menu(c.answers, "File", std::string("New..."));
            break;
        case kPlay: {
            // Has to be taken before playing, because the recording brings the items with it.
            c.absent = !pattern_held() && !weave_held() && !path_held();
            check_say("  before playing: " + holds_text());
            std::ifstream(c.kept + "/" + kKeptName) >> c.id;
            // Played from a copy, so that the kept recording stays as recorded.
            const std::string path = c.folder + "/Played.rsrc";
            std::error_code ec;
            // With the error code a failed copy is noted and not thrown; a copy left by an earlier
            // run is overwritten.
            std::filesystem::copy_file(c.kept + "/Recorded.rsrc", path,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            c.played = !ec && c.id >= 0 && check_play_script_file(path, c.id);
            break;
        }
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gFresh;
    std::string out = grab_and_answers(c, png);
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (step == kNew) need(doc != nullptr, "a document");
    if (step == kPlay) {
        const std::vector<UInt32> now = pixels_of(doc);
        std::vector<UInt32> then(now.size());
        std::ifstream in(c.kept + "/Recorded.pixels", std::ios::binary);
        in.read(reinterpret_cast<char*>(then.data()),
                std::streamsize(then.size() * sizeof(UInt32)));
        // Asks for exactly this document's size. A shorter file makes the read fail, and a longer
        // one leaves a byte for peek to find: a document of 2 pixels needs 8 bytes, so a file of
        // 12 is not whole.
        const bool whole = in && in.peek() == std::char_traits<char>::eof();
        size_t differing = 0;
        for (size_t i = 0; i < now.size(); ++i) differing += now[i] != then[i];
        check_say(std::string("  the script ") + (c.played ? "played" : "did not play") +
                  "; after it " + holds_text() + "; " + std::to_string(differing) + " of " +
                  std::to_string(now.size()) + " pixels differ from the first run's" +
                  (whole ? "" : " (its pixels are not this document's size)"));
        // Without this the comparison would prove little, since a home that already had the items
        // could give the same pixels without the recorded bodies.
        need(c.absent, "a home without the items");
        need(c.played, "the recording played");
        need(whole && differing == 0, "the first run's pixels");
    }
    return out;
}

void finish() { check_finish(*gFresh, "recorded items in a fresh home"); }

const CheckSteps kSteps{"played", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gFresh, kSteps); }

}  // namespace fresh

}  // namespace

void start_recorded_items_check(const std::string& folder) {
    // Static, so that the global pointer stays valid for as long as the main loop goes on calling
    // at_wait.
    static Check check;
    gCheck = &check;
    // What an earlier run kept goes, so that the second run cannot play it.
    std::error_code ec;
    for (const char* name : {kKeptName, "Recorded.rsrc", "Recorded.pixels", kPathLibrary})
        std::filesystem::remove(folder + "/" + name, ec);
    check_begin(check, folder, at_wait);
}

bool recorded_items_check_passed() {
    // False before the start and until every step has been gone through.
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}

void start_recorded_items_played_check(const std::string& kept) {
    static fresh::Check check;
    fresh::gFresh = &check;
    check.kept = kept;
    // The grabs and the played copy go to a subfolder, which keeps the first run's files
    // untouched.
    check_begin(check, kept + "/played", fresh::at_wait);
}

bool recorded_items_played_check_passed() {
    return fresh::gFresh && fresh::gFresh->passed && fresh::gFresh->step == fresh::kStepCount;
}
