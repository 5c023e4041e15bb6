/*
 * Takes the running program through a fixed list of steps, each picking a command or setting
 * something up, then judges the outcome by comparing pixels, layer structure and recorded tokens.
 * The main loop's waits call at_wait, which passes kSteps on; run does a step's action and unseen
 * looks at what came of it and gathers complaints. Both share one static Check through gCheck, so
 * later steps depend on what earlier ones left there: saved pixels, the clone source, the disc
 * layer, the group. Auto Clone and Place Elements run with copied service tables, one function
 * replaced in each, and the real tables go back afterwards.
 */
#include "tests/checks/ElementEffectsCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/SingleDabs.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/menus/MenuUpdate.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "editing/transform/ReferenceLayers.h"
#include "effects/elements/AutoClone.h"
#include "effects/elements/DropShadow.h"
#include "effects/elements/PlaceElements.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/commands/CloneCommands.h"

namespace {

// The values index kSaid and select the cases of run and unseen, so their order is the order of
// the work. An undo step has to follow the step it takes back, because it relies on the pixels or
// layers saved there. kStepCount stays last: reaching it is what counts as finished.
enum {
    kNew,
    kPaint,
    kQuickClone,
    kCloner,
    kAuto,
    kUndoAuto,
    kReplayAuto,
    kFlat,
    kPlace,
    kUndoPlace,
    kShadow,
    kUndoShadow,
    kMerge,
    kUndoMerge,
    kRefuseGroup,
    kGroupShadow,
    kUndoGroup,
    kStepCount
};
// One sentence for each step, in the order of the enum. The array's size is given, so a sentence
// too few would compile and leave a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted",
    "File > Quick Clone made a cleared document with the painted one as its clone source",
    "a cloner variant is chosen",
    "Effects > Esoterica > Auto Clone painted dabs of the clone source until an injected click",
    "Edit > Undo took all of Auto Clone's dabs back in one step",
    "the recorded auto_clone token played back repeated the run's dabs",
    "the flat overwrite variant is chosen",
    ("Effects > Esoterica > Place Elements, its dialog answered, painted the elements of a fractal "
     "sphere far to "
     "near: on the screen each nearer element covers the farther ones where they overlap"),
    "Edit > Undo took Place Elements back",
    "Layers > Create Drop Shadow, its dialog answered, grouped a shadow under the layer",
    "Edit > Undo put the layer back alone",
    "Create Drop Shadow with Collapse checked merged the layer and its shadow into one layer",
    "Edit > Undo put the layer back after the merge",
    ("Create Drop Shadow on a selected group holding a reference layer asked whether to commit them all, "
     "and No left the group as it was"),
    "Create Drop Shadow on the group asked again, and Yes committed the reference layer and shadowed each of its layers",
    "Edit > Undo put the group's layers back",
};
// Both random generators start from this before Auto Clone runs. The replay is given 284 and 285
// instead, so that equal pixels have to come from the state in the token.
constexpr SInt32 kSeed = 283;
// The injected click comes after this many looks for one, so that many dabs fall first.
constexpr int kPollsBeforeClick = 400;

// What the steps hand on to one another. It lives in a static, since control goes back to the main
// loop between steps.
struct Check : CheckProgress {
    // Used for two recordings in turn: Auto Clone's, ended when its replay begins, and Place
    // Elements', ended when that step is judged.
    CheckRecording recording;
    // Pixels without their top byte: before is taken ahead of a command and after ahead of its
    // undo. The replay is compared with the after saved at kUndoAuto.
    std::vector<UInt32> before, after;
    // The painted document. It is kept because the current document is the clone once Quick Clone
    // has run.
    canvas* source = nullptr;
    // The services found installed when Auto Clone is set up. Until then it is all zero, which
    // finish uses to tell whether there is anything to put back.
    AutoCloneServices real{};
    int polls = 0;
    long dabs = 0;
    // Lines noted while a recording plays, kept until unseen next runs for a step that says them.
    std::vector<std::string> looked;
    // Made once for the first shadow, then used again for the merge and as a member of the group,
    // so undo has to bring back this very object.
    layer* square = nullptr;
    cruiser_group* group = nullptr;
    CheckDialogDriver driver;
    bool place_shown = false;
    long slider_points = -1;  // what the points slider showed after the injected click
    // Place Elements' dabs in the order painted: centre, rectangle and nearness (the size
    // factor, 1.0 the nearest), each in a colour that tells its nearness.
    struct Dab {
        Point at;
        Rect rect;
        SInt32 near;
    };
    // Filled by coloured_dab while Place Elements paints and emptied before it starts.
    std::vector<Dab> placed;
    PlaceElementsServices real_place{};
};
// Null until the check is started. The service replacements and captureless lambdas take no
// argument for the state, so they reach it through here.
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "element effects", why); }

// Reads the picture row by row into one array, pixel (x, y) at y * width + x. The top byte is
// cleared so that comparisons see colour alone: 0xFF285050 and 0x00285050 count as equal.
std::vector<UInt32> colours(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    for (UInt32& w : out) w &= 0x00FFFFFFu;
    return out;
}

// Counts over the shorter of the two lengths, so a difference in size alone is not noticed here.
// The undo checks compare whole vectors with == for that reason.
int differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// Bands of colour across the document, for the cloner to rebuild.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    // Red alternates between 40 and 200 every 40 pixels across, and green rises down the page:
    // with 240 rows it goes from 60 to 60 + 239 * 150 / 240 = 209. Neighbouring areas therefore
    // differ enough to show whether the cloner took the right colour.
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = UInt32(40 + (x / 40 % 2) * 160) << 16 | UInt32(60 + y * 150 / doc->height) << 8 | 0x50;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// An image layer over r of the document: an opaque red disc on clear.
layer* disc_layer(canvas* doc, const Rect& r, const char* name) {
    const short h = short(r.bottom - r.top), w = short(r.right - r.left);
    // A null result is passed on, and the callers fail their step on it.
    layer* l = make_clear_layer(doc, r);
    if (!l) return nullptr;
    l->opacity = 65535;
    l->name = TKVStringUTF8(name);
    for (short y = 0; y < h; ++y)
        for (short x = 0; x < w; ++x) {
            // The radius is a third of the width, whatever the height. For the 100 by 100 layer it
            // is 33 around (50, 50), so pixels with dx * dx + dy * dy up to 1089 are filled.
            const int dx = x - w / 2, dy = y - h / 2;
            if (dx * dx + dy * dy > (w / 3) * (w / 3)) continue;
            const UInt32 red = 0x00E02020;
            // x and y count from the corner of r; data_left and data_top shift them to where the
            // layer's pixels begin in its buffer.
            RIP_pb_put(l->pd, short(y + l->data_top), short(x + l->data_left), 1, &red);
        }
    return l;
}

// Makes c both the one selected child and the current layer, which the Layers commands then act
// on. The children form a ring with doc->children as its head, so the walk ends on coming back to
// it. Members inside a group are not visited, which is why the group step clears their flags
// itself.
void select_only(canvas* doc, cruiser* c) {
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) cruiser::FromLink(q)->selected = 0;
    c->selected = 1;
    set_floating_picture(doc, c);
    redo_flo_list();
    doc->Invalidate();
}

// Auto Clone's loop looks for a click after each dab: a real one is injected after enough looks.
bool mouse_down_later() {
    Check& c = *gCheck;
    // Equality, not >=, so the click is injected once however many looks follow. The count keeps
    // running, and unseen uses it to see how soon the dabs stopped.
    if (++c.polls == kPollsBeforeClick) {
        const Point at = check_global_point(check_document(), 10, 10);
        InjectMouse(kEventMouseDown, at.h, at.v);
        InjectMouse(kEventMouseUp, at.h, at.v);
    }
    // The real function is asked at each look, so the dabs end by the program's own way of
    // noticing the click.
    return c.real.mouse_down && c.real.mouse_down();
}

// The Place Elements dialog while it is in front.
DialogRef place_dialog() {
    // Null unless the front window is a dialog with the right title, so the driver does not type
    // into another window. The title is a Pascal string: its length is in byte 0 and its text
    // starts at byte 1.
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (!d) return nullptr;
    Str255 title;
    GetWTitle(w, title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]) == "Place Elements"
               ? d
               : nullptr;
}

// The points slider is the dialog's first, made in item order.
slider* points_slider(DialogRef d) { return check_first_dialog_slider(d); }

// Fixes where the slider is clicked and what both the slider and the stored settings must then
// show.
constexpr long kPointsWanted = 16;

// An element's nearness (16.16, 0 the farthest, 1.0 the nearest) as a colour: red up and green
// down with it, so that the screen tells which element it shows.
UInt32 nearness_colour(SInt32 near) {
    // Dropping eight bits turns 16.16 into a byte: 0.5 is 0x8000 and gives red 128, green 127. 1.0
    // is 0x10000 and would give 256, so it is held to 255.
    const UInt32 r = UInt32(std::clamp<SInt32>(near >> 8, 0, 255));
    return r << 16 | (255 - r) << 8 | 0x30;
}
// Goes back by the red channel alone. 0.5 returns exactly, but 1.0 comes back as 0xFF00, a step
// short; comparisons with it need a tolerance.
SInt32 nearness_of(UInt32 colour) { return SInt32(colour >> 16 & 0xFF) << 8; }

// Each dab painted by the program's own dab, in the colour of its nearness, and noted.
void coloured_dab(SInt32* loc, Rect* changed, SInt32 size, SInt32 angle, SInt32 opacity, SInt32 r1,
                  SInt32 r2, SInt32 r3) {
    // The brush's colour is borrowed for one dab and put back below, so painting elsewhere keeps
    // its own.
    const UInt32 was = pBSR->cur_color;
    pBSR->cur_color = nearness_colour(size);
    StructuredCloneParams hose = image_hose_params();
    dab_of_paint(loc, changed, size, angle, 0x10000, opacity, r1, r2, r3, false, hose);
    pBSR->cur_color = was;
    // Point holds its vertical part first, so loc[1] is vertical and loc[0] horizontal. Adding
    // 0x8000 rounds the 16.16 value to the nearest pixel: 10.5 becomes 11. The rectangle is read
    // after the dab has been painted.
    gCheck->placed.push_back(
        {Point{short((loc[1] + 0x8000) >> 16), short((loc[0] + 0x8000) >> 16)}, *changed, size});
}

// The dabs whose centre a farther dab's rectangle holds, painted before or after it, and how
// many of their centres the screen shows in the colour of a farther element than theirs.
void far_to_near_on_screen(const ScreenPixels& screen, canvas* doc, int* overlapped,
                           int* farther_shown) {
    const auto& dabs = gCheck->placed;
    *overlapped = *farther_shown = 0;
    // A tolerance of a few steps of the colour's red for the display's rounding.
    constexpr SInt32 kSlack = 4 << 8;
    // Tests pairs of dabs whatever their place in the list, so a wrong painting order is noticed
    // too and not taken for granted.
    for (size_t j = 0; j < dabs.size(); ++j) {
        const Point c = dabs[j].at;
        // Such a dab left no mark, or its centre lies outside the document, so there is no pixel
        // to judge it by.
        if (EmptyRect(&dabs[j].rect) || c.h < 0 || c.v < 0 || c.h >= doc->width ||
            c.v >= doc->height)
            continue;
        bool covered = false;
        // A dab counts as farther when it is more than 0x400 below this one: against 0x8000, one
        // at 0x7D00 is too close to tell and one at 0x7B00 is farther. A dab never covers itself
        // by this test.
        for (size_t i = 0; i < dabs.size() && !covered; ++i)
            covered = dabs[i].near + kSlack < dabs[j].near && PtInRect(c, &dabs[i].rect);
        if (!covered) continue;
        const UInt32 shown = check_unhidden_pixel(screen, doc, c.h, c.v);
        // Passed over before either total is raised, so both totals concern centres whose screen
        // colour could be used.
        if (shown == 0xFFFFFFFFu) continue;
        // The line below adds one when the red shown is too low for this dab. For a dab at 0xC000,
        // red 128 reads as 0x8000 and counts; a still nearer dab on top reads higher and does not.
        ++*overlapped;
        *farther_shown += nearness_of(shown) + kSlack < dabs[j].near;
    }
}

// Iterations typed over the selected field, a click on the points slider's bar where 16
// points lie, then Return.
void place_stage(DialogRef d, int stage) {
    // The driver calls this with a rising stage number while place_dialog finds the dialog. Stages
    // 0 to 2 each do one thing, so that the program handles the input of one before the next;
    // stages 3 to 30 just wait for the dialog to close.
    Check& c = *gCheck;
    c.place_shown = true;
    if (stage == 0) {
        check_key(kVK_ANSI_3, '3');
        check_key(kVK_ANSI_0, '0');
    } else if (stage == 1) {
        slider* s = points_slider(d);
        if (!s) return fail("the Place Elements dialog shows no slider");
        // Slider values are 16.16, so 16 is passed as 0x100000.
        check_click(check_slider_point(d, s, kPointsWanted << 16));
    } else if (stage == 2) {
        slider* s = points_slider(d);
        // Read before Return closes the dialog. Without a slider or a value it becomes -1, which
        // cannot match the wanted count.
        c.slider_points = s && s->value_ptr ? (*s->value_ptr + 0x8000) >> 16 : -1;
        check_key(kVK_Return, 0x0D);
    } else if (stage > 30) {
        // Return was pressed long ago by now. Escape is tried so that the dialog does not hold the
        // program up after the failure is noted.
        fail("the Place Elements dialog did not close");
        check_key(kVK_Escape, 0x1B);
    }
}

// Looks at direct members alone. A layer wrapped in an inner group counts as a group, not as a
// picture, and the group steps rely on that.
size_t count_kind(cruiser_group* g, short kind) {
    size_t n = 0;
    for (queue* q = g->children.next; q != &g->children; q = q->next) n += cruiser::FromLink(q)->kind == kind;
    return n;
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            // The size has to be offered before the pick, since the New dialog takes it from
            // there.
            check_offer_new_size(360, 240);
            check_pick(c, "element effects", "File", "New...");
            break;
        case kPaint: paint(doc); break;
        case kQuickClone:
            c.source = doc;
            // The clone starts cleared, so the picture holds none of the source's bands until Auto
            // Clone paints them.
            prefs.quick_clone = Vexlo::Lumivar::Tools::kQuickCloneClearImage;
            check_pick(c, "element effects", "File", "Quick Clone");
            break;
        case kCloner: check_choose(c, "element effects", "Cloners", "Clone Opacity"); break;
        case kAuto: {
            c.before = colours(doc);
            // Started before the command so that its token is caught for the replay.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            // The real table is read before the wrapper goes in; read afterwards, its mouse_down
            // would be mouse_down_later, which would then call itself without end.
            c.real = auto_clone_services();
            AutoCloneServices s = c.real;
            s.mouse_down = mouse_down_later;
            // Static because the program goes on using the installed table after run has returned.
            // Everything but the look for a click is the program's own.
            static AutoCloneServices wrapped;
            wrapped = s;
            install_auto_clone_services(&wrapped);
            // Seeded just before the pick, so that Auto Clone starts from the same random state in
            // repeated checks.
            set_rnd_seed(kSeed);
            set_eng_seed(kSeed);
            check_pick_menu(c.answers, "Effects", std::vector<std::string>{"Esoterica", "Auto Clone"});
            break;
        }
        case kUndoAuto:
        case kUndoPlace:
        case kUndoShadow:
        case kUndoMerge:
        case kUndoGroup:
            // The ordinary look for a click goes back before undo and replay. With the wrapper
            // left in, the replay would go on counting looks.
            if (step == kUndoAuto) install_auto_clone_services(&c.real);
            // Taken before the undo, so that unseen can tell an undo that did something from one
            // that did not.
            c.after = colours(doc);
            // The menus are brought up to date first, because the item is then looked up by the
            // name check_undo_item gives.
            menu_update();
            check_pick(c, "element effects", "Edit", check_undo_item());
            break;
        case kReplayAuto:
            check_end_recording(c.recording, false);
            // Auto Clone has been undone by now. The playback callback undoes the replay as well,
            // so the picture should end where it stands here.
            c.before = colours(doc);
            // Other random states than the run's: its token carries its own.
            set_rnd_seed(kSeed + 1);
            set_eng_seed(kSeed + 2);
            check_play_recording(
                c.recording, [](short token) { return token == kAutoCloneToken; },
                [](short, bool played) {
                    Check& k = *gCheck;
                    canvas* d = check_document();
                    if (!played || !d) return fail("the auto_clone token did not play");
                    // after still holds the pixels saved just before Auto Clone was undone.
                    const int differ = differing(colours(d), k.after);
                    k.looked.push_back(differ == 0 ? "auto_clone gave the pixels of its run"
                                                   : "auto_clone gave other pixels: " + std::to_string(differ) +
                                                         " differ");
                    // Set directly, since unseen sees the picture after the undo below and could
                    // not find this difference.
                    if (differ) k.passed = false;
                    // Takes the replayed dabs off again, leaving the picture that unseen compares
                    // with before.
                    undo(false);
                });
            for (const std::string& line : check_recorded_lines(c.recording, [](short t) { return t == kAutoCloneToken; }))
                c.looked.push_back("recorded: " + line.substr(0, line.find('\n')));
            break;
        case kFlat:
            check_choose(c, "element effects", "Basics", "Flat Overwrite");
            // Large enough for the elements to overlap, the farthest at half the nearest's size.
            bdef.radius = 10.0f;
            bdef.min_radius_fraction = 0.5f;
            // Called after the radius fields are changed, so that the variant is built from them.
            build_current_variant(false);
            break;
        case kPlace: {
            c.before = colours(doc);
            // Every element fully opaque, so that the nearer one's colour alone shows.
            place_elements_settings().ambient = 1.0f;
            c.placed.clear();
            // Same arrangement as for Auto Clone: the real table is kept, and a static copy
            // differs in its dab alone.
            c.real_place = place_elements_services();
            static PlaceElementsServices wrapped;
            wrapped = c.real_place;
            wrapped.dab = coloured_dab;
            install_place_elements_services(&wrapped);
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            // Fewer iterations and points than the starting values, typed and slid by input.
            c.driver.dialog = place_dialog;
            c.driver.stage = place_stage;
            c.driver.stuck = [] { fail("the Place Elements dialog was stuck"); };
            // Driving starts before the pick, so that the driver is ready when the dialog comes
            // up.
            check_start_driving(c.driver, c.answers);
            if (!check_pick_menu_by_input(c.answers, "Effects", {"Esoterica", "Place Elements"}))
                fail("no Effects menu");
            break;
        }
        case kShadow:
        case kMerge: {
            // Made on the first of the two steps; the merge reuses it after the shadow's undo has
            // put it back.
            if (!c.square) {
                c.square = disc_layer(doc, Rect{40, 60, 140, 160}, "Disc");
                if (!c.square) return fail("no layer could be made");
                // The end of the children is the top of the stack, where unseen looks with
                // children.previous.
                doc->AppendChild(c.square);
            }
            select_only(doc, c.square);
            c.before = colours(doc);
            check_pick(c, "element effects", "Layers", "Create Drop Shadow");
            // Offsets 12 and 9, opacity 80 %, radius 6; for the merge Collapse is clicked too.
            c.answers->Then(TypedAnswer({{3, "12"}, {4, "9"}, {5, "80"}, {6, "6"}}, 1,
                                        step == kMerge ? std::vector<short>{9} : std::vector<short>{}));
            break;
        }
        case kRefuseGroup: {
            // The name matters: unseen searches the commit question for "Pair".
            c.group = make_empty_cruiser_group(nullptr, TKVStringUTF8("Pair"));
            if (!c.group) return fail("no group could be made");
            // The second disc made a reference layer, which must be committed before it is
            // shadowed.
            layer* second = disc_layer(doc, Rect{120, 200, 200, 280}, "Second");
            if (!second) return fail("no second layer could be made");
            doc->AppendChild(second);
            // The layer has to be current first, because floater_to_reference takes no argument.
            // The reference is then read from floating_picture, as second need not be the object
            // standing there afterwards.
            select_only(doc, second);
            if (!floater_to_reference() || !doc->floating_picture) return fail("no reference layer could be made");
            cruiser* reference = doc->floating_picture;
            for (cruiser* m : {static_cast<cruiser*>(c.square), reference}) {
                // A link can be in one queue at a time, so each member leaves the document's
                // before joining the group's. Its flag is cleared so that the group alone is
                // selected, and its level is 1, directly inside a top-level group.
                remqueue(&m->link);
                m->link = {nullptr, nullptr};
                m->selected = 0;
                m->nest_level = 1;
                c.group->AppendChild(m);
            }
            doc->AppendChild(c.group);
            // Called once both members are in, since the group's rectangle depends on them.
            compute_group_rect(c.group);
            select_only(doc, c.group);
            check_pick(c, "element effects", "Layers", "Create Drop Shadow");
            // The dialog keeps Collapse checked from the merge: a click clears it. Then No.
            c.answers->Then(TypedAnswer({}, 1, {9})).PressButton(AskKind::Dialog, 2);
            break;
        }
        case kGroupShadow:
            // The refusal left the group as it was, so the same group is used again; this time
            // button 1 answers the question.
            select_only(doc, c.group);
            check_pick(c, "element effects", "Layers", "Create Drop Shadow");
            c.answers->Then(TypedAnswer({}, 1)).PressButton(AskKind::Dialog, 1);
            break;
        default: break;
    }
}

// Judges a step and returns the complaints check_need gathered, while say reports what was found
// whether good or bad. The pixels are read at the start for every step, and the document's area
// sets the least amount of paint accepted.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("element effects check: " + s); };
    const std::vector<UInt32> now = colours(doc);
    const int area = doc->width * doc->height;
    switch (step) {
        case kQuickClone: {
            // clone_source is a pointer to a pointer, so the outer one is tested before it is
            // followed.
            picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
            need(doc != c.source, "no new document");
            need(source == c.source, "the painted document is not the clone source");
            break;
        }
        case kAuto: {
            const int painted = differing(now, c.before);
            // The cloner's dabs, at random pressures, move each pixel they reach towards the
            // clone source's colour there.
            const std::vector<UInt32> source = c.source ? colours(c.source) : std::vector<UInt32>{};
            // Sums the differences of the three colour bytes: 0x285050 and 0xC85050 are 200 - 40 =
            // 160 apart.
            auto distance = [](UInt32 a, UInt32 b) {
                int d = 0;
                for (int s = 0; s < 24; s += 8) d += std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF));
                return d;
            };
            int near_source = 0, changed = 0;
            // Only pixels that changed are weighed, each by whether it moved closer to the source.
            // Exact equality would be too strict, as a dab need not reach the full colour.
            for (size_t i = 0; i < now.size() && i < source.size(); ++i)
                if (now[i] != c.before[i])
                    ++changed, near_source += distance(now[i], source[i]) < distance(c.before[i], source[i]);
            say("Auto Clone: " + std::to_string(painted) + " pixels painted after " + std::to_string(c.polls) +
                " looks for a click, " + std::to_string(near_source * 100 / std::max(changed, 1)) +
                " % of them nearer the clone source's colours");
            // Fewer than 400 looks means the dabs stopped before the click was injected; 450 or
            // more means they ran on past it.
            need(c.polls >= kPollsBeforeClick, "the injected click did not end the dabs");
            need(c.polls < kPollsBeforeClick + 50, "the dabs went on long after the click");
            // For 360 by 240 pixels the area is 86400, so more than 4320 have to change.
            need(painted > area / 20, "Auto Clone painted too little");
            // Of 5000 changed pixels more than 4500 have to be nearer. With none changed, 0 > 0
            // fails as well.
            need(near_source > changed * 9 / 10, "the dabs did not take the clone source's colours");
            break;
        }
        case kReplayAuto:
        case kUndoAuto:
        case kUndoPlace:
            // Says what the playback noted, then empties the list so that a later undo step does
            // not repeat it.
            for (const std::string& s : c.looked) say(s);
            c.looked.clear();
            need(now == c.before, "the picture did not come back");
            // The replay is left out because its undo already happened in the callback, with no
            // after saved for it.
            if (step != kReplayAuto) need(differing(now, c.after) > 0, "undo changed nothing");
            break;
        case kPlace: {
            check_stop_driving(c.driver);
            // Put back before anything else paints, or later dabs would be recoloured and noted
            // too.
            install_place_elements_services(&c.real_place);
            ScreenPixels screen;
            int overlapped = 0, farther_shown = 0;
            // If the grab fails both totals stay 0, and the demand for at least four overlaps
            // turns that into a complaint.
            if (GrabScreen(&screen))
                far_to_near_on_screen(screen, doc, &overlapped, &farther_shown);
            say("Place Elements: " + std::to_string(c.placed.size()) + " dabs; " +
                std::to_string(overlapped) + " lie over a farther one, " +
                std::to_string(farther_shown) + " of them shown in a farther element's colour");
            // The run seeds its sphere from the clock, so how many elements overlap varies from
            // run to run (about 20 of 160 mostly, 8 seen once): a few are enough to show the order.
            need(overlapped >= 4, "too few elements overlap a farther one");
            need(farther_shown == 0, "a farther element covers a nearer one on the screen");
            c.answers = std::make_unique<DialogAnswerer>();
            const int painted = differing(now, c.before);
            const PlaceElementsSettings& s = place_elements_settings();
            say("Place Elements: the points slider showed " + std::to_string(c.slider_points) +
                " after the injected click");
            say("Place Elements: " + std::to_string(s.points) + " points, " + std::to_string(s.iterations) +
                " iterations, " + std::to_string(s.levels) + " levels; " + std::to_string(painted) +
                " pixels painted");
            need(c.place_shown, "the Place Elements dialog was not seen");
            need(
                c.slider_points == kPointsWanted && s.points == kPointsWanted && s.iterations == 30,
                "the dialog's slider and field were not taken");
            need(painted > area / 50, "Place Elements painted too little");
            // The recording is closed before its tokens are read back; the first half of each pair
            // is the token number.
            check_end_recording(c.recording, false);
            const std::vector<std::pair<short, short>> tokens = check_recorded_tokens(c.recording);
            bool recorded = false;
            for (const auto& t : tokens) recorded = recorded || t.first == kPlaceElementsToken;
            need(recorded, "no place_elements token was recorded");
            break;
        }
        case kShadow: {
            cruiser* made = cruiser::FromLink(doc->children.previous);
            // The kind is tested before the cast to a group, and the members are read only when
            // there is one.
            const bool grouped = made && made->kind == kCruiserGroup;
            auto* g = grouped ? static_cast<cruiser_group*>(made) : nullptr;
            cruiser* first = g ? cruiser::FromLink(g->children.next) : nullptr;
            cruiser* second = g ? cruiser::FromLink(g->children.previous) : nullptr;
            say("Create Drop Shadow: the top of the stack is " + std::string(grouped ? "the group \"" : "\"") +
                (made ? made->name.StrGet() : "") + "\"" +
                (first ? std::string(", beneath \"") + first->name.StrGet() + "\" then \"" + second->name.StrGet() + "\""
                       : std::string()));
            // The first member lies lowest, so the shadow must come first and the original disc,
            // the same object, last.
            need(grouped && second == c.square && first != c.square, "the shadow and the layer are not grouped");
            if (first && first != c.square) {
                const auto* sh = static_cast<layer*>(first);
                // 80 percent of 65535, rounded: (5242800 + 50) / 100 = 52428.
                need(sh->opacity == (80 * 65535 + 50) / 100, "the shadow's opacity is not the dialog's");
                // The offsets typed were 12 and 9, so the right and bottom edges must both lie
                // beyond the disc's.
                need(sh->bounds.right > c.square->bounds.right && sh->bounds.bottom > c.square->bounds.bottom,
                     "the shadow is not offset down and right");
            }
            need(doc->floating_picture == made, "the group is not the current layer");
            break;
        }
        case kMerge: {
            cruiser* made = cruiser::FromLink(doc->children.previous);
            say("Create Drop Shadow with Collapse: the top of the stack is a " +
                std::string(made && made->kind == kCruiserPicture ? "layer" : "group") + " named \"" +
                (made ? made->name.StrGet() : "") + "\"");
            // A plain layer on top is not enough: if it were still the disc, nothing would have
            // been merged.
            need(made && made->kind == kCruiserPicture && made != c.square, "the merge did not make one layer");
            need(!doc->floating_picture, "a layer is still current after the merge");
            break;
        }
        case kUndoShadow:
        case kUndoMerge:
            // Compared by pointer, because the following steps go on using c.square.
            need(cruiser::FromLink(doc->children.previous) == c.square, "the layer is not back at the top");
            break;
        case kRefuseGroup:
        case kGroupShadow: {
            // The menu pick's own answerer: what this step's command asked, the commit question
            // (a dialog of its own, with its don't-ask-again box) after the shadow's dialog.
            std::string question;
            const auto& asked = c.answers->asked();
            // Starts at 1 to leave out the first thing asked, the shadow's own dialog, so its text
            // cannot pass for the question.
            for (size_t i = 1; i < asked.size(); ++i)
                if (asked[i].kind == AskKind::Alert || asked[i].kind == AskKind::Dialog)
                    for (const std::string& l : asked[i].lines) question += l + " ";
            say("Create Drop Shadow on a group asked: " + question);
            need(question.find("Pair") != std::string::npos, "the group's commit question was not asked");
            if (step == kRefuseGroup) {
                const size_t layers = c.group ? count_kind(c.group, kCruiserPicture) : 0;
                bool reference = false;
                // The cast gives null for a member that is no layer; a nonzero ref_kind marks the
                // one still held as a reference.
                for (queue* q = c.group ? c.group->children.next : nullptr; q && q != &c.group->children; q = q->next)
                    if (auto* l = dynamic_cast<layer*>(cruiser::FromLink(q))) reference = reference || l->ref_kind != 0;
                say(std::string("Create Drop Shadow on a group, refused: ") + std::to_string(layers) + " layers, " +
                    (reference ? "the reference layer kept" : "no reference layer"));
                need(layers == 2 && reference && count_kind(c.group, kCruiserGroup) == 0,
                     "the refused command changed the group");
                break;
            }
            const size_t groups = c.group ? count_kind(c.group, kCruiserGroup) : 0;
            say("Create Drop Shadow on a group: " + std::to_string(groups) + " groups inside it, " +
                std::to_string(c.group ? countqueue(&c.group->children) : 0) + " members; the current layer is \"" +
                (doc->floating_picture ? doc->floating_picture->name.StrGet() : "") + "\"");
            // Each layer shadowed gets a group of its own inside the outer one, so two layers give
            // two inner groups.
            need(groups == 2, "the group's two layers did not each get a shadow");
            break;
        }
        case kUndoGroup: {
            const size_t layers = c.group ? count_kind(c.group, kCruiserPicture) : 0;
            need(layers == 2 && count_kind(c.group, kCruiserGroup) == 0, "the group's layers are not back");
            break;
        }
        default: break;
    }
    // Taken after the judging, at every step and also when complaints were found, so that the
    // picture can be looked at beside them.
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    // brush is null until the services were read at kAuto. The test keeps a check that ends
    // earlier from installing an empty table.
    if (gCheck->real.brush) install_auto_clone_services(&gCheck->real);
    check_finish(*gCheck, "element effects");
}

const CheckSteps kSteps{"element effects", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_element_effects_check(const std::string& folder) {
    // Static, so that it outlives this call: at_wait comes back to it from later waits. gCheck is
    // set before check_begin for the same reason.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Having no complaint is not enough; the last step must have been passed too. False as well when
// the check was never started.
bool element_effects_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
