/*
 * Drives the program through a fixed series of layer commands and compares the document's stack
 * after them with what is expected. Each wait of the main loop passes to the shared step driver,
 * which gets run for a step's action and unseen for what is still missing after it. Both work on
 * the one Check behind gCheck, where early steps leave the stack texts and the layer that later
 * steps compare with. The steps therefore depend on their order: the undos need the commands
 * before them, and the playback needs the recording.
 */
#include "app/shell/LayersCheck.h"

#include <memory>
#include <string>

#include "app/shell/CheckSupport.h"
#include "app/shell/MainLoop.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"

namespace {

// The steps in the order they are run; kSaid is indexed by the same values, so a step added here
// needs its sentence at the same place there.
enum { kNew, kLayers, kRecord, kToTop, kDownOne, kGroup, kStop, kUndoGroup, kUndoDown, kUndoTop,
       kSelect, kPlay, kPlayed, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "three image layers and a group holding a fourth, the bottom one current",
    "the record command started a recording",
    "Layers > Move to Top moved the current layer to the top",
    "Layers > Move Down One Layer moved it one down",
    "Layers > Group put it into a group of its own",
    "the record command ended the recording",
    "Edit > Undo took the group away",
    "Edit > Undo moved the layer back up",
    "Edit > Undo put the first order back",
    "a press on the bottom layer's row of the layer list made it current again",
    "Play in the script library started the recording",
    "the played recording gave the commands' order again",
};
const char* const kScript = "Stacking";

// State of the one run. first is taken once the layers are made and is expected again after the
// last undo; moved is taken after grouping and is expected again after the playback.
struct Check : CheckProgress {
    std::string first, moved;  // the stack before the commands and after them
    // The bottom layer, which the commands act on. It is compared by address, and nothing here
    // frees it.
    cruiser* current = nullptr;
};
Check* gCheck = nullptr;

// Marks the run as failed and reports why, but stops nothing itself; passed is not set back to
// true here.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("layers check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

// Replaces the whole set of answers, so one left over from an earlier step cannot reply to the
// next dialog.
DialogAnswerer& fresh_answers() {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    return *gCheck->answers;
}

// The stack as names in list order, a group's members in brackets after it.
std::string stack_of(cruiser_group* g) {
    std::string out;
    // The children form a ring through the group's own link, so coming back to that link ends the
    // walk. An empty group gives an empty text.
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        out += (out.empty() ? "" : ", ") + std::string(c->name);
        if (c->kind == kCruiserGroup) out += " [" + stack_of(static_cast<cruiser_group*>(c)) + "]";
    }
    return out;
}

layer* add_layer(cruiser_group* into, canvas* doc, const char* name) {
    layer* l = make_picture_scrap(doc->height, doc->width, 0xFF000000);
    if (!l) return nullptr;
    // A Rect lists top, left, bottom, right, so the height comes before the width.
    l->bounds = Rect{0, 0, doc->height, doc->width};
    l->opacity = 0xFFFF;
    l->name = TKVStringUTF8(name);
    into->AppendChild(l);
    return l;
}

bool make_layers(canvas* doc) {
    // The order of the AppendChild calls becomes the list order, and unseen compares it with a
    // literal text; a changed name or order has to be changed there too.
    layer* bottom = add_layer(doc, doc, "Bottom");
    if (!bottom || !add_layer(doc, doc, "Middle")) return false;
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group 1"));
    if (!group) return false;
    group->group_open = 1;
    doc->AppendChild(group);
    if (!add_layer(group, doc, "Inner") || !add_layer(doc, doc, "Top")) return false;
    set_floating_picture(doc, bottom);
    set_active_cruiser(bottom);
    // Kept because the layer moves in the stack, so its position cannot identify it later.
    gCheck->current = bottom;
    return true;
}

// A press on the item's row of the layer list, top row first.
void press_row(canvas* doc, cruiser* item) {
    CFloThumbList list;
    const short h = list.GetItemHeight();
    const Rect area{0, 0, short(h * (list.GetDisplayableItemCount() + 1)), 200};
    for (short row = 0; row < list.GetDisplayableItemCount(); ++row) {
        const short index = list.GetFloatingPictureIndex(row);
        // Rows with a negative index are passed over before the lookup, which is given only
        // indexes from 0 up.
        if (index < 0 || get_indexed_floating_picture(index) != item) continue;
        // The vertical middle of the row, counted from the first row in view: with rows 20 high,
        // row 5 and start index 2, it is 3 * 20 + 10 = 70.
        const short v = short((row - list.GetStartIndex()) * h + h / 2);
        list.OnHit(nullptr, area, Point{v, 100}, 0, 0);
        return;
    }
    fail("the layer has no row in the layer list");
    (void)doc;
}

// The layer list drawn into a picture of its own, written beside the grabs; the eye pictures
// must have drawn into the eye boxes of the rows.
std::string draw_list(const std::string& png) {
    CFloThumbList list;
    const short h = list.GetItemHeight(), rows = short(list.GetDisplayableItemCount());
    const Rect area{0, 0, short(h * rows + 1), 220};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &area) != noErr || !world) return "no picture for the layer list";
    // The current port is put back after drawing, so that later drawing does not go to the world
    // disposed of below.
    GrafPtr saved = CurrentPort();
    SetPort(world);
    list.OnDraw(nullptr, area);
    SetPort(saved);
    const PixMap* pm = *GetGWorldPixMap(world);
    ScreenPixels shot;
    shot.width = area.right;
    shot.height = area.bottom;
    int eyes = 0, label = 0;
    for (short v = 0; v < area.bottom; ++v)
        for (short x = 0; x < area.right; ++x) {
            // The top byte is masked off, leaving the three colour bytes for the comparisons and
            // the PNG.
            const UInt32 p = GetPixel32(pm, x, v) & 0xFFFFFF;
            shot.pixels.push_back(p);
            // Counts dark pixels in columns 3 to 16 of each row, leaving out 4 pixels at the row's
            // top and bottom so that its borders do not count as an eye.
            if (x >= 3 && x < 17 && (v % h) >= 4 && (v % h) < h - 4 && p < 0x606060) ++eyes;
            if (v >= h * (rows - 1) && x > 60 && x < 180 && p < 0x606060) ++label;
        }
    // The pixels have been copied into shot by now; pm must not be used after this.
    DisposeGWorld(world);
    WritePixelsPNG(shot, png);
    check_say("  the layer list's " + std::to_string(rows) + " rows drawn into " + png);
    // The eye count is a sum over the rows: six rows need at least 60 dark pixels. An empty result
    // means that nothing is missing.
    std::string out = eyes >= rows * 10 ? "" : "the rows' eyes";
    if (label < 10) out += std::string(out.empty() ? "" : ", ") + "the canvas row's label";
    return out;
}

// Performs the action of one step. kPlayed has none and falls to the default, as it only waits for
// the playback to end.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kLayers:
            if (!make_layers(doc)) fail("the layers could not be made");
            gCheck->first = stack_of(doc);
            break;
        case kRecord: execute_command("MenuScriptsPal|Record_Script", CMDParams{}); break;
        case kToTop: pick("Layers", "Move to Top"); break;
        case kDownOne: pick("Layers", "Move Down One Layer"); break;
        case kGroup: pick("Layers", "Group"); break;
        case kStop:
            // The answer is put in place before the command runs, so that a dialog it opens finds
            // it ready.
            fresh_answers().Then(TypedAnswer({{3, kScript}}, 1));
            // The same command as in kRecord: there it has to turn full_recording on, here off.
            execute_command("MenuScriptsPal|Record_Script", CMDParams{});
            break;
        // The Edit menu names what each undo takes back.
        case kUndoGroup: pick("Edit", "Undo Group"); break;
        // The undos run against the order of the commands: group, one down, to top.
        case kUndoDown: pick("Edit", "Undo Move Down One Layer"); break;
        case kUndoTop: pick("Edit", "Undo Move to Top"); break;
        case kSelect: press_row(doc, gCheck->current); break;
        case kPlay:
            fresh_answers().PressButton(AskKind::Dialog, 1);
            execute_command("MenuUnknown|OpenScriptLibrary", CMDParams{});
            break;
        default: break;
    }
}

// Names what the step should have brought about and has not, joined by commas; an empty text means
// the step is done. It also grabs the screen and reports the stack, whatever the step.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    const std::string now = stack_of(doc);
    const std::string current = doc->floating_picture ? std::string(doc->floating_picture->name) : "none";
    check_say("  the stack: " + now + "; current: " + current);
    // The stack as the previous call saw it, replaced at the end of each call; the move steps
    // recognise a move by the difference.
    static std::string before;
    std::string out;
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) out += (out.empty() ? "" : ", ") + what;
    };
    switch (step) {
        case kLayers: {
            need(now == "Bottom, Middle, Group 1 [Inner], Top", "the four layers and the group");
            // Cuts the four characters of ".png" from the name: "a.png" gives "a-list.png".
            const std::string list = draw_list(png.substr(0, png.size() - 4) + "-list.png");
            need(list.empty(), list);
            break;
        }
        case kRecord: need(full_recording, "a recording"); break;
        case kToTop:
            // The text ", Bottom" has 8 characters, so it must start 8 before the end: "Middle,
            // Group 1 [Inner], Top, Bottom" passes. Inside a group a bracket would follow the
            // name.
            need(now != before && now.rfind(", Bottom") == now.size() - 8, "the layer at the top end");
            break;
        case kDownOne: need(now != before, "a move"); break;
        case kGroup:
            need(containing_group_of(gCheck->current) != nullptr, "the layer in a group");
            gCheck->moved = now;
            break;
        case kStop: need(!full_recording, "the recording ended"); break;
        case kUndoTop: need(now == gCheck->first, "the first order"); break;
        // The played commands act on the current layer, so the bottom one has to be current before
        // playback starts.
        case kSelect: need(doc->floating_picture == gCheck->current, "the bottom layer current"); break;
        // A short playback may be over before this looks; the finished order then counts as proof
        // that it ran.
        case kPlay: need(global_pbs != nullptr || now == gCheck->moved, "a playback"); break;
        case kPlayed: need(global_pbs == nullptr && now == gCheck->moved, "the commands' order"); break;
        default: break;
    }
    before = now;
    return out;
}

void finish() { check_finish(*gCheck, "layers"); }

const CheckSteps kSteps{"layers", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_layers_check(const std::string& folder) {
    // Static, so it outlives this call; at_wait goes on using it through gCheck, which must be set
    // before check_begin.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool layers_check_started() { return gCheck != nullptr; }
// A run that stopped halfway has not passed, even with no failure noted: the step count must have
// been reached.
bool layers_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
