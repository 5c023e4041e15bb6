/*
 * Takes the Image Hose and its nozzle files through the running program step by step from the main
 * loop's waits. run sets a step's action going, and unseen afterwards returns what did not come
 * out as wanted; both share one Check through gCheck. Later steps rest on earlier ones: kFiles
 * writes the files, the recording begun in kAsk is read in kStroke and its line played in
 * kPlayback, and kScale works on the nozzle loaded in kNoNote. Dialogs are answered from
 * c.answers, which also keeps the record of what was asked that unseen reads.
 */
#include "tests/checks/NozzleFilesCheck.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/menus/MenuBars.h"
#include "commands/picks/MenuPicks.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "fileio/documents/RememberedFolders.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/system/Sound.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

// Run order and index into kSaid at once. kStroke needs the nozzle loaded by kAsk, and kPlayback
// clears the loaded nozzle, so it comes after the steps that look at it.
enum { kNew, kFiles, kAsk, kStroke, kNoNote, kGroup, kScale, kPlayback, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "two PNG nozzle files were written, one described by its note",
    "an Image Hose stroke with no nozzle brought up its caution, and OK opened the described nozzle",
    "a stroke of the Image Hose laid the loaded nozzle's items",
    "Load Nozzle asked for the grid of the file without a note, beeping once at a width that does not fit",
    "Make Nozzle From Group laid the group's five layers into a new document with its description",
    "Set Nozzle Scale sized the brush to half the mean item size",
    "the recorded load_nozzle line played from the remembered folder, and the hose's check boxes played",
};

// The described file is 3 x 24 = 72 pixels wide and 24 high. write_nozzle indexes kColours by
// cell, so it must not be asked for more than kCells cells.
constexpr int kCells = 3, kSide = 24;
constexpr UInt32 kPaper = 0x00FFFFFF, kDark = 0x00202020;
const UInt32 kColours[kCells] = {0x00E02020, 0x0020A040, 0x002040E0};
// The group's layers: width, height and colour, bottom of the stack first.
const struct {
    // The widest layer (20) and the tallest (14) are different ones, so a cell of 20 x 14 can only
    // come from taking each maximum by itself.
    short w, h;
    UInt32 colour;
} kLayers[5] = {{10, 6, 0x00FF0000}, {20, 12, 0x0000FF00}, {8, 8, 0x000000FF}, {16, 4, 0x00FFFF00}, {6, 14, 0x0000FFFF}};
constexpr double kX0 = 0.15, kY0 = 0.45, kX1 = 0.85, kY1 = 0.85;

struct Check : CheckProgress {
    std::string files;  // the folder of the nozzle files
    std::string described, plain;
    std::string plain_bytes;  // the file without a note as written
    long beeps = 0;
    // Kept apart from the current document, which Make Nozzle From Group changes; the new sheet is
    // known by not being this one.
    canvas* painted = nullptr;  // the document the strokes go into
    canvas* sheet = nullptr;
    CheckRecording recording;
    std::vector<std::string> recorded;
    bool played = false, grid_played = false;
};
Check* gCheck = nullptr;

// Marks the check as failed but does not leave the step: a caller that cannot go on has to return
// by itself.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("nozzle files check: " + why);
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An RGB PNG of cells of the colours, each with a dark right third, with the note as its
// comment when there is one: written here by the library itself, as another program would.
bool write_nozzle(const std::string& path, int cells, const std::string& note) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports an error by jumping back here with a non-zero value. The block is then
    // skipped with ok still false, and the structs are freed and the file closed below.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(kSide * cells), kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_text text{};
        // The note has to be set before png_write_info, which writes the text given so far ahead
        // of the image. With an empty note no comment goes in, which is what makes the plain file
        // one whose grid must be asked for.
        if (!note.empty()) {
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<png_charp>("Comment");
            text.text = const_cast<png_charp>(note.c_str());
            png_set_text(png, info, &text, 1);
        }
        png_write_info(png, info);
        std::vector<png_byte> row(size_t(kSide * cells) * 3);
        for (int c = 0; c < kSide * cells; ++c) {
            // The first 16 columns of each 24 take the cell's colour and the rest the dark one:
            // column 39 is 39 % 24 = 15 in cell 1, coloured, and column 40 is 16, dark.
            const UInt32 p = c % kSide < kSide * 2 / 3 ? kColours[c / kSide] : kDark;
            row[size_t(c) * 3] = png_byte(p >> 16);
            row[size_t(c) * 3 + 1] = png_byte(p >> 8);
            row[size_t(c) * 3 + 2] = png_byte(p);
        }
        for (int r = 0; r < kSide; ++r) png_write_row(png, row.data());
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // fclose stands first so that the file is closed whether or not the writing went well; a close
    // that fails, as on a full disk, makes the result false too.
    return std::fclose(f) == 0 && ok;
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

// An item of the brush selector's palette menu, the answers given after it.
void pick_brush_menu(const std::string& item, std::vector<Answer> then = {}) {
    // The answers are laid down in the order they are needed: first the pop-up's item, then those
    // for the dialogs the command opens under do_menu.
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->PickPopUpItem({item});
    for (Answer& a : then) gCheck->answers->Then(std::move(a));
    MenuRef menu = GetMenuInfo("MenuPalettes|Brush_Palette").menu;
    if (!menu) return fail("no brush palette menu");
    const long chosen = PopUpMenuSelect(menu, 120, 120, 1);
    // The low word of the result is the item number, and 0 means none was chosen. The high word
    // names the menu, so the whole value goes on to do_menu.
    if ((chosen & 0xFFFF) == 0) return fail("the brush palette menu picked nothing for " + item);
    do_menu(chosen, 0, nullptr);
}

Answer button(AskKind kind, short item) {
    Answer a;
    a.kind = kind;
    a.button = item;
    return a;
}

Answer open_file(const std::string& path) {
    Answer a;
    a.kind = AskKind::GetFile;
    a.paths = {path};
    return a;
}

int px(canvas* doc, double f) { return int(doc->width * f); }
int py(canvas* doc, double f) { return int(doc->height * f); }

void stroke(canvas* doc) { check_pen_line(doc, px(doc, kX0), py(doc, kY0), px(doc, kX1), py(doc, kY1)); }

// Five image layers of their colours in a group, the group selected.
void make_group(canvas* doc) {
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("Leaves"));
    if (!group) return fail("no group");
    for (const auto& k : kLayers) {
        // A Rect is given as top, left, bottom, right, so the height goes into the third place and
        // the width into the fourth: the 10 x 6 layer gets 20, 20, 26, 30.
        const Rect r{20, 20, short(20 + k.h), short(20 + k.w)};
        layer* l = make_floating_picture(doc, &r, 0xFF000000u);
        if (!l) return fail("no layer");
        // The layer's pixels are addressed from data_left and data_top, not from 0. With the
        // origin at minus those, the pixel at data_left + 20 lands at 20 in the document, which
        // agrees with the bounds and with where the rows are put below.
        l->origin_h = short(-l->data_left);
        l->origin_v = short(-l->data_top);
        l->bounds = r;
        l->is_floating = 0;
        std::vector<UInt32> row(size_t(k.w), k.colour);
        for (short y = 0; y < k.h; ++y) RIP_pb_put(l->pd, short(l->data_top + 20 + y), short(l->data_left + 20), k.w, row.data());
        l->nest_level = 1;
        group->AppendChild(l);
    }
    group->bounds = Rect{20, 20, 40, 40};
    doc->AppendChild(group);
    doc->floating_picture = group;
    cruiser::active_cruiser = group;
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kFiles: {
            c.painted = doc;
            c.files = c.folder + "/nozzles";
            mkdir(c.files.c_str(), 0755);
            c.described = c.files + "/leaves.png";
            c.plain = c.files + "/plain.png";
            if (!write_nozzle(c.described, kCells, "image hose 3 items (height 24, width 24)") ||
                !write_nozzle(c.plain, 2, ""))
                fail("the nozzle files were not written");
            c.plain_bytes = file_bytes(c.plain);
            // The brush tool's first press takes the tool up and gives back the brush chosen
            // before: a stroke of the paper's white makes it, so the variant chosen next stays.
            set_color_rgb(kPaper, true);
            check_pen_stroke(doc, px(doc, 0.5), px(doc, 0.6), py(doc, 0.97));
            break;
        }
        case kAsk:
            // With the nozzle cleared, the next press has to ask for one. The recording starts
            // after the variant is chosen and before the stroke, so the load falls inside it. The
            // answers are OK to the caution, then the described file for the open dialog.
            ResetSCloneGlobals();
            if (!check_choose_shipped_variant("Basics", "Image Hose")) fail("the Image Hose variant was not chosen");
            check_start_recording(c.recording, c.folder);
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->Then(button(AskKind::Alert, 1)).Then(open_file(c.described));
            stroke(doc);
            break;
        case kStroke:
            // The lines are read between the two calls that end the recording, and only those of
            // the nozzle load are kept, so other recorded lines do not matter.
            check_end_recording(c.recording, false);
            c.recorded = check_recorded_lines(c.recording, [](short token) { return token == kNozzleLoadToken; });
            check_end_recording(c.recording, true);
            c.answers = std::make_unique<DialogAnswerer>();
            stroke(doc);
            break;
        case kNoNote:
            c.beeps = SysBeepCount();
            // A width of 7 does not divide the picture: one beep and the dialog stays; then two
            // items of 24.
            pick_brush_menu("Load Nozzle", {open_file(c.plain), TypedAnswer({{3, "7"}, {6, "2"}}, 1),
                                            TypedAnswer({{3, "24"}, {6, "2"}}, 1)});
            break;
        case kGroup:
            make_group(doc);
            pick_brush_menu("Make Nozzle From Group");
            break;
        case kScale: {
            // The group's sheet is the current document now; the stroke's document stays open.
            c.sheet = canvas::main_buffer != c.painted ? canvas::main_buffer : nullptr;
            pick_brush_menu("Set Nozzle Scale", {TypedAnswer({{4, "50"}}, 1)});
            break;
        }
        case kPlayback: {
            // The nozzle is cleared and no answer is prepared, so a nozzle loaded afterwards must
            // come from the played line. If nothing was recorded the expected line is played
            // instead, so that the playing is still tried.
            ResetSCloneGlobals();
            c.answers = std::make_unique<DialogAnswerer>();
            const std::string line = c.recorded.empty() ? std::string("load_nozzle \"leaves.png\"") : c.recorded.front();
            c.played = check_play_line(c.folder, line);
            // The hose's check boxes: the grid one sets the hose, the mask one is read and kept.
            c.grid_played = check_play_line(c.folder, "use_brush_grid checked") && structured_clone_grid == 1 &&
                            check_play_line(c.folder, "add_to_mask checked") &&
                            check_play_line(c.folder, "use_brush_grid unchecked") && structured_clone_grid == 0;
            break;
        }
        default: break;
    }
}

std::vector<const Asked*> asked_of(AskKind kind) {
    // The pointers lead into the answerer's own list, so they must not be kept past the step: run
    // replaces c.answers in later ones.
    std::vector<const Asked*> out;
    if (gCheck->answers)
        for (const Asked& a : gCheck->answers->asked())
            if (a.kind == kind) out.push_back(&a);
    return out;
}

std::string lines_of(const Asked& a) {
    std::string out;
    for (const std::string& l : a.lines) out += l + " | ";
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    canvas* painted = c.painted;
    auto pixel = [&](int x, int y) { return check_canvas_pixel(painted, x, y) & 0x00FFFFFF; };
    switch (step) {
        case kNew: need(doc != nullptr, "a document"); break;
        case kFiles: {
            struct stat st {};
            need(stat(c.described.c_str(), &st) == 0 && stat(c.plain.c_str(), &st) == 0, "both files on disk");
            break;
        }
        case kAsk: {
            const auto alerts = asked_of(AskKind::Alert);
            const std::string text = alerts.empty() ? "" : lines_of(*alerts[0]);
            check_say("  the caution said: " + text);
            need(alerts.size() == 1 && has(text, "no nozzle is loaded. Open a nozzle file?") && has(text, "Cancel"),
                 "the caution with its text and a Cancel button");
            need(asked_of(AskKind::GetFile).size() == 1, "the open dialog after OK");
            need(structured_clone_source && structured_clone_cols == kCells && structured_clone_rows == 1 &&
                     structured_clone_item_width == kSide && structured_clone_rank_1_items == kCells,
                 "the described nozzle of three items loaded");
            bool clean = true;
            // Nine points at tenths of the stroke must still be white, such as i = 5 at half the
            // width and 0.65 of the height: the press that asks loads the nozzle but lays none of
            // it.
            for (int i = 1; i < 10; ++i)
                clean = clean && pixel(px(painted, kX0 + (kX1 - kX0) * i / 10), py(painted, kY0 + (kY1 - kY0) * i / 10)) == kPaper;
            need(clean, "nothing painted by the press that asked");
            break;
        }
        case kStroke: {
            const std::string recorded = c.recorded.empty() ? "" : c.recorded.front();
            check_say("  the load was recorded as: " + recorded);
            need(has(recorded, "load_nozzle \"leaves.png\""), "the load recorded as load_nozzle \"leaves.png\"");
            std::set<UInt32> colours;
            std::vector<UInt32> row(size_t(painted->width));
            // Searches the rows the stroke covers, with one item's height to spare above and
            // below, cut to the document. Colours must match exactly, and the set counts each of
            // them once however often it was laid.
            for (int r = py(painted, kY0) - kSide; r < py(painted, kY1) + kSide; ++r) {
                if (r < 0 || r >= painted->height) continue;
                RIP_pb_get(painted->pd, short(r), 0, painted->width, row.data());
                for (UInt32 p : row)
                    for (UInt32 k : kColours)
                        if ((p & 0x00FFFFFF) == k) colours.insert(k);
            }
            // The middle of the stroke is compared between screen and document, which shows that
            // the painting was also drawn. The point is tested against the grab's size before
            // screen.at reads it.
            const int x = px(painted, (kX0 + kX1) / 2), y = py(painted, (kY0 + kY1) / 2);
            const Point g = check_global_point(painted, x, y);
            const bool on_screen = grabbed && g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height;
            check_say("  " + std::to_string(colours.size()) + " of the 3 item colours laid along the stroke");
            need(colours.size() == 3, "all three items of the nozzle file laid");
            need(on_screen && (screen.at(g.h, g.v) & 0x00FFFFFF) == pixel(x, y) && pixel(x, y) != kPaper,
                 "the items on the screen");
            break;
        }
        case kNoNote: {
            const auto dialogs = asked_of(AskKind::Dialog);
            const std::string text = dialogs.empty() ? "" : lines_of(*dialogs[0]);
            check_say("  the grid dialog showed: " + text);
            check_say("  beeps: " + std::to_string(SysBeepCount() - c.beeps));
            // The dialog is recorded once for each time it is answered, so one refused width and
            // one accepted make two.
            need(dialogs.size() == 2, "the grid dialog kept open after the width that does not fit");
            need(has(text, "does not say how its items lie") && has(text, "Item width:") && has(text, "Third rank:"),
                 "the grid dialog's texts");
            need(has(text, "48") && has(text, "24"), "the picture's size offered as the item size");
            need(SysBeepCount() - c.beeps == 1, "one beep");
            need(structured_clone_source && structured_clone_cols == 2 && structured_clone_item_width == kSide,
                 "the nozzle of two items loaded");
            need(structured_clone_source && has(std::string(structured_clone_source->note.StrGet()), "image hose 2 items"),
                 "the grid kept as the loaded nozzle's note");
            // Goes with the note tested above: the typed grid is kept with the loaded nozzle and
            // is not written into the file.
            need(file_bytes(c.plain) == c.plain_bytes, "the PNG file left as it was");
            break;
        }
        case kGroup: {
            canvas* sheet = canvas::main_buffer != painted ? canvas::main_buffer : nullptr;
            need(sheet != nullptr, "a new document");
            if (!sheet) break;
            const std::string note = sheet->note.StrGet();
            check_say("  the sheet is " + std::to_string(sheet->width) + " x " + std::to_string(sheet->height) +
                      ", its note \"" + note + "\"");
            // Five layers give 2 rows of 3 cells of the largest size, 20 x 14.
            need(sheet->width == 60 && sheet->height == 28, "a sheet of 2 rows of 3 cells of 20 x 14");
            need(note == "image hose 5 items (height 14, width 20)", "the note describing five items");
            // The top layer (the last) takes the first cell, centred: 6 x 14 at (7, 0).
            auto at = [&](int x, int y) { return check_canvas_pixel(sheet, x, y) & 0x00FFFFFF; };
            // The layer's left margin is (20 - 6) / 2 = 7. It is sampled at its centre, (10, 7),
            // and at (2, 7) inside that margin, so a layer set against the cell's left edge is
            // caught.
            need(at(7 + 3, 7) == kLayers[4].colour && at(2, 7) != kLayers[4].colour, "the top layer centred in the first cell");
            // The bottom layer (10 x 6) is the fifth item: row 1, column 1, at (25, 18).
            need(at(20 + 5 + 5, 14 + 4 + 3) == kLayers[0].colour, "the bottom layer in the fifth cell");
            need(at(40 + 10, 14 + 7) != kLayers[0].colour, "the sixth cell empty");
            // Two columns is the plain nozzle from kNoNote: making a sheet must not load it in
            // that one's place.
            need(structured_clone_cols == 2, "the loaded nozzle left as it was");
            break;
        }
        case kScale: {
            const auto dialogs = asked_of(AskKind::Dialog);
            const std::string text = dialogs.empty() ? "" : lines_of(*dialogs[0]);
            check_say("  the scale dialog showed: " + text);
            check_say("  the brush's radius is now " + std::to_string(bdef.radius));
            need(has(text, "Current scale:") && has(text, "New scale:"), "the scale dialog's texts");
            // Items of 24 x 24 at 50 %: a radius of 6.
            need(bdef.radius > 5.9f && bdef.radius < 6.1f, "a radius of 6 pixels");
            // The radius is half the scaled size, 24 x 0.5 / 2 = 6; the narrow range allows for
            // float rounding.
            break;
        }
        case kPlayback: {
            const std::string* folder = SavedSFState::GetInstance()->Folder(SavedSFState::kImageHose);
            check_say("  the remembered image-hose folder: " + *folder);
            need(c.played, "the line played");
            need(c.grid_played, "the use_brush_grid and add_to_mask lines played");
            need(asked_of(AskKind::GetFile).empty(), "no open dialog");
            need(structured_clone_source && structured_clone_cols == kCells && structured_clone_rank_1_items == kCells,
                 "the described nozzle loaded again");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    EndTabletInjection();
    ResetSCloneGlobals();
    check_finish(*gCheck, "nozzle files");
}

const CheckSteps kSteps{"nozzle files", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_nozzle_files_check(const std::string& folder) {
    // Static, so gCheck stays valid for the waits that come after this returns.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// A check never started, or one that stopped before its last step, counts as not passed.
bool nozzle_files_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
