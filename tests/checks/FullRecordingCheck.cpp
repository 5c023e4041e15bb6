/*
 * Drives the program through a fixed sequence of user actions from its event wait and checks what
 * they left behind. One entry point serves both runs: a non-empty first line in recorded-state.txt
 * picks the second sequence; without it the first one runs and writes that line in its last step.
 * In either sequence one function acts and its partner returns the text of what was not seen,
 * empty when nothing is missing. The line made by facts() carries the recorded state across the
 * restart, so both runs have to build it the same way.
 */
#include "tests/checks/FullRecordingCheck.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/BrushEngineHost.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "materials/PaperTexture.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/PascalStrings.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/checks/CheckSupport.h"

namespace {

// Compared whole with brush_fore_color(), top byte included. The messages below spell out this
// colour, the paper and the variant again, so a change here needs one there too.
constexpr UInt32 kColor = 0x00C03020;
const char* const kPaper = "Rough Charcoal";
const char* const kCategory = "Grain";
const char* const kVariant = "Grainy Flat";
// Its name ends in a backslash and F: Play Script by Key and F play it.
const char* const kScript = "Full\\F";
// Clear of the brush drawer at the screen's left edge.
constexpr int kLeft = 120, kRight = 320, kRow = 120, kSoftRow = 170;
// How long the played stroke may take.
constexpr UInt32 kPlayTicks = 2400;

struct State {
    CheckProgress progress;
    bool second = false;
    // Set in finish() alone, so a run that stops halfway never counts as passed.
    bool finished = false;
    std::string facts;  // the first run's: colour, paper, variant and pixels
};
State gCheck;

// Built from progress.folder, so it is of use only after check_begin has been given the folder.
std::string facts_path() { return gCheck.progress.folder + "/recorded-state.txt"; }

// A Pascal string holds its length in byte 0 and its text from byte 1, with no closing zero: 14
// followed by "Rough Charcoal" gives those 14 characters.
std::string pascal_text(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

std::string variant_key() {
    Str255 key = {0};
    return get_selected_variant_key(key) ? pascal_text(key) : std::string();
}

// The document's pixels as one number: equal pictures give equal numbers.
unsigned long long pixels_hash(canvas* doc) {
    // Xor first, then multiply, in the manner of FNV-1a but with a whole 32-bit pixel per round.
    // The order of the pixels counts, and so does their top byte, which the stroke test in
    // first_unseen masks off.
    unsigned long long h = 1469598103934665603ULL;
    if (!doc || !doc->pd.valid()) return 0;
    std::vector<UInt32> row(static_cast<size_t>(doc->width));
    for (short r = 0; r < doc->height; ++r) {
        RIP_pb_get(doc->pd, r, 0, doc->width, row.data());
        for (UInt32 p : row) h = (h ^ p) * 1099511628211ULL;
    }
    return h;
}

// What a run shows: colour, paper, variant and the pixels' number, one line.
std::string facts(canvas* doc) {
    char line[400];
    // It has to stay a single line: the second run reads it back with one getline and compares the
    // whole text. A change of this format makes a recorded-state.txt kept earlier fail the
    // comparison. With the recorded names it takes about 85 characters, far below the buffer's
    // 400.
    std::snprintf(line, sizeof line, "colour %s, paper \"%s\", variant \"%s\", pixels %016llX",
                  check_hex(brush_fore_color()).c_str(), pascal_text(cur_grain_name).c_str(),
                  variant_key().c_str(), pixels_hash(doc));
    return line;
}

bool listed(const std::string& name) { return find_library_entry(name, "(background)").id >= 0; }

// The values are the order of the steps and also the indexes into kFirstSaid, so a new step needs
// its message at the same place.
enum { kNew, kColour, kPaperChange, kChoose, kRecord, kStroke, kSoft, kSoftStroke, kBack, kStop, kFirstCount };
const char* const kFirstSaid[kFirstCount] = {
    "File > New made a document",
    "the current colour became C03020",
    "the paper became Rough Charcoal",
    "Grain > Grainy Flat is the brush",
    "Window > Scripts > Record Script started a full recording",
    "a pen stroke painted the document, recorded",
    "Basics > Soft Opacity is the brush, recorded",
    "a pen stroke with it painted the document, its dither recorded with it",
    "Grain > Grainy Flat is the brush again",
    "Stop Recording Script... named the script \"Full\\F\" and its state was kept",
};

// Only acts; whether the action worked is asked in first_unseen under the same step number.
void first_run(canvas* doc, int step) {
    CheckProgress& c = gCheck.progress;
    switch (step) {
        case kNew: check_pick(c, "full recording", "File", "New..."); break;
        case kColour:
            cur_color_hit();
            set_color_rgb(kColor, false);
            break;
        case kPaperChange: {
            // set_paper is handed a Pascal string, so the C constant is converted first.
            Str255 name;
            CopyCStringToPascal(kPaper, name);
            set_paper(name);
            break;
        }
        case kChoose: check_choose(c, "full recording", kCategory, kVariant); break;
        case kRecord: check_pick_menu(c.answers, "Window", std::vector<std::string>{"Scripts", "Record Script"}); break;
        case kStroke: check_pen_stroke(doc, kLeft, kRight, kRow); break;
        // A soft brush's opacity is dithered: what it draws from must come back with the script.
        case kSoft: check_choose(c, "full recording", "Basics", "Soft Opacity"); break;
        // Drawn 50 rows below the first stroke, so that the pixel tested for this one is not
        // already covered by the other.
        case kSoftStroke: check_pen_stroke(doc, kLeft, kRight, kSoftRow); break;
        case kBack: check_choose(c, "full recording", kCategory, kVariant); break;
        case kStop:
            check_pick_menu(c.answers, "Window", std::vector<std::string>{"Scripts", "Stop Recording Script..."});
            // The naming dialog appears as a result of the menu pick, so its answer is queued
            // behind it.
            c.answers->Then(TypedAnswer({{3, kScript}}, 1));
            break;
        default: break;
    }
}

std::string first_unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    switch (step) {
        case kColour: check_need(out, brush_fore_color() == kColor, "the colour"); break;
        case kPaperChange: check_need(out, pascal_text(cur_grain_name) == kPaper, "the paper"); break;
        case kChoose: check_need(out, variant_key() == kVariant, "the variant"); break;
        case kRecord: check_need(out, full_recording, "a recording"); break;
        case kStroke:
        case kSoftStroke: {
            // The middle of the stroke: (120 + 320) / 2 = 220, on row 120 or 170. Any colour but
            // the paper's there means that the stroke arrived.
            const UInt32 mid = check_canvas_pixel(doc, (kLeft + kRight) / 2, step == kStroke ? kRow : kSoftRow);
            check_need(out, (mid & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF), "the stroke");
            break;
        }
        case kSoft: check_need(out, variant_key() == "Soft Opacity", "the soft variant"); break;
        case kBack: check_need(out, variant_key() == kVariant, "the variant again"); break;
        case kStop: {
            check_need(out, !full_recording && listed(kScript), "the script in the library");
            const std::string seen = facts(doc);
            // The temporary stream is closed at the end of this statement, so the line is on disk
            // before the program quits. Once it is there, the next start with this folder becomes
            // the second run.
            std::ofstream(facts_path()) << seen << "\n";
            check_say("recorded onto: " + seen);
            break;
        }
        default: break;
    }
    GrabScreenToPNG(png);
    return out;
}

// kSame has no action in second_run; it exists for the comparison in second_unseen.
enum { kFreshNew, kFresh, kPlay, kSame, kSecondCount };
const char* const kSecondSaid[kSecondCount] = {
    "File > New made a document after the restart",
    "after the restart another brush and colour are chosen, the paper is the shipped one",
    "Play Script by Key and F played the script to its end",
    "the played state and pixels are the recorded ones",
};

void second_run(canvas*, int step) {
    CheckProgress& c = gCheck.progress;
    switch (step) {
        case kFreshNew: check_pick(c, "full recording", "File", "New..."); break;
        case kFresh:
            // Another brush and colour than the recorded ones, so that playing has to bring them back.
            check_choose(c, "full recording", "Basics", "Felt Subtractive");
            set_brush_colors(0x00000000, brush_back_color());
            break;
        case kPlay:
            // The key goes down and up with Command and Option held, then F follows without them
            // and selects the script by the end of its name.
            InjectKey(kVK_ANSI_P, 'p', cmdKey | optionKey, true);
            InjectKey(kVK_ANSI_P, 'p', cmdKey | optionKey, false);
            check_key(kVK_ANSI_F, 'f');
            break;
        default: break;
    }
}

std::string second_unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    switch (step) {
        case kFresh: {
            const std::string now = facts(doc);
            check_say("at the fresh start: " + now);
            std::string names;
            for (const library_entry& e : library_entries("(background)")) names += " \"" + e.name + "\"";
            check_say("the script library holds" + names);

            // These three make the final comparison mean something: if colour, paper or variant
            // already matched the recording, playing the script would not have to restore them.
            check_need(out, brush_fore_color() != kColor, "another colour");
            check_need(out, pascal_text(cur_grain_name) != kPaper, "another paper");
            check_need(out, variant_key() != kVariant, "another variant");
            break;
        }
        // global_pbs is set while a script plays, and null here means that playback has ended.
        case kPlay: check_need(out, !global_pbs, "the playback's end"); break;
        case kSame: {
            const std::string now = facts(doc);
            check_say("played: " + now);
            check_say("recorded: " + gCheck.facts);
            // One string comparison covers the four facts at once; the two lines logged above show
            // which of them differs.
            check_need(out, now == gCheck.facts, "the recorded colour, paper, variant and pixels");
            break;
        }
        default: break;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    // Set before check_finish, because full_recording_check_passed needs both this flag and the
    // progress's own result.
    gCheck.finished = true;
    check_finish(gCheck.progress, "full recording");
}

const CheckSteps kFirst{"full-recording", kFirstSaid, kFirstCount, first_run, first_unseen, finish};
const CheckSteps kSecond{"full-recording-played", kSecondSaid, kSecondCount, second_run, second_unseen, finish};

// Called while the program waits for events. At 60 ticks a second, kPlayTicks gives the playback
// 40 seconds. After that the step is judged even if global_pbs is still set, and second_unseen
// then reports the missing end instead of waiting forever.
void at_wait(const EventRecord&) {
    CheckProgress& c = gCheck.progress;
    // The played stroke takes a token each idle pass: its step waits for the end.
    if (gCheck.second && c.step == kPlay && c.started && global_pbs && TickCount() - c.since < kPlayTicks) return;
    check_steps_wait(c, gCheck.second ? kSecond : kFirst);
}

}  // namespace

void start_full_recording_check(const std::string& folder) {
    check_begin(gCheck.progress, folder, at_wait);
    std::ifstream in(facts_path());
    // A missing file makes getline fail and an empty first line is refused, so either one means
    // the first run. Deleting recorded-state.txt therefore starts the pair of runs over.
    gCheck.second = bool(std::getline(in, gCheck.facts)) && !gCheck.facts.empty();
    check_say(gCheck.second ? "full recording check: the run after a restart" : "full recording check: the first run");
}

bool full_recording_check_passed() { return gCheck.finished && gCheck.progress.passed; }
