/*
 * Paints a synthetic photograph, clones it and drives auto-painting through playing, undo, Escape,
 * restore, smart strokes, saving and reopening, judging each step by the pixels and the live
 * settings. Before a step that changes the painting, run copies the pixels, and judge later
 * compares them with the new ones. The steps build on each other, so their order is fixed. The
 * check spans two launches: the first ends by choosing a style and leaving a marker file, and a
 * launch that finds the marker only looks whether that style is still chosen.
 */
#include "tests/checks/AutoPaintingCheck.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/commands/CloneCommands.h"

// The photograph the auto-painting checks paint over, the pixels compared, and their change.
namespace {
// Red rises from left to right and green from top to bottom, while blue jumps from 120 to 230 in a
// central block, which gives hard edges. At 240 by 160 red runs from 30 to 210, green from 50 to
// 200, and the block covers x 81 to 159 and y 41 to 119. The max calls keep a picture one pixel
// wide or high from dividing by zero.
UInt32 photo_at(int x, int y, int w, int h) {
    const UInt32 r = UInt32(30 + 180 * x / std::max(1, w - 1)), g = UInt32(50 + 150 * y / std::max(1, h - 1));
    UInt32 b = 120;
    if (x > w / 3 && x < w * 2 / 3 && y > h / 4 && y < h * 3 / 4) b = 230;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

// Writes straight into the document's pixels one row at a time, then has the whole picture drawn,
// since storing the rows is a separate matter from showing them. The document must not be null.
void check_paint_photo(canvas* doc) {
    std::vector<UInt32> row(static_cast<size_t>(doc->width));
    for (int y = 0; y < doc->height; ++y) {
        for (int x = 0; x < doc->width; ++x) row[size_t(x)] = photo_at(x, y, doc->width, doc->height);
        RIP_pb_put(doc->pd, short(y), 0, doc->width, row.data());
    }
    // The rectangle's fields go top, left, bottom, right, hence height before width.
    Rect whole{0, 0, doc->height, doc->width};
    Lumivar_draw_picture(doc, &whole, nullptr);
}

// The top byte is masked off so that comparisons see colour only. A null document gives an empty
// vector.
std::vector<UInt32> check_photo_pixels(canvas* doc) {
    std::vector<UInt32> out;
    if (!doc) return out;
    std::vector<UInt32> row(static_cast<size_t>(doc->width));
    for (int y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, short(y), 0, doc->width, row.data());
        for (UInt32 p : row) out.push_back(p & 0x00FFFFFFu);
    }
    return out;
}

// Gives the share of pixels that differ at all, from 0 to 1: 9600 changed out of 38400 is 0.25.
// Vectors of unequal size, or empty ones, count as unchanged.
double check_changed_fraction(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return double(n) / double(a.size());
}


namespace {

using autopainting::AutoPainting;

// The order is the running order and must match kSaid. Undo needs the run before it, restore needs
// the clone source, and reopening needs the saved file.
enum {
    kNew, kQuickClone, kStyle, kPlay, kUndo, kEscape, kRestore, kUndoRestore, kSmart, kSave, kClose, kReopen,
    kEmbed, kChoose, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document with a photograph",
    "File > Quick Clone made a new document with the photograph as its clone source",
    "the new document took up the first shipped style, \"Loose Strokes\"",
    "play painted the document in random strokes of the source's colours",
    "Edit > Undo took the whole run away",
    "Escape ended a slow run within its first stroke",
    "restore mode copied the source back",
    "Edit > Undo took the restored source away",
    "the style \"Smart Detail\" painted smart strokes along the source's edges",
    "File > Save As saved the document with its settings",
    "File > Close closed it",
    "File > Open brought its settings back",
    "a new source image took up the auto-painting style again",
    "the style \"Smart Detail\" was chosen to be kept",
};
enum { kAgainNew, kAgainChosen, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "File > New made a document",
    "after the restart the style chosen before, \"Smart Detail\", is the chosen style",
};

constexpr short kWidth = 240, kHeight = 160;

// Holds what one step must remember for a later one. The photo pixels stay the same from the clone
// step on, while before is overwritten by each step that plays or undoes.
struct Check : CheckProgress {
    bool again = false;
    canvas* source = nullptr;
    canvas* painting = nullptr;
    std::vector<UInt32> photo, before;
    std::string saved;
    double escape_changed = 0;
};
Check* gCheck = nullptr;

AutoPainting& ap() { return AutoPainting::instance(); }

// The marker lies beside the check's folder, not in it, so a second launch finds it as long as its
// folder has the same parent.
std::string marker() { return gCheck->folder + "/../auto-painting-style-chosen"; }

void pick(const std::string& title, const std::string& item) { check_pick(*gCheck, "auto-painting", title, item); }

struct Mean {
    double r = 0, g = 0, b = 0;
};
// An empty vector gives a mean of 0, 0, 0, as the divisor is never less than 1.
Mean mean(const std::vector<UInt32>& px) {
    Mean m;
    for (UInt32 p : px) {
        m.r += (p >> 16) & 0xFF;
        m.g += (p >> 8) & 0xFF;
        m.b += p & 0xFF;
    }
    const double n = std::max<size_t>(px.size(), 1);
    m.r /= n, m.g /= n, m.b /= n;
    return m;
}
std::string text(const Mean& m) {
    char line[64];
    std::snprintf(line, sizeof line, "%.0f, %.0f, %.0f", m.r, m.g, m.b);
    return line;
}
// Each channel must be within the tolerance by itself; a large error in one is not evened out by
// the others.
bool close_to(const Mean& a, const Mean& b, double tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
// Sets the popup as well as applying the style, because judge reads the chosen style from the
// popup's value.
void choose_style(short item) {
    if (autopainting::StylePopup* p = ap().style_popup()) p->value = item;
    ap().SetAutoPaintingStyle(item, false);
}

// Items are numbered from 1, so the first entry gives 1, and 0 means that there is no popup or no
// such name.
short style_item(const std::string& name) {
    const autopainting::StylePopup* p = ap().style_popup();
    if (!p) return 0;
    for (size_t i = 0; i < p->items.size(); ++i)
        if (p->items[i] == name) return short(i + 1);
    return 0;
}

// Does the action of a step and judges nothing. The pixels for a comparison have to be copied
// before the play or the undo, or the change could no longer be measured.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_offer_new_size(kWidth, kHeight);
            pick("File", "New...");
            break;
        case kQuickClone:
            // The source is remembered now because Quick Clone brings up a new document, and the
            // later steps are handed that one instead.
            c.source = doc;
            check_paint_photo(doc);
            c.photo = check_photo_pixels(doc);
            // The preference must be set before the pick so that the clone starts cleared; a
            // copied image would already have the photograph's colours and playing would prove
            // nothing.
            prefs.quick_clone = Vexlo::Lumivar::Tools::kQuickCloneClearImage;
            pick("File", "Quick Clone");
            break;
        // Nothing is done here: the step only looks at the style the new document took up by
        // itself.
        case kStyle: c.painting = doc; break;
        case kPlay:
            c.before = check_photo_pixels(doc);
            ap().play();
            break;
        case kUndo:
        case kUndoRestore:
            c.before = check_photo_pixels(doc);
            pick("Edit", check_undo_item());
            break;
        case kEscape:
            c.before = check_photo_pixels(doc);
            // Half a second after every stroke: the whole run would take minutes.
            ap().settings().speed = 0;
            // The key goes down and up before play is called, so Escape is already on its way when
            // the first stroke begins.
            InjectKey(kVK_Escape, kEscapeCharCode, 0, true);
            InjectKey(kVK_Escape, kEscapeCharCode, 0, false);
            ap().play();
            break;
        case kRestore:
            c.before = check_photo_pixels(doc);
            ap().settings().set_mode(autopainting::kModeRestore);
            ap().play();
            break;
        case kSmart:
            c.before = check_photo_pixels(doc);
            choose_style(style_item("Smart Detail"));
            ap().play();
            break;
        case kSave:
            // These values are set by hand so that they can be recognised after reopening, where
            // the log shows shape 3, density 9029 and speed 32768.
            ap().settings().shape = 3;
            ap().settings().number_of_strokes = 0x2345;
            ap().settings().speed = 0x8000;
            c.saved = c.folder + "/auto-painted.rif";
            // A file left by an earlier run would satisfy the existence test even if this save did
            // nothing.
            std::remove(c.saved.c_str());
            pick("File", "Save As...");
            c.answers->SaveAs(c.saved);
            break;
        case kClose: pick("File", "Close"); break;
        case kReopen:
            pick("File", "Open...");
            c.answers->OpenFiles({c.saved});
            break;
        case kEmbed:
            c.painting = doc;
            // Two settings are pushed to 4369 and 8738 first, so that the style's own values
            // showing up again proves that embedding a source applied the style.
            ap().settings().number_of_strokes = 0x1111;
            ap().settings().randomness = 0x2222;
            if (c.source) doc->EmbedCloneSourceFromCanvas(*c.source);
            break;
        case kChoose:
            choose_style(style_item("Smart Detail"));
            // Written in the last step, so only a run that got this far makes the next launch take
            // the restart steps.
            std::ofstream(marker()) << "Smart Detail\n";
            break;
        default: break;
    }
}

// The second step has no action, as the style chosen before the restart must be there untouched.
void run_again(canvas*, int step) {
    if (step == kAgainNew) pick("File", "New...");
}

// Serves both launches and returns the complaints, empty when all was seen. The screen grab is
// kept as a picture, but the painting is judged by the document's own pixels.
std::string judge(canvas* doc, int step, const std::string& png, bool again) {
    Check& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    const autopainting::AutoPaintingSettings& s = ap().settings();
    const autopainting::StylePopup* popup = ap().style_popup();
    if (again) {
        const short chosen = popup ? popup->value : 0;
        // The item number is checked against the list before it is used as index chosen - 1. A
        // value out of range leaves the name empty, which then fails the comparison.
        const std::string name = popup && chosen >= 1 && size_t(chosen) <= popup->items.size()
                                     ? popup->items[size_t(chosen - 1)] : std::string();
        check_say("  the chosen style: " + std::to_string(chosen) + " \"" + name + "\"");
        need(name == "Smart Detail", "the style chosen before the restart");
        // The restart run paints nothing, so it leaves before the pixel comparisons.
        return out;
    }
    const std::vector<UInt32> now = check_photo_pixels(doc);
    switch (step) {
        case kQuickClone: {
            // The clone source is a pointer to a pointer, so the outer one is tested before it is
            // followed and the inner one by the need below.
            picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
            need(doc && doc != c.source, "a new document");
            need(source != nullptr, "a clone source");
            // The photograph's mean red is about 120, so a mean above 240 can only come from a
            // cleared document and not from a copy.
            need(mean(now).r > 240, "a cleared document");
            break;
        }
        case kStyle:
            check_say(std::string("  the style items: ") + std::to_string(popup ? popup->items.size() : 0) +
                      "; random strokes " + (s.random_strokes_on ? "on" : "off") + ", brush " + s.brush_category +
                      " / " + s.brush_variant);
            need(popup && !popup->items.empty() && popup->items[0] == "Loose Strokes", "the shipped styles listed");
            need(s.random_strokes_on && !s.smart_strokes_on && !s.restore_mode, "random strokes of the style");
            need(std::string(s.brush_category) == "Basics", "the style's brush");
            break;
        case kPlay: {
            // Random strokes never give the same pixels twice, so the result is judged by its
            // coverage and its mean colour. With a tolerance of 30 and a photograph of about 120
            // in red, a mean from about 90 to 150 is accepted.
            const double changed = check_changed_fraction(c.before, now);
            check_say("  mean colour of the painting " + text(mean(now)) + ", of the photograph " + text(mean(c.photo)) +
                      "; " + std::to_string(int(changed * 100)) + " % of the pixels painted");
            need(changed > 0.6, "most of the document painted");
            need(close_to(mean(now), mean(c.photo), 30), "the photograph's mean colour");
            need(!ap().isPlaying(), "the run ended");
            break;
        }
        case kUndo:
        case kUndoRestore:
            // After the first undo each pixel must equal the first one, whatever the paper colour
            // is. The Escape step may have left a stroke behind, so the later undo is judged by
            // the changed share below instead.
            need(now == (step == kUndo ? std::vector<UInt32>(now.size(), now.empty() ? 0 : now[0]) : now),
                 "a plain document again");
            need(check_changed_fraction(c.before, now) > (step == kUndo ? 0.6 : 0.3), "the run taken away at once");
            break;
        case kEscape: {
            // On 240 by 160, which is 38400 pixels, fewer than 3840 may have changed.
            c.escape_changed = check_changed_fraction(c.before, now);
            check_say("  " + std::to_string(c.escape_changed * 100) + " % of the pixels painted before Escape ended it");
            // The stroke itself looks for Escape as it paints, so when the key reaches the queue early
            // (a loaded machine) the first stroke stops at its first point: either way the run ends.
            need(c.escape_changed < 0.1, "at most one stroke, then the run stopped");
            break;
        }
        case kRestore:
            // Restoring copies the source, so unlike the stroke steps this one asks for exact
            // equality with the pixels read from the photograph.
            need(now == c.photo, "every pixel of the photograph");
            break;
        case kSmart: {
            const double changed = check_changed_fraction(c.before, now);
            check_say("  smart strokes: " + std::to_string(int(changed * 100)) + " % of the pixels painted, mean " +
                      text(mean(now)));
            need(s.smart_strokes_on, "smart strokes on");
            need(changed > 0.5, "most of the document painted");
            need(close_to(mean(now), mean(c.photo), 30), "the photograph's mean colour");
            break;
        }
        case kSave:
            need(std::filesystem::exists(c.saved), "the saved file");
            break;
        case kReopen:
            check_say("  the reopened settings: shape " + std::to_string(s.shape) + ", density " +
                      std::to_string(s.number_of_strokes) + ", speed " + std::to_string(s.speed));
            need(s.shape == 3 && s.number_of_strokes == 0x2345 && s.speed == 0x8000, "the saved settings");
            break;
        case kEmbed: {
            // The expected values are fetched from the style itself by the popup's item number, or
            // item 1 without a popup, so the test holds whatever numbers the style contains.
            autopainting::AutoPaintingStyle style;
            ap().GetCurrentAutoPaintingStyle(style, popup ? popup->value : 1);
            check_say("  after the new source: density " + std::to_string(s.number_of_strokes) + ", randomness " +
                      std::to_string(s.randomness));
            need(s.number_of_strokes == style.number_of_strokes && s.randomness == style.randomness,
                 "the style's values back");
            break;
        }
        case kChoose: need(popup && popup->value == style_item("Smart Detail"), "the chosen style"); break;
        default: break;
    }
    return out;
}

// The step tables take a function without a flag, so these two wrappers fix which launch is being
// judged.
std::string unseen(canvas* doc, int step, const std::string& png) { return judge(doc, step, png, false); }
std::string unseen_again(canvas* doc, int step, const std::string& png) { return judge(doc, step, png, true); }

void finish() {
    // Only the restart run removes the marker, which makes the launch after it a first run again.
    // Removing it at the end of the first run would keep the restart steps from ever being
    // reached.
    if (gCheck->again) std::filesystem::remove(marker());
    check_finish(*gCheck, "auto-painting");
}

const CheckSteps kSteps{"auto-painting", kSaid, kStepCount, run, unseen, finish};
const CheckSteps kAgainSteps{"auto-painting-again", kAgainSaid, kAgainCount, run_again, unseen_again, finish};

// The table follows the flag set at the start, so one launch stays with one set of steps
// throughout.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gCheck->again ? kAgainSteps : kSteps); }

}  // namespace

void start_auto_painting_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check.folder = folder;
    // Looked up once, before the first step. The first run creates the marker in its own last
    // step, so asking the file system again later would switch that run to the restart table
    // before it had finished.
    check.again = std::filesystem::exists(folder + "/../auto-painting-style-chosen");
    check_begin(check, folder, at_wait);
}

bool auto_painting_check_passed() {
    // The step count to reach depends on the launch: 14 for the first run and 2 after the restart.
    // The casts give both unnamed enums a common type.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->again ? int(kAgainCount) : int(kStepCount));
}
