/*
 * Tests the text tool from outside by sending mouse and key events, then looks at the text layer,
 * its layout and the pixels on screen. run_action performs a step and unseen lists what went wrong
 * with it; kSteps gives both to the shared step code, called from at_wait. The steps build on one
 * another: the click makes the layer, the keys fill it, and the later selections and the undo
 * count on exactly that text.
 */
#include "app/shell/TextCheck.h"

#include <cstdio>

#include "app/shell/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

// "Aé€", a line break and "var", each a key typing one character.
constexpr UInt32 kTyped[] = {'A', 0xE9, 0x20AC, '\r', 'v', 'a', 'r'};
// The same text in UTF-8. Seven characters take 10 bytes, as é needs two and € three. By index, 0
// to 2 are the first line, 3 is the line break and 4 to 6 are "var"; the steps below rely on these
// positions.
constexpr char kTypedText[] = "A\xC3\xA9\xE2\x82\xAC\rvar";
constexpr UInt32 kHighlight = 0xFFC000;

// The order is that of the sentences in kSaid, and of the actions, since each step starts from the
// state the one before it left.
enum { kNew, kTool, kClick, kType, kDrag, kWord, kArrow, kOpen, kUndo, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is the current tool",
    "a click with it made a text layer there, the current layer, its caret shown at the click",
    "the typed keys \"A\xC3\xA9\xE2\x82\xAC\", Return and \"var\" were laid out in two lines "
    "and shown in the window in black",
    "a drag along the first line selected \"A\xC3\xA9\xE2\x82\xAC\", shown highlighted",
    "a double click on \"var\" selected the word",
    "the left arrow key put the caret at the start of the selection, no highlight shown",
    "the Edit menu names the typing",
    "Edit > Undo took the last typed character back, the window showing the rest",
};

struct Check : CheckProgress {
    int x = 0, y = 0;  // the click, in picture pixels
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("text check: " + why);
}

text_cruiser* text_layer(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    // The kind is tested before the cast, which is valid for a text layer alone. A layer that is
    // not selected counts as none.
    return c && c->kind == kCruiserText && c->selected ? static_cast<text_cruiser*>(c) : nullptr;
}

// Null if any link is missing: document, layer, text or placement. The callers test for it before
// they use the characters.
CTextPlacement* layout(canvas* doc) {
    text_cruiser* t = text_layer(doc);
    return t && t->text ? t->text->placement : nullptr;
}

// The window pixel over the document point of a character's baseline corner.
Point on_screen(canvas* doc, const Vector2D& p) {
    return check_global_point(doc, int(std::lround(p.x)), int(std::lround(p.y)));
}

void type(UInt32 character, UInt8 code) {
    // A key is a press followed by its release, as a real keyboard sends them.
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

// Pixels of the layer's rectangle on the screen: how many are dark ink and how many are the
// selection's highlight.
void count_shown(canvas* doc, const std::string& png, int* ink, int* highlight) {
    *ink = *highlight = 0;
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return;
    // The picture is saved before the layer is looked for, so there is an image even when no text
    // layer exists.
    if (!png.empty()) WritePixelsPNG(screen, png);
    text_cruiser* t = text_layer(doc);
    if (!t) return;
    const Point a = check_global_point(doc, t->bounds.left, t->bounds.top);
    const Point b = check_global_point(doc, t->bounds.right, t->bounds.bottom);
    // The layer's rectangle is cut to the screen, which keeps the pixel reads in range when part
    // of it lies outside. The right and bottom edges are not counted.
    for (int v = std::max<int>(a.v, 0); v < std::min<int>(b.v, screen.height); ++v)
        for (int h = std::max<int>(a.h, 0); h < std::min<int>(b.h, screen.width); ++h) {
            // The mask drops the top byte, so the highlight can be compared exactly. Ink needs all
            // three channels below 0x40: 0x3F3F3F counts, 0x404040 does not.
            const UInt32 px = screen.at(h, v) & 0xFFFFFF;
            *ink += ((px >> 16) & 0xFF) < 0x40 && ((px >> 8) & 0xFF) < 0x40 && (px & 0xFF) < 0x40;
            *highlight += px == kHighlight;
        }
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) fail("no File menu");
            break;
        case kTool: execute_command("Toolbox|Text", CMDParams(0, 0, true)); break;
        case kClick: {
            // The point is remembered in picture pixels, because the next judgement compares the
            // text's origin with it. An 800 by 600 document gives 200, 200.
            gCheck->x = doc->width / 4;
            gCheck->y = doc->height / 3;
            const Point at = check_global_point(doc, gCheck->x, gCheck->y);
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            break;
        }
        case kType:
            // Return is sent with key code 0x24; the other keys have code 0 and differ by their
            // character alone.
            for (UInt32 c : kTyped) type(c, c == '\r' ? 0x24 : 0);
            break;
        case kDrag: {
            CTextPlacement* p = layout(doc);
            // The drag ends at character 3, so a shorter text is left alone and the selection test
            // reports the failure.
            if (!p || p->characters.size() < 4) break;
            // From inside the first character to the line break's corner, past the "€".
            const Vector2D from = p->characters[0]->Position() + Vector2D(1, -4);
            // The left corner of the line break is where "€" ends, which makes the selection [0,
            // 3). The -4 lifts both points off the baseline into the letters, since y grows
            // downwards.
            const Vector2D to = p->characters[3]->Position() + Vector2D(0, -4);
            Vector2D a, b;
            // Character positions are in the layout's own space. The transform takes them to the
            // document, and on_screen takes them from there to the screen.
            DTFullTransform t(p, Vector2D(0, 0), p->origin);
            t.TransformPoint(from, a);
            t.TransformPoint(to, b);
            const Point pa = on_screen(doc, a), pb = on_screen(doc, b);
            InjectMouse(kEventMouseDown, pa.h, pa.v);
            // A halfway point makes this a movement and not a jump: from 100 to 140 it passes 120.
            InjectMouse(kEventMouseDragged, short((pa.h + pb.h) / 2), pa.v);
            InjectMouse(kEventMouseDragged, pb.h, pb.v);
            InjectMouse(kEventMouseUp, pb.h, pb.v);
            break;
        }
        case kWord: {
            CTextPlacement* p = layout(doc);
            if (!p || p->characters.size() < 7) break;
            Vector2D a;
            // Character 5 is the "a" in the middle of "var", so the double click has to extend the
            // selection both ways, to [4, 7).
            DTFullTransform(p, Vector2D(0, 0), p->origin)
                .TransformPoint(p->characters[5]->Position() + Vector2D(1, -4), a);
            const Point at = on_screen(doc, a);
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
        // The item is looked up by its present text, as the menu names the action that would be
        // undone.
        case kUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) out += (out.empty() ? "" : ", ") + what;
    };
    CTextPlacement* p = layout(doc);
    const std::string text = p ? p->GetText() : std::string();
    int ink = 0, highlight = 0;
    switch (step) {
        case kTool:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 15, "another tool is current");
            break;
        case kClick: {
            need(p != nullptr, "no text layer is the current layer");
            // The tests below go through p and the layer, so they cannot run without one.
            if (!p) break;
            need(std::string(text_layer(doc)->name.StrGet()) == "Text",
                 "the layer is named \"" + std::string(text_layer(doc)->name.StrGet()) + "\"");
            Vector2D o;
            DTFullTransform(p, Vector2D(0, 0), p->origin).TransformPoint(p->origin, o);
            // One pixel of difference is allowed, as the click went through whole screen
            // coordinates on its way to the text.
            need(std::fabs(o.x - gCheck->x) <= 1 && std::fabs(o.y - gCheck->y) <= 1,
                 "the text does not start at the click");
            need(p->caretVisible && text.empty(), "no empty text with its caret");
            count_shown(doc, png, &ink, &highlight);
            break;
        }
        case kType: {
            need(text == kTypedText, "the text is \"" + text + "\"");
            // Characters 0 and 4 are read next. With any other count the text test above has
            // already recorded the fault.
            if (!p || p->characters.size() != 7) break;
            need(p->characters[4]->Position().y > p->characters[0]->Position().y + 20,
                 "the second line is not below the first");
            count_shown(doc, png, &ink, &highlight);
            need(ink > 60, std::to_string(ink) + " dark pixels shown in the layer");
            break;
        }
        case kDrag: {
            unsigned s = 0, e = 0;
            if (p) p->GetSelection(s, e);
            char seen[80];
            std::snprintf(seen, sizeof seen, "the selection is [%u, %u)", s, e);
            // The range is half open, so [0, 3) covers characters 0, 1 and 2. With no layout both
            // ends stay 0 and the test fails.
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
            need(s == 4 && e == 7, seen);
            count_shown(doc, png, &ink, &highlight);
            need(highlight > 50, std::to_string(highlight) + " highlighted pixels shown");
            break;
        }
        case kArrow: {
            unsigned s = 0, e = 0;
            if (p) p->GetSelection(s, e);
            char seen[80];
            std::snprintf(seen, sizeof seen, "the selection is [%u, %u)", s, e);
            // Equal ends mean a bare caret. It must stand at 4, where the selected word began, not
            // one place further left.
            need(s == 4 && e == 4, seen);
            need(p && p->caretVisible, "the caret is not shown");
            count_shown(doc, png, &ink, &highlight);
            need(highlight == 0, std::to_string(highlight) + " highlighted pixels are still shown");
            break;
        }
        case kOpen:
            need(check_undo_item().find("Type Text") != std::string::npos,
                 "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kUndo:
            // The array is 11 bytes with its terminator, so taking 9 drops both that and the final
            // "r", leaving "va" on the second line.
            need(text == std::string(kTypedText, sizeof kTypedText - 2),
                 "the text is \"" + text + "\" after Undo");
            count_shown(doc, png, &ink, &highlight);
            // The floor is lower than the 60 asked for after typing, since one letter is gone.
            need(ink > 50, std::to_string(ink) + " dark pixels shown after Undo");
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "text"); }

const CheckSteps kSteps{"text", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_text_check(const std::string& folder) {
    // Static, since at_wait reaches it through gCheck long after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}
