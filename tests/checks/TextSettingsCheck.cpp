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
#include "editing/text/CText.h"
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
#include "platform/events/Events.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"

namespace {

enum { kNew, kTool, kClick, kType, kFont, kSize, kUndo, kRedo, kBlur, kColour, kSecond, kSecondType,
       kNewPlayed, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the text tool is the current tool, its property bar page showing the font pop-up of every "
    "installed outline font with the chosen one checked, and the size, opacity and blur sliders",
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
    "File > New made a second document",
    "the recording of the clicks, typing, picks and drags, played into it, made the same text "
    "layers, drawn the same",
};

constexpr short kPropertyBar = 3, kTextPage = 12;
constexpr UInt32 kRed = 0xCC2020;

struct Check : CheckProgress {
    CheckRecording recording;
    int played = 0, failed = 0;
    CFont* picked = nullptr;
    float size_before = 0;
    long undo_before = 0;
    std::vector<UInt32> before;  // the screen over the text before a change
    Rect area{0, 0, 0, 0};       // the first text layer's rectangle, with room for a larger size
    canvas* first = nullptr;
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
    int ink = 0, soft = 0, red = 0;
};
Ink ink_of(const std::vector<UInt32>& px) {
    Ink k;
    for (UInt32 p : px) {
        const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
        if (std::min({r, g, b}) > 0xF0) continue;
        ++k.ink;
        k.soft += std::max({r, g, b}) > 0x40 && std::max({r, g, b}) < 0xE0 && std::abs(r - g) < 0x20;
        k.red += r > g + 0x30 && r > b + 0x30;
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

// The text commands. A played settings change opens no undo record, so the Undo and Redo
// that took one back and gave it again are left out; together they change nothing.
bool played_token(short token) { return token >= kTextCreateToken && token <= kTextClearToken; }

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
                check_drag(from, Point{from.v, short(from.h + 12)});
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
        case kNewPlayed:
            gCheck->first = doc;
            check_end_recording(gCheck->recording, false);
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

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    CText* t = text(doc);
    char line[240];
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
            need(page_object<slider_object>("Size") && page_object<slider_object>("Blur"),
                 "the text page lacks its sliders");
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
        case kPlay: {
            need(gCheck->failed == 0, std::to_string(gCheck->failed) + " recorded tokens failed");
            const std::vector<text_cruiser*> a = text_layers(gCheck->first), b = text_layers(doc);
            need(a.size() == 2 && b.size() == 2, "the played document does not hold two text layers");
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                CText *x = a[i]->text, *y = b[i]->text;
                need(x && y && x->GetText() == y->GetText() && x->GetFontName() == y->GetFontName() &&
                         x->GetPointSize() == y->GetPointSize() && x->GetBlurAmplitude() == y->GetBlurAmplitude() &&
                         x->GetFill()->Get() == y->GetFill()->Get(),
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
