/*
 * Takes the running program through editing a gradient, recolouring a selection with it and moving
 * papers between libraries, and compares dialog state and pixels with what each step should leave.
 * The wait callback hands one shared Check and the step table to the step runner; run performs a
 * step's action and unseen tells what is missing afterwards. The editor and mover are worked from
 * inside execute_command by a repeating timer, whose drive function takes one dialog stage at a
 * time and leaves its findings in seen and faults for unseen to report. The steps build on each
 * other, so their order matters.
 */
#include "tests/checks/GradientEditorCheck.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "materials/Gradient.h"
#include "materials/GradientEditor.h"
#include "materials/GradientExpress.h"
#include "materials/GradientLibrary.h"
#include "materials/LibraryMover.h"
#include "materials/PaperSelector.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// The values index kSaid, so a new step needs its text at the same place in the array. A text left
// out compiles, but leaves a null pointer at the end. kStepCount is also the step number that
// counts as having finished.
enum { kNew, kShow, kPick, kEdit, kCancel, kPaint, kExpress, kUndo, kPlayOld, kPlayBias, kMover, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the Gradients section is shown with \"Ocean\" current",
    "Ocean is the current gradient",
    "the editor opened on Ocean; a click on the strip inserted a point of the strip's colour, a drag moved it while the "
    "section's square followed, a click on the hue ring recoloured it, and OK kept the point gradient",
    "opened again, a click inserted a point and Cancel brought Ocean back from the library",
    "the document is painted and a rectangle in its middle selected",
    "Express in Image, its dialog answered OK, recoloured the document inside the selection through the gradient",
    "Edit > Undo restored the document",
    "the played line \"express_in_image\" recoloured the selection without a bias",
    "the played line \"new_express_in_image bias 0.5\" recoloured it with the bias",
    "the Paper Mover made a new right library, copied a paper into it by a drag, renamed it, dragged it back into the "
    "current library (the paper selector lists it) and removed it from the right",
};

// The first two are section numbers; kSquareId is looked up in the Gradients section and
// kRingObject in the colours section.
constexpr short kGradients = 4, kColors = 1, kSquareId = 3, kRingObject = 2;
// Typed into the rename dialog and then searched for in both lists and in the paper selector, so
// it has to differ from the names of the papers already there.
constexpr const char* kRenamed = "Check Copy";

// Everything that must outlive one callback. The folder, answers, step and passed members used
// below come from CheckProgress.
struct Check : CheckProgress {
    EventLoopTimerRef timer = nullptr;
    int stage = 0, fires = 0;
    // Chooses between the two scripts in drive_editor: the full edit ending in OK, or one
    // insertion followed by Cancel.
    bool toCancel = false;
    std::vector<std::string> seen;  // what each stage found, in order
    std::vector<std::string> faults;
    // The editor.
    short count0 = 0, kind0 = 0;
    // The section's gradient square as grabbed before the first edit; the drag stage compares with
    // it to prove that the section follows the editor.
    std::vector<UInt32> square0;
    SInt32 inserted_at = 0;
    UInt32 strip_colour = 0, inserted_colour = 0, picked = 0;
    // Point count taken just before OK is clicked, since the kept gradient is compared with it
    // only after the editor has closed.
    short npoints_ok = 0;
    // Express in Image.
    std::vector<UInt32> before, expected;
    Rect selection{0, 0, 0, 0};
    // The mover.
    std::string first_paper, right_library;
    // Found while the mover is still open and read again by unseen after it has closed.
    bool selector_lists = false;
};
// The timer is installed without user data and the wait callback receives only an event, so both
// reach the state through this pointer.
Check* gCheck = nullptr;

// Turns a Pascal string, whose first byte is its length, into a std::string: the bytes 5, O, c, e,
// a, n give "Ocean". A null pointer gives an empty string.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

void fault(const std::string& what) { gCheck->faults.push_back(what); }

// Reads the picture row by row into one array without padding, so pixel (x, y) is at y * width +
// x. mapped and unseen index with the same formula.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// Returns an empty vector when the screen can't be grabbed. That also differs from a real square,
// so a caller must test for empty before taking a difference as a change.
std::vector<UInt32> square_on_screen() {
    ScreenPixels screen;
    return GrabScreen(&screen) ? check_section_screen(screen, kGradients, kSquareId) : std::vector<UInt32>{};
}

void grab(const std::string& name) { GrabScreenToPNG(gCheck->folder + "/" + name + ".png"); }

// A global point of the editor's strip item, in the item's own coordinates.
Point strip_point(DialogRef d, short h, short v) {
    const Rect box = check_dialog_item_box(d, kGradEditorStripItem);
    // Point holds v before h, so the vertical value comes first although the parameters are in h,
    // v order.
    return Point{short(box.top + v), short(box.left + h)};
}

Point item_centre(DialogRef d, short item) {
    const Rect box = check_dialog_item_box(d, item);
    return Point{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)};
}

// Presses, moves in eight steps and releases. Multiplying before dividing makes the last step land
// exactly on the target: from h 100 to 130 the moves are at 103, 107, 111, 115, 118, 122, 126 and
// 130.
void drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 8; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 8), short(from.v + (to.v - from.v) * i / 8));
    InjectMouse(kEventMouseUp, to.h, to.v);
}

Point ring_point() {
    palette_obj* ring = check_section_object(kColors, kRingObject);
    if (!ring) return Point{0, 0};
    // The ring is revealed before its point is computed, because the click needs a place that is
    // on the screen.
    check_reveal(kColors, ring->rect);
    return check_section_point(kColors, short(ring->rect.left + 10), short(ring->rect.top + 80));
}

void drive_editor() {
    Check& c = *gCheck;
    DialogRef d = eg_dptr;
    const short B = kRampRect.bottom;
    // The Cancel run comes after the Edit run and has only two stages; later ticks fall to the
    // default and do nothing while the dialog closes.
    if (c.toCancel) {
        switch (c.stage++) {
            case 0: check_click(strip_point(d, eg_column(52000), 24)); break;
            case 1:
                // count0 still dates from the Edit run and OK kept one added point, so this
                // insertion makes two more. With 3 points at first, the editor reopens with 4 and
                // must now have 5.
                if (eg_npoints != c.count0 + 2) fault("the second click inserted no point");
                check_click(item_centre(d, 2));
                break;
            default: break;
        }
        return;
    }
    // The stage advances before its body runs, so a stage that faults isn't repeated; the next
    // tick goes on and the dialog still reaches its closing click.
    switch (c.stage++) {
        case 0:
            c.count0 = eg_npoints;
            c.square0 = square_on_screen();
            grab("editor-open");
            // The click can only hit a whole column, so the position is taken back from that
            // column instead of using 20000 itself. The strip's colour there is read before the
            // click changes the gradient.
            c.inserted_at = eg_position(eg_column(20000));
            c.strip_colour = orderless_new_ramp_from_frac(c.inserted_at);
            check_click(strip_point(d, eg_column(20000), 24));
            break;
        case 1: {
            if (eg_npoints != c.count0 + 1 || point_selected < 0) {
                fault("the click on the strip inserted no point");
                break;
            }
            c.inserted_colour = eg_points[point_selected].color;
            c.seen.push_back("the click inserted point " + std::to_string(point_selected) + " of " +
                             check_hex(c.inserted_colour) + " where the strip showed " + check_hex(c.strip_colour));
            if (!check_near(c.inserted_colour, c.strip_colour, 2)) fault("the inserted point is not the strip's colour");
            // The grab point is computed from the position the new point really has. The drag
            // starts and ends on the last row of the ramp's rectangle, not at the height where the
            // insertion click was made.
            const short x = eg_column(eg_points[point_selected].position);
            drag(strip_point(d, x, short(B - 1)), strip_point(d, eg_column(45000), short(B - 1)));
            break;
        }
        case 2: {
            const std::vector<UInt32> square = square_on_screen();
            // Positions are fractions of 65536, so 45000 is about 0.69 of the strip and the
            // tolerance of 800 about 1.2 percent. With no point selected the value is -1, which is
            // far outside the tolerance and faults too.
            const SInt32 at = point_selected >= 0 ? eg_points[point_selected].position : -1;
            c.seen.push_back("the drag moved the point to " + std::to_string(at) + " (16.16); the section's square " +
                             (square != c.square0 && !square.empty() ? "changed" : "stayed"));
            if (std::abs(at - 45000) > 800) fault("the drag did not move the point to the release");
            if (square.empty() || square == c.square0) fault("the square did not follow the edit");
            grab("editor-dragged");
            check_click(ring_point());
            break;
        }
        case 3: {
            const UInt32 now = point_selected >= 0 ? eg_points[point_selected].color : 0;
            // Only the low 24 bits of the current colour are kept, for the comparison with the
            // point's colour. The point must also differ from its inserted colour, or a click
            // without effect could pass.
            c.picked = cur_rgb_color ? *cur_rgb_color & 0xFFFFFF : 0;
            c.seen.push_back("the hue ring made the current colour " + check_hex(c.picked) + "; the point is " + check_hex(now));
            if (now == c.inserted_colour || now != c.picked) fault("the picked colour did not recolour the point");
            grab("editor-recoloured");
            c.npoints_ok = eg_npoints;
            check_click(item_centre(d, 1));
            break;
        }
        default: break;
    }
}

// Gives the centre of the first cell of one side's list in global coordinates, side 0 being the
// left and 1 the right. Returns 0 on success; without a list it returns -1 and leaves *at
// untouched.
short mover_side_cell(short side, Point* at) {
    const MoverState& s = mover_state();
    if (!s.list[side]) return -1;
    Rect r{0, 0, 0, 0};
    LRect(&r, Cell{0, 0}, s.list[side]);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // LocalToGlobal works in the current port, so the dialog's port is set for the conversion and
    // the former one put back afterwards.
    SetPortDialogPort(s.dialog);
    Point p{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
    LocalToGlobal(&p);
    SetPort(saved);
    *at = p;
    return 0;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// Each stage checks what the previous stage's click or drag did, then makes the next one. The
// right library holds at most one paper here, so its first cell is the copy.
void drive_mover() {
    Check& c = *gCheck;
    const MoverState& s = mover_state();
    DialogRef d = s.dialog;
    Point left{0, 0}, right{0, 0};
    switch (c.stage++) {
        case 0: {
            const std::vector<std::string> names = mover_names(0);
            c.first_paper = names.empty() ? "" : names.front();
            c.seen.push_back("the mover's left side lists " + joined(names));
            grab("mover-open");
            // Opens the new-library dialog, whose file name was queued by run; the next stage
            // expects a file on side 1.
            check_click(item_centre(d, 6));
            break;
        }
        case 1:
            if (s.file[1] < 0) fault("no new right library");
            mover_side_cell(0, &left);
            drag(left, item_centre(d, 7));
            break;
        case 2: {
            const std::vector<std::string> names = mover_names(1);
            c.seen.push_back("after the drag the right side lists " + joined(names));
            // Compares the whole list, so an extra paper or a second copy fails as well as a
            // missing one.
            if (names != std::vector<std::string>{c.first_paper}) fault("the drag did not copy the paper to the right");
            grab("mover-copied");
            if (mover_side_cell(1, &right) == 0) check_click(right);
            break;
        }
        case 3:
            if (!s.selected || s.select_side != 1) fault("the click did not select the copy");
            // Starts the rename, which uses up the typed answers and alert presses that run
            // queued. The copy must be selected by now, which the fault above tests.
            check_click(item_centre(d, 9));
            break;
        case 4: {
            const std::vector<std::string> names = mover_names(1);
            c.seen.push_back("renamed, the right side lists " + joined(names));
            if (names != std::vector<std::string>{kRenamed}) fault("the rename did not show");
            // The copy goes back only after its rename, so it can be told from the original, which
            // is still in the left list.
            if (mover_side_cell(1, &right) == 0) drag(right, item_centre(d, 3));
            break;
        }
        case 5: {
            const std::vector<std::string> names = mover_names(0);
            // Cleared first, then set if any cell of the selector has the new name. Without a
            // selector instance it stays false, and the stage faults.
            c.selector_lists = false;
            if (CPaperSelector* p = CPaperSelector::getInstance())
                for (unsigned long i = 0; i < p->GetCellCount(); ++i) c.selector_lists = c.selector_lists || text_of(p->GetKey(i)) == kRenamed;
            c.seen.push_back(std::string("dragged back, the left side lists ") + joined(names) + "; the paper selector " +
                             (c.selector_lists ? "lists" : "does not list") + " \"" + kRenamed + "\"");
            if (std::find(names.begin(), names.end(), kRenamed) == names.end() || !c.selector_lists)
                fault("the copy into the current library is not listed");
            grab("mover-copied-back");
            if (mover_side_cell(1, &right) == 0) check_click(right);
            break;
        }
        case 6: check_click(item_centre(d, 13)); break;
        case 7: {
            const std::vector<std::string> names = mover_names(1);
            c.seen.push_back("after Remove the right side lists " + (names.empty() ? std::string("nothing") : joined(names)));
            if (!names.empty()) fault("the remove left the copy on the right");
            grab("mover-removed");
            check_click(item_centre(d, 1));
            break;
        }
        default: break;
    }
}

void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    // Counts timer ticks of 2/60 second, so 1200 are about 40 seconds. Past that the dialog is
    // closed by a click, Cancel in the editor or item 1 in the mover, so that execute_command can
    // return. Zeroing the count gives that click another 40 seconds before the next try.
    if (++c.fires > 1200) {
        fault("the dialog's stages did not finish");
        if (eg_dptr) check_click(item_centre(eg_dptr, 2));
        else if (mover_state().dialog) check_click(item_centre(mover_state().dialog, 1));
        c.fires = 0;
        return;
    }
    // Stages a double-click time apart: two stages' clicks on one cell must not pair into a
    // double click (which renames in the mover).
    if (c.fires % 16) return;
    if (eg_dptr) drive_editor();
    else if (mover_state().dialog) drive_mover();
}

// Needs c.answers to be set already, as it switches that answerer to input. Stage and tick count
// are shared by the editor and the mover, so each dialog starts again from zero.
void start_timer() {
    Check& c = *gCheck;
    c.stage = c.fires = 0;
    c.answers->AnswerByInput();
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// Clearing the pointer lets start_timer install a new timer and makes a second call do nothing, as
// when finish runs after a step has already stopped it.
void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The middle half in each direction, in Rect's order of top, left, bottom, right. A document 400
// wide and 300 high gives {75, 100, 225, 300}.
Rect selected(canvas* doc) {
    return {short(doc->height / 4), short(doc->width / 4), short(doc->height * 3 / 4), short(doc->width * 3 / 4)};
}

// The document's pixels as the mapping with the bias leaves them inside the selection.
std::vector<UInt32> mapped(canvas* doc, const std::vector<UInt32>& from, double bias) {
    // The ramp is brought up to date before its table is fetched. Without a table the loop below
    // is skipped and the pixels come back unchanged, which the "changed" count in unseen then
    // exposes.
    test_update_ramp();
    const UInt32* table = sample_ramp_table();
    std::vector<UInt32> out = from;
    const Rect& r = gCheck->selection;
    for (short y = r.top; table && y < r.bottom; ++y)
        express_pixels(table, express_bias(bias), out.data() + size_t(y) * size_t(doc->width) + size_t(r.left), r.right - r.left);
    return out;
}

void run(canvas* doc, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        // A hidden section is shown from the menu, a closed one is opened by its triangle, and one
        // already open needs nothing.
        case kShow: {
            score_card_object* s = check_section(kGradients);
            if (!s || !score_card_visible(s))
                check_pick_menu(c.answers, "Window", std::vector<std::string>{"Library Panels", "Show Gradients"});
            else if (s->closed)
                check_click(check_section_centre(kGradients, s->triangle_rect()));
            break;
        }
        case kPick: {
            Str255 ocean = {5, 'O', 'c', 'e', 'a', 'n'};
            set_ramp(ocean);
            break;
        }
        case kEdit:
        case kCancel: {
            c.toCancel = step == kCancel;
            const RampRecord* r = global_ramp ? reinterpret_cast<const RampRecord*>(*global_ramp) : nullptr;
            // Recorded in the Edit step only: by the Cancel step the current gradient is the
            // edited one, and Ocean's original kind is what must return.
            if (step == kEdit) c.kind0 = r ? r->kind : 0;
            c.answers = std::make_unique<DialogAnswerer>();
            start_timer();
            // The call lasts as long as the dialog is open, and the timer works the dialog
            // meanwhile. That is why the timer starts before it and stops right after.
            execute_command("MenuGradientsPal|Edit_Gradient", CMDParams(0, 0, true));
            stop_timer();
            break;
        }
        case kPaint: {
            std::vector<UInt32> row(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                // A grey ramp across the width with the row's low two bits put into green, so that
                // both columns and rows vary. At width 400, x = 201 gives 128, or 0x808080, and on
                // row 3 that becomes 0x808380.
                for (short x = 0; x < doc->width; ++x) row[size_t(x)] = UInt32((x * 255 / doc->width) * 0x010101) | (UInt32(y & 3) << 8);
                RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
            }
            doc->Invalidate();
            c.selection = selected(doc);
            if (!make_rect_selection(doc, c.selection, 0, false)) fault("no rectangle selection");
            break;
        }
        case kExpress: {
            c.before = pixels(doc);
            // The expected pixels are computed before the command alters the document. The dialog
            // is answered OK with nothing typed, so the bias expected is the present ei_thresh1.
            c.expected = mapped(doc, c.before, ei_thresh1);
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PressButton(AskKind::Dialog, 1);
            execute_command("MenuGradientsPal|Express_in_Image", CMDParams(0, 0, true));
            break;
        }
        case kUndo:
            menu_update();
            check_pick_menu(c.answers, "Edit", check_undo_item());
            break;
        case kPlayOld:
            // Undo has just restored the document, so this line starts from the painted pixels
            // again.
            c.before = pixels(doc);
            c.expected = mapped(doc, c.before, 0);
            if (!check_play_line(c.folder, "express_in_image")) fault("the line did not play");
            break;
        case kPlayBias:
            // Nothing is undone after the line before, so both arrays start from the pixels it
            // left, already recoloured once.
            c.before = pixels(doc);
            c.expected = mapped(doc, c.before, 0.5);
            if (!check_play_line(c.folder, "new_express_in_image bias 0.5")) fault("the line did not play");
            break;
        case kMover: {
            c.right_library = ContentsManager::GetInstance().GetUserFolder() + "/Check Mover Papers";
            std::error_code e;
            // Removes a library left by an earlier run, so the new one starts empty. The
            // error_code form doesn't throw when there is no such file.
            std::filesystem::remove(c.right_library, e);
            c.answers = std::make_unique<DialogAnswerer>();
            start_timer();
            // The answers are queued in the order the dialogs come up: the library's file name,
            // then two refused names, each with its alert, then the accepted one. "Basic Paper" is
            // the item's own name only while it is the first paper on the left, as the drag copies
            // the first cell.
            c.answers->SaveAs(c.right_library);
            // The rename refuses the item's own name and a 32-byte name, keeping the dialog open.
            c.answers->Then(TypedAnswer({{3, "Basic Paper"}}, 1));
            c.answers->PressButton(AskKind::Alert, 1);
            c.answers->Then(TypedAnswer({{3, std::string(32, 'x')}}, 1));
            c.answers->PressButton(AskKind::Alert, 1);
            c.answers->Then(TypedAnswer({{3, kRenamed}}, 1));
            execute_command("MenuPapersPal|Paper_Mover", CMDParams(0, 0, true));
            stop_timer();
            break;
        }
        default: break;
    }
}

// Collects in out whatever the finished step failed to show. Findings and faults from the dialog
// stages are cleared once reported, so the next step starts with none.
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
    for (const std::string& s : c.seen) check_say("  " + s);
    c.seen.clear();
    for (const std::string& f : c.faults) need(false, f);
    c.faults.clear();
    const RampRecord* r = global_ramp ? reinterpret_cast<const RampRecord*>(*global_ramp) : nullptr;
    switch (step) {
        case kPick: need(text_of(global_ramp_name) == "Ocean", "Ocean current"); break;
        case kEdit:
            need(eg_dptr == nullptr, "the editor closed");
            // Two counts must agree: the stored gradient has as many points as the editor had at
            // OK, and that is one more than at opening, so 3 points must have become 4.
            need(r && r->kind == kRampPointGradient && r->count == c.npoints_ok && c.npoints_ok == c.count0 + 1,
                 "the edited point gradient kept after OK");
            break;
        case kCancel:
            check_say("  after Cancel the gradient is \"" + text_of(global_ramp_name) + "\" of kind " + std::to_string(r ? r->kind : 0));
            need(r && r->kind == c.kind0 && text_of(global_ramp_name) == "Ocean", "Ocean reloaded from the library");
            break;
        case kExpress:
        case kPlayOld:
        case kPlayBias: {
            const std::vector<UInt32> now = pixels(doc);
            size_t inside = 0, outside = 0, changed = 0;
            for (short y = 0; y < doc->height; ++y)
                for (short x = 0; x < doc->width; ++x) {
                    const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
                    // Right and bottom are excluded, as in mapped: with a selection from 100 to
                    // 300, x = 299 is inside and x = 300 outside.
                    const bool in = x >= c.selection.left && x < c.selection.right && y >= c.selection.top && y < c.selection.bottom;
                    changed += now[i] != c.before[i];
                    // Inside, a pixel must equal the computed mapping; outside, its old value. The
                    // separate count of changes keeps a command that did nothing from passing.
                    if (in) inside += now[i] != c.expected[i];
                    else outside += now[i] != c.before[i];
                }
            check_say("  " + std::to_string(changed) + " pixels changed; " + std::to_string(inside) + " inside the selection differ from the "
                      "gradient's mapping, " + std::to_string(outside) + " outside changed");
            need(changed > 0 && inside == 0 && outside == 0, "the selection recoloured through the gradient alone");
            break;
        }
        // before still holds the pixels from ahead of the Express step, since the undo step
        // doesn't take them again.
        case kUndo: need(pixels(doc) == c.before, "Undo restored the pixels"); break;
        case kMover: {
            std::string alerts;
            if (c.answers)
                for (const Asked& a : c.answers->asked())
                    if (a.kind == AskKind::Alert) {
                        // Takes the text between the first and last quote of a line that mentions
                        // a name: from The name "abc" is, with quotes at 9 and 13, it cuts 3
                        // characters from 10. It stays empty when no line fits.
                        std::string shown;
                        for (const std::string& l : a.lines)
                            if (l.find("name") != std::string::npos && l.find('"') != std::string::npos)
                                shown = l.substr(l.find('"') + 1, l.rfind('"') - l.find('"') - 1);
                        alerts += (alerts.empty() ? "" : "; ") + a.title + " \"" + shown + "\"";
                    }
            check_say("  the rename refused with " + alerts);
            // Alert 604 must come first and 335 after it. An empty pair of quotes means that an
            // alert showed no quoted name, and fails the step.
            need(alerts.find("stop alert 604 \"") == 0 && alerts.find("; stop alert 335 \"") != std::string::npos &&
                     alerts.find("\"\"") == std::string::npos,
                 "the rename's refusals of the item's own name and a 32-byte name, each with its text");
            need(mover_state().dialog == nullptr, "the mover closed");
            need(c.selector_lists, "the paper selector lists the copy");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    stop_timer();
    check_finish(*gCheck, "gradient editor");
}

const CheckSteps kSteps{"gradient-editor", kSaid, kStepCount, run, unseen, finish, kNew};

// Called from the main loop's waits; the event itself isn't used.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_gradient_editor_check(const std::string& folder) {
    // Static, so the state outlives this call and stays valid for the later wait and timer
    // callbacks.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check has started, and also when it ended before its last step.
bool gradient_editor_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
