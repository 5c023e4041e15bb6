// Custom palettes: sections the user builds, each a grid of 44-pixel cells holding buttons that
// run commands (pictures for brushes, materials and scripts, text for menu commands). They take
// the section indexes from 47 up, are made by dropping an item dragged out of a selector or by
// the tear-off dialog, are listed in the Window menu's custom palettes submenu, and live between
// runs in "CustomPalettes.pal" of the user content folder. Main thread only.
#pragma once

#include <iosfwd>
#include <string>

#include "palettes/classic/ScoreCardPalettes.h"

class CDropDownListControl;
namespace Vexlo::Lumivar::Commands {
class CCustomPalCommand;
class CCmdMenuCmd;
}  // namespace Vexlo::Lumivar::Commands

namespace CustomPalettes {

using Vexlo::Lumivar::Commands::CCmdMenuCmd;
using Vexlo::Lumivar::Commands::CCustomPalCommand;

constexpr UInt32 kCustomPaletteFlags = 0x8002000, kCustomPaletteBit = 0x2000;
constexpr short kCustomPaletteType = 28, kNewPaletteHeight = 64;

// The first free index at the end of the sections (47 at least).
long GetNextAddIndex();
// A new custom palette; bounds global, index -1 (or one in use) for the next free one, name
// (Pascal, cut to the 31 characters a section name holds) none for the numbered default, window whether it gets a palette window.
score_card_object* Create(const Rect& bounds, long index, const unsigned char* name, short height, bool window);
// A picture button for a library or script command, at the command's grid place; the card
// owns the command from then on, and a command without an icon is deleted and adds nothing.
bool AddObjectButton(score_card_object* card, CCustomPalCommand* command);
// A text button for the menu command (owned from then on); none when either is missing.
palette_obj* AddMenuCommand(score_card_object* card, CCmdMenuCmd* command);
// The same, the command made from its texts (Pascal) and placed after the last button.
palette_obj* AddMenuCommand(score_card_object* card, const unsigned char* name, const unsigned char* display,
                            const unsigned char* command);
// The greatest row in the low 16 bits, its last column in the high; -1 in both without buttons.
long FindLastGridPos(score_card_object* card);
bool IsGridPositionEmpty(score_card_object* card, short column, short row, short width);
// An item dragged out of the selector dropped at the global point (-1: the selected one).
void DropObject(Point where, CDropDownListControl* selector, long item);
// A Shift-drag of a custom palette's button (where local to its window): dropped outside the
// palette's content the button goes, inside it moves to the cell under the release (right past
// taken cells). False when the object is no custom palette's button.
bool MoveButton(palette_obj* button, Point where);
// The content area (local to its window) of the palette that holds the custom button; false
// when the object is no custom palette's button.
bool ButtonArea(palette_obj* button, Rect* area);
// The palette that holds the custom button drawn again (its header and content), as after a
// drag of the button that moved nothing; false when the object is no custom palette's button.
bool InvalidateButtonSection(palette_obj* button);
void DeleteCustomPalettes(score_card_object** cards, long count);
void DeleteAllPalettes();
void RebuildCustomPalettesMenu();
// The custom palettes in index order.
std::vector<score_card_object*> Palettes();

// ---- the file
// "CustomPalettes.pal" in the user content folder; empty without a user folder.
const char* GetDefaultFileName();
// Reads the file (the default one without a path; those palettes get no window) and adds its
// palettes; false when it could not be opened. The menus are rebuilt in every case.
bool LoadCustomPalettes(const char* path);
// Every custom palette with a window to the default file, replaced whole; false when it was not.
bool SaveCustomPalettes();
// The given palettes to the path, their indexes written as -1.
bool SaveCustomPalettes(const char* path, score_card_object* const* cards, long count);
void WriteScoreCardData(score_card_object* card, std::ostream& out, bool withIndex);

// What the custom palettes ask of the program above them, installed at start-up.
struct CustomPaletteServices {
    // The user content folder, ending with its separator.
    std::string (*user_folder)() = nullptr;
    // The default palette name's text ("Custom Palette", say).
    std::string (*default_name)() = nullptr;
    // The vanishing animation at a global point, of at most that size; false when it cannot
    // be shown.
    bool (*show_poof)(Point where, float size) = nullptr;
};
void install_custom_palette_services(const CustomPaletteServices* services);

// The last drop a selector made, as the running checks read it.
struct Drop {
    Point where{0, 0};  // global
    const CDropDownListControl* control = nullptr;
    long index = -2;  // -1 the selected item; -2 no drop yet
    bool had_command = false;
};
const Drop& last_drop();

}  // namespace CustomPalettes
