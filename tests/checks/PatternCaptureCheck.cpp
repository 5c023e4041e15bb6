/*
 * Takes a pattern and a portfolio item through capture, recording, removal and playback, to see
 * whether a self-contained recording brings both back. The first check does all of this in one
 * run; the one in namespace fresh plays the kept recording in another run and compares the pixels
 * by hash. In each, check_steps_wait calls run to act and unseen to judge, over the state behind
 * gCheck or gFresh. Recorded.txt and Recorded.rsrc carry the first check's result to the second,
 * so the first has to be finished before the second starts.
 */
#include "platform/core/PascalStrings.h"
#include "tests/checks/PatternCaptureCheck.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/table/CommandTable.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionCommands.h"
#include "effects/frame/EffectFrame.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/ImagePortfolio.h"
#include "materials/PatternBodies.h"
#include "materials/PatternCapture.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "materials/PortfolioScripts.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "scripts/sessions/RecordingSession.h"
#include "palettes/panels/LayerAttributes.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order matters: kCancel tests the type and offset left by kCapture, kRecord picks the pattern
// captured there, and kPlayBack plays what kRecord took. The values also index kSaid.
enum { kNew, kSelect, kCapture, kCancel, kRecord, kPlayBack, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a rectangle selection was made over painted stripes",
    "Capture Pattern showed its dialog with the tiled preview, a click on Horizontal Shift redrew it, OK added the pattern",
    "a second Capture Pattern, Rectangular clicked and then Cancel, kept the type and added nothing",
    "a self-contained recording picked the pattern and placed a portfolio item",
    "played after both items were removed, the recording recreated them and the placed layer",
};

constexpr const char* kPatternName = "Check Stripes";
constexpr const char* kItemName = "Check Leaf";
constexpr short kLeafHeight = 12, kLeafWidth = 16;
constexpr Point kPlaceAt{30, 40};  // v, h

struct Check : CheckProgress {
    CheckDialogDriver driver;
    // Notes and faults from code that runs inside a step or the open dialog. unseen says them and
    // empties both lists, so they appear once, at the step where they arose.
    std::vector<std::string> seen, faults;
    std::vector<UInt32> preview_plain, preview_shifted;
    bool preview_tiled = false, cancelling = false;
    // The user library's count before the cancelled capture, compared with the count after it.
    SInt32 items_before = 0;
    CheckRecording recording;
    std::vector<std::pair<short, short>> tokens;
    int played = 0;
};
Check* gCheck = nullptr;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }
// A Pascal string: its length byte, then its characters.
std::vector<UInt8> P(const char* s) {
    // The returned vector owns the bytes, so P(name).data() holds for the call it is written in
    // and must not be stored. "Check Leaf" becomes 11 bytes, the first of them 10.
    Str255 p;
    CopyCStringToPascal(s, p, sizeof p);
    return std::vector<UInt8>(p, p + 1 + p[0]);
}
void fault(const std::string& what) { gCheck->faults.push_back(what); }

// The document's stripes: colour by column, so that a shift of the tiles shows.
UInt32 stripe(short x, short y) { return 0xFF000000u | UInt32((x * 37) & 0xFF) << 16 | UInt32((y * 11) & 0xFF) << 8 | 0x40; }
// With x up to 15 and y up to 11 the products reach 225 and 220 and stay inside their bytes. No
// two of the 192 pixels are alike, so an item that lands one pixel off does not match.
UInt32 leaf(short x, short y) { return 0xFF000000u | UInt32(x * 15) << 16 | UInt32(y * 20) << 8 | 0x80; }

// Rect takes top, left, bottom, right: a document 480 high and 640 wide gives 20, 30, 180, 190.
// kSelect selects this rectangle and drive_dialog works out the preview's tile height from it, so
// both have to use this function.
Rect selection_of(canvas* doc) { return Rect{20, 30, short(20 + doc->height / 3), short(30 + doc->width / 4)}; }

// The part of r that is on the screen, row by row. A failed grab gives an empty vector, and a box
// partly off the screen gives fewer pixels than its size, which repeats notices.
std::vector<UInt32> screen_box(const Rect& r) {
    std::vector<UInt32> out;
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return out;
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, screen.height); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, screen.width); ++h) out.push_back(screen.at(h, v));
    return out;
}

// The preview repeats: some row of it shows again a reduced-copy height further down.
bool repeats(const std::vector<UInt32>& box, const Rect& r, short period) {
    // Compares each row with the one period rows below it, leaving out 4 pixels at the sides, top
    // and bottom; nine rows in ten must agree. In a box 100 high with period 30, v runs from 4 to
    // 65, which is 62 rows, and 56 have to match.
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A clipped box may have shorter rows than w, so it is refused instead of being compared out
    // of step.
    if (int(box.size()) != w * h || h <= period) return false;
    int same = 0, rows = 0;
    for (int v = 4; v + period < h - 4; ++v, ++rows)
        same += std::equal(box.begin() + v * w + 4, box.begin() + v * w + w - 4, box.begin() + (v + period) * w + 4);
    return rows > 0 && same * 10 >= rows * 9;
}

// Called by the driver with a stage number while the dialog is open. A stage ends in a click and
// the next one looks at what the click did, so the comparison with the first preview has to wait
// for stage 1.
void drive_dialog(DialogRef d, int stage) {
    Check& c = *gCheck;
    const Rect preview = check_dialog_item_box(d, kCapturePreviewItem);
    if (c.cancelling) {
        // The cancelled round first clicks another type, then item 2, Cancel. Without that first
        // click a kept type would show nothing.
        check_click(check_dialog_item_centre(d, stage == 0 ? kCaptureFirstTypeItem : 2));
        return;
    }
    switch (stage) {
        case 0: {
            GrabScreenToPNG(c.folder + "/capture-open.png");
            c.preview_plain = screen_box(preview);
            short sw = 0, sh = 0;
            const Rect s = selection_of(canvas::main_buffer);
            // The height of the reduced copy is the distance at which the preview's rows should
            // come again.
            preview_copy_size(short(s.right - s.left), short(s.bottom - s.top), &sw, &sh);
            c.preview_tiled = repeats(c.preview_plain, preview, sh);
            c.seen.push_back(std::string("the dialog's preview ") + (c.preview_tiled ? "repeats" : "does not repeat") +
                             " every " + std::to_string(sh) + " rows; the dialog shows " + check_shown_texts(d));
            // The item after the first type is Horizontal Shift, which kCapture later expects as
            // the pattern's type.
            check_click(check_dialog_item_centre(d, kCaptureFirstTypeItem + 1));
            break;
        }
        case 1: {
            c.preview_shifted = screen_box(preview);
            GrabScreenToPNG(c.folder + "/capture-shifted.png");
            // An empty grab would also differ from the first preview, so it is ruled out before
            // the comparison.
            const bool redrawn = !c.preview_shifted.empty() && c.preview_shifted != c.preview_plain;
            c.seen.push_back(std::string("after the click the preview ") + (redrawn ? "was redrawn" : "stayed"));
            if (!redrawn) fault("the type's click did not redraw the preview");
            // The name has to be in place before item 1, OK, is clicked; later steps find the
            // pattern by it.
            effect_set_item_text(d, kCaptureNameItem, kPatternName);
            check_click(check_dialog_item_centre(d, 1));
            break;
        }
        default: break;
    }
}

// The two bodies that carry the items and the two tokens that use them. The same test filters the
// playback in kPlayBack and the list of tokens said in kRecord.
bool wanted(short token) {
    return token == kPatternBodyToken || token == kPatternChangeToken || token == kFloaterBodyToken ||
           token == kPortfolioPlaceToken;
}

// A null port counts as not holding the item. The lookup needs somewhere to put its result, but
// only whether it succeeds is used.
bool holds(portfolio_port* port, const char* name) {
    attr_pointer at;
    return port && lookup_FLOT_resource(port, P(name).data(), &at);
}

// The placed layer's pixels over the item's rectangle at the place point; empty without one.
std::vector<UInt32> placed_pixels(canvas* doc) {
    // No document, no floating picture, or one that is not a layer all end as null here, and the
    // loops then do not start.
    auto* l = dynamic_cast<layer*>(doc ? doc->floating_picture : nullptr);
    std::vector<UInt32> out;
    for (short y = 0; l && y < kLeafHeight; ++y)
        for (short x = 0; x < kLeafWidth; ++x) {
            UInt32 v = 0;
            // Document coordinates less the layer's origin: with the origin at v 30, h 40 the
            // first read is at (0, 0).
            RIP_pb_get(l->pd, short(kPlaceAt.v + y - l->origin_v), short(kPlaceAt.h + x - l->origin_h), 1, &v);
            out.push_back(v);
        }
    return out;
}

void say_placed(const cruiser* placed) {
    if (placed)
        check_say("  the current layer lies at " + std::to_string(placed->bounds.left) + ", " +
                  std::to_string(placed->bounds.top) + " over " + std::to_string(placed->bounds.right - placed->bounds.left) +
                  " x " + std::to_string(placed->bounds.bottom - placed->bounds.top));
}

int leaf_pixels_right(const std::vector<UInt32>& px) {
    int right = 0;
    // The index unfolds into column and row: 35 is x 3, y 2. Tolerance 0 asks for the exact
    // colour. An empty vector gives 0, so a missing layer cannot reach the 192 wanted.
    for (size_t i = 0; i < px.size(); ++i) right += check_near(px[i], leaf(short(i % kLeafWidth), short(i / kLeafWidth)), 0);
    return right;
}

// FNV-1a over the pixels' bytes, taken low byte first by shifts, so the value does not depend on
// the machine's byte order and can be compared in another run. An empty vector still gives a
// value, the start value.
UInt32 pixels_hash(const std::vector<UInt32>& px) {
    UInt32 h = 2166136261u;
    for (UInt32 v : px)
        for (int b = 0; b < 4; ++b) h = (h ^ ((v >> (8 * b)) & 0xFF)) * 16777619u;
    return h;
}

// What a later run in a fresh home plays and compares with, kept beside the recording: the
// recording's id and the hash of the pixels the placing gave.
constexpr const char* kKeptName = "Recorded.txt";

void store_leaf() {
    portfolio_port* port = current_image_portfolio();
    // A missing portfolio and a picture that could not be made both leave l null and are reported
    // by the same fault.
    layer* l = port ? make_picture_scrap(kLeafHeight, kLeafWidth, 0xFF000000) : nullptr;
    if (!l) return fault("no portfolio to store an item in");
    l->bounds = Rect{0, 0, kLeafHeight, kLeafWidth};
    for (short y = 0; y < kLeafHeight; ++y)
        for (short x = 0; x < kLeafWidth; ++x) {
            const UInt32 v = leaf(x, y);
            RIP_pb_put(l->pd, y, x, 1, &v);
        }
    attr_pointer at;
    save_floating_item(port, l, P(kItemName).data(), true, 0, 0, &at);
    // The picture still belongs to this function after the save, so it is released here whether or
    // not the item was stored.
    dispose_cruiser(l);
    if (at.null()) fault("the portfolio item was not stored");
}

void run(canvas* doc, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kSelect: {
            for (short y = 0; y < doc->height; ++y)
                for (short x = 0; x < doc->width; ++x) {
                    const UInt32 v = stripe(x, y);
                    RIP_pb_put(doc->pd, y, x, 1, &v);
                }
            // The pixels were put straight into the buffer, so the document has to be told of the
            // change.
            doc->Invalidate();
            if (!make_rect_selection(doc, selection_of(doc), 0, false)) fault("no rectangle selection");
            // Stored now so that kRecord finds the item in the portfolio by its name.
            store_leaf();
            break;
        }
        case kCapture:
        case kCancel:
            // Both steps open the same dialog; this flag chooses what drive_dialog does in it.
            c.cancelling = step == kCancel;
            if (c.cancelling)
                if (portfolio_folder* user = pattern_folders().GetUserPortfolioFolder())
                    c.items_before = user->GetCurrentPort()->header.items;
            c.driver.dialog = effect_dialog;
            c.driver.stage = drive_dialog;
            c.driver.stuck = [] { fault("the dialog's stages did not finish"); };
            // The driver has to be in place before the command, because the dialog is answered
            // while execute_command is still running. It is stopped once the command has come
            // back.
            check_start_driving(c.driver, c.answers);
            // The offset kept from an earlier capture, so that a shifted type shows.
            if (!c.cancelling) cp_half_drop_offset = 0.5;
            execute_command("MenuPatternPal|Capture_Pattern", CMDParams(0, 0, true));
            check_stop_driving(c.driver);
            break;
        case kRecord:
            // Set before the recording starts and cleared after it ends. The recording has to
            // carry the items' bodies and not just their names, or kPlayBack could not bring them
            // back after their removal.
            script_fully_self_contained = true;
            if (!check_start_recording(c.recording, c.folder)) fault("the recording did not start");
            if (!goto_pattern_by_key(P(kPatternName).data())) fault("the captured pattern could not be picked");
            set_portfolio(kNullAttr, P(kItemName).data());
            if (!place_portfolio_item(kPlaceAt, P(kItemName).data(), kNullAttr)) fault("the portfolio item was not placed");
            check_end_recording(c.recording, false);
            script_fully_self_contained = false;
            c.tokens = check_recorded_tokens(c.recording);
            // The hash is taken from the layer just placed, before kPlayBack removes it. The id
            // and the hash are read back in this order by the run in a fresh home.
            std::ofstream(c.folder + "/" + kKeptName) << c.recording.recorded << ' ' << pixels_hash(placed_pixels(doc)) << '\n';
            break;
        case kPlayBack: {
            // Both items go, as in a home that never had them, and the placed layer with its document.
            if (portfolio_folder* user = pattern_folders().GetUserPortfolioFolder())
                delete_data_portfolio_item(user->GetCurrentPort(), P(kPatternName).data());
            delete_data_portfolio_item(current_image_portfolio(), P(kItemName).data());
            // The selector and the portfolio are brought up to date with the removals before the
            // playback starts.
            update_pattern_selector();
            redo_portfolio();
            if (doc->floating_picture) {
                cruiser* placed = doc->floating_picture;
                // The document lets go of the layer, the layer leaves its queue, and only then is
                // it released; released sooner, it would leave the document or the queue pointing
                // at freed memory.
                set_floating_picture(doc, nullptr);
                remqueue(&placed->link);
                dispose_cruiser(placed);
            }
            c.played = 0;
            // Counts the tokens reported as played. The lambda captures nothing and reaches the
            // count through gCheck.
            check_play_recording(c.recording, wanted, [](short, bool played) { gCheck->played += played; });
            // Written out, for the run in a fresh home to play.
            check_end_recording(c.recording, true);
            break;
        }
        default: break;
    }
}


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
    portfolio_folder* user = pattern_folders().GetUserPortfolioFolder();
    portfolio_port* user_port = user ? user->GetCurrentPort() : nullptr;
    switch (step) {
        case kNew: need(doc != nullptr, "a document"); break;
        case kCapture: {
            CPatternSelector* s = CPatternSelector::getInstance();
            // GetKey is asked only for an index below the cell count. Otherwise the name stays
            // empty and the comparison with kPatternName fails.
            const std::string selected = s && s->GetSelectedIndex() < s->GetCellCount() ? text_of(s->GetKey(s->GetSelectedIndex())) : "";
            picture* p = GetCurrentPatternFromLibrary();
            check_say("  the user library " + std::string(holds(user_port, kPatternName) ? "holds" : "lacks") + " \"" +
                      kPatternName + "\"; the selector's current item is \"" + selected + "\"; the current pattern is \"" +
                      text_of(GetCurrentPatternName()) + "\"" +
                      (p ? " of type " + std::to_string(p->pattern_type) + " shifted " + std::to_string(p->pattern_shift) : ""));
            need(!c.preview_plain.empty() && c.preview_tiled, "the tiled preview in the dialog");
            need(holds(user_port, kPatternName), "the captured pattern in the user library");
            // The selector's cell and the current pattern's name are read separately, so a
            // selector that was not updated after the capture fails here.
            need(selected == kPatternName && text_of(GetCurrentPatternName()) == kPatternName, "the selector lists it as current");
            need(p && p->pattern_type == kPatternHorizontalShift, "the chosen type kept");
            break;
        }
        case kCancel:
            check_say("  after Cancel the type is " + std::to_string(cp_wrap_around_type) + " and the offset " +
                      std::to_string(cp_half_drop_offset) + "; the user library holds " +
                      std::to_string(user_port ? user_port->header.items : 0) + " items");
            // Rectangular was clicked before Cancel, so finding the first capture's type shows
            // that the click was dropped. 0.5 has an exact binary form, so == can be used.
            need(cp_wrap_around_type == kPatternHorizontalShift && cp_half_drop_offset == 0.5, "the type and offset kept");
            need(user_port && user_port->header.items == c.items_before, "nothing added");
            need(effect_dialog() == nullptr, "the dialog closed");
            break;
        case kRecord: {
            std::string names;
            bool body = false, change = false, floater = false, place = false;
            // Tests that the four tokens are present, not their order or number. names lists the
            // wanted ones as they were recorded.
            for (const auto& t : c.tokens) {
                body |= t.first == kPatternBodyToken;
                change |= t.first == kPatternChangeToken;
                floater |= t.first == kFloaterBodyToken;
                place |= t.first == kPortfolioPlaceToken;
                if (wanted(t.first)) names += (names.empty() ? "" : ", ") + std::to_string(t.first);
            }
            check_say("  the recording holds tokens " + names);
            need(body && change, "the pattern's body and change recorded");
            need(floater && place, "the portfolio item's body and placing recorded");
            break;
        }
        case kPlayBack: {
            cruiser* placed = doc ? doc->floating_picture : nullptr;
            auto* l = dynamic_cast<layer*>(placed);
            const int right = leaf_pixels_right(placed_pixels(doc));
            say_placed(placed);
            check_say("  " + std::to_string(c.played) + " tokens played; the pattern is " +
                      (holds(user_port, kPatternName) ? "back" : "missing") + ", the portfolio item " +
                      (holds(current_image_portfolio(), kItemName) ? "back" : "missing") + "; " + std::to_string(right) +
                      " of the placed layer's " + std::to_string(kLeafHeight * kLeafWidth) + " pixels are the item's");
            need(holds(user_port, kPatternName), "the pattern recreated");
            need(holds(current_image_portfolio(), kItemName), "the portfolio item recreated");
            need(text_of(GetCurrentPatternName()) == kPatternName, "the pattern current again");
            need(l && right == kLeafHeight * kLeafWidth, "the placed layer with the item's pixels");
            // What the Layers panel's Opacity shows for the layer the script placed.
            const long shown = long(floater_opacity);
            // Full opacity is 0xFFFF. Adding 0x7FFF rounds to the nearest percent: 0xFFFF gives
            // 100 and 0x8000 gives 50.
            check_say("  the Layers panel shows the placed layer at " + std::to_string((shown * 100 + 0x7FFF) / 0xFFFF) +
                      " % opacity");
            // The layer's own opacity and the panel's are both tested, so a panel still showing
            // another layer's value fails.
            need(l && l->opacity == 0xFFFF && shown == 0xFFFF, "the placed layer fully opaque in the Layers panel");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "pattern capture"); }

const CheckSteps kSteps{"capture", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

// The run in a fresh home: the kept recording played through the script playback.
namespace fresh {

// Names declared in this namespace, such as Check, run, unseen and kSteps, hide those of the first
// check. The constants and helpers, such as kPatternName, holds and placed_pixels, are still the
// outer ones.
enum { kNew, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document in a home without the captured pattern or the portfolio item",
    "the kept self-contained recording, played as a script, recreated the pattern, the portfolio item and the placed layer",
};

struct Check : CheckProgress {
    std::string kept;  // the first run's folder, holding the recording
    // Stays at -1 when there is no Recorded.txt to read, and then nothing is played.
    short id = -1;
    UInt32 hash = 0;
    bool absent = false, played = false;
};
Check* gFresh = nullptr;

// The recording copied into this run's folder and played from there, so that the kept one
// stays as recorded.
bool play_kept() {
    Check& c = *gFresh;
    const std::string path = c.folder + "/Played.rsrc";
    std::error_code ec;
    // Given an error code, copy_file reports a failure there instead of throwing, and a copy from
    // an earlier run is overwritten.
    std::filesystem::copy_file(c.kept + "/Recorded.rsrc", path, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec && check_play_script_file(path, c.id);
}

void run(canvas*, int step) {
    Check& c = *gFresh;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kPlay: {
            portfolio_folder* user = pattern_folders().GetUserPortfolioFolder();
            // Taken before the playback, which puts both items in place. The folder and the
            // portfolio are tested by themselves because holds is also false for a null port, and
            // a missing portfolio would pass for a missing item.
            c.absent = user && !holds(user->GetCurrentPort(), kPatternName) && current_image_portfolio() &&
                       !holds(current_image_portfolio(), kItemName);
            std::ifstream(c.kept + "/" + kKeptName) >> c.id >> c.hash;
            c.played = c.id >= 0 && play_kept();
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gFresh;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    if (step == kNew) need(doc != nullptr, "a document");
    if (step == kPlay) {
        portfolio_folder* user = pattern_folders().GetUserPortfolioFolder();
        portfolio_port* user_port = user ? user->GetCurrentPort() : nullptr;
        const std::vector<UInt32> px = placed_pixels(doc);
        const int right = leaf_pixels_right(px);
        say_placed(doc ? doc->floating_picture : nullptr);
        check_say(std::string("  before playing the home ") + (c.absent ? "lacked" : "did not lack") +
                  " both items; the script " + (c.played ? "played" : "did not play") + "; the pattern is " +
                  (holds(user_port, kPatternName) ? "there" : "missing") + " and current is \"" +
                  text_of(GetCurrentPatternName()) + "\", the portfolio item " +
                  (holds(current_image_portfolio(), kItemName) ? "there" : "missing") + "; " + std::to_string(right) +
                  " of the placed layer's " + std::to_string(kLeafHeight * kLeafWidth) + " pixels are the item's, " +
                  (!px.empty() && pixels_hash(px) == c.hash ? "as" : "unlike") + " the first run's");
        need(c.absent, "a home without the items");
        need(c.played, "the recording played");
        need(holds(user_port, kPatternName), "the pattern recreated in the user library");
        need(holds(current_image_portfolio(), kItemName), "the portfolio item recreated");
        need(text_of(GetCurrentPatternName()) == kPatternName, "the pattern current");
        // The count compares the layer with the item's formula and the hash compares it with the
        // first run's layer, so both have to agree.
        need(right == kLeafHeight * kLeafWidth && pixels_hash(px) == c.hash, "the placed layer with the item's pixels");
    }
    return out;
}

void finish() { check_finish(*gFresh, "pattern capture in a fresh home"); }

const CheckSteps kSteps{"played", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gFresh, kSteps); }

}  // namespace fresh

}  // namespace

// The record is static because later waits use it through gCheck, which is set before check_begin
// is given at_wait.
void start_pattern_capture_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool pattern_capture_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }

void start_pattern_capture_played_check(const std::string& kept) {
    static fresh::Check check;
    fresh::gFresh = &check;
    // kept is the first check's folder, where run finds the recording. This check's own files go
    // to its subfolder played, apart from those of the first.
    check.kept = kept;
    check_begin(check, kept + "/played", fresh::at_wait);
}

bool pattern_capture_played_check_passed() {
    // Asks about gFresh alone, so the first check's result has no part in this answer.
    return fresh::gFresh && fresh::gFresh->passed && fresh::gFresh->step == fresh::kStepCount;
}
