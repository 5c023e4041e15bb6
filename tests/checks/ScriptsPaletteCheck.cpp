/*
 * Walks the scripts palette through one fixed sequence: record, play, single-step, edit, cut and
 * paste, a failing save, and an older library. The callback at_wait hands the shared stepper the
 * table kSteps, in which run supplies a step's input and unseen examines the result, returning a
 * text of what is missing. Both work on the one Check behind gCheck, which carries rows, a library
 * slot and documents from one step to later ones. The order therefore matters: stepping needs the
 * slot found when recording stopped, and the edit needs the row opened just before it.
 */
#include "tests/checks/ScriptsPaletteCheck.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hosts/BrushEngineHost.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ScriptSelector.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/list/ScriptList.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values give the order in which the steps run, and each also indexes its sentence in kSaid
// and selects its cases in run and unseen. A step inserted here needs its sentence at the same
// position in kSaid, otherwise the later steps report the wrong text. kStepCount stays last
// because it sizes the table and marks completion.
enum {
    kNew,
    kShow,
    kOpen,
    kRecord,
    kNewDoc,
    kStroke,
    kStop,
    kPlay,
    kStep,
    kStepAgain,
    kResume,
    kStepStart,
    kStopPlay,
    kRows,
    kOpenColor,
    kEdit,
    kPlayEdited,
    kSelectRow,
    kCut,
    kSelectFirst,
    kPaste,
    kContextCut,
    kAllLabelled,
    kFailingSave,
    kOldLibrary,
    kOldRows,
    kStepCount
};
// The explicit size makes one sentence too many a compile error, but one too few compiles and
// leaves a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Scripts showed the scripts palette",
    "the Scripts section is open with its selector, its five buttons and the script list",
    "a click on the record button started a recording",
    "File > New, recorded, made a second document",
    "a pen stroke painted across it",
    "a click on the stop button ended the recording, named \"Palette Wash\" through the naming dialog",
    "a click on the play button played the chosen script to its end",
    "a click on the single-step button played the script's first command and paused",
    "a second click on the single-step button played the next command and paused",
    "a click on the lit pause button resumed the playback, which ran to its end",
    "a click on the single-step button started the script again, paused",
    "a click on the stop button stopped the paused playback",
    "the list shows the recorded rows",
    "a click on the colour row's triangle opened it",
    "a double click on the colour value edited it in the colour dialog",
    "a click on the play button played the edited script",
    "a click on the colour row selected it",
    "Window > Scripts > Cut took the row out",
    "a click on the first row selected it",
    "Window > Scripts > Paste put the row before it",
    "a control-click on the colour row picked Cut from the list's context menu, which took that row out",
    "every command's values, opened, show their labels",
    "a played script whose save cannot be written stopped at the save with its alert, asking no name",
    "the Library button opened an older resource-file library, whose script the selector lists",
    "the older library's script shows its rows in the list, its value labelled",
};

// Clear of the palettes over the document window's left part.
constexpr int kStrokeLeft = 300, kStrokeRight = 500, kStrokeRow = 250;
// Index of the section in CScoreCardMgr; card() looks it up afresh at each use instead of keeping
// the pointer.
constexpr short kScriptsSection = 32;
// Typed into the naming dialog at kStop and then searched for in the library, the selector and the
// current session name, so the typed and the expected text cannot drift apart.
const char* const kName = "Palette Wash";

// Names the script built from text lines at kFailingSave; set_script uses the same name to choose
// it before the play button is clicked.
constexpr const char* kFailingName = "Save Nowhere";
constexpr const char* kOldName = "Old Wash";

// What one step leaves for later ones. The indices start at -1 for "not found yet", since 0 is a
// valid row and a valid slot.
struct Check : CheckProgress {
    // The main buffer just before the failing script is played; finding the same pointer
    // afterwards shows that the script's new command did not run.
    canvas* document_before = nullptr;
    std::string old_library;
    // The document that took the pen stroke while recording. Playback must end in a different
    // canvas, otherwise the original stroke would pass for the played one.
    canvas* recorded = nullptr;
    // Library slot of the recorded script, looked up by name at kStop and compared with
    // current_script while single-stepping.
    short slot = -1;
    // The first is the row highlighted after the first single step, which the second step must
    // pass. The second is the colour command's row, set at kOpenColor; its value row is the next
    // one down.
    short first_step_row = -1, color_row = -1;
    // Row count taken while the colour row is open, so it includes the value row. Both cuts are
    // measured against it, and the paste must restore it.
    short rows_before_cut = 0;
    UInt32 color_before = 0;
    std::vector<std::string> said_rows;
};
Check* gCheck = nullptr;

// Marks the whole check as failed; nothing in this file sets passed back to true. It returns void
// so that a void helper can leave with "return fail(...)", and it does not stop the caller by
// itself.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("scripts palette check: " + why);
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

score_card_object* card() { return CScoreCardMgr::GetAt(kScriptsSection); }

// A point of an object of the section's palette on the screen.
Point on_screen(const palette_obj* o, short dv, short dh) {
    // Point holds the vertical coordinate first. With a palette origin of v 100, an object top of
    // 20 and dv 10, the result is v 130. An object without an owner is measured from 0, 0.
    Point origin{0, 0};
    if (o && o->owner) get_palette_location(o->owner, origin);
    return Point{short(origin.v + o->rect.top + dv), short(origin.h + o->rect.left + dh)};
}

// Takes the first slot registered for the category, asking for it only when the count is not zero.
// Null means the button is not shown, which click_object reports as a failure.
palette_obj* button(short category) { return update_slot_count(category) ? update_slot(category, 0) : nullptr; }

// A negative dh stands for the middle of the object, so a width of 30 gives 15; zero or more is an
// offset from its left edge. The vertical position is the middle in both cases.
void click_object(const palette_obj* o, short dh = -1) {
    if (!o) return fail("a scripts palette object is not shown");
    const short h = dh >= 0 ? dh : short((o->rect.right - o->rect.left) / 2);
    check_click(on_screen(o, short((o->rect.bottom - o->rect.top) / 2), h));
}

// The stop button stands to the right of the single-step button.
void click_stop() {
    palette_obj* step = button(kScriptSingleStepCategory);
    if (!step) return fail("the single-step button is not shown");
    // The stop button is hit by an offset from the single-step button's top left corner, 10 down
    // and 35 across, so a change in the layout of these two buttons must be followed here.
    check_click(on_screen(step, 10, 35));
}

// Callers test the result for null and report the list as not shown.
palette_obj* list() { return get_qdraw_rect_object(286); }

// Clicks the middle of a row, with h counted from the list's left edge. The position is relative
// to scr_start_index: with the list scrolled to row 3, row 5 lies two row heights down. Nothing
// here scrolls, so the caller must have brought the row into view. Two times sends two down and up
// pairs in succession, which makes the double click.
void click_row(short row, short h, int times = 1) {
    palette_obj* l = list();
    if (!l) return fail("the script list is not shown");
    const Point at = on_screen(l, short((row - scr_start_index) * kScriptRowHeight + kScriptRowHeight / 2), h);
    for (int i = 0; i < times; ++i) {
        InjectMouse(kEventMouseDown, at.h, at.v, 0);
        InjectMouse(kEventMouseUp, at.h, at.v, 0);
    }
}

// A row's label and value as the list shows them.
std::string row_text(short index) {
    script_list_element e{};
    // An index without an element gives an empty text, so comparing it with an expected label
    // simply fails.
    if (!get_indexed_script_element(index, &e)) return std::string();
    unsigned char label[256];
    script_row_label(e, label);
    char value[256];
    script_row_value_text(e, value, sizeof value);
    // The label is a Pascal string with its length in the first byte, whereas the value is a C
    // string. They are joined without a separator, so expected texts must match the joined form
    // exactly.
    return std::string(reinterpret_cast<const char*>(label + 1), label[0]) + value;
}

// The last row of that text (the colour the script leaves is the last one it sets).
short row_labelled(const std::string& text) {
    // The whole text must be equal. That keeps the command row "Color" apart from an opened value
    // row such as "Color red 32, green 64, blue 128". The result is -1 when no row matches.
    const short n = number_of_script_elements();
    short found = -1;
    for (short i = 0; i < n; ++i)
        if (row_text(i) == text) found = i;
    return found;
}

// A paused playback still has global_pbs set, so that pointer counts as playing only while
// play_paused is off.
bool playing() { return full_playback || (global_pbs && !play_paused); }

void fresh_answers() {
    // The reset destroys the old answerer before the new one is constructed; assignment alone
    // would have both alive for a moment. A new object also starts with its own record of
    // questions and failures, so a step is judged on what was asked since this call.
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
}

// A script of the library made from script lines by their handlers, named; its slot or id.
short script_of_lines(const char* name, const std::vector<std::string>& lines) {
    session_channel* c = token_start(session_storage_type, 1);
    if (!c) return -1;
    for (const std::string& line : lines) {
        // The line gets a carriage return at its end, and p is a cursor into this local copy.
        // getid reads the keyword through it, and the handler then takes the arguments from the
        // same cursor.
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        bool alternate = false;
        script_handler h = getid(&p, word, false) ? script_keyword_handler(word, &alternate) : nullptr;
        // A refused line fails the check, but the remaining lines are still tried and the script
        // is still closed, so one run reports all the refused lines.
        if (!h || !h(kScriptTextToToken, c, nullptr, &p, alternate)) fail("the line \"" + line + "\" was refused");
    }
    token_end(c);
    // Read before session_free, because the channel is not to be used after that call. Kind 1 is
    // identified by its slot, other kinds by their first id.
    const short id = c->kind == 1 ? c->slot : c->first_id;
    if (c->kind == 1) {
        Str255 n;
        n[0] = UInt8(std::strlen(name));
        std::memcpy(n + 1, name, n[0]);
        set_script_name(c->file, c->slot, n);
        sync_script_file_header(c->file, false);
    }
    session_free(c);
    return id;
}

// An older library: a resource file holding one script in the old four-byte header form, an
// artist token and a colour change.
std::string write_old_library() {
    const std::string folder = std::filesystem::absolute(gCheck->folder + "/old-library").string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Old Scripts";
    // A file left by an earlier run is removed first, so that the resource file is created anew
    // and holds just the one script. An empty return value tells the caller that the library could
    // not be made.
    std::filesystem::remove(path);
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.c_str());
    spec.name[0] = UInt8(std::strlen("Old Scripts"));
    std::memcpy(spec.name + 1, "Old Scripts", spec.name[0]);
    if (FSpCreateResFile(&spec, 'DED1', 'RSRC', 0) != noErr) return std::string();
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return std::string();
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdWrPerm);
    if (file == kResFileNotOpened) return std::string();
    // AddResource puts a resource into the current resource file, so the new file is made current
    // and the previous one restored before closing. The failure returns above come before this
    // switch and leave the current file as it was.
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    // Old headers: the token, the flags, a 16-bit length counting the four header bytes. The
    // colour token (flag 1: the brush colour) holds 0x00RRGGBB.
    const UInt8 bytes[] = {13, 0, 0, 8, 2, 'O', 'W', 0, 7, 1, 0, 8, 0x00, 0x20, 0x40, 0x80};
    Handle h = NewHandle(sizeof bytes);
    std::memcpy(*h, bytes, sizeof bytes);
    Str255 n;
    n[0] = UInt8(std::strlen(kOldName));
    std::memcpy(n + 1, kOldName, n[0]);
    // From here the handle belongs to the resource file, so it is not disposed of here; closing
    // the file releases it.
    AddResource(h, 'RECS', 0, n);
    WriteResource(h);
    UseResFile(saved);
    CloseResFile(file);
    return path;
}

// Gives a step's input and leaves the judgement to unseen. Answers to a dialog are queued before
// the click that brings it up, since the dialog needs them once it opens.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kShow: pick("Window", {"Library Panels", "Show Scripts"}); break;
        case kOpen:
            // A closed section opens from its header's title.
            if (score_card_object* c = card(); c && c->closed && c->owner) {
                Point origin{0, 0};
                get_palette_location(c->owner, origin);
                const Rect t = c->title_rect();
                // Aims at the middle of the title's height, 12 in from its left edge. A section
                // that is already open gets no click.
                check_click(Point{short(origin.v + (t.top + t.bottom) / 2), short(origin.h + t.left + 12)});
            }
            break;
        case kRecord:
            gCheck->color_before = brush_fore_color();
            click_object(button(kScriptRecordingCategory));
            break;
        case kNewDoc: pick("File", {"New..."}); break;
        case kStroke:
            gCheck->recorded = doc;
            check_pen_stroke(doc, kStrokeLeft, kStrokeRight, kStrokeRow);
            break;
        case kStop:
            fresh_answers();
            // Puts the name into item 3 of the naming dialog and leaves it through item 1.
            gCheck->answers->Then(TypedAnswer({{3, kName}}, 1));
            click_stop();
            break;
        case kPlay: click_object(button(kScriptPlayingCategory)); break;
        // The same click serves three steps, and the state before it decides the effect. With
        // nothing playing it starts the script and pauses; with a playback paused it plays the
        // next command. kResume has to let the playback end before kStepStart can start it again.
        case kStep:
        case kStepAgain:
        case kStepStart: click_object(button(kScriptSingleStepCategory)); break;
        case kResume: click_object(button(kScriptPausedCategory)); break;
        case kStopPlay: click_stop(); break;
        case kRows: break;
        case kOpenColor: {
            gCheck->color_row = row_labelled("Color");
            script_list_element e{};
            if (gCheck->color_row < 0 || !get_indexed_script_element(gCheck->color_row, &e))
                return fail("no colour row in the list");
            // The row is brought into view and the list redrawn before the click, because
            // click_row derives its position from scr_start_index.
            accomodate_script_element(gCheck->color_row);
            scr_reset(true);
            // The triangle moves right with the row's level, so a level 2 row is hit one
            // kScriptRowIndent further right than a level 1 row.
            click_row(gCheck->color_row, short(kScriptRowIndent * e.level - 8));
            break;
        }
        case kEdit:
            fresh_answers();
            gCheck->answers->Then(TypedAnswer({{3, "0"}, {4, "0"}, {5, "255"}}, 1));
            // The value row lies directly below the colour row and exists because kOpenColor
            // opened it. The double click brings up the colour dialog, whose items 3 to 5 receive
            // red 0, green 0 and blue 255.
            click_row(short(gCheck->color_row + 1), 80, 2);
            break;
        case kPlayEdited: click_object(button(kScriptPlayingCategory)); break;
        case kSelectRow:
            // Counted while the colour row is still open, which is why one cut row later accounts
            // for two.
            gCheck->rows_before_cut = number_of_script_elements();
            click_row(gCheck->color_row, 80);
            break;
        case kCut: pick("Window", {"Scripts", "Cut"}); break;
        case kSelectFirst:
            // Scrolls to the top so that row 0 is in view; the context menu step relies on this as
            // well.
            scr_start_index = 0;
            scr_reset(true);
            click_row(0, 80);
            break;
        case kPaste: pick("Window", {"Scripts", "Paste"}); break;
        case kContextCut: {
            gCheck->answers.reset();
            gCheck->answers = std::make_unique<DialogAnswerer>();
            // Queued before the control-click so that the menu finds its choice waiting. Row 0 is
            // the colour row here, because kPaste put it there.
            gCheck->answers->PickPopUpItem({"Cut"});
            palette_obj* l = list();
            if (!l) return fail("the script list is not shown");
            const Point at = on_screen(l, short((0 - scr_start_index) * kScriptRowHeight + kScriptRowHeight / 2), 80);
            InjectMouse(kEventMouseDown, at.h, at.v, controlKey);
            InjectMouse(kEventMouseUp, at.h, at.v, controlKey);
            break;
        }
        case kAllLabelled: break;
        case kFailingSave: {
            // The save's folder cannot be made: the write fails; the new document after it must
            // not be made.
            const short id = script_of_lines(kFailingName, {"save_as \":proc:lumivar-nowhere:a.rif\" type 0 flags 0",
                                                            "new width 40 height 30 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
                                                            "paper_color red 255 green 255 blue 255"});
            if (id < 0) return fail("the failing script was not made");
            Str255 n;
            n[0] = UInt8(std::strlen(kFailingName));
            std::memcpy(n + 1, kFailingName, n[0]);
            // Makes the new script the chosen one, since the play button plays whichever script is
            // chosen.
            set_script(n);
            gCheck->document_before = canvas::main_buffer;
            fresh_answers();
            gCheck->answers->PressButton(AskKind::Alert, 1);
            click_object(button(kScriptPlayingCategory));
            break;
        }
        case kOldLibrary: {
            gCheck->old_library = write_old_library();
            if (gCheck->old_library.empty()) return fail("the older library could not be written");
            fresh_answers();
            // Queued before the click on the Library button, so the file dialog is answered with
            // the path just written.
            gCheck->answers->SaveAs(gCheck->old_library);
            // The Library button lies below the list's left part.
            palette_obj* l = list();
            if (!l) return fail("the script list is not shown");
            check_click(on_screen(l, short(l->rect.bottom - l->rect.top + 10), 40));
            break;
        }
        case kOldRows: {
            const library_entry e = find_library_entry(kOldName, "(background)");
            if (e.id < 0) return fail("the older library's script is not found");
            show_script(e.id);
            scr_reset(true);
            script_list_element row{};
            // Row 0 is the artist command and row 1 the colour command, in the order of the bytes
            // written. Opening row 1 brings up the value row whose label is examined.
            if (!get_indexed_script_element(1, &row)) return fail("the older script shows no second row");
            click_row(1, short(kScriptRowIndent * row.level - 8));
            break;
        }
        default: break;
    }
}

// A plain sum of the three channels without weights, from 0 for black to 765 for white.
int luminance(UInt32 p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); }

// The stroke's middle darker than the paper beside it.
bool stroke_painted(canvas* doc) {
    if (!doc) return false;
    // Samples the stroke at x 400, halfway between 300 and 500, and the paper 40 rows below. On
    // white paper, 765, the stroke's sum must be 644 or less, as 644 + 120 is still under 765.
    const int x = (kStrokeLeft + kStrokeRight) / 2;
    return luminance(check_canvas_pixel(doc, x, kStrokeRow)) + 120 < luminance(check_canvas_pixel(doc, x, kStrokeRow + 40));
}

// Grabs the screen and collects what is missing for the step. The conditions are gathered rather
// than stopping at the first, so one report can name several.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    score_card_object* c = card();
    switch (step) {
        case kShow: need(c && score_card_visible(c), "the Scripts section shown"); break;
        case kOpen:
            need(c && !c->closed, "the section open");
            for (short category : {kScriptRecordingCategory, kScriptPlayingCategory, kScriptPausedCategory,
                                   kScriptSingleStepCategory})
                need(button(category) != nullptr, "button " + std::to_string(category));
            need(list() != nullptr, "the script list");
            break;
        case kRecord: need(full_recording, "a recording running"); break;
        case kNewDoc: need(doc != nullptr, "the second document"); break;
        case kStroke: need(stroke_painted(doc), "the stroke"); break;
        case kStop: {
            need(!full_recording, "the recording ended");
            scr_file* f = GetSessionScriptFile();
            Str255 n;
            n[0] = UInt8(std::strlen(kName));
            std::memcpy(n + 1, kName, n[0]);
            // Kept for the single-step cases, which compare it with current_script. Without a
            // session file it becomes -1 and the next condition reports it.
            gCheck->slot = f ? lookup_named_script(f, n) : short(-1);
            need(gCheck->slot >= 0, "the script in the library");
            script_thumbnail t{};
            bool drawn = false;
            if (f && gCheck->slot >= 0 && load_script_thumbnail(f, gCheck->slot, &t))
                for (UInt32 p : t.pixels) drawn = drawn || (p & 0x00FFFFFF) != 0x00FFFFFF;
            need(drawn, "the script's thumbnail of the stroke");
            CScriptSelector* s = CScriptSelector::getInstance();
            bool listed = false;
            for (unsigned long i = 0; s && i < s->GetCellCount(); ++i) {
                const CDropDownListControl::CellInfo* cell = s->GetCell(i);
                listed = listed || (cell && std::string(reinterpret_cast<const char*>(cell->key + 1), cell->key[0]) == kName);
            }
            need(listed, "the script in the selector");
            need(std::string(reinterpret_cast<const char*>(cur_session_name + 1), cur_session_name[0]) == kName,
                 "the script chosen");
            check_say("  the selector lists " + std::to_string(s ? s->GetCellCount() : 0) + " scripts, the chosen one \"" +
                      std::string(reinterpret_cast<const char*>(cur_session_name + 1), cur_session_name[0]) + "\"");
            break;
        }
        case kPlay:
            need(!playing() && !global_pbs, "the playback ended");
            // A painted stroke alone would prove nothing, as the recorded document has one too.
            need(doc != gCheck->recorded && stroke_painted(doc), "the stroke played into a new document");
            break;
        case kStep:
        case kStepAgain:
        case kStepStart: {
            need(play_paused && !full_playback && global_pbs, "the playback paused");
            need(current_script == gCheck->slot, "the list showing the playing script");
            script_list_element e{};
            // The index is tested first, so a row is looked up only when a highlight exists, and
            // its flags are read only when the lookup succeeded.
            const bool lit = scr_playback_last_index >= 0 &&
                             get_indexed_script_element(scr_playback_last_index, &e) && (e.flags & kElementSelected);
            need(lit, "the next command highlighted");
            check_say("  the list highlights row " + std::to_string(scr_playback_last_index) + ", \"" +
                      row_text(scr_playback_last_index) + "\"");
            if (step == kStep) gCheck->first_step_row = scr_playback_last_index;
            if (step == kStepAgain) need(scr_playback_last_index > gCheck->first_step_row, "the highlight moved on");
            need(last_update_value(kScriptPausedCategory) != 0, "the pause button lit");
            break;
        }
        case kResume: need(!global_pbs && !play_paused && !full_playback, "the playback ran to its end"); break;
        case kStopPlay:
            need(!global_pbs && !play_paused && !full_playback && !single_stepping, "nothing playing or paused");
            break;
        case kRows: {
            const short n = number_of_script_elements();
            std::string shown;
            for (short i = 0; i < n; ++i) shown += (i ? ", " : "") + std::string("\"") + row_text(i) + "\"";
            check_say("  the list's rows: " + shown);
            need(n >= 6, "the recorded rows");
            need(row_labelled("New 3") >= 0, "the New row");
            need(row_labelled("Stroke start") >= 0, "the stroke's row");
            need(row_labelled("Color") >= 0, "the colour row");
            break;
        }
        case kOpenColor: {
            const std::string value = row_text(short(gCheck->color_row + 1));
            check_say("  below it: \"" + value + "\"");
            need(value.find("red") != std::string::npos, "the colour's value row");
            break;
        }
        case kEdit: {
            const std::string value = row_text(short(gCheck->color_row + 1));
            check_say("  the value row now reads \"" + value + "\"");
            need(value.find("red 0, green 0, blue 255") != std::string::npos, "the edited colour");
            break;
        }
        case kPlayEdited:
            need(!global_pbs, "the playback ended");
            // Blue 255 is what the edit put into the script, so this shows that the playback used
            // the changed value. The mask drops the top byte.
            need((brush_fore_color() & 0x00FFFFFF) == 0x0000FF, "the played colour 0000FF, not " + check_hex(brush_fore_color()));
            break;
        case kSelectRow: need(script_is_selected, "the row selected"); break;
        case kCut:
            // The open colour command takes its value row with it, so a list of 10 rows must come
            // down to 8.
            need(number_of_script_elements() == gCheck->rows_before_cut - 2, "two rows fewer (the row and its value)");
            need(script_list_scrap_length > 0, "the row on the list's clipboard");
            break;
        case kSelectFirst: need(script_is_selected, "the first row selected"); break;
        case kPaste:
            need(row_text(0) == "Color", "the colour row first, not \"" + row_text(0) + "\"");
            need(number_of_script_elements() == gCheck->rows_before_cut, "the rows back to their number");
            break;
        case kAllLabelled: {
            // Each command opened in turn: every value row below it has its label.
            std::vector<std::string> bare;
            short values = 0;
            // The count is read anew on each pass because opening a command adds rows. Type 0 rows
            // are the commands, and one that is already open is passed over, as toggling it would
            // close it.
            for (short i = 0; i < number_of_script_elements(); ++i) {
                script_list_element e{};
                if (!get_indexed_script_element(i, &e) || e.type != 0 || (e.flags & kElementExpanded)) continue;
                toggle_open(&e);
                for (short k = short(i + 1); k < number_of_script_elements(); ++k) {
                    script_list_element v{};
                    // Value rows lie deeper than their command, so the first row at the same or a
                    // higher level ends the group.
                    if (!get_indexed_script_element(k, &v) || v.level <= e.level) break;
                    ++values;
                    unsigned char label[256];
                    script_row_label(v, label);
                    if (!label[0]) bare.push_back(row_text(i) + ": " + row_text(k));
                }
                // Read again because opening changed the row's flags. Closing the command puts the
                // next one back at i + 1 and leaves the list as it was found.
                if (get_indexed_script_element(i, &e)) toggle_open(&e);
            }
            scr_reset(true);
            check_say("  " + std::to_string(values) + " value rows below the commands");
            need(values > 0, "value rows below the commands");
            for (const std::string& b : bare) need(false, "a label for " + b);
            break;
        }
        case kFailingSave: {
            bool alert = false, asked_name = false;
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked()) {
                    alert = alert || a.kind == AskKind::Alert;
                    asked_name = asked_name || a.kind == AskKind::PutFile;
                    if (a.kind == AskKind::Alert) {
                        std::string said;
                        for (const std::string& l : a.lines) said += l + " ";
                        check_say("  the alert said: " + said);
                    }
                }
            need(!global_pbs && !full_playback, "the playback ended");
            need(alert, "the save's alert");
            need(!asked_name, "no Save dialog");
            // The script's second line would make a document, so an unchanged main buffer shows
            // that playback stopped at the save.
            need(canvas::main_buffer == gCheck->document_before, "no document made after the failed save");
            break;
        }
        case kOldLibrary: {
            need(session_storage_type == 0, "a resource-file library");
            bool listed = false;
            CScriptSelector* s = CScriptSelector::getInstance();
            for (unsigned long i = 0; s && i < s->GetCellCount(); ++i) {
                const CDropDownListControl::CellInfo* cell = s->GetCell(i);
                listed = listed || (cell && std::string(reinterpret_cast<const char*>(cell->key + 1), cell->key[0]) == kOldName);
            }
            need(listed, "the older script in the selector");
            break;
        }
        case kOldRows: {
            const short n = number_of_script_elements();
            std::string shown;
            for (short i = 0; i < n; ++i) shown += (i ? ", " : "") + std::string("\"") + row_text(i) + "\"";
            check_say("  the older script's rows: " + shown);
            need(row_labelled("Artist name") >= 0, "the artist row");
            // The quotes around each listed row are part of the search, so the row must read
            // exactly this, with nothing before or after it.
            need(shown.find("\"Color red 32, green 64, blue 128\"") != std::string::npos, "the colour's labelled value");
            break;
        }
        case kContextCut: {
            std::string shown;
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::PopUpMenu)
                        for (const std::string& l : a.lines) shown += "[" + l + "] ";
            check_say("scripts palette check: the list's context menu showed " + shown);
            // Bracketing the lines and searching for the whole run fixes their order and leaves no
            // room for an extra item between them. The two leading blanks belong to the item
            // texts.
            need(shown.find("[  Cut] [  Copy] [  Paste] [  Clear] [-] [  Select All] [  Deselect All]") != std::string::npos,
                 "the list's context menu");
            need(number_of_script_elements() == gCheck->rows_before_cut - 2, "two rows fewer (the row and its value)");
            need(row_text(0) != "Color", "the colour row out of the list");
            break;
        }
        default: break;
    }
    return out;
}

// A paused playback does not count as busy: the single-step results are judged while full_playback
// is off and global_pbs is still set.
bool busy() { return full_playback; }

void finish() {
    // The pointer is null when the check ends before the stroke was painted, so it is tested
    // first.
    if (gCheck->recorded) gCheck->recorded->changed = false;
    check_finish(*gCheck, "scripts palette");
}

const CheckSteps kSteps{"scripts palette", kSaid, kStepCount, run, unseen, finish, -1, busy};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_scripts_palette_check(const std::string& folder) {
    // Static, so the object stays valid for the at_wait calls that come after this function
    // returns. gCheck is set before check_begin receives the callback, because at_wait
    // dereferences it without a test.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check has started and while steps remain. An unbroken passed flag is not
// enough; the step counter must also have reached the end.
bool scripts_palette_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
