/*
 * Walks the running program through the Maze, Make Fractal Pattern and Make Paper commands, one
 * numbered step at a time, and judges the pixels, settings and dialogs each step leaves. For a
 * step, run performs the action and unseen examines the result; both switch on the same step
 * number and share one Check. Later steps depend on earlier ones: pixels, recordings and settings
 * kept by one step are what a following step is compared with. The dialogs are worked by stage
 * functions handed to a driver, which must be started before the menu pick that opens the dialog
 * and stopped afterwards.
 */
#include "tests/checks/NumberPatternsCheck.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "app/hosts/PatternsHost.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/picks/MenuPicks.h"
#include "commands/table/CommandTable.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/patterns/FractalPattern.h"
#include "effects/patterns/FractalSynthesis.h"
#include "effects/patterns/Maze.h"
#include "effects/patterns/MazeBuilder.h"
#include "fileio/native/OutputFiles.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperTexture.h"
#include "materials/halftone/Halftone.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// The order is the order of the story, and it matters: the maze is undone before it is played
// back, so that the maze found afterwards can have come from the recording, and the paper exists
// before the stroke that should show its grain.
enum {
    kNew,
    kMaze,
    kMazeUndo,
    kMazePlay,
    kFractalCancel,
    kFractal,
    kFractalPlay,
    kPaperFull,
    kPaperCancel,
    kPaper,
    kPaperNew,
    kPaperStroke,
    kStepCount
};
// Indexed by the step enum, so an entry added, removed or moved there needs the same change here.
// The size kStepCount catches an extra string at compile time, but a missing one would leave a
// null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    ("Effects > Esoterica > Maze showed its dialog with the maze in its preview; a seed of 0 was "
     "refused with its "
     "alert and the dialog stayed; OK drew the seed's maze with its solution, every two passage "
     "cells joined by "
     "exactly one path"),
    "Edit > Undo took the maze back in one step",
    "the recorded maze played back to the same pixels",
    ("Make Fractal Pattern from the patterns palette menu with little memory greyed the 1024 and "
     "2048 edge "
     "buttons; a slider moved, another edge chosen and Cancel put every setting back"),
    ("Make Fractal Pattern from the patterns palette menu showed its preview; OK opened a new "
     "document of the "
     "seed's pattern whose opposite edges join seamlessly"),
    "the recorded pattern played back to a new document of the same pixels",
    ("Make Paper from the papers palette menu with the paper library's disk full told so before "
     "its dialog, and added nothing"),
    ("Make Paper from the papers palette menu, a name typed, the wavelength slider moved and "
     "Cancel "
     "left the paper library, the current paper and the halftone settings as they were"),
    ("Make Paper from the papers palette menu showed its halftone preview; with the name deleted OK "
     "was dimmed, a letter typed undimmed it; the name typed and OK added a halftone "
     "paper the selector lists"),
    "File > New made another document",
    "a grainy brush's stroke follows the halftone paper",
};

// Neither side is a multiple of the block thickness: 301 is 60 blocks of 5 and 1 pixel over, 203
// is 40 blocks and 3 over. Whole blocks therefore cannot fill the document exactly, and the pixels
// past the last block must keep their old value.
constexpr int kWidth = 301, kHeight = 203;
// Fixed seeds let the check rebuild the same maze and the same pattern itself and compare them
// pixel by pixel. The maze seed must not be 0, which the dialog refuses.
constexpr SInt32 kMazeSeed = 4242, kFractalSeed = 9031;
constexpr short kThickness = 5;
constexpr const char* kPaperName = "Halftone Check";
constexpr const char* kCancelledPaperName = "Halftone Cancelled";

// What Make Paper's Cancel must leave as it was.
struct PaperState {
    // The members are filled by position in paper_state, so their order here and there must agree.
    std::vector<std::string> library;
    std::string current;
    long columns = 0, rows = 0;
    float wavelength = 0, angle = 0;
    SInt16 spot = 0;
    // Compares the floats exactly, without tolerance: Cancel has to bring back the very same
    // wavelength and angle, not values close to them.
    bool operator==(const PaperState&) const = default;
};

// Everything that outlives a single step: run and the dialog stages write it, unseen reads it. The
// one dialog_grab is reused by each dialog that is grabbed, so unseen has to write its picture to
// disk before a later step overwrites it.
struct Check : CheckProgress {
    CheckDialogDriver driver;
    CheckRecording maze_recording, fractal_recording;
    // The picture before the maze, the picture with it, and the fractal document. The first is
    // taken in run, the other two in unseen once the dialog is done, and the undo and playback
    // steps are compared with them.
    std::vector<UInt32> before, maze, pattern;
    canvas* first = nullptr;
    ScreenPixels dialog_grab;
    bool dialog_grabbed = false, preview_varied = false, refused_kept_dialog = false;
    // Counts the playback callbacks. Exactly 1 is expected after each playback, so both an empty
    // recording and one holding the command twice are told.
    int played = 0;
    FractalSettings kept;
    bool big_edges_grey = false, small_edge_offered = false, edge_moved = false;
    PaperState paper_kept;
    float wavelength_shown = 0;  // the wavelength the dialog's preview took from the moved slider
    // OK's look with the name deleted and then with a letter typed (255: dimmed).
    short ok_emptied = -1, ok_typed = -1;
};
// The dialog stages and playback callbacks capture no Check and reach it through this pointer. It
// is null until the check is started, and fault, run and unseen use it without testing.
Check* gCheck = nullptr;

void fault(const std::string& why) { check_fail(*gCheck, "number patterns", why); }

// Reads the picture row by row into one array without gaps, so pixel (x, y) is at y * width + x.
// Two results can be compared with == for an exact match, the top byte of each pixel included.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

PaperState paper_state() {
    // The grain name is a Pascal string: its first byte is the length and the text starts one byte
    // later. The same reading is used wherever a paper name is turned into a std::string here.
    return {paper_names(),
            std::string(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]),
            long(grain_ncols),
            long(grain_nrows),
            texture_wavelength,
            texture_angle,
            texture_spot_index};
}

// The dialog open now shown on the screen, and whether its preview item shows more than one
// colour.
void grab_dialog(DialogRef d, short preview_item) {
    Check& c = *gCheck;
    // The whole screen is grabbed, not the dialog alone, so the item's box below is used as screen
    // coordinates. Without a grab preview_varied stays as it was.
    c.dialog_grabbed = GrabScreen(&c.dialog_grab);
    if (!c.dialog_grabbed) return;
    const Rect box = check_dialog_item_box(d, preview_item);
    UInt32 first = 0;
    bool any = false;
    // Samples every third pixel, starting two pixels in so that the item's frame does not count as
    // a second colour. For a box from 10 to 110 the rows looked at are 12, 15, 18 and on up to
    // 105.
    for (int v = box.top + 2; v < box.bottom - 2; v += 3)
        for (int h = box.left + 2; h < box.right - 2; h += 3) {
            // A dialog may reach past the edge of the screen; such points are passed over instead
            // of being read outside the grab.
            if (h < 0 || v < 0 || h >= c.dialog_grab.width || v >= c.dialog_grab.height) continue;
            const UInt32 p = c.dialog_grab.at(h, v);
            if (!any) first = p, any = true;
            // Is set here but not cleared, so a step that grabs a new dialog has to reset it first
            // or it would inherit the result of the dialog before.
            if (p != first) c.preview_varied = true;
        }
}

// An item of a palette's menu picked as the painter picks it, the dialog it opens then left to
// the injected input.
// With answer_alert the command's alert is answered OK (no dialog is to come).
void pick_palette_menu(const char* guid, const std::string& item, bool answer_alert = false) {
    Check& c = *gCheck;
    // A fresh answerer replaces the previous one, so what asked() lists afterwards belongs to this
    // pick. The full-disk step relies on that when it looks for a dialog that should not have come
    // up.
    c.answers = std::make_unique<DialogAnswerer>();
    c.answers->PickPopUpItem({item});
    if (answer_alert)
        c.answers->PressButton(AskKind::Alert, 1);
    else
        c.answers->AnswerByInput();
    MenuRef menu = GetMenuInfo(guid).menu;
    if (!menu) return fault(std::string("no ") + guid + " menu");
    // Opened from the palette, its items follow the program's state first.
    UpdateContainer("PaletteMenus", true);
    // The result holds the menu's ID in the high word and the item's number in the low word: item
    // 3 of menu 130 comes back as 0x00820003. A low word of 0 means that nothing was chosen.
    const long chosen = PopUpMenuSelect(menu, 120, 120, 1);
    if ((chosen & 0xFFFF) == 0)
        return fault(std::string("the ") + guid + " menu picked nothing for " + item);
    // The command runs inside this call, its dialog or alert included. Callers can therefore stop
    // the driver, end a recording or take back a test hook as soon as pick_palette_menu returns.
    do_menu(chosen, 0, nullptr);
}

// The stages for a dialog that is just looked at and accepted. The grab comes a stage before the
// click on item 1, the OK button, because the preview is gone once the dialog closes.
void drive(short preview_item, DialogRef d, int stage) {
    if (stage == 1) grab_dialog(d, preview_item);
    if (stage == 2) check_click(check_dialog_item_centre(d, 1));
}

// Digits typed by their keys.
void type_digits(const std::string& digits) {
    // Virtual key codes of the digits do not run in sequence, hence a table and not an offset. The
    // characters must be 0 to 9, since each one is the index: '4' gives entry 4. A minus sign
    // would index outside the table.
    static const UInt8 kDigitKeys[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                         kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
    for (char ch : digits) check_key(kDigitKeys[ch - '0'], UInt32(ch));
}

// The maze's dialog: its preview grabbed, a seed of 0 typed and refused (the seed's text then
// selected); a click on the Thickness label and the thickness typed, a click on the Seed label
// and the seed typed, each replacing its field's text; OK.
enum : short { kMazeSeedItem = 7, kMazeSeedLabel = 11, kMazeThicknessLabel = 12 };
// Clicks and typing are in separate stages so that the dialog can handle a click, and select the
// field's text, before the digits arrive. Typed in the same stage they could land in the field
// that was active before.
void drive_maze(DialogRef d, int stage) {
    if (stage == 1) grab_dialog(d, 3);
    if (stage == 2) {
        // The 0 is put in and OK clicked in the same stage. The alert this brings up is answered
        // by the button press queued in run, without which the stages could not go on.
        effect_set_item_text(d, kMazeSeedItem, "0");
        check_click(check_dialog_item_centre(d, 1));
    }
    if (stage == 3) {
        // Reaching this stage is itself the proof: had OK accepted the 0, the dialog would have
        // closed and there would be no third stage.
        gCheck->refused_kept_dialog = true;
        check_click(check_dialog_item_centre(d, kMazeThicknessLabel));
    }
    if (stage == 4) type_digits(std::to_string(kThickness));
    if (stage == 5) check_click(check_dialog_item_centre(d, kMazeSeedLabel));
    if (stage == 6) type_digits(std::to_string(kMazeSeed));
    if (stage == 7) check_click(check_dialog_item_centre(d, 1));
}

// The maze the settings give over the whole document, as the model builds it.
bool model_maze(Maze& m) {
    // Built from the same constants that run puts in the settings and drive_maze types, so the two
    // have to change together. The path is solved only after a finished build, and on_path needs
    // it when the pixels are compared.
    const short cols = maze_points(kWidth, kThickness), rows = maze_points(kHeight, kThickness);
    return m.build(cols, rows, kMazeSeed, nullptr) == MazeEnd::Done && m.solve() == MazeEnd::Done;
}

// The passages as a graph: one tree.
bool passages_form_a_tree(const Maze& m) {
    // Cells lie at odd rows and columns, with the bit between two of them being a wall or an
    // opening. A 5 x 5 grid has cells at (1,1), (1,3), (3,1) and (3,3), so a tree needs 3 openings
    // and no cycle. With no cycle and one opening fewer than cells, every cell is joined to every
    // other by exactly one path.
    const int rows = m.bit_rows(), cols = m.bit_columns();
    long cells = 0, openings = 0;
    std::vector<int> parent(size_t(rows) * size_t(cols));
    for (size_t i = 0; i < parent.size(); ++i) parent[i] = int(i);
    // Finds the representative of a cell's group, pointing each visited entry at its grandparent
    // on the way, so that long chains stay short on a large maze.
    auto find = [&](int x) {
        while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
        return x;
    };
    bool cycle = false;
    for (int r = 1; r < rows; r += 2)
        for (int col = 1; col < cols; col += 2) {
            ++cells;
            const int here = r * cols + col;
            // Looking just right and down meets each pair of neighbours once; looking in all four
            // directions would count each opening twice and report a cycle at once.
            for (auto [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
                // From (1,1) to the right, the bit between is (1,2) and the neighbour is (1,3).
                // The bounds are tested first, so the wall is not asked for beyond the last cell.
                if (r + 2 * dr >= rows || col + 2 * dc >= cols || m.wall(r + dr, col + dc)) continue;
                ++openings;
                const int a = find(here), b = find((r + 2 * dr) * cols + col + 2 * dc);
                // Both cells already belong to one group, so this opening gives a second way
                // between them.
                if (a == b) cycle = true;
                parent[size_t(a)] = b;
            }
        }
    return !cycle && openings == cells - 1;
}

// Performs a step's action, reporting through fault what could not even be started. What the
// action achieved is left for unseen, so values needed for the comparison are kept here before
// anything changes.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_offer_new_size(kWidth, kHeight);
            if (!check_pick_menu(c.answers, "File", "New...")) fault("no File menu");
            break;
        case kMaze: {
            c.first = doc;
            c.before = pixels(doc);
            MazeSettings& s = maze_settings;
            // Resetting to the defaults first keeps fields not named below from carrying over an
            // earlier setting. The colours set here are written out again in unseen, where the
            // expected pixels are worked out.
            s = MazeSettings{};
            s.thickness = kThickness;
            s.seed = kMazeSeed;
            s.solution = true;
            s.wall = 0x203040;
            s.passage = 0xF0E8D0;
            if (!check_start_recording(c.maze_recording, c.folder)) fault("the recording did not start");
            c.driver.dialog = effect_dialog;
            c.driver.stage = drive_maze;
            c.driver.stuck = [] { fault("the maze dialog's stages did not finish"); };
            check_start_driving(c.driver, c.answers);
            if (!check_pick_menu_by_input(c.answers, "Effects", {"Esoterica", "Maze"})) fault("no Effects menu");
            // The refusal of the seed of 0.
            c.answers->PressButton(AskKind::Alert, 1);
            break;
        }
        case kMazeUndo:
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fault("no Edit menu");
            break;
        // Plays onto the picture that Undo restored, so a playback that draws nothing leaves it
        // without a maze and fails the comparison.
        case kMazePlay:
            check_play_recording(
                c.maze_recording, [](short token) { return token == kMazeToken; },
                [](short, bool played) {
                    if (!played) fault("the recorded maze did not play");
                    ++gCheck->played;
                });
            break;
        case kFractalCancel: {
            // Memory for a 512 edge, not for the larger ones.
            set_fractal_memory_query([] { return UInt64(3000000); });
            FractalSettings& s = fractal_settings;
            s = FractalSettings{};
            s.edge = 512;
            // Kept after the edge is set and before the dialog opens, since this is the state that
            // Cancel has to return to.
            c.kept = s;
            c.driver.dialog = fractal_dialog_open;
            c.driver.stage = [](DialogRef d, int stage) {
                Check& k = *gCheck;
                // A hilite of 255 is the Control Manager's value for a dimmed control; -1 stands
                // for no control found.
                auto hilite = [d](short item) {
                    ControlRef control = nullptr;
                    return GetDialogItemAsControl(d, item, &control) == noErr && control
                               ? GetControlHilite(control)
                               : -1;
                };
                // The edge buttons: 256 at item 10, 512 at 11, 1024 at 12, 2048 at 13.
                if (stage == 1) {
                    k.big_edges_grey = hilite(12) == 255 && hilite(13) == 255;
                    k.small_edge_offered = hilite(11) != 255;
                    grab_dialog(d, 3);
                    check_click(check_dialog_item_centre(d, 10));
                }
                if (stage == 2) {
                    // The edge is read from the live settings while the dialog is still open. It
                    // shows that a click changes them at once, so Cancel really has something to
                    // put back.
                    k.edge_moved = fractal_settings.edge == 256;
                    const Rect power = check_dialog_item_box(d, 4);
                    // Pressing near the right end of the power slider, at half its height, moves a
                    // second setting, so that Cancel is tried on more than the edge.
                    check_click({short((power.top + power.bottom) / 2), short(power.right - 12)});
                }
                if (stage == 3) check_click(check_dialog_item_centre(d, 2));
            };
            c.driver.stuck = [] { fault("the fractal dialog's stages did not finish"); };
            check_start_driving(c.driver, c.answers);
            pick_palette_menu("MenuPalettes|Patterns", "Make Fractal Pattern");
            check_stop_driving(c.driver);
            // The small figure must not outlast this step; the fractal steps that follow ask the
            // memory pool again.
            set_fractal_memory_query([] { return RIP_pool()->GetTotalMemForApp(); });
            break;
        }
        case kFractal: {
            FractalSettings& s = fractal_settings;
            s = FractalSettings{};
            s.edge = 256;
            s.seed = kFractalSeed;
            s.power = -1.8;
            s.feature_size = 0.25;
            s.softness = 0.3;
            // Clears what the cancelled dialog's grab left, or its varied preview would pass for
            // this one's.
            c.dialog_grabbed = c.preview_varied = false;
            if (!check_start_recording(c.fractal_recording, c.folder)) fault("the second recording did not start");
            c.driver.dialog = fractal_dialog_open;
            c.driver.stage = [](DialogRef d, int stage) { drive(3, d, stage); };
            c.driver.stuck = [] { fault("the fractal dialog's stages did not finish"); };
            check_start_driving(c.driver, c.answers);
            pick_palette_menu("MenuPalettes|Patterns", "Make Fractal Pattern");
            check_stop_driving(c.driver);
            check_end_recording(c.fractal_recording, false);
            break;
        }
        case kFractalPlay:
            c.played = 0;
            check_play_recording(
                c.fractal_recording, [](short token) { return token == kFractalToken; },
                [](short, bool played) {
                    if (!played) fault("the recorded pattern did not play");
                    ++gCheck->played;
                });
            break;
        case kPaperNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fault("no File menu");
            break;
        case kPaperStroke: {
            const std::string why = check_choose_answered(c, "Grain", "Grainy Flat", true);
            if (!why.empty()) fault(why);
            // A tenth of its opacity, so that the dabs over one another do not fill up to black.
            bdef.opacity /= 10;
            // Both changes to the brush come before the variant is rebuilt, and the stroke is
            // painted after that.
            bdef.min_radius_fraction = 1.0f;
            build_current_variant(false);
            check_paint_row(doc, 2);
            break;
        }
        case kPaperCancel:
            c.paper_kept = paper_state();
            c.driver.dialog = make_paper_dialog_open;
            c.driver.stage = [](DialogRef d, int stage) {
                // A name typed and the wavelength slider, the dialog's first, pressed where 40
                // lies.
                if (stage == 1) {
                    effect_set_item_text(d, 3, kCancelledPaperName);
                    const slider* first = check_first_dialog_slider(d);
                    if (!first) return fault("the paper dialog shows no slider");
                    // The slider's value is 16.16 fixed point, so 40 is passed as 40 * 65536 =
                    // 2621440.
                    check_click(check_slider_point(d, first, 40L << 16));
                }
                if (stage == 2) {
                    // Read a stage after the press, when the preview has had its chance to follow,
                    // and before Cancel closes the dialog.
                    gCheck->wavelength_shown = make_paper_preview_wavelength();
                    check_click(check_dialog_item_centre(d, 2));
                }
            };
            c.driver.stuck = [] { fault("the paper dialog's stages did not finish"); };
            check_start_driving(c.driver, c.answers);
            pick_palette_menu("MenuPalettes|Papers", "Make Paper");
            check_stop_driving(c.driver);
            break;
        case kPaperFull: {
            c.paper_kept = paper_state();
            // Reports success with 0 bytes free, so the command sees a full disk and not a failed
            // query. The probe is taken out again right after the pick, as the later paper steps
            // need real space.
            set_free_space_probe([](const std::string&, UInt64& free_bytes) {
                free_bytes = 0;
                return true;
            });
            pick_palette_menu("MenuPalettes|Papers", "Make Paper", true);
            set_free_space_probe(nullptr);
            break;
        }
        case kPaper:
            c.dialog_grabbed = c.preview_varied = false;
            // Reset to -1, which is neither dimmed (255) nor active (0), so a stage that does not
            // run fails the test.
            c.ok_emptied = c.ok_typed = -1;
            c.driver.dialog = make_paper_dialog_open;
            c.driver.stage = [](DialogRef d, int stage) {
                auto ok_hilite = [d] {
                    ControlRef ok = nullptr;
                    return GetDialogItemAsControl(d, 1, &ok) == noErr && ok ? short(GetControlHilite(ok)) : short(-1);
                };
                // The proposed name, selected as the dialog opens, deleted by the key.
                if (stage == 1) {
                    grab_dialog(d, 8);
                    check_key(kVK_Delete, 0x08);
                }
                if (stage == 2) {
                    // The button is looked at one stage after the key that should change it,
                    // giving the dialog time to handle the key. The H is likewise judged in stage
                    // 3.
                    gCheck->ok_emptied = ok_hilite();
                    check_key(kVK_ANSI_H, 'H');
                }
                if (stage != 3) return;
                gCheck->ok_typed = ok_hilite();
                effect_set_item_text(d, 3, kPaperName);
                check_click(check_dialog_item_centre(d, 1));
            };
            c.driver.stuck = [] { fault("the paper dialog's stages did not finish"); };
            check_start_driving(c.driver, c.answers);
            pick_palette_menu("MenuPalettes|Papers", "Make Paper");
            check_stop_driving(c.driver);
            break;
        default: break;
    }
}

// The mean step between neighbours inside the picture and across its opposite edges.
void seam(const std::vector<UInt32>& p, int n, double* inside, double* across) {
    // Compares the lowest byte of each pixel, one colour channel, as the measure of brightness.
    auto at = [&](int x, int y) { return int(p[size_t(y) * size_t(n) + size_t(x)] & 0xFF); };
    *inside = *across = 0;
    for (int y = 0; y < n; ++y) {
        // Adds one step along a row and one along a column each time, so the inner loops sum 2 * n
        // * (n - 1) steps and the edges 2 * n. For n = 256 these are 130560 and 512, the divisors
        // used below.
        for (int x = 0; x + 1 < n; ++x) *inside += std::abs(at(x + 1, y) - at(x, y)) + std::abs(at(y, x + 1) - at(y, x));
        *across += std::abs(at(0, y) - at(n - 1, y)) + std::abs(at(y, 0) - at(y, n - 1));
    }
    *inside /= 2.0 * n * (n - 1);
    *across /= 2.0 * n;
}

// Gathers in the returned string what the step failed to show, so several failures of one step are
// told together. It also keeps results that later steps are compared with, and so has to run for
// each step in turn.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    switch (step) {
        case kMaze: {
            // The maze is picked by injected input, and its driver and recording are ended here,
            // unlike the palette dialogs, which run does from start to end.
            check_stop_driving(c.driver);
            check_end_recording(c.maze_recording, false);
            if (c.dialog_grabbed) WritePixelsPNG(c.dialog_grab, c.folder + "/maze-dialog.png");
            need(c.dialog_grabbed && c.preview_varied, "the dialog's preview showed no maze");
            std::string alert;
            for (const Asked& a : c.answers->asked())
                if (a.kind == AskKind::Alert)
                    for (const std::string& l : a.lines) alert += l + " ";
            check_say("number patterns check: the seed of 0 was told: " + alert);
            need(alert.find("other than 0") != std::string::npos && c.refused_kept_dialog,
                 "a seed of 0 was not refused with the dialog kept open");
            Maze m;
            need(model_maze(m), "the model maze could not be built");
            need(passages_form_a_tree(m), "the passages are not one tree");
            c.maze = pixels(doc);
            int wrong = 0, path = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // A pixel's block is its position divided by the thickness: (12, 7) lies in
                    // column 2, row 1. Pixels past the last block are expected unchanged, and
                    // inside the maze the top byte stays that of the picture before.
                    const int r = y / kThickness, col = x / kThickness;
                    const UInt32 was = c.before[size_t(y) * kWidth + size_t(x)], now = c.maze[size_t(y) * kWidth + size_t(x)];
                    UInt32 want = was;
                    if (r < m.bit_rows() && col < m.bit_columns())
                        want = (was & 0xFF000000u) |
                               (m.on_path(r, col) ? 0xFF0000u : m.wall(r, col) ? 0x203040u : 0xF0E8D0u);
                    wrong += now != want;
                    path += (now & 0xFFFFFF) == 0xFF0000u;
                }
            check_say("number patterns check: the maze has " + std::to_string(m.bit_columns()) + " x " +
                      std::to_string(m.bit_rows()) + " blocks, " + std::to_string(path) + " solution pixels, " +
                      std::to_string(wrong) + " pixels unlike the seed's maze");
            // The count of solution pixels is needed besides the comparison, to make sure that a
            // path was drawn at all.
            need(wrong == 0 && path > 0, "the document does not hold the seed's maze with its solution");
            // Pixel (2, 2) is inside block (0, 0), a corner of the outer wall. Without a grab the
            // value is 0, which is not the wall's colour. The tolerance of 12 allows for a screen
            // that does not show colours exactly.
            const UInt32 shown = grabbed ? check_shown_pixel(screen, doc, 2, 2, 0) : 0;
            need(check_near(shown, 0x203040u, 12), "the screen does not show the maze's wall at the corner");
            break;
        }
        case kMazeUndo: need(pixels(doc) == c.before, "Undo did not put the picture back"); break;
        case kMazePlay:
            need(c.played == 1, "the recording held no maze");
            need(pixels(doc) == c.maze, "the played maze is not the dialog's");
            break;
        case kFractalCancel: {
            const FractalSettings& s = fractal_settings;
            const bool same = s.power == c.kept.power && s.feature_size == c.kept.feature_size &&
                              s.softness == c.kept.softness && s.angle == c.kept.angle &&
                              s.thinness == c.kept.thinness && s.edge == c.kept.edge &&
                              s.kind == c.kept.kind && s.seed == c.kept.seed;
            check_say(
                std::string("number patterns check: with little memory the 1024 and 2048 edges ") +
                (c.big_edges_grey ? "were greyed" : "were offered") + ", 512 " +
                (c.small_edge_offered ? "offered" : "greyed") + "; the 256 edge " +
                (c.edge_moved ? "was chosen" : "was not chosen") + "; after Cancel the settings " +
                (same ? "were as before" : "had changed"));
            need(c.big_edges_grey && c.small_edge_offered,
                 "the edge buttons did not follow the memory");
            need(c.edge_moved, "the edge button did not choose its edge");
            need(same, "Cancel did not put the settings back");
            break;
        }
        case kFractal: {
            if (c.dialog_grabbed) WritePixelsPNG(c.dialog_grab, c.folder + "/fractal-dialog.png");
            need(c.dialog_grabbed && c.preview_varied, "the dialog's preview showed no pattern");
            need(doc != c.first && doc->width == 256 && doc->height == 256, "no new 256 x 256 document is current");
            // The code below reads rows of 256 pixels and would compare the wrong ones at another
            // width; the failure is already recorded above.
            if (doc->width != 256) break;
            c.pattern = pixels(doc);
            std::vector<UInt32> direct(256 * 256);
            // The settings as the dialog's sliders gave them back.
            const FractalSettings& s = fractal_settings;
            // make_fractal takes no seed and draws on the program's random numbers, so the
            // generator is seeded directly before it. Any random number drawn in between would
            // give another pattern.
            set_rnd_seed(kFractalSeed);
            make_fractal(float(s.power), float(s.feature_size), float(s.angle), float(s.thinness), float(s.softness),
                         256, nullptr, true, direct.data(), s.kind);
            double inside = 0, across = 0;
            seam(c.pattern, 256, &inside, &across);
            check_say("number patterns check: the pattern's mean step is " + std::to_string(inside) + " inside and " +
                      std::to_string(across) + " across its edges");
            need(c.pattern == direct, "the document is not the seed's pattern");
            // An edge may step somewhat more than the inside: with a mean of 3 inside, the edges
            // must stay under 8. The added 2 keeps a nearly flat pattern, whose mean is close to
            // 0, from failing on rounding.
            need(across < 2 * inside + 2, "the opposite edges do not join");
            need(doc->changed, "the new document is not marked changed");
            break;
        }
        case kFractalPlay:
            need(c.played == 1, "the recording held no pattern");
            need(doc->width == 256 && pixels(doc) == c.pattern, "the played pattern's document differs");
            break;
        // The first document has the same width, so the pointer is what tells the new document
        // from it.
        case kPaperNew: need(doc->width == kWidth && doc != c.first, "no new document is current"); break;
        case kPaperStroke: {
            const int y = check_stroke_row(doc, 2);
            // Leaves out the ends of the stroke: for a width of 301 the pixels from 90 to 210 are
            // compared.
            const int x0 = doc->width / 5 + 30, x1 = doc->width * 4 / 5 - 30;
            const double follows = check_grain_correlation(doc, doc, x0, x1, y, 0, 0);
            // The same measure with the paper moved by a small offset has to match less well, or
            // the agreement would say nothing about where the grain lies.
            const double shifted = check_grain_correlation(doc, doc, x0, x1, y, 2, 1);
            check_say("number patterns check: the stroke follows the halftone paper: correlation " +
                      std::to_string(follows).substr(0, 4) + ", shifted " + std::to_string(shifted).substr(0, 5));
            need(follows > 0.8 && shifted < follows, "the stroke does not follow the halftone paper");
            break;
        }
        case kPaperFull: {
            std::string alert;
            bool dialog = false;
            for (const Asked& a : c.answers->asked()) {
                dialog = dialog || a.kind == AskKind::Dialog;
                if (a.kind == AskKind::Alert)
                    for (const std::string& l : a.lines) alert += l + " ";
            }
            check_say("number patterns check: Make Paper with the disk full told: " + alert);
            need(alert.find("disk is full") != std::string::npos, "the full disk was not told");
            need(!dialog && !make_paper_dialog_open(), "the paper dialog opened on a full disk");
            need(paper_state() == c.paper_kept, "a paper was added on a full disk");
            break;
        }
        case kPaperCancel: {
            const PaperState now = paper_state();
            check_say("number patterns check: the moved slider gave the preview a wavelength of " +
                      std::to_string(c.wavelength_shown) + "; after Cancel the library holds " +
                      std::to_string(now.library.size()) + " papers (" +
                      std::to_string(c.paper_kept.library.size()) +
                      " before), the current paper is \"" + now.current + "\" (\"" +
                      c.paper_kept.current + "\" before), the wavelength " +
                      std::to_string(now.wavelength));
            // The margin of 10 asks for a clear move of the slider: from a kept wavelength of 12
            // the preview must show more than 22.
            need(c.wavelength_shown > c.paper_kept.wavelength + 10,
                 "the wavelength slider did not move");
            need(now == c.paper_kept,
                 "Cancel did not leave the papers and their settings as they were");
            break;
        }
        case kPaper: {
            check_say("number patterns check: the paper dialog's OK with the name deleted: " +
                      std::string(c.ok_emptied == 255 ? "dimmed" : "not dimmed") + ", with a letter typed: " +
                      (c.ok_typed == 0 ? "active" : "not active"));
            need(c.ok_emptied == 255 && c.ok_typed == 0, "OK did not follow the name being empty");
            if (c.dialog_grabbed) WritePixelsPNG(c.dialog_grab, c.folder + "/paper-dialog.png");
            need(c.dialog_grabbed && c.preview_varied, "the dialog's preview showed no halftone");
            bool listed = false;
            CPaperSelector* selector = CPaperSelector::getInstance();
            for (unsigned long i = 0; selector && i < selector->GetCellCount(); ++i) {
                ConstStringPtr key = selector->GetKey(i);
                listed = listed || (key && std::string(reinterpret_cast<const char*>(key + 1), key[0]) == kPaperName);
            }
            const std::string current(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]);
            // Works out the tile again from the settings the dialog left. Both sides of the grain
            // must equal the cell's side, as the halftone tile is square.
            const halftone_cell cell = halftone_geometry(texture_wavelength, texture_angle);
            check_say("number patterns check: the current paper is \"" + current + "\", " + std::to_string(grain_ncols) +
                      " x " + std::to_string(grain_nrows));
            need(listed, "the selector does not list the new paper");
            need(current == kPaperName && grain_ncols == cell.side && grain_nrows == cell.side,
                 "the grain is not the new paper's tile");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "number patterns"); }

// Hands the step runner the texts, the count and the three functions; at_wait passes it along with
// the Check at each wait.
const CheckSteps kSteps{"number-patterns", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_number_patterns_check(const std::string& folder) {
    // Static because the waits go on using it long after this function has returned. The pointer
    // is set before check_begin, so that it is there when the first wait comes.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// A pass needs the last step to be behind it as well: with twelve steps, the counter must have
// reached 12. Asked before the check has started, it answers false.
bool number_patterns_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
