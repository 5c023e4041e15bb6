#include "editing/text/FontMenu.h"

#include <algorithm>
#include <cstring>

#include "core/KVString.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/text/CText.h"
#include "editing/text/TextSettings.h"
#include "framework/data/DataSourceNames.h"
#include "platform/resources/Resources.h"

namespace {

MenuRef g_menu = nullptr;
short g_previous = -1;
SInt32 g_entries = 0;
// The keyboard script the list was built for; one script serves every font.
SInt32 g_script = -1;
constexpr SInt32 kScript = 0;

// Outline fonts only: TrueType and CFF or Type 1.
bool is_outline(CFont* f) {
    if (!f || !f->PlatformFont()) return false;
    const KVFontType t = f->PlatformFont()->GetFontType();
    return t == kKVFontQuadratic || t == kKVFontCubic;
}

// A name as a menu item text, cut to what a Pascal string holds at a character boundary.
void pascal_name(const std::string& s, Str255 out) {
    size_t n = std::min<size_t>(s.size(), 255);
    while (n > 0 && n < s.size() && (UInt8(s[n]) & 0xC0) == 0x80) --n;
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

std::string item_name(short item) {
    Str255 s{};
    if (g_menu) GetMenuItemText(g_menu, MenuItemIndex(item), s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

void move_check() {
    if (!g_menu) return;
    if (g_previous >= 1) CheckMenuItem(g_menu, MenuItemIndex(g_previous), false);
    if (text_settings.font_index >= 1)
        CheckMenuItem(g_menu, MenuItemIndex(text_settings.font_index), true);
    g_previous = text_settings.font_index;
}

void show_font_index();

}  // namespace

FontList::FontList() : menuList(Vexlo::Lumivar::Framework::DataSourceNames::kTextFontDataSource, std::vector<std::string>(), false) {}

FontList& font_list() {
    static FontList list;
    return list;
}

MenuRef font_menu() { return g_menu; }

bool buildFontList() {
    FontList& list = font_list();
    const SInt32 s = kScript;
    if (!list.getMenuList()->empty() && s != g_script) list.getMenuList()->clear();
    g_script = s;
    if (!list.getMenuList()->empty()) return false;
    g_entries = 0;
    text_settings.font_index = 1;
    g_previous = -1;
    list.clearCFonts();
    if (the_font_list) {
        for (CQueue* q = the_font_list->Fonts().Begin(); q != the_font_list->Fonts().End(); q = q->next) {
            auto* f = static_cast<CFont*>(q);
            if (!is_outline(f) || !f->WorksWithScript(short(s))) continue;
            list.getMenuList()->push_back(f->Name());
            list.addCFont(f);
            ++g_entries;
        }
    }
    g_previous = text_settings.font_index;
    list.getMenuList().notify();
    return true;
}

void stuff_font_menu() {
    bool rebuilt = false;
    if (!g_menu) {
        g_menu = NewMenu(kFontMenuId, reinterpret_cast<ConstStr255Param>("\x0B" "AbbrevFonts"));
        if (g_menu) InsertMenu(g_menu, hierMenu);
    } else if (kScript != g_script) {
        for (UInt16 n = CountMenuItems(g_menu); n > 0; --n) DeleteMenuItem(g_menu, n);
        rebuilt = true;
    }
    if (!g_menu) return;
    if (buildFontList()) {
        text_settings.font_index = 1;
        g_previous = -1;
        for (UInt16 n = CountMenuItems(g_menu); n > 0; --n) DeleteMenuItem(g_menu, n);
        // A placeholder first, so that no character of a name acts as a menu metacharacter.
        MenuItemIndex i = 0;
        for (const std::string& name : font_list().getMenuList().getValue()) {
            AppendMenu(g_menu, reinterpret_cast<ConstStr255Param>("\x01 "));
            Str255 p;
            pascal_name(name, p);
            SetMenuItemText(g_menu, ++i, p);
        }
        verify_desired_default_font();
        move_check();
    }
    show_font_index();
    if (rebuilt) update_text_font();
}

namespace {

void show_font_index() {
    const TextControls& c = text_controls();
    if (c.show_short) c.show_short(kTextFontCategory, short(text_settings.font_index - 1), true);
    if (c.font_menu_changed) c.font_menu_changed(g_menu, &text_settings.font_index);
}

}  // namespace

bool valid_default_font(short item) {
    const std::string name = item_name(item);
    // The list is read up to its first missing (empty) string.
    for (short i = 1; i < 256; ++i) {
        Str255 s{};
        GetIndString(s, kNotDefaultFontsList, i);
        if (s[0] == 0) break;
        if (name == std::string(reinterpret_cast<const char*>(s + 1), s[0])) return false;
    }
    return true;
}

void verify_desired_default_font() {
    const short n = g_menu ? short(CountMenuItems(g_menu)) : short(0);
    // The text's own default font, the interface font, comes first when the menu holds it:
    // the first name in the list may well be a font of symbols or formulas.
    if (CFont* ui = the_font_list ? the_font_list->LoadFont("") : nullptr)
        for (short i = 1; i <= n && UInt32(i) <= font_list().getCFontCount(); ++i)
            if (font_list().getCFont(UInt32(i - 1)) == ui && valid_default_font(i)) {
                text_settings.font_index = i;
                return;
            }
    for (short i = 1; i <= n; ++i)
        if (valid_default_font(i)) {
            text_settings.font_index = i;
            return;
        }
}

void set_font_index(unsigned long index) {
    text_settings.font_index = short(std::min<unsigned long>(index, 32767));
    show_font_index();
}

void font_respond_proc() {
    if (!g_menu || text_settings.font_index == g_previous) return;
    move_check();
    update_text_font();
}

void update_text_font() {
    canvas* doc;
    text_cruiser* layer;
    if (!text_layer_active(doc, layer)) return;
    CFont* f = font_list().getCFont(UInt32(text_settings.font_index - 1));
    // With no fonts listed the layer keeps its own.
    if (!f || text_settings.font_index < 1) return;
    open_text_settings_undo(layer);
    const int r = layer->text->ChangeFont(f);
    if (r == -1) {
        if (document_services().stop_alert) document_services().stop_alert(2);
    }
    finish_text_settings_change(layer, true);
}

void change_font(CFont* font) {
    FontList& list = font_list();
    if (!font || !g_menu || g_entries == 0) return;
    // Every font works with the one script, so the menu never has to be rebuilt for another.
    short found = 0;
    for (UInt32 i = list.getCFontCount(); i > 0; --i)
        if (list.getCFont(i - 1) == font) {
            found = short(i);
            break;
        }
    if (found) {
        text_settings.font_index = found;
    } else {
        // The font goes to the top of the menu, the last entry dropping out. The data source
        // follows the menu, so that a choice by index there gives the font shown.
        const UInt16 n = CountMenuItems(g_menu);
        for (UInt16 i = n; i >= 2; --i) {
            Str255 s;
            GetMenuItemText(g_menu, MenuItemIndex(i - 1), s);
            SetMenuItemText(g_menu, i, s);
        }
        for (UInt32 i = list.getCFontCount(); i >= 2; --i) list.setCFont(i - 1, list.getCFont(i - 2));
        Str255 p;
        pascal_name(font->Name(), p);
        if (n >= 1) SetMenuItemText(g_menu, 1, p);
        list.setCFont(0, font);
        std::vector<std::string>& names = *list.getMenuList().operator->();
        if (!names.empty()) {
            std::rotate(names.begin(), names.end() - 1, names.end());
            names[0] = font->Name();
        }
        list.getMenuList().notify();
        text_settings.font_index = 1;
    }
    move_check();
    show_font_index();
}

CFont* get_current_text_font() {
    if (!g_menu) return nullptr;
    FontList& list = font_list();
    if (list.getCFontCount() == 0) return nullptr;
    return list.getCFont(text_settings.font_index > 0 ? UInt32(text_settings.font_index - 1) : 0);
}

CFont* translate_font_name(const char* name) {
    if (!the_font_list) return nullptr;
    if (name)
        for (CQueue* q = the_font_list->Fonts().Begin(); q != the_font_list->Fonts().End(); q = q->next) {
            auto* f = static_cast<CFont*>(q);
            // A recorded name may have been cut short; it names the font it was cut from.
            if (is_outline(f) && (f->Name() == name || stored_font_name(f->Name()) == name)) return f;
        }
    return the_font_list->LoadFont("");
}

void reset_font_menu() {
    if (g_menu) {
        DeleteMenu(kFontMenuId);
        DisposeMenu(g_menu);
    }
    g_menu = nullptr;
    g_previous = -1;
    g_entries = 0;
    g_script = -1;
    text_settings.font_index = 0;
    font_list().clearCFonts();
    font_list().getMenuList()->clear();
}
