/*
 * Drives the running program through seven steps and judges what each one left behind. The start
 * function hands at_wait to check_begin, and each wait passes kSteps, with run for acting and
 * unseen for judging, to check_steps_wait. The two share the one Check behind gCheck: run leaves
 * counts, copies and pixels there, and unseen compares them and returns what failed as text. The
 * order of the steps matters, since later ones are measured against the brush, the stroke and the
 * listener that earlier ones set up.
 */
#include "tests/checks/BrushCreatorCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/creator/BrushEngines.h"
#include "BrushLab/creator/StrokePreview.h"
#include "BrushLab/tracker/BrushTracker.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WetLayerStack.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "commands/table/CommandTable.h"
#include "framework/controls/DrawerBrushes.h"
#include "palettes/classic/PaletteToolTips.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values index kSaid and select the cases of run and unseen, so a new step needs its place in
// all of them. kSecond needs the count that kStroke left, and kPreview must stand between them for
// the comparison to mean anything.
enum { kNew, kChoose, kStroke, kPreview, kSecond, kTracker, kWatercolour, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "choosing the second variant of the drawer's category made it the brush and the Brush Creator's controller told its listener",
    "a pen stroke painted the upper band with the brush",
    "blended and randomised variants made current inside a preview scope told nobody and left the user's variant current after it",
    "the same pen stroke painted the lower band as the first did the upper",
    "picking the first recent brush made it current through the controller, which told its listener",
    "stroke previews of the user's brush and of a watercolour variant (on a watercolour layer of its own) played over the tracker's checkerboard while the open document's pixels and undo stayed as they were",
};

// Counts the controller's current-brush messages and ignores the others. The count runs on from
// step to step, so a step that wants its own messages takes a difference or sets it back to zero.
class Listener : public BLListener {
public:
    void listenToMessage(int message, void*) override {
        if (message == kBLMsgCurrentBrushChanged) ++heard;
    }
    int heard = 0;
};

// What run gathers for unseen to judge, kept between waits.
struct Check : CheckProgress {
    Listener listener;
    BrushDefinition user;
    // The larger of the two radii that were current inside the scope.
    float radius_inside = 0.0f;
    bool changed_inside = false;
    // Starts at -1 so that a scope that was not run cannot pass for one that sent no message.
    int heard_inside = -1;
    long upper = 0, lower = 0;
    bool chosen = false, played = false;
    std::string undo_before, undo_after;
    unsigned long long sum_before = 0, sum_after = 0;
    int layers_before = 0, layers_after = 0;
    // Pixel copies, which outlive the StrokePreview objects they come from.
    std::vector<UInt32> preview, plain;
    bool plain_played = false;
    bool preview_wet = false;
};
// Null until the check starts; the functions below that use it, except the passed query, expect it
// to be set.
Check* gCheck = nullptr;

// Where the strokes go, as fractions of the document.
constexpr double kLeft = 0.3, kRight = 0.7, kUpper = 0.3, kLower = 0.7, kBand = 0.15;

// The pixels of a band around a row that are not the paper's colour.
long painted_in(canvas* doc, double row) {
    // The paper's colour is read near the top left corner, well outside both strokes, so that
    // corner must stay unpainted.
    const UInt32 paper = check_canvas_pixel(doc, 1, 1);
    long n = 0;
    // With kBand at 0.15 the upper band covers 0.15 to 0.45 of the height and the lower 0.55 to
    // 0.85, so neither stroke is counted in the other's band.
    for (int y = check_row(doc, row - kBand); y <= check_row(doc, row + kBand); ++y)
        for (int x = check_column(doc, kLeft - 0.1); x <= check_column(doc, kRight + 0.1); ++x)
            n += !check_near(check_canvas_pixel(doc, x, y), paper, 24);
    return n;
}

// The radius is compared besides ==, so that a variant left with another radius fails whichever
// fields == looks at.
bool same_variant(const BrushDefinition& a, const BrushDefinition& b) {
    return a == b && a.radius == b.radius;
}

// Makes a randomised and then a half-blended variant current inside a BLStBrushState. The inner
// block closes the scope before the messages are counted, so one sent while the state is put back
// counts as well.
void preview_scope() {
    auto& controller = BLBrushController::instance();
    // Copied before the scope opens, as the measure for the variant found after it.
    gCheck->user = bdef;
    const int before = gCheck->listener.heard;
    {
        BLStBrushState scope;
        RandomizerEngine randomizer(bdef, 8, 0.5f);
        BrushDefinition varied;
        randomizer.DoRandomize(varied);
        // The last argument is the radius limit under test: 7 here and 14 for the blend below.
        // unseen holds the larger radius seen against 14.
        controller.setCurrentBrush(varied, false, 7.0f);
        gCheck->radius_inside = bdef.radius;
        // The transposer gets a copy, so gCheck->user stays as it was whatever the engine does
        // with its argument.
        BrushDefinition user = gCheck->user;
        TransposerEngine transposer(user, varied);
        BrushDefinition halfway;
        transposer.DoTranspose(0.5f, halfway);
        controller.setCurrentBrush(halfway, false, 14.0f);
        // Read while the blend is still current; after the block the user's variant should be back
        // and the two would match.
        gCheck->changed_inside = !same_variant(bdef, gCheck->user);
        gCheck->radius_inside = std::max(gCheck->radius_inside, bdef.radius);
    }
    // A difference and not a reset, because kChoose already had messages counted.
    gCheck->heard_inside = gCheck->listener.heard - before;
}

// Every pixel of the open document, folded.
unsigned long long document_sum(canvas* doc) {
    // Multiplying before each addition makes the order count: pixels 1 then 2 give 1000005, but 2
    // then 1 give 2000007. Overflow wraps, which is defined for unsigned types and harmless when
    // two sums are compared.
    unsigned long long sum = 0;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) sum = sum * 1000003ULL + check_canvas_pixel(doc, x, y);
    return sum;
}

// Taken before and after the preview, so that a layer left behind in the open document shows even
// if it changes no pixel.
int layer_count(canvas* doc) {
    int n = 0;
    CruiserIterator it(&doc->children, true, true);
    while (it.next_item()) ++n;
    return n;
}

// As the brush tracker's items show it: 135 x 24 over their checkerboard, the sample stroke 4 a
// tenth at a time.
void watercolour_preview(canvas* doc) {
    {
        // The user's own brush first: its stroke must show.
        StrokePreview plain(135, 24, 72.0f, 0xFFFFFFFF);
        plain.set_checkerboard(kPreviewCheckerLight, kPreviewCheckerDark, kPreviewCheckerSide);
        plain.set_stroke(4, nullptr, true, 1);
        // A tenth of the stroke, but at least 1: a stroke number of 45 gives 4, and 7 gives 1
        // where the division alone would give 0.
        plain.set_stroke_sample(short(std::max(1, plain.get_stroke_number() / 10)));
        plain.playback_stroke();
        gCheck->plain_played = plain.played();
        // Kept now, since the preview ends with this block.
        gCheck->plain = plain.get_pixmap();
    }
    // Chosen after the plain preview, which must show the user's brush, and before the first
    // readings, so that the choice itself does not count as a change to the document or its undo
    // item.
    gCheck->chosen = check_choose_shipped_variant("Watercolour", "Wash Round");
    gCheck->undo_before = check_undo_item();
    gCheck->sum_before = document_sum(doc);
    gCheck->layers_before = layer_count(doc);
    StrokePreview preview(135, 24, 72.0f, 0xFFFFFFFF);
    preview.set_checkerboard(kPreviewCheckerLight, kPreviewCheckerDark, kPreviewCheckerSide);
    preview.set_stroke(4, nullptr, true, 1);
    preview.set_stroke_sample(short(std::max(1, preview.get_stroke_number() / 10)));
    preview.playback_stroke();
    gCheck->played = preview.played();
    gCheck->preview = preview.get_pixmap();
    // False also when the preview has no canvas to look in.
    gCheck->preview_wet = preview.get_canvas() && find_layer_of_kind(preview.get_canvas(), kCruiserWatercolor);
    gCheck->undo_after = check_undo_item();
    gCheck->sum_after = document_sum(doc);
    gCheck->layers_after = layer_count(doc);
}

// Performs one step's action. Results that can be had at once go to gCheck; the rest is read from
// the document and the brush by unseen.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kChoose: {
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // Added before the variant is chosen, or its message would go unheard. finish takes it
            // off again.
            BLBrushController::instance().addListener(&gCheck->listener);
            const auto& d = Vexlo::Lumivar::Framework::drawer_brush_services();
            // Index 1 is the second variant here, while unseen expects variant_index to be 2: the
            // drawer's call counts from zero and the global from one.
            if (d.choose_variant) d.choose_variant(1);
            break;
        }
        case kStroke: check_pen_stroke(doc, check_column(doc, kLeft), check_column(doc, kRight), check_row(doc, kUpper)); break;
        case kPreview: preview_scope(); break;
        case kSecond: check_pen_stroke(doc, check_column(doc, kLeft), check_column(doc, kRight), check_row(doc, kLower)); break;
        case kTracker:
            // Set back to zero so that messages from the earlier steps cannot stand in for the
            // pick's own.
            gCheck->listener.heard = 0;
            if (BLTrackerBuddy** main = get_tracker_buddy("main"); main && *main) {
                // Another radius first, so that the pick shows.
                bdef.radius = 3.0f;
                (*main)->SetSelected(1);
            }
            break;
        case kWatercolour: watercolour_preview(doc); break;
        default: break;
    }
}

// Judges one step and returns the text of its unmet needs. A failed need does not end the case, so
// every later line must guard its own pointers and sizes.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kChoose:
            check_say("the controller's listener heard " + std::to_string(gCheck->listener.heard) + " change(s)");
            need(variant_index == 2, "the second variant is not the brush");
            need(gCheck->listener.heard >= 1, "the controller told nobody of the chosen variant");
            break;
        case kStroke: {
            // Kept in gCheck because kSecond compares the lower band with it.
            gCheck->upper = painted_in(doc, kUpper);
            BLTrackerBuddy** main = get_tracker_buddy("main");
            const unsigned long tracked = main && *main ? (*main)->Count() : 0;
            check_say("the stroke painted " + std::to_string(gCheck->upper) + " pixels; the recent brushes hold " +
                      std::to_string(tracked));
            need(gCheck->upper > 50, "the stroke painted nothing");
            need(tracked >= 1, "the stroke's brush is not among the recent brushes");
            break;
        }
        case kPreview:
            check_say("inside the scope the radius was at most " + std::to_string(gCheck->radius_inside) +
                      "; the listener heard " + std::to_string(gCheck->heard_inside) + " change(s)");
            need(gCheck->changed_inside, "the previews did not make another variant current");
            need(gCheck->radius_inside <= 14.0f, "a preview's radius was not limited");
            need(gCheck->heard_inside == 0, "a preview was told to the listener");
            need(same_variant(bdef, gCheck->user), "the user's variant did not come back");
            need(BLBrushController::instance().saveDepth() == 0, "the scope stayed open");
            break;
        case kSecond:
            gCheck->lower = painted_in(doc, kLower);
            check_say("the second stroke painted " + std::to_string(gCheck->lower) + " pixels against " +
                      std::to_string(gCheck->upper));
            // Allows a fifth of the first count either way: with 1000 pixels above, 800 to 1200
            // below pass and 1201 fails, as 201 * 5 is 1005. The floor of 50 keeps two empty bands
            // from matching.
            need(gCheck->lower > 50 && std::labs(gCheck->lower - gCheck->upper) * 5 <= gCheck->upper,
                 "the second stroke differs from the first");
            break;
        case kTracker: {
            BLTrackerBuddy** main = get_tracker_buddy("main");
            BLTrackerItem* item = main && *main ? (*main)->GetItem(1) : nullptr;
            check_say("the listener heard " + std::to_string(gCheck->listener.heard) + " change(s); the radius is " +
                      std::to_string(bdef.radius));
            need(item != nullptr, "the recent brushes are empty");
            // run set the radius to 3 just before the pick, so a match shows that the pick put the
            // item's own radius back, unless that item's radius is 3 as well.
            need(item && bdef.radius == item->getBrush().radius, "the picked brush is not current");
            need(gCheck->listener.heard >= 1, "the controller told nobody of the picked brush");
            break;
        }
        case kWatercolour: {
            // Counts the painted pixels and notes through crossed whether pure red occurs, the
            // colour of the cross that marks a stroke that did not finish.
            auto painted = [](const std::vector<UInt32>& pixels, bool& crossed) {
                for (UInt32 p : pixels) crossed |= p == 0xFF0000u;
                return check_preview_painted(pixels);
            };
            // The squares under the stroke, away from where it and a red cross would pass: the
            // first colour at the top left, the second one square to its right (exact, or, as
            // watercolour paper dyed with them renders it, darker).
            auto squares = [](const std::vector<UInt32>& pixels, bool exact) {
                auto at = [&](int x, int y) { return pixels[size_t(y) * 135 + size_t(x)]; };
                // Must come before the first call of at, which indexes without a check; (2, 5) is
                // element 5 * 135 + 2 = 677.
                if (pixels.size() != 135u * 24u) return false;
                const UInt32 light = at(2, 5), dark = at(2 + kPreviewCheckerSide, 5);
                if (exact) return light == kPreviewCheckerLight && dark == kPreviewCheckerDark;
                // The dark square need not match its colour, but its low byte must lie more than
                // 20 below the light one's: 0xCC against 0xFF passes, as 224 is less than 255.
                return check_near(light, kPreviewCheckerLight, 6) && (dark & 0xFF) + 20 < (light & 0xFF);
            };
            bool plain_crossed = false, crossed = false;
            const long plain = painted(gCheck->plain, plain_crossed);
            const long wet = painted(gCheck->preview, crossed);
            check_say("the user's brush previews " + std::to_string(plain) + " painted pixels of " +
                      std::to_string(gCheck->plain.size()) + "; the watercolour variant is " +
                      (gCheck->chosen ? "chosen" : "not chosen") + " and previews " + std::to_string(wet) +
                      " on a " + (gCheck->preview_wet ? "watercolour" : "plain") + " layer; the undo item reads \"" +
                      gCheck->undo_after + "\"; its squares show " +
                      (gCheck->preview.size() == 135u * 24u ? check_hex(gCheck->preview[5 * 135 + 2]) + " and " +
                                                                   check_hex(gCheck->preview[5 * 135 + 2 + kPreviewCheckerSide])
                                                             : std::string("nothing")));
            need(gCheck->plain.size() == 135u * 24u && gCheck->plain_played && !plain_crossed,
                 "the user's brush's preview did not finish");
            need(plain > 30, "the user's brush's preview shows no stroke");
            need(squares(gCheck->plain, true), "the user's brush's preview does not show the checkerboard");
            need(gCheck->chosen, "the watercolour variant was not chosen");
            need(gCheck->preview.size() == 135u * 24u, "the watercolour preview has no picture");
            need(gCheck->played && !crossed, "the watercolour preview's stroke did not finish");
            need(gCheck->preview_wet, "the watercolour preview did not paint on a watercolour layer");
            need(squares(gCheck->preview, false), "the watercolour preview does not show the checkerboard");
            // The dab output is chosen for the previewed brush, not left as the last stroke's.
            need(wet > 30, "the watercolour preview shows no stroke");
            // The layer count backs up the pixel sum, which would miss an empty layer.
            need(gCheck->sum_after == gCheck->sum_before && gCheck->layers_after == gCheck->layers_before,
                 "the open document changed");
            need(gCheck->undo_after == gCheck->undo_before, "the undo item changed");
            // The preview paints on a canvas of its own, so this shows that the document was made
            // current again.
            need(canvas::main_buffer == doc, "the open document is no longer current");
            ScreenPixels picture;
            picture.width = 135;
            picture.height = 24;
            picture.pixels = gCheck->plain;
            // The picture claims 135 by 24 pixels, so it is written only when the vector really
            // holds that many. The name drops the four characters of ".png": "a.png" becomes
            // "a-preview.png".
            if (picture.pixels.size() == 135u * 24u)
                WritePixelsPNG(picture, png.substr(0, png.size() - 4) + "-preview.png");
            picture.pixels = gCheck->preview;
            if (picture.pixels.size() == 135u * 24u)
                WritePixelsPNG(picture, png.substr(0, png.size() - 4) + "-watercolour.png");
            break;
        }
        default: break;
    }
    // Grabbed at every step, passed or failed; a grab that cannot be made or written fails the
    // step too.
    ScreenPixels s;
    if (!GrabScreen(&s) || !WritePixelsPNG(s, png)) need(false, "no screen grab");
    return out;
}

// Takes the listener off the controller first, so that no message reaches it once the check is
// over.
void finish() {
    BLBrushController::instance().removeListener(&gCheck->listener);
    check_finish("brush creator", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"brush-creator", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The Check is static because at_wait and the controller's listener list go on pointing into it
// after this returns. gCheck is set before check_begin gets at_wait, which dereferences it.
void start_brush_creator_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

// False before the start and while steps remain: passed alone is not enough, the last step must
// also be behind.
bool brush_creator_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
