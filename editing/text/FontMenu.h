// The font menu of the text tool: the installed outline fonts as a hierarchical menu with a
// check mark on the chosen one, the same names as the "text-font-source" data source, the
// font a new text takes, the font given to the current text layer when another is chosen, and
// fonts found by name for script playback. One keyboard script serves every font (Unicode),
// so the menu is built once, when the text tool is first chosen.
#pragma once

#include <string>
#include <vector>

#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

class CFont;

enum : short { kFontMenuId = 1033, kNotDefaultFontsList = 3006 };

class FontList {
public:
    FontList();
    CFont* getCFont(UInt32 i) const { return i < fonts.size() ? fonts[i] : nullptr; }
    void setCFont(UInt32 i, CFont* f) {
        if (i < fonts.size()) fonts[i] = f;
    }
    void addCFont(CFont* f) { fonts.push_back(f); }
    void clearCFonts() { fonts.clear(); }
    UInt32 getCFontCount() const { return UInt32(fonts.size()); }
    Vexlo::Lumivar::Framework::DataSource<std::vector<std::string>>& getMenuList() {
        return menuList;
    }
    bool exceedsMenuLimit(long) const { return false; }
    long getMaxMenuLength() const { return -1; }

private:
    std::vector<CFont*> fonts;  // not owned
    Vexlo::Lumivar::Framework::DataSource<std::vector<std::string>> menuList;
};

FontList& font_list();
MenuRef font_menu();

bool buildFontList();
void stuff_font_menu();
void change_font(CFont* font);
void font_respond_proc();
void update_text_font();
void set_font_index(unsigned long index);
CFont* get_current_text_font();
// The outline font of exactly that name; the interface font when there is none.
CFont* translate_font_name(const char* name);
bool valid_default_font(short item);
void verify_desired_default_font();
// Forgets the menu and the list (tests, and before the font list goes at exit).
void reset_font_menu();
