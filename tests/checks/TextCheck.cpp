/*
 * Types, selects, undoes, saves, reopens and converts a text in the running program with injected
 * input, then plays the recording of it into a second document and compares the two on the screen.
 * For each step run_action() gives the input and unseen() looks at the text layer's layout and at
 * grabbed screen pixels. What a later step must compare with, such as the saved text's properties
 * and the pixels before and after the conversion, is put in the Check by an earlier one, so the
 * steps build on each other in enum order. The small helpers turn layout positions into screen
 * points and count or compare pixels there.
 */
#include "tests/checks/TextCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextScripts.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/ui/Appearance.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/fonts/PlatformFonts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/GlyphTesting.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

// "Aé€", a line break and "B", each a key typing one character.
constexpr UInt32 kTyped[] = {'A', 0xE9, 0x20AC, '\r', 'B'};
// The same five characters in UTF-8: 1 + 2 + 3 + 1 + 1 = 8 bytes, so byte lengths and character
// counts differ in the tests below.
constexpr char kTypedText[] = "A\xC3\xA9\xE2\x82\xAC\rB";
constexpr int kTypedCount = 5;
// Compared exactly, without tolerance, when highlighted pixels are counted.
constexpr UInt32 kHighlight = 0xFFC000;

// The order matters: kWord's selection is what kArrow collapses, kUndo leaves the text that kSave
// stores, and kCommit works on the document kReopen read.
enum { kNew, kTool, kClick, kType, kDrag, kWord, kArrow, kOpen, kUndo, kSave, kClose, kReopen,
       kCommit, kNewPlayed, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is the current tool",
    "a click with it made a text layer there, the current layer, its caret shown at the click",
    "the typed keys \"A\xC3\xA9\xE2\x82\xAC\", Return and \"B\" were laid out in two lines, "
    "upright, and shown in the window in black where the font library renders the first",
    "a drag along the first line selected \"A\xC3\xA9\xE2\x82\xAC\", shown highlighted",
    "a double click on \"B\" selected the word",
    "the left arrow key put the caret at the start of the selection, no highlight shown",
    "the Edit menu names the typing",
    "Edit > Undo took the last typed character back, the window showing the rest",
    "File > Save As saved the document as a native file",
    "File > Close closed it without a question",
    "File > Open read it back: the same text layer, with the same text, size and place, shown "
    "the same",
    "Layers > Convert to Default Layer turned the text layer into an image layer named after "
    "its text, of the same pixels on the screen",
    "File > New made a second document",
    "the recording of the click, the typing, Undo and the conversion, played into it, made the "
    "same image layer, shown the same",
};

struct Check : CheckProgress {
    // Chosen at kClick from the document's size, and compared with the text's origin after it.
    int x = 0, y = 0;  // the click, in picture pixels
    std::string saved;        // the native file of the document typed into
    // Its text layer as it was saved: text, size, font, place and name.
    std::string text, font, name;
    float size = 0;
    Vector2D centre;
    // Taken before the conversion, when the text layer still exists, and used again for the
    // converted layer and for the second document.
    Rect shown{0, 0, 0, 0};   // the text layer's rectangle, in picture pixels
    std::vector<UInt32> pixels;  // the screen there before the conversion
    std::vector<UInt32> converted;  // and after it
    // What the check did from the click on, recorded, and what playing it did.
    CheckRecording recording;
    // Tokens that played and tokens that did not, counted by the callback in kPlay.
    int played = 0, failed = 0;
    canvas* first = nullptr;  // the document typed into, read back
};
Check* gCheck = nullptr;

// Marks the check as failed without stopping it here; the step goes on.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("text check: " + why);
}

// The current layer if it is a text layer and selected, else null. any_text_layer() leaves out the
// test for selection.
text_cruiser* text_layer(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserText && c->selected ? static_cast<text_cruiser*>(c) : nullptr;
}

// The layout of the text being worked on. It is asked for afresh by the steps, since closing,
// reopening and converting replace the layer it belongs to.
CTextPlacement* layout(canvas* doc) {
    text_cruiser* t = text_layer(doc);
    return t && t->text ? t->text->placement : nullptr;
}

// The window pixel over the document point of a character's baseline corner.
Point on_screen(canvas* doc, const Vector2D& p) {
    // Layout positions are fractional; they are rounded to the nearest pixel, so 10.6 becomes 11
    // and not 10.
    return check_global_point(doc, int(std::lround(p.x)), int(std::lround(p.y)));
}

// How wide the layer's name stands in its row of the layers palette's list on the screen: the
// dark columns from past its thumbnail to before its kind's icon; -1 where the list or the row is
// not shown.
int shown_name_width(const ScreenPixels& screen, cruiser* layer) {
    // The object whose rectangle the list fills. Without it, its palette or a screen grab there is
    // nothing to measure.
    palette_obj* o = get_qdraw_rect_object(192);
    if (!o || !o->owner || screen.pixels.empty()) return -1;
    Point origin{0, 0};
    // The object's rectangle is relative to its palette, so the palette's place on the screen is
    // added when pixels are read.
    get_palette_location(o->owner, origin);
    CFloThumbList list;
    const short h = list.GetItemHeight();
    short k = -1;
    for (short row = 0; row < list.GetDisplayableItemCount(); ++row) {
        const short index = list.GetFloatingPictureIndex(row);
        // k is the row counted from the first one in view: row 7 with a start index of 5 gives 2.
        // A row scrolled off above comes out negative and is turned away below with a layer that
        // was not found.
        if (index >= 0 && get_indexed_floating_picture(index) == layer) k = short(row - list.GetStartIndex());
    }
    const Rect& r = o->rect;
    // The row must fit in the list whole. With a top of 10, a height of 20 and k = 2 it ends at
    // 71, so a list whose bottom is 70 gives -1.
    if (k < 0 || r.top + 1 + (k + 1) * h > r.bottom) return -1;
    int first = -1, last = -1;
    // The thumbnail is as wide as the row is high, hence h in the start: a height of 20 starts 43
    // pixels in from the left edge. Three pixel rows at the top and bottom are left out, so the
    // row's borders do not count as ink.
    for (int x = r.left + 23 + h; x < r.right - 18; ++x)
        for (int v = r.top + 1 + k * h + 3; v < r.top + 1 + (k + 1) * h - 3; ++v) {
            const int gh = origin.h + x, gv = origin.v + v;
            if (gh < 0 || gv < 0 || gh >= screen.width || gv >= screen.height) continue;
            const UInt32 p = screen.at(gh, gv);
            // Dark means that the brightest channel is under 0x60, which also rules out strong
            // colours. One such pixel settles the column, so the scan goes on to the next.
            if (std::max({p >> 16 & 255, p >> 8 & 255, p & 255}) < 0x60) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    // Both end columns count: 50 to 79 is 30 wide. 0 means the row is shown without dark pixels,
    // as distinct from the -1 above.
    return first < 0 ? 0 : last - first + 1;
}

// A press and its release, both carrying the character, as a keyboard would send them.
void type(UInt32 character, UInt8 code) {
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

// Pixels of the layer's rectangle on the screen: how many are dark ink and how many are the
// selection's highlight.
void count_shown(canvas* doc, const std::string& png, int* ink, int* highlight) {
    *ink = *highlight = 0;
    // Both counts have been set to 0 by now, so a failed grab or a missing layer reads as nothing
    // shown.
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return;
    // Saved before the layer is looked for, so a picture is left even when there is no text layer
    // to count in.
    if (!png.empty()) WritePixelsPNG(screen, png);
    text_cruiser* t = text_layer(doc);
    if (!t) return;
    const Point a = check_global_point(doc, t->bounds.left, t->bounds.top);
    const Point b = check_global_point(doc, t->bounds.right, t->bounds.bottom);
    // The rectangle is cut to the screen, as part of the layer may lie beyond its edge.
    for (int v = std::max<int>(a.v, 0); v < std::min<int>(b.v, screen.height); ++v)
        for (int h = std::max<int>(a.h, 0); h < std::min<int>(b.h, screen.width); ++h) {
            // The top byte is dropped because the highlight is compared as a plain 24-bit colour.
            const UInt32 px = screen.at(h, v) & 0xFFFFFF;
            *ink += ((px >> 16) & 0xFF) < 0x40 && ((px >> 8) & 0xFF) < 0x40 && (px & 0xFF) < 0x40;
            *highlight += px == kHighlight;
        }
}

// The screen's pixels over a rectangle of the document.
std::vector<UInt32> screen_area(canvas* doc, const Rect& r) {
    std::vector<UInt32> out;
    ScreenPixels screen;
    // An empty result means that there was no grab; the callers test for it, since comparing
    // nothing would find no difference.
    if (!GrabScreen(&screen)) return out;
    const Point a = check_global_point(doc, r.left, r.top);
    const Point b = check_global_point(doc, r.right, r.bottom);
    // Unlike count_shown(), this does not cut the rectangle to the screen but puts 0 for pixels
    // beyond it. Two areas of one size therefore keep the same layout and can be compared index by
    // index.
    for (int v = a.v; v < b.v; ++v)
        for (int h = a.h; h < b.h; ++h)
            out.push_back(h >= 0 && v >= 0 && h < screen.width && v < screen.height
                              ? screen.at(h, v) & 0xFFFFFF
                              : 0);
    return out;
}

// Used for saving, reopening and converting, where the layer need not be selected.
text_cruiser* any_text_layer(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserText ? static_cast<text_cruiser*>(c) : nullptr;
}

// The recording's tokens that act on the text: the text commands and Undo.
bool played_token(short token) {
    constexpr short kUndoToken = 35;
    // Both ends of the range of text tokens are included. Other recorded tokens are left out of
    // the playing, and so out of the count that kPlay tests.
    return token == kUndoToken || (token >= kTextCreateToken && token <= kTextClearToken);
}

// How many pixels of two screen areas differ by more than a step in a channel, the text box of
// a text being edited aside.
int differing(const std::vector<UInt32>& now, const std::vector<UInt32>& before) {
    int differ = 0;
    // Stops at the shorter of the two, so callers compare the sizes themselves.
    for (size_t i = 0; i < now.size() && i < before.size(); ++i) {
        const UInt32 x = now[i], y = before[i];
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((x >> shift) & 0xFF) - int((y >> shift) & 0xFF)));
        // A pixel whose blue exceeds its red by more than 16 is taken for the box: 0x8080FF gives
        // 255 - 128 = 127 and is left out. Just the second argument is tested, so the picture that
        // may show the box has to be passed as before.
        const bool box = int(y & 0xFF) - int((y >> 16) & 0xFF) > 0x10;
        // A difference of up to 3 in the worst channel is let pass: 0x101010 against 0x131313 is
        // the same, against 0x141414 it is not.
        differ += worst > 3 && !box;
    }
    return differ;
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) fail("no File menu");
            break;
        case kTool:
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            // The text is set without tracking and in black, as the font library's rendering
            // it is held against.
            text_slider_set(kTextTracking, 0);
            // Black ink is what the dark pixel counts and the comparison with the reference rely
            // on.
            set_color_rgb(0x000000, true);
            // Started after the tool, tracking and colour are set, so the recording begins with
            // what the click does.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            break;
        case kClick: {
            // Off the middle and well inside the document, leaving room to the right and below for
            // two lines.
            gCheck->x = doc->width / 4;
            gCheck->y = doc->height / 3;
            const Point at = check_global_point(doc, gCheck->x, gCheck->y);
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            break;
        }
        case kType:
            // Return gets its own key code; the other keys are sent with code 0 and are told apart
            // by their character.
            for (UInt32 c : kTyped) type(c, c == '\r' ? 0x24 : 0);
            break;
        case kDrag: {
            CTextPlacement* p = layout(doc);
            // Index 3, the line break, is read below, so four characters must be laid out. Without
            // them no drag is made and unseen() reports the selection.
            if (!p || p->characters.size() < 4) break;
            // From inside the first character to the line break's corner, past the "€".
            const Vector2D from = p->characters[0]->Position() + Vector2D(1, -4);
            const Vector2D to = p->characters[3]->Position() + Vector2D(0, -4);
            Vector2D a, b;
            // Character positions belong to the layout; this transform takes them to the document,
            // and on_screen() takes them from there to the screen.
            DTFullTransform t(p, Vector2D(0, 0), p->origin);
            t.TransformPoint(from, a);
            t.TransformPoint(to, b);
            const Point pa = on_screen(doc, a), pb = on_screen(doc, b);
            InjectMouse(kEventMouseDown, pa.h, pa.v);
            // A move halfway comes before the one at the end, so the drag arrives in more than one
            // jump.
            InjectMouse(kEventMouseDragged, short((pa.h + pb.h) / 2), pa.v);
            InjectMouse(kEventMouseDragged, pb.h, pb.v);
            InjectMouse(kEventMouseUp, pb.h, pb.v);
            break;
        }
        case kWord: {
            CTextPlacement* p = layout(doc);
            // Index 4, the "B" on the second line, is needed.
            if (!p || p->characters.size() < kTypedCount) break;
            Vector2D a;
            DTFullTransform(p, Vector2D(0, 0), p->origin)
                .TransformPoint(p->characters[4]->Position() + Vector2D(1, -4), a);
            const Point at = on_screen(doc, a);
            // Two presses at the same point in direct succession make the double click.
            for (int i = 0; i < 2; ++i) {
                InjectMouse(kEventMouseDown, at.h, at.v);
                InjectMouse(kEventMouseUp, at.h, at.v);
            }
            break;
        }
        case kArrow:
            InjectKey(kVK_LeftArrow, kLeftArrowCharCode, 0, true);
            InjectKey(kVK_LeftArrow, kLeftArrowCharCode, 0, false);
            break;
        case kOpen: check_pick_menu(gCheck->answers, "Edit", ""); break;
        // The item's text is asked for when it is picked, because it changes with the action to be
        // undone.
        case kUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kSave:
            // Noted from the live layer before the file is written; kReopen compares the layer
            // read back with these.
            if (text_cruiser* t = any_text_layer(doc); t && t->text) {
                gCheck->text = t->text->GetText();
                gCheck->font = t->text->GetFontName();
                gCheck->name = std::string(t->name.StrGet());
                gCheck->size = t->text->GetPointSize();
                t->text->GetCenter(gCheck->centre);
            }
            gCheck->saved = gCheck->folder + "/typed.rif";
            // A file left by an earlier run would otherwise satisfy the test that this save wrote
            // one.
            std::remove(gCheck->saved.c_str());
            check_pick_menu(gCheck->answers, "File", "Save As...");
            gCheck->answers->SaveAs(gCheck->saved);
            break;
        case kClose: check_pick_menu(gCheck->answers, "File", "Close"); break;
        case kReopen:
            check_pick_menu(gCheck->answers, "File", "Open...");
            gCheck->answers->OpenFiles({gCheck->saved});
            break;
        case kCommit:
            // Grabbed before the conversion is picked, while the text layer and its bounds can
            // still be read.
            if (text_cruiser* t = any_text_layer(doc)) {
                gCheck->shown = t->bounds;
                gCheck->pixels = screen_area(doc, t->bounds);
            }
            check_pick_menu(gCheck->answers, "Layers", "Convert to Default Layer");
            break;
        case kNewPlayed:
            // Kept so that kNewPlayed can tell the new document from this one and finish() can
            // clear its changed mark.
            gCheck->first = doc;
            check_pick_menu(gCheck->answers, "File", "New...");
            break;
        case kPlay:
            gCheck->played = gCheck->failed = 0;
            check_play_recording(
                gCheck->recording, [](short token) { return played_token(token); },
                [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        default: break;
    }
}

// The ink of the first line stands on its baseline: upright glyphs reach up from it, and
// nothing of "A" hangs far below it.
bool upright(canvas* doc, CTextPlacement* p) {
    ScreenPixels screen;
    // The second character's position gives the right edge of the first, so two are needed.
    if (!GrabScreen(&screen) || p->characters.size() < 2) return false;
    Vector2D base;
    // The region runs from the first character's corner to the next one's, so it holds the "A" and
    // leaves out the accents and the rest of the line.
    DTFullTransform(p, Vector2D(0, 0), p->origin).TransformPoint(p->characters[0]->Position(), base);
    Vector2D next;
    DTFullTransform(p, Vector2D(0, 0), p->origin).TransformPoint(p->characters[1]->Position(), next);
    // From 40 pixels above the baseline to 4 below it: tall enough for the glyph, and too short
    // below to reach the second line.
    const Point a = check_global_point(doc, int(std::floor(base.x)), int(std::lround(base.y)) - 40);
    const Point b = check_global_point(doc, int(std::ceil(next.x)), int(std::lround(base.y)) + 4);
    const Point line = check_global_point(doc, 0, int(std::lround(base.y)));
    int above = 0, below = 0;
    for (int v = std::max<int>(a.v, 0); v < std::min<int>(b.v, screen.height); ++v)
        for (int h = std::max<int>(a.h, 0); h < std::min<int>(b.h, screen.width); ++h) {
            const UInt32 px = screen.at(h, v);
            // Green alone decides what is ink, which is enough for black text on white. A pixel
            // one row under the baseline still counts as above, to allow for soft edges.
            if (((px >> 8) & 0xFF) >= 0x40) continue;
            (v <= line.v + 1 ? above : below) += 1;
        }
    // With 60 ink pixels above, at most 5 may lie below. Text drawn upside down would hang from
    // the baseline and turn the two counts round.
    return above > 20 && below < above / 10;
}

// The first line as the screen shows it, held against the font library's own rendering of
// "Aé€" in the text's font at its size from the same origin: the ink differs by at most a third
// of the reference's, its total by at most a tenth, and its centre by at most a pixel. Pixels of
// the editing overlays (coloured) are left out. What differed is said in *seen.
bool like_reference(canvas* doc, CTextPlacement* p, const std::string& png, std::string* seen) {
    text_cruiser* t = text_layer(doc);
    // Three characters are needed, as the reference is drawn from the first three.
    if (!t || !t->text || p->characters.size() < 3) return false;
    // Family 0 stands for a font that was not found; it leaves face null, and that is reported
    // below instead of being compared.
    const short family = PlatformFamilyNumber(t->text->GetFontName());
    const PlatformFontFace* face = family ? PlatformFaceForStyle(family, 0) : nullptr;
    ReferenceLine ref;
    // The placement's em is 36 of its units; the window shows the document at 100 %.
    const double em = 36.0 * p->fMaster.scale;
    if (!face || !RenderReferenceLine(face->path, face->faceIndex, em, {'A', 0xE9, 0x20AC}, ref)) {
        *seen = "no rendering of the font \"" + t->text->GetFontName() + "\" by the font library";
        return false;
    }
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return false;
    Vector2D base;
    DTFullTransform(p, Vector2D(0, 0), p->origin).TransformPoint(p->characters[0]->Position(), base);
    // The first character's baseline corner on the screen. The reference's coordinates count from
    // the same corner, so x and y below serve both pictures.
    const Point o = on_screen(doc, base);
    // Sums over the compared pixels: the ink of the reference and of the screen, their difference,
    // and ink times position for the two centres.
    double ink = 0, shown = 0, diff = 0, rx = 0, ry = 0, sx = 0, sy = 0;
    // The reference as a picture to look at, with 4 pixels of margin on each side, hence the 8
    // added to both dimensions.
    ScreenPixels picture;
    picture.width = ref.width + 8;
    picture.height = ref.height + 8;
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0xFFFFFF);
    for (int y = ref.top - 4; y < ref.top + ref.height + 4; ++y)
        for (int x = ref.left - 4; x < ref.left + ref.width + 4; ++x) {
            const int h = o.h + x, v = o.v + y;
            // Pixels beyond the screen enter no sum, so they count neither for nor against the
            // match.
            if (h < 0 || v < 0 || h >= screen.width || v >= screen.height) continue;
            const UInt32 px = screen.at(h, v);
            const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
            // Ink runs from 0 to 255, with 255 full black, so the grey to draw is its complement.
            const double want = ref.at(x, y);
            const UInt8 grey = UInt8(255 - int(want));
            picture.pixels[size_t((y - ref.top + 4) * picture.width + (x - ref.left + 4))] =
                UInt32(grey) << 16 | UInt32(grey) << 8 | grey;
            // Black text on white is grey at its edges, so a spread of more than 16 between
            // channels marks an overlay. The pixel is dropped from both sides, while the reference
            // picture above still gets it.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 0x10) continue;
            // The screen's ink on the reference's scale: white, 255, is no ink and black is 255.
            const double have = 255 - g;
            ink += want;
            shown += have;
            diff += std::fabs(have - want);
            rx += want * x;
            ry += want * y;
            sx += have * x;
            sy += have * y;
        }
    // The last four characters of the name, its extension, are cut off, so the reference lies
    // beside the step's own grab.
    WritePixelsPNG(picture, png.substr(0, png.size() - 4) + "-reference.png");
    // Keeps the divisions below from dividing by zero when one of the two is blank.
    if (ink <= 0 || shown <= 0) {
        *seen = "no ink to compare";
        return false;
    }
    // The distance between the ink-weighted centres. A screen centre at x 20.5 against 20.0, at
    // the same height, is 0.5 pixels away.
    const double apart = std::hypot(sx / shown - rx / ink, sy / shown - ry / ink);
    char line[200];
    std::snprintf(line, sizeof line,
                  "the first line differs from the font library's rendering by %.0f %% of its ink, "
                  "holds %.0f %% of it, its centre %.2f pixels away",
                  100 * diff / ink, 100 * shown / ink, apart);
    *seen = line;
    // With 3000 of reference ink, 2800 shown and 900 differing, the shares are 0.30 and about
    // 0.07, and the line passes if the centres are near enough. The total and the centre catch
    // text that is too bold or shifted while its pixels still mostly overlap.
    return diff / ink <= 1.0 / 3 && std::fabs(shown / ink - 1) <= 0.1 && apart <= 1.0;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    CTextPlacement* p = layout(doc);
    // Without a layout the text reads as empty, so tests on it need p tested as well.
    const std::string text = p ? p->GetText() : std::string();
    int ink = 0, highlight = 0;
    switch (step) {
        case kTool:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 15, "another tool is current");
            break;
        case kClick: {
            need(p != nullptr, "no text layer is the current layer");
            // The tests that follow read the layer's name and the layout's origin, so they cannot
            // run without one.
            if (!p) break;
            need(std::string(text_layer(doc)->name.StrGet()) == "Text",
                 "the layer is named \"" + std::string(text_layer(doc)->name.StrGet()) + "\"");
            Vector2D o;
            // The origin is taken through the full transform, so this tests where the text really
            // stands in the document, to within a pixel for rounding.
            DTFullTransform(p, Vector2D(0, 0), p->origin).TransformPoint(p->origin, o);
            need(std::fabs(o.x - gCheck->x) <= 1 && std::fabs(o.y - gCheck->y) <= 1,
                 "the text does not start at the click");
            // The caret blinks from the click on; a loaded machine may read it between blinks.
            need((p->caretVisible || p->nextBlinkTick != 0) && text.empty(), "no empty text with its caret");
            count_shown(doc, png, &ink, &highlight);
            break;
        }
        case kType: {
            need(text == kTypedText, "the text is \"" + text + "\"");
            // Index 4 is read next, and the reference needs the first line laid out.
            if (!p || p->characters.size() != kTypedCount) break;
            // y grows downward, so the "B" must have the larger y, by more than 20 units and not
            // just by an uneven baseline.
            need(p->characters[4]->Position().y > p->characters[0]->Position().y + 20,
                 "the second line is not below the first");
            count_shown(doc, png, &ink, &highlight);
            need(ink > 60, std::to_string(ink) + " dark pixels shown in the layer");
            need(upright(doc, p), "the first line's ink does not stand on its baseline");
            std::string compared;
            const bool like = like_reference(doc, p, png, &compared);
            // Said whether or not it matches, so the measured figures stand in the report of a
            // good run too.
            check_say(compared);
            need(like, compared);
            const std::string name = text_layer(doc)->name.StrGet();
            // The line break in the text becomes a space in the layer's name.
            need(name == "A\xC3\xA9\xE2\x82\xAC B", "the layer is named \"" + name + "\"");
            // Read as another encoding, the name's bytes would show as twice its characters.
            ScreenPixels screen;
            // A failed grab leaves no pixels, for which shown_name_width() gives -1 and the test
            // below fails.
            GrabScreen(&screen);
            const int shown = shown_name_width(screen, text_layer(doc));
            // Measured in the label font from the UTF-8 name; bytes shown as single characters
            // would make the row wider than this by far more than the 4 pixels allowed.
            const int measured = ThemeFontTextWidth(ThemeFontID(kLabelThemeFont), name);
            check_say("  the layer list shows its name " + std::to_string(shown) + " pixels wide, its UTF-8 text " +
                      std::to_string(measured));
            need(shown > 0 && std::abs(shown - measured) <= 4, "the layer's name in UTF-8 in the layer list");
            break;
        }
        case kDrag: {
            // Starting from 0 and 0, a missing layout reads as an empty selection and fails the
            // test.
            unsigned s = 0, e = 0;
            if (p) p->GetSelection(s, e);
            char seen[80];
            std::snprintf(seen, sizeof seen, "the selection is [%u, %u)", s, e);
            // The end is exclusive: 0 to 3 holds "A", "é" and "€" and leaves out the line break at
            // index 3.
            need(s == 0 && e == 3, seen);
            count_shown(doc, png, &ink, &highlight);
            need(highlight > 100, std::to_string(highlight) + " highlighted pixels shown");
            break;
        }
        case kWord: {
            unsigned s = 0, e = 0;
            if (p) p->GetSelection(s, e);
            char seen[80];
            std::snprintf(seen, sizeof seen, "the selection is [%u, %u)", s, e);
            // Characters are counted, not bytes: "B" is the fifth, so the word is 4 to 5.
            need(s == 4 && e == 5, seen);
            count_shown(doc, png, &ink, &highlight);
            need(highlight > 30, std::to_string(highlight) + " highlighted pixels shown");
            break;
        }
        case kArrow: {
            unsigned s = 0, e = 0;
            if (p) p->GetSelection(s, e);
            char seen[80];
            std::snprintf(seen, sizeof seen, "the selection is [%u, %u)", s, e);
            // An empty selection at 4 is the caret before the "B", where the selected word began.
            need(s == 4 && e == 4, seen);
            need(p && p->caretVisible, "the caret is not shown");
            count_shown(doc, png, &ink, &highlight);
            // A single pixel left in the highlight colour fails, which shows whether the old
            // selection was redrawn away.
            need(highlight == 0, std::to_string(highlight) + " highlighted pixels are still shown");
            break;
        }
        case kOpen:
            need(check_undo_item().find("Type Text") != std::string::npos,
                 "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kUndo:
            // sizeof is 9 with the closing zero; taking 2 off drops that zero and the "B", and the
            // line break stays as the last character.
            need(text == std::string(kTypedText, sizeof kTypedText - 2),
                 "the text is \"" + text + "\" after Undo");
            count_shown(doc, png, &ink, &highlight);
            // A little less ink is asked for than after the typing, since the "B" is gone.
            need(ink > 50, std::to_string(ink) + " dark pixels shown after Undo");
            break;
        case kSave: {
            // Opening it for reading shows that the file was made; its contents are judged by
            // reading it back in kReopen.
            FILE* f = std::fopen(gCheck->saved.c_str(), "rb");
            need(f != nullptr, "no file " + gCheck->saved);
            if (f) std::fclose(f);
            count_shown(doc, png, &ink, &highlight);
            break;
        }
        case kClose:
            need(canvas::main_buffer == nullptr, "a document is still open");
            break;
        case kReopen: {
            // The layer is looked for without regard to selection, as a document just read need
            // not have it selected.
            text_cruiser* now = any_text_layer(doc);
            need(now && now->text, "the document read has no current text layer");
            if (!now || !now->text) break;
            need(now->text->GetText() == gCheck->text,
                 "its text is \"" + now->text->GetText() + "\"");
            // The size is compared exactly, as is the centre below, so the file must bring the
            // values back without rounding.
            need(now->text->GetPointSize() == gCheck->size &&
                     now->text->GetFontName() == gCheck->font,
                 "its size or font differs");
            Vector2D b;
            now->text->GetCenter(b);
            need(gCheck->centre.x == b.x && gCheck->centre.y == b.y, "it stands elsewhere");
            need(std::string(now->name.StrGet()) == gCheck->name,
                 "it is named \"" + std::string(now->name.StrGet()) + "\"");
            count_shown(doc, png, &ink, &highlight);
            need(ink > 50, std::to_string(ink) + " dark pixels shown in the document read");
            break;
        }
        case kCommit: {
            cruiser* c = doc ? doc->floating_picture : nullptr;
            need(c && c->kind == kCruiserPicture, "the current layer is no image layer");
            // The name ends in a space: Undo took the "B" but left the line break, which the name
            // shows as a space.
            need(c && std::string(c->name.StrGet()) == "A\xC3\xA9\xE2\x82\xAC ",
                 "the image layer is named \"" + std::string(c ? c->name.StrGet() : "") + "\"");
            // Goes round the ring of layers, so a text layer left beside the new image layer is
            // found even when it is not the current one.
            for (queue* q = doc ? doc->children.next : nullptr; q && q != &doc->children; q = q->next)
                need(cruiser::FromLink(q)->kind != kCruiserText, "a text layer is left");
            ScreenPixels screen;
            if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
            // The rectangle noted before the conversion, so both areas cover the same part of the
            // document.
            const std::vector<UInt32> after = screen_area(doc, gCheck->shown);
            int dark = 0;
            // Dark pixels are counted in the earlier picture, so two blank areas cannot pass as
            // the same.
            for (UInt32 y : gCheck->pixels) dark += ((y >> 8) & 0xFF) < 0x40;
            // The text box drawn over a text layer being edited is no pixel of the text.
            const int differ = differing(after, gCheck->pixels);
            need(!after.empty() && after.size() == gCheck->pixels.size(), "no screen to compare");
            need(dark > 30, std::to_string(dark) + " dark pixels before the conversion");
            need(differ == 0, std::to_string(differ) + " pixels changed on the screen");
            // What kPlay holds the second document against, taken after the conversion and so
            // without an editing box.
            gCheck->converted = after;
            // Ended here, so that the File > New of the next step is not part of what is played.
            check_end_recording(gCheck->recording, false);
            break;
        }
        case kNewPlayed:
            // Being another document is not enough; it must be without layers, so that the layer
            // kPlay finds was made by the playing.
            need(doc && doc != gCheck->first && emptyqueue(&doc->children),
                 "no new empty document is current");
            break;
        case kPlay: {
            need(gCheck->failed == 0, std::to_string(gCheck->failed) + " recorded tokens failed");
            // The click with the settings the new text took, five keys, Undo and the conversion.
            need(gCheck->played == 9, std::to_string(gCheck->played) + " recorded tokens played");
            cruiser* c = doc ? doc->floating_picture : nullptr;
            need(c && c->kind == kCruiserPicture, "the current layer is no image layer");
            need(c && std::string(c->name.StrGet()) == "A\xC3\xA9\xE2\x82\xAC ",
                 "the image layer is named \"" + std::string(c ? c->name.StrGet() : "") + "\"");
            ScreenPixels screen;
            if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
            // The first document's rectangle is used on the second one; screen_area() maps it
            // through the document given, so the windows may stand in different places.
            const std::vector<UInt32> played = screen_area(doc, gCheck->shown);
            need(!played.empty() && played.size() == gCheck->converted.size(), "no screen to compare");
            // Compared with the first document after its conversion, not before, as the playing
            // ends with a converted layer too.
            const int differ = differing(played, gCheck->converted);
            need(differ == 0, std::to_string(differ) + " pixels differ from the first document's");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    check_end_recording(gCheck->recording, true);
    // The document typed into stays open behind the played one: quitting asks about neither.
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "text");
}

const CheckSteps kSteps{"text", kSaid, kStepCount, run_action, unseen, finish, kReopen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_text_check(const std::string& folder) {
    // Static, as the steps go on using it through gCheck after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Both are needed: a run that stopped part way has not reached kStepCount, and fail() can clear
// passed in a run that did.
bool text_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
