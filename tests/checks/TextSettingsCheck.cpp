#include "tests/checks/TextSettingsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/raster/CFont.h"
#include "app/startup/MenuLoading.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/Clipboard.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/FontMenu.h"
#include "editing/text/TextScripts.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/Sliders.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/Events.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"

namespace {

enum { kNew, kTool, kClick, kType, kFont, kSize, kUndo, kRedo, kBlur, kColour, kSecond, kSecondType,
       kPick, kMoreType, kSelect, kCopy, kCut, kUndoCut, kSelectLast, kClear, kThird, kPaste,
       kShadow, kForText, kNewPlayed, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is the current tool, its property bar page showing the font pop-up of every "
    "installed outline font with the chosen one checked, the size, opacity and blur sliders and "
    "the shadow pop-up",
    "a click with it made a text layer there in the chosen font",
    "the typed keys \"Ag\" were laid out and shown",
    "another font picked in the font pop-up became the layer's font, shown differently",
    "a drag of the size slider's thumb enlarged the text as one undo step, shown larger",
    "Edit > Undo took the size back in that one step",
    "Edit > Redo made it large again",
    "a click on the blur slider blurred the text, shown softened",
    "a red main colour turned the text red",
    "a click elsewhere made a new text layer in the red colour and the size of the slider",
    "the typed key \"B\" was shown in red",
    "with the main colour made blue, an Alt-click of the text tool on the paper picked its white as "
    "the main colour, which the second text took, no longer shown, and made no text layer",
    "with the main colour made red again the typed keys \"CD\" made it \"BCD\"; with no characters "
    "selected Edit > Cut, Copy and Clear are greyed, and Paste too with no text on the clipboard",
    "Shift-Left twice selected \"CD\", and Cut, Copy and Clear are offered",
    "Edit > Copy put \"CD\" on the clipboard and changed nothing",
    "Edit > Cut took \"CD\" away in one undo step, leaving \"B\" shown",
    "Edit > Undo gave \"CD\" back",
    "Shift-Left from the caret at the end selected \"D\"",
    "Edit > Clear took \"D\" away in one undo step, the clipboard kept",
    "a click elsewhere made a third text layer, and Paste is offered",
    "Edit > Paste put the cut \"CD\" into the third layer in one undo step, shown there",
    "\"Shadow\" picked in the property bar's shadow pop-up gave the third text a black shadow "
    "behind it in one undo step, shown dark, and pointed the opacity and blur controls at the shadow",
    "\"Text\" picked in the settings-for pop-up pointed them at the text again, the blur slider "
    "showing the text's blur",
    "File > New made a second document",
    "the recording of the clicks, typing, picks, drags, cut, clear, paste and shadow, played into "
    "it, made the same text layers, drawn the same",
};

constexpr short kPropertyBar = 3, kTextPage = 12;
constexpr UInt32 kRed = 0xCC2020, kBlue = 0x2040C0;

struct Check : CheckProgress {
    CheckRecording recording;
    int played = 0, failed = 0;
    CFont* picked = nullptr;
    float size_before = 0;
    long undo_before = 0;
    std::vector<UInt32> before;  // the screen over the text before a change
    Rect area{0, 0, 0, 0};       // the first text layer's rectangle, with room for a larger size
    canvas* first = nullptr;
    UInt32 picked_colour = 0;    // the screen's colour where the Alt-click picked
    int undo_tokens = 0;         // the undo and redo tokens met in playing the recording
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("text settings check: " + why);
}

palette* bar() { return CPaletteMgr::GetAt(kPropertyBar); }
std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
template <typename T>
T* page_object(const char* name) {
    palette* p = bar();
    if (!p) return nullptr;
    for (queue* q = p->states.next; q && q != &p->states; q = q->next) {
        palette_state* st = state_of(q);
        if (st->number != kTextPage) continue;
        TPaletteObjectIterator it;
        it.Init(p, st);
        palette_obj* o = nullptr;
        while (it.Next(o))
            if (auto* t = dynamic_cast<T*>(o); t && text_of(o->name) == name) return t;
    }
    return nullptr;
}
Point bar_global(short h, short v) {
    Point o{0, 0};
    if (bar()) get_palette_location(bar(), o);
    return Point{short(o.v + v), short(o.h + h)};
}

text_cruiser* text_layer(canvas* doc) {
    cruiser* c = doc ? doc->floating_picture : nullptr;
    return c && c->kind == kCruiserText ? static_cast<text_cruiser*>(c) : nullptr;
}
CText* text(canvas* doc) {
    text_cruiser* t = text_layer(doc);
    return t ? t->text : nullptr;
}
// The document's text layers, bottom first.
std::vector<text_cruiser*> text_layers(canvas* doc) {
    std::vector<text_cruiser*> out;
    if (!doc) return out;
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next)
        if (cruiser* c = cruiser::FromLink(q); c->kind == kCruiserText)
            out.push_back(static_cast<text_cruiser*>(c));
    return out;
}

void type(UInt32 character) {
    InjectKey(0, character, 0, true);
    InjectKey(0, character, 0, false);
}

std::vector<UInt32> screen_area(canvas* doc, const Rect& r, const std::string& png = "") {
    std::vector<UInt32> out;
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return out;
    if (!png.empty()) WritePixelsPNG(screen, png);
    const Point a = check_global_point(doc, r.left, r.top);
    const Point b = check_global_point(doc, r.right, r.bottom);
    for (int v = a.v; v < b.v; ++v)
        for (int h = a.h; h < b.h; ++h)
            out.push_back(h >= 0 && v >= 0 && h < screen.width && v < screen.height ? screen.at(h, v) & 0xFFFFFF : 0);
    return out;
}

// Pixels of an area that are ink (not white), that are half-tones, and that are reddish.
struct Ink {
    int ink = 0, soft = 0, red = 0, dark = 0;
};
Ink ink_of(const std::vector<UInt32>& px) {
    Ink k;
    for (UInt32 p : px) {
        const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
        if (std::min({r, g, b}) > 0xF0) continue;
        ++k.ink;
        k.soft += std::max({r, g, b}) > 0x40 && std::max({r, g, b}) < 0xE0 && std::abs(r - g) < 0x20;
        k.red += r > g + 0x30 && r > b + 0x30;
        k.dark += std::max({r, g, b}) < 0x50;
    }
    return k;
}

int differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int s : {0, 8, 16})
            if (std::abs(int(a[i] >> s & 255) - int(b[i] >> s & 255)) > 3) {
                ++n;
                break;
            }
    return n + int(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

void click_doc(canvas* doc, int x, int y) {
    const Point at = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, at.h, at.v);
    InjectMouse(kEventMouseUp, at.h, at.v);
}

// The text commands, and the Undo of the cut. A played settings change opens no undo record, so
// the first Undo and Redo, that took the size back and gave it again, are left out; together
// they change nothing.
bool played_token(short token) {
    if (token == kUndoToken || token == kRedoToken) return ++gCheck->undo_tokens > 2;
    return token >= kTextCreateToken && token <= kTextClearToken;
}

std::string redo_item() {
    MenuRef menu = FindMenuBarMenuByTitle("Edit");
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
        if (s.rfind("Redo", 0) == 0) return s;
    }
    return "Redo";
}

// Whether the Edit menu's item is offered now.
bool edit_offers(const std::string& item) {
    MenuRef menu = FindMenuBarMenuByTitle("Edit");
    // As the menu is updated when it opens.
    UpdateMenuRef(menu);
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        if (std::string(reinterpret_cast<const char*>(text + 1), text[0]) == item)
            return IsMenuItemEnabled(menu, i);
    }
    check_say("text settings check: the Edit menu has no item " + item);
    return false;
}

std::string clipboard_text() {
    std::vector<char> data;
    read_text_pasteboard(data);
    return std::string(data.begin(), data.end());
}

void key(UInt8 code, UInt32 character, UInt32 modifiers) {
    InjectKey(code, character, modifiers, true);
    InjectKey(code, character, modifiers, false);
}

std::string text_string(const text_cruiser* l) {
    return l && l->text ? l->text->GetText() : std::string("(none)");
}

// A text layer drawn alone on white, the document's size.
std::vector<UInt32> drawn(canvas* doc, text_cruiser* l) {
    std::vector<UInt32> px(size_t(doc->width) * size_t(doc->height), 0xFFFFFFFFu);
    DTAffine2D view;
    view.InitIdent();
    if (l && l->text) l->text->Render(view, px.data(), doc->width, doc->height, Rect{0, 0, doc->height, doc->width}, false);
    return px;
}

void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) fail("no File menu");
            break;
        case kTool:
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            break;
        case kClick: click_doc(doc, doc->width / 6, doc->height / 3); break;
        case kType:
            type('A');
            type('g');
            break;
        case kFont: {
            auto* p = page_object<popup_object>("Font");
            CText* t = text(doc);
            FontList& list = font_list();
            if (!p || !t || list.getCFontCount() < 2) {
                fail("no font pop-up, text or second font to pick");
                break;
            }
            const Rect r = t->GetLayer()->bounds;
            gCheck->area = Rect{short(r.top - 60), short(r.left - 10), short(r.bottom + 60), short(r.right + 160)};
            gCheck->before = screen_area(doc, gCheck->area);
            // The first listed font of another family than the layer's.
            for (UInt32 i = 0; i < list.getCFontCount() && !gCheck->picked; ++i)
                if (CFont* f = list.getCFont(i); f && f != t->GetFont() && f->Name().find(' ') == std::string::npos)
                    gCheck->picked = f;
            if (!gCheck->picked) gCheck->picked = list.getCFont(list.getCFont(0) == t->GetFont() ? 1 : 0);
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PickPopUpItem({gCheck->picked->Name()});
            check_click(bar_global(short((p->record.item_rect.left + p->record.item_rect.right) / 2),
                                   short((p->record.item_rect.top + p->record.item_rect.bottom) / 2)));
            break;
        }
        case kSize:
            gCheck->before = screen_area(doc, gCheck->area);
            gCheck->size_before = text(doc) ? text(doc)->GetPointSize() : 0;
            gCheck->undo_before = countqueue(&doc->undo_queue);
            if (slider_object* s = page_object<slider_object>("Size"); s && s->legacy) {
                const Rect& t = s->legacy->indicator_rect;
                const Point from = bar_global(short((t.left + t.right) / 2), short((t.top + t.bottom) / 2));
                check_drag(from, Point{from.v, short(from.h + 6)});
            } else {
                fail("the text page has no size slider");
            }
            break;
        case kUndo:
            check_say("the Edit menu's first item reads \"" + check_undo_item() + "\"");
            check_pick_menu(gCheck->answers, "Edit", check_undo_item());
            break;
        case kBlur:
            gCheck->before = screen_area(doc, gCheck->area);
            if (slider_object* s = page_object<slider_object>("Blur"); s && s->legacy) {
                const Rect& b = s->legacy->bar_rect;
                check_click(bar_global(short(b.left + (b.right - b.left) / 5), short((b.top + b.bottom) / 2)));
            } else {
                fail("the text page has no blur slider");
            }
            break;
        case kRedo: check_pick_menu(gCheck->answers, "Edit", redo_item()); break;
        case kColour: set_color_rgb(kRed, true); break;
        case kSecond: click_doc(doc, doc->width / 6, doc->height * 2 / 3); break;
        case kSecondType: type('B'); break;
        case kPick: {
            set_color_rgb(kBlue, true);
            gCheck->before = screen_area(doc, text(doc) ? text(doc)->GetLayer()->bounds : Rect{0, 0, 0, 0});
            // The paper right of the texts.
            const int x = doc->width * 4 / 5, y = doc->height / 2;
            ScreenPixels screen;
            GrabScreen(&screen);
            gCheck->picked_colour = check_shown_pixel(screen, doc, x, y, 0);
            const Point at = check_global_point(doc, x, y);
            InjectMouse(kEventMouseDown, at.h, at.v, optionKey);
            InjectMouse(kEventMouseUp, at.h, at.v, optionKey);
            break;
        }
        case kMoreType:
            set_color_rgb(kRed, true);
            type('C');
            type('D');
            break;
        case kSelect:
            key(kVK_LeftArrow, kLeftArrowCharCode, shiftKey);
            key(kVK_LeftArrow, kLeftArrowCharCode, shiftKey);
            break;
        case kCopy:
            gCheck->undo_before = countqueue(&doc->undo_queue);
            check_pick_menu(gCheck->answers, "Edit", "Copy");
            break;
        case kCut:
            gCheck->before = screen_area(doc, text(doc) ? text(doc)->GetLayer()->bounds : Rect{0, 0, 0, 0});
            gCheck->undo_before = countqueue(&doc->undo_queue);
            check_pick_menu(gCheck->answers, "Edit", "Cut");
            break;
        case kUndoCut:
            check_say("the Edit menu's first item reads \"" + check_undo_item() + "\"");
            check_pick_menu(gCheck->answers, "Edit", check_undo_item());
            break;
        // Undo leaves the caret after the characters it gave back.
        case kSelectLast: key(kVK_LeftArrow, kLeftArrowCharCode, shiftKey); break;
        case kClear:
            gCheck->undo_before = countqueue(&doc->undo_queue);
            check_pick_menu(gCheck->answers, "Edit", "Clear");
            break;
        case kThird: click_doc(doc, doc->width * 3 / 5, doc->height * 2 / 3); break;
        case kPaste:
            gCheck->undo_before = countqueue(&doc->undo_queue);
            check_pick_menu(gCheck->answers, "Edit", "Paste");
            break;
        case kForText:
            if (auto* p = page_object<popup_object>("Settings For")) {
                gCheck->answers = std::make_unique<DialogAnswerer>();
                gCheck->answers->PickPopUpItem({"Text"});
                check_click(bar_global(short((p->record.item_rect.left + p->record.item_rect.right) / 2),
                                       short((p->record.item_rect.top + p->record.item_rect.bottom) / 2)));
            } else {
                fail("the text page has no settings-for pop-up");
            }
            break;
        case kShadow: {
            auto* p = page_object<popup_object>("Shadow");
            if (!p || !text(doc)) {
                fail("the text page has no shadow pop-up");
                break;
            }
            // Room for the shadow below and right of the text.
            const Rect r = text(doc)->GetLayer()->bounds;
            gCheck->area = Rect{r.top, r.left, short(r.bottom + 12), short(r.right + 12)};
            gCheck->before = screen_area(doc, gCheck->area);
            gCheck->undo_before = countqueue(&doc->undo_queue);
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PickPopUpItem({"Shadow"});
            check_click(bar_global(short((p->record.item_rect.left + p->record.item_rect.right) / 2),
                                   short((p->record.item_rect.top + p->record.item_rect.bottom) / 2)));
            break;
        }
        case kNewPlayed:
            gCheck->first = doc;
            check_end_recording(gCheck->recording, false);
            check_pick_menu(gCheck->answers, "File", "New...");
            break;
        case kPlay:
            gCheck->played = gCheck->failed = gCheck->undo_tokens = 0;
            check_play_recording(
                gCheck->recording, [](short token) { return played_token(token); },
                [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    CText* t = text(doc);
    char line[240];
    const std::string now_reads = "the text is \"" + (t ? t->GetText() : std::string()) + "\"";
    // An Edit menu command on the characters: the text it leaves, in one undo step, "CD" on
    // the clipboard.
    auto one_step = [&](const std::string& command, const char* leaves) {
        const long records = countqueue(&doc->undo_queue) - gCheck->undo_before;
        need(t && t->GetText() == leaves, "after " + command + " " + now_reads);
        need(records == 1, command + " made " + std::to_string(records) + " undo records");
        need(clipboard_text() == "CD",
             "after " + command + " the clipboard holds \"" + clipboard_text() + "\"");
    };
    switch (step) {
        case kTool: {
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 15, "another tool is current");
            MenuRef m = font_menu();
            long outline = 0;
            if (the_font_list)
                for (CQueue* q = the_font_list->Fonts().Begin(); q != the_font_list->Fonts().End(); q = q->next) {
                    const KVFontType k = static_cast<CFont*>(q)->PlatformFont()->GetFontType();
                    outline += k == kKVFontQuadratic || k == kKVFontCubic;
                }
            const long items = m ? CountMenuItems(m) : -1;
            std::snprintf(line, sizeof line, "the font menu holds %ld fonts of the %ld outline fonts installed", items, outline);
            check_say(line);
            need(m && items == outline && items > 0, line);
            need(font_list().getMenuList().getValue().size() == size_t(items), "the font list's names differ from the menu");
            auto* p = page_object<popup_object>("Font");
            need(p && p->record.menu == m && p->record.enabled, "the property bar has no live font pop-up");
            need(page_object<slider_object>("Size") && page_object<slider_object>("Blur") &&
                     page_object<popup_object>("Shadow"),
                 "the text page lacks its sliders or its shadow pop-up");
            if (auto* f = page_object<popup_object>("Settings For"))
                need(f->GetShort() == 1, "the settings-for pop-up does not show the text");
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        }
        case kClick:
            need(t != nullptr, "no text layer is current");
            need(t && t->GetFont() == get_current_text_font(), "the text is not in the chosen font");
            break;
        case kType:
            need(t && t->GetText() == "Ag", "the text is \"" + (t ? t->GetText() : std::string()) + "\"");
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        case kFont: {
            const std::vector<UInt32> now = screen_area(doc, gCheck->area, png);
            need(t && t->GetFont() == gCheck->picked,
                 "the layer's font is \"" + (t ? t->GetFontName() : std::string()) + "\", not \"" +
                     (gCheck->picked ? gCheck->picked->Name() : std::string()) + "\"");
            if (t) check_say("the layer's font is " + t->GetFontName());
            need(differing(now, gCheck->before) > 20, "the text is shown as before");
            break;
        }
        case kSize: {
            const std::vector<UInt32> now = screen_area(doc, gCheck->area, png);
            const long records = countqueue(&doc->undo_queue) - gCheck->undo_before;
            std::snprintf(line, sizeof line, "the size went from %.1f to %.1f points in %ld undo records",
                          gCheck->size_before, t ? t->GetPointSize() : 0.0f, records);
            check_say(line);
            need(t && t->GetPointSize() > gCheck->size_before + 1 && records == 1, line);
            need(ink_of(now).ink > ink_of(gCheck->before).ink * 5 / 4, "the text is not shown larger");
            break;
        }
        case kUndo:
            std::snprintf(line, sizeof line, "the size is %.1f points after Undo", t ? t->GetPointSize() : 0.0f);
            check_say(line);
            need(t && std::fabs(t->GetPointSize() - gCheck->size_before) < 0.01f, line);
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        case kBlur: {
            const std::vector<UInt32> now = screen_area(doc, gCheck->area, png);
            std::snprintf(line, sizeof line, "the blur is %.2f; %d half-tone pixels shown, %d before",
                          t ? t->GetBlurAmplitude() : 0.0f, ink_of(now).soft, ink_of(gCheck->before).soft);
            check_say(line);
            need(t && t->GetBlurAmplitude() > 0.5f && ink_of(now).soft > ink_of(gCheck->before).soft * 3 / 2, line);
            break;
        }
        case kRedo:
            need(t && t->GetPointSize() > gCheck->size_before + 1, "Redo did not make the text large again");
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        case kColour:
            need(t && (t->GetFill()->Get() & 0xFFFFFF) == kRed, "the text is not red");
            break;
        case kSecondType: {
            need(text_layers(doc).size() == 2, "the document does not hold two text layers");
            need(t && (t->GetFill()->Get() & 0xFFFFFF) == kRed, "the new text is not red");
            need(t && std::fabs(t->GetPointSize() - get_current_point_size()) < 0.01f,
                 "the new text is not of the slider's size");
            const Rect r = t ? t->GetLayer()->bounds : Rect{0, 0, 0, 0};
            const Ink k = ink_of(screen_area(doc, r, png));
            need(k.red > 10, "the new text is not shown red");
            break;
        }
        case kPick: {
            const std::vector<text_cruiser*> layers = text_layers(doc);
            need(layers.size() == 2, "the Alt-click made a text layer");
            const UInt32 main = fore_rgb_color & 0xFFFFFF;
            check_say("the Alt-click picked " + check_hex(main) + " where the screen shows " +
                      check_hex(gCheck->picked_colour));
            need(main == 0xFFFFFF && check_near(main, gCheck->picked_colour, 4),
                 "the main colour is not the paper's white under the click");
            need(t && (t->GetFill()->Get() & 0xFFFFFF) == main,
                 "the second text did not take the picked colour");
            const Ink now = ink_of(screen_area(doc, t ? t->GetLayer()->bounds : Rect{0, 0, 0, 0}, png));
            std::snprintf(line, sizeof line, "%d ink pixels shown over the second text, %d before", now.ink,
                          ink_of(gCheck->before).ink);
            check_say(line);
            need(now.ink * 4 < ink_of(gCheck->before).ink, "the second text is still shown");
            break;
        }
        case kMoreType:
            need(t && (t->GetFill()->Get() & 0xFFFFFF) == kRed, "the second text is not red again");
            need(t && t->GetText() == "BCD", now_reads);
            need(!edit_offers("Cut") && !edit_offers("Copy") && !edit_offers("Clear"),
                 "Cut, Copy or Clear is offered with no characters selected");
            need(!edit_offers("Paste"), "Paste is offered with no text on the clipboard");
            break;
        case kSelect:
            need(t && t->HasSelectedCharacters(), "no characters are selected");
            need(edit_offers("Cut") && edit_offers("Copy") && edit_offers("Clear"),
                 "Cut, Copy or Clear is not offered with characters selected");
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        case kCopy:
            check_say("the clipboard holds \"" + clipboard_text() + "\"");
            need(clipboard_text() == "CD", "the clipboard does not hold \"CD\"");
            need(t && t->GetText() == "BCD", "Copy changed the text");
            need(countqueue(&doc->undo_queue) == gCheck->undo_before, "Copy made an undo record");
            need(edit_offers("Paste"), "Paste is not offered with text on the clipboard");
            break;
        case kCut: {
            one_step("Cut", "B");
            const Ink now = ink_of(screen_area(doc, t ? t->GetLayer()->bounds : Rect{0, 0, 0, 0}, png));
            const Ink was = ink_of(gCheck->before);
            std::snprintf(line, sizeof line, "%d ink pixels shown after Cut, %d before", now.ink, was.ink);
            check_say(line);
            need(now.ink > 10 && now.ink * 2 < was.ink, line);
            break;
        }
        case kUndoCut:
            need(t && t->GetText() == "BCD" && edits_text(doc), "after Undo " + now_reads);
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        case kSelectLast: {
            unsigned a = 0, b = 0;
            if (t && t->placement) t->placement->GetSelection(a, b);
            need(std::min(a, b) == 2 && std::max(a, b) == 3, "the selection is not the last character");
            need(edit_offers("Clear"), "Clear is not offered");
            break;
        }
        case kClear:
            one_step("Clear", "BC");
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        case kThird:
            need(text_layers(doc).size() == 3 && t && t->Empty(), "no new empty text layer is current");
            need(edit_offers("Paste"), "Paste is not offered");
            break;
        case kPaste: {
            const std::vector<text_cruiser*> layers = text_layers(doc);
            one_step("Paste", "CD");
            need(layers.size() == 3 && text_string(layers[1]) == "BC" && layers[2]->text == t,
                 "the second layer reads \"" + (layers.size() > 1 ? text_string(layers[1]) : "") + "\"");
            const Ink k = ink_of(screen_area(doc, t ? t->GetLayer()->bounds : Rect{0, 0, 0, 0}, png));
            need(k.red > 10, "the pasted text is not shown");
            break;
        }
        case kShadow: {
            const long records = countqueue(&doc->undo_queue) - gCheck->undo_before;
            const Ink now = ink_of(screen_area(doc, gCheck->area, png)), was = ink_of(gCheck->before);
            std::snprintf(line, sizeof line,
                          "the shadow method is %d after %ld undo records; %d dark pixels shown, %d before",
                          t ? t->GetShadowMethod() : -1, records, now.dark, was.dark);
            check_say(line);
            need(t && t->GetShadowMethod() == 1 && records == 1, line);
            need(now.dark > 100 && was.dark < 10, "the shadow is not shown");
            need(GetTextSettingsFor() == 1, "the controls do not edit the shadow");
            break;
        }
        case kForText: {
            slider_object* blur = page_object<slider_object>("Blur");
            const SInt32* value = blur && blur->legacy ? blur->legacy->value_ptr : nullptr;
            const float shown = value ? float(*value) / 65536.0f : -1.0f;
            std::snprintf(line, sizeof line, "the blur slider shows %.2f, the text's blur is %.2f", shown,
                          t ? t->GetBlurAmplitude() : -1.0f);
            check_say(line);
            need(GetTextSettingsFor() == 0, "the controls do not edit the text");
            need(t && t->GetShadowMethod() == 1, "the shadow went");
            need(t && std::fabs(shown - t->GetBlurAmplitude()) < 0.01f && shown > 1, line);
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        }
        case kPlay: {
            need(gCheck->failed == 0, std::to_string(gCheck->failed) + " recorded tokens failed");
            const std::vector<text_cruiser*> a = text_layers(gCheck->first), b = text_layers(doc);
            need(a.size() == 3 && b.size() == 3, "the played document does not hold three text layers");
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                CText *x = a[i]->text, *y = b[i]->text;
                if (x && y)
                    check_say("played layer " + std::to_string(i + 1) + " reads \"" + y->GetText() + "\"");
                need(x && y && x->GetText() == y->GetText() && x->GetFontName() == y->GetFontName() &&
                         x->GetPointSize() == y->GetPointSize() && x->GetBlurAmplitude() == y->GetBlurAmplitude() &&
                         x->GetFill()->Get() == y->GetFill()->Get() &&
                         x->GetShadowMethod() == y->GetShadowMethod(),
                     "played text layer " + std::to_string(i + 1) + " differs");
            }
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                const int differ = differing(drawn(doc, b[i]), drawn(gCheck->first, a[i]));
                need(differ == 0, std::to_string(differ) + " pixels of text layer " + std::to_string(i + 1) +
                                      " differ from the first document's");
            }
            screen_area(doc, Rect{0, 0, 1, 1}, png);
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    check_end_recording(gCheck->recording, true);
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "text settings");
}

const CheckSteps kSteps{"text-settings", kSaid, kStepCount, run_action, unseen, finish, -1};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_text_settings_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool text_settings_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
