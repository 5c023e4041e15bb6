// Section palettes: palettes whose window shows a stack of collapsible sections with a scroll
// bar at the right. The brush controls are built so at start-up from the interface state
// record, each section taking the objects and radio groups of one page of the source palette
// (palette 4). Sections are registered by their index for the life of the program, shown and
// hidden through the Window menu, swapped (the standard and compact colours), saved and
// restored as a layout; the layout pass stacks them, the window grows to fit within its screen
// and beside the palettes docked in its column, the rest scrolls with the scroll bar or the
// hand, and a header dragged elsewhere reorders the section, moves it to another section
// palette or tears it off into a new one. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCards.h"

struct scroll_bar_object;

// The source palette of the brush-control sections, and the side of a window scroll bar.
constexpr short kSectionSourcePalette = 4;
constexpr short kSystemScrollBar = 15;
constexpr short kSectionHeader = 17;
constexpr short kSectionWidth = 200;
// Palettes built at run time take numbers from this one up.
constexpr short kFirstSectionPalette = 6;
// Sections from this index on are custom-palette sections.
constexpr short kFirstCustomSection = 47;

// Sections by index; the registry owns none of them.
class CScoreCardMgr {
public:
    static score_card_object* GetAt(long index);
    // Returns the section that was at the index.
    static score_card_object* SetAt(long index, score_card_object* section);
    static long GetCount();
    static void RemoveAll();

private:
    static std::vector<score_card_object*> m_arData;
};

short GetSectionType(long index);
bool IsSectionResizable(long index);

// One section to be built.
struct score_card_element_descriptor {
    short source_palette = kSectionSourcePalette;
    short index = 0;
    short spare = -1;
    short menu_id = -1;
    char update_name[64] = {0};
    bool open = false;
    bool shown = true;
    short height = 0;
};

// --- Building ---------------------------------------------------------------------------------
// One section palette for each section-palette entry of the interface state record.
void build_new_brush_controls_palette();
// The screen rectangle (global) that a section palette placed for the first time keeps clear
// of: the brush drawer's handle at the screen's edge. Start-up installs it; none by default.
void set_section_first_place_clearance(Rect (*keep_clear)());
palette* build_new_score_card_palette(short number, short count, const score_card_element_descriptor* d);
// A saved place (global content) brought onto a screen, then put against the screen edges its
// snap-border bits name.
void verify_onscreen(Rect& r, short snapBorders);
void add_score_card(palette* p, short sourcePalette, short index, short spare, const char* updateName,
                    short menuId, bool open, bool shown, short height, short& position);
// An empty, shown section palette over the rectangle (global); null when it cannot be made.
palette* create_empty_score_card_palette(const Rect& r);
void move_state_to_score_card(palette* source, palette_state* state, palette* p, score_card_object* section);
void move_score_card_to_state(palette* p, score_card_object* section, palette* target, palette_state* state);
bool find_palette_state_objects(short number, short state, palette*& p, palette_state*& s);
score_card_object* find_score_card(long index);

// --- Showing and hiding -----------------------------------------------------------------------
void ShowHideScoreCard(score_card_object* section, bool show, bool open);
void ShowHideScoreCardByIndex(short index, bool show, bool open);
void ToggleScoreCard(short index);
// Shown means the section is shown and its palette window visible.
bool score_card_visible(const score_card_object* section);
void ShowHidePaletteWindow(palette* p, bool show, bool updateWindowObject, bool force);
void OnPaletteVisibilityChange(palette* p, bool visible);

// --- Menus ----------------------------------------------------------------------------------
// The section index a Window-menu category (126 to 169) shows or hides; -1 for none.
short score_card_index_of_category(short category);
// The item's text for a category (the "402" strings: odd keys to show, even to hide); false,
// text left, for a category without a registered section.
bool reset_show_hide_score_card(short category, std::wstring* text);
void score_card_update_menu(short index);
void score_card_update_all_menus();
void score_card_palette_update_menu(palette* p);

// --- The colour palette -----------------------------------------------------------------------
bool SwapScoreCards(short a, short b, bool redraw);
bool ToggleColorPalType(bool redraw);
bool set_small_colors();
bool set_standard_colors();

// --- Saved layout -----------------------------------------------------------------------------
// Writes at most `room` records, the last of them the terminator; the sections beyond are not
// written.
void score_card_save_state(palette* p, save_score_card_state* records, int room = kEntrySectionRecords);
// The sections of the records (up to the terminator, at most `room`) moved into the palette
// in that order, opened or closed and shown or hidden as they say.
void score_card_restore_layout(palette* p, const save_score_card_state* records, int room = kEntrySectionRecords);
void DisposePalette(palette* p);

// --- Layout, scrolling and reordering ---------------------------------------------------------
bool score_card_synch(palette* p, bool resize, bool show);
void score_card_auto_resize(palette* p, score_card_object* section, bool force);
void score_card_list_metrics(palette* p, short& minimum, short& total, short& offset, short& visible);
short score_card_get_max_grow(palette* p, short& up, short& down, short& downToScreen);
scroll_bar_object* score_card_get_main_scroll_bar(palette* p);
void score_card_redo_scroll_bar(palette* p, bool adjust);
void score_card_new_scroll_offset(palette* p, short offset);
void score_card_set_scroll_translate(palette* p, short offset);
void score_card_scroll_hit(scroll_bar_object* bar, EventRecord* event);
void score_card_hand(palette* p, EventRecord* event);
void score_card_reorder(palette* p, score_card_object* section, EventRecord* event);
// Where a section dragged to the global point would go: the section it goes after (or, with
// before, the first it goes before); null where no section palette is under the point.
score_card_object* find_drag_track_score_card(Point global, score_card_object* dragged, bool& before);
// The scroll offset kept in the palette record.
short score_card_scroll_offset(const palette* p);
void set_score_card_scroll_offset(palette* p, short offset);
// The sections the palette holds among its palette-level objects, in order.
std::vector<score_card_object*> score_card_sections(palette* p);

// The section hooks, the scroll bar's procedures and the Window-menu operations installed.
void install_score_card_palettes();
