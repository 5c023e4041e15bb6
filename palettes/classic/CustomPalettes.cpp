/*
 * Builds, edits, saves and reloads the user's own palettes: sections holding picture buttons and
 * text buttons on a grid, each button tied to a command. Sections live in CScoreCardMgr from
 * kFirstCustomSection on, and Palettes() is the view of them that the menu, the saving and the
 * searches share. A drop or a loaded file leads to Create and then to AddObjectButton or
 * AddMenuCommand, which take over the command they are given. After a change in a section that has
 * a palette, layout() runs last, because it may dispose of the palette. Loading replays the text
 * that WriteScoreCardData writes.
 */
#include "palettes/classic/CustomPalettes.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

#include "commands/menus/MenuBars.h"
#include "commands/menus/WindowMenu.h"
#include "commands/shortcuts/SCKManager.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Sliders.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/files/FileReplacement.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

namespace CustomPalettes {

using Vexlo::Lumivar::Commands::CCommandMgr;

namespace {

// The grid in pixels: column n starts kMargin + n * kCell from the section's left edge, so column
// 2 starts at 98. Drops and moves turn a point back into a cell with the same two numbers.
constexpr short kCell = 44, kMargin = 10, kHeaderHeight = 16;
constexpr short kPictureType = 19, kTextButtonType = 12;
constexpr UInt32 kPictureFlags = 0x8010a00, kTextButtonFlags = 0x8000a00;
// What the section's name field holds.
constexpr size_t kNameLimit = 31;
constexpr const char* kFileName = "CustomPalettes.pal";

// Kept as a pointer, so the caller's structure must outlive its use here. It is null until
// installed, and each use checks both it and the member it calls.
const CustomPaletteServices* g_services = nullptr;
Drop g_last;

std::string text_of(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }
// Cuts the text at limit and writes no terminator. out needs limit + 1 bytes, and limit may not
// exceed 255, the most the length byte can hold.
void put_pascal(unsigned char* out, const std::string& s, size_t limit) {
    out[0] = UInt8(std::min(s.size(), limit));
    std::memcpy(out + 1, s.data(), out[0]);
}

// Null for no object, for an object without a command and for a command of another kind, so
// callers need only one test.
CCustomPalCommand* custom_command(palette_obj* o) { return o ? dynamic_cast<CCustomPalCommand*>(o->command) : nullptr; }

template <class F>
void each_button(score_card_object* card, F f) {
    if (!card) return;
    for (TQueue* e = card->objects.next; e != &card->objects;) {
        // Taken before f runs, so f may unlink or delete the object it is given. The list is a
        // ring that ends at card->objects itself, not at null.
        TQueue* next = e->next;
        auto* o = static_cast<palette_obj*>(e);
        if (CCustomPalCommand* c = custom_command(o)) f(o, c);
        e = next;
    }
}

bool is_custom(const score_card_object* s) { return s && (s->flags & kCustomPaletteBit); }

// Lays the palette out after a change; false when it was disposed of for holding no section.
bool layout(palette* p) {
    if (!p) return true;
    // A false result means the palette has nothing left to show. After the disposal p and its
    // window are gone, and callers must not touch them.
    if (!score_card_synch(p, true, true)) {
        DisposePalette(p);
        return false;
    }
    score_card_auto_resize(p, nullptr, false);
    score_card_redo_scroll_bar(p, true);
    if (p->window) {
        // Covers the whole 16-bit coordinate range, so the entire window is redrawn whatever its
        // size.
        Rect all{-32768, -32768, 32767, 32767};
        InvalWindowRect(p->window, &all);
    }
    return true;
}

void attach(score_card_object* card, palette_obj* o, CCustomPalCommand* command, const std::string& commandName,
            name_field commandField, name_field tipField) {
    // From here the button holds the command. Tip and command name are filled in before the card
    // adopts the button, and the update table, which keeps the button's address, comes last;
    // whoever deletes the button must take it out of that table first.
    o->command = command;
    set_name_field(tipField, command->GetToolTip());
    set_name_field(commandField, commandName);
    card->adopt(o);
    command->AddToUpdateTable(o);
}


}  // namespace

void install_custom_palette_services(const CustomPaletteServices* services) { g_services = services; }
const Drop& last_drop() { return g_last; }

// One past the last slot in use, but not below the first custom number. Holes left by deleted
// sections are not filled by this.
long GetNextAddIndex() { return std::max<long>(kFirstCustomSection, CScoreCardMgr::GetCount()); }

// Returns a fresh list in section order, skipping the empty slots that deletions leave. Because it
// is a copy, sections can be added or removed while a caller walks it.
std::vector<score_card_object*> Palettes() {
    std::vector<score_card_object*> out;
    for (long i = kFirstCustomSection; i < CScoreCardMgr::GetCount(); ++i)
        if (score_card_object* s = CScoreCardMgr::GetAt(i)) out.push_back(s);
    return out;
}

// With window false the section is only registered: it has no owner, and layout and menu are left
// alone. On failure the result is null and a palette already made is disposed of.
score_card_object* Create(const Rect& bounds, long index, const unsigned char* name, short height, bool window) {
    palette* p = window ? create_empty_score_card_palette(bounds) : nullptr;
    if (window && !p) return nullptr;
    // Sections are numbered in 16 bits: a stored index outside them takes the next free one.
    if (index < kFirstCustomSection || index > SHRT_MAX || CScoreCardMgr::GetAt(index)) index = GetNextAddIndex();
    // Tested again because the next free index can itself lie past the 16-bit range.
    if (index > SHRT_MAX) {
        if (p) DisposePalette(p);
        return nullptr;
    }
    Str255 title{0};
    if (name && name[0]) {
        put_pascal(title, text_of(name), kNameLimit);
    } else {
        std::string base = g_services && g_services->default_name ? g_services->default_name() : "Custom Palette";
        if (base.size() > 29) base.resize(29);
        char number[32];
        // Default names count from 1: the section at kFirstCustomSection gets 1, the next one 2.
        std::snprintf(number, sizeof number, " %2ld", index - (kFirstCustomSection - 1));
        put_pascal(title, base + number, kNameLimit);
    }
    // In the order top, left, bottom, right: the header strip. The buttons' area starts at its
    // bottom edge.
    const Rect header{0, 0, kHeaderHeight, kSectionWidth};
    const unsigned char none[1] = {0};
    auto* card = new (std::nothrow)
        score_card_object(short(index), kCustomPaletteType, kCustomPaletteFlags, p, &header, title, 0, none);
    if (!card) {
        if (p) DisposePalette(p);
        return nullptr;
    }
    card->flags |= kCustomPaletteFlags;
    card->section_index = short(index);
    card->palette_number = p ? p->number : -1;
    card->content_height = height;
    card->min_content_height = kNewPaletteHeight;
    if (p) {
        p->objects.PushBack(card);
        p->object_count = short(p->object_count + 1);
        // The scroll bar stays the palette's last object.
        if (scroll_bar_object* bar = score_card_get_main_scroll_bar(p)) {
            TQueue::Remove(bar);
            p->objects.PushBack(bar);
        }
    }
    // Registered before the menu is rebuilt, since the menu lists what Palettes() finds in the
    // manager.
    CScoreCardMgr::SetAt(index, card);
    if (p) {
        card->open(false);
        layout(p);
        RebuildCustomPalettesMenu();
        score_card_update_menu(short(index));
    } else {
        card->closed = false;
    }
    return card;
}

// Takes ownership of command in every case: the local unique_ptr deletes it on each early return,
// and attach receives it only once the button exists. An icon that is missing or has no size
// refuses the button.
bool AddObjectButton(score_card_object* card, CCustomPalCommand* command) {
    std::unique_ptr<CCustomPalCommand> owned(command);
    if (!card || !command) return false;
    Handle icon = command->GetIcon();
    const short h = icon ? pic_height(icon) : 0, w = icon ? pic_width(icon) : 0;
    if (h <= 0 || w <= 0) return false;
    // The icon gets a border of 5 pixels on each side: a 32 by 32 icon becomes a 42 by 42 picture,
    // which fits one cell of 44.
    pic_handle framed = make_new_pic(short(h + 10), short(w + 10));
    if (!framed) return false;
    UInt32* to = pic_pixels(framed);
    std::fill(to, to + long(h + 10) * (w + 10), 0xFFFFFFFFu);
    const UInt32* from = pic_pixels(icon);
    for (short y = 0; y < h; ++y)
        for (short x = 0; x < w; ++x) to[long(y + 5) * (w + 10) + x + 5] = from[long(y) * w + x] & 0x00FFFFFF;
    // For that icon, its pixel (0,0) lands at 5 * 42 + 5 = 215 in the new picture. The border
    // keeps 0xFF in the top byte while the copied pixels have theirs cleared, so the two stay
    // distinguishable.
    const Rect r{short(card->rect.bottom + kMargin), short(card->rect.left + kMargin),
                 short(card->rect.bottom + kMargin + h + 10), short(card->rect.left + kMargin + w + 10)};
    const unsigned char none[1] = {0};
    short id = 0;
    // The id is the number of objects already in the section, counted before the new one is added.
    for (TQueue* e = card->objects.next; e != &card->objects; e = e->next) ++id;
    auto* button = new (std::nothrow) rect_picture_object(id, kPictureType, kPictureFlags, card->owner, nullptr, &r, none);
    if (!button) {
        // The button would have owned the picture; without a button it has to be freed here.
        dispose_pic(framed);
        return false;
    }
    button->picture = framed;
    if (card->closed) button->translate(0, short(-card->rect.bottom));
    attach(card, button, owned.release(), "Use Command", button->command_name, button->tip);
    card->LayoutCustomControls();
    if (card->owner) layout(card->owner);
    return true;
}

// Owns command from the first line on, as AddObjectButton does, and deletes it when no button
// results. It stays usable after attach because the button then holds it.
palette_obj* AddMenuCommand(score_card_object* card, CCmdMenuCmd* command) {
    std::unique_ptr<CCmdMenuCmd> owned(command);
    if (!card || !command) return nullptr;
    const Rect r{kMargin, kMargin, 50, 50};
    short id = 0;
    for (TQueue* e = card->objects.next; e != &card->objects; e = e->next) ++id;
    Str255 title;
    put_pascal(title, command->GetName(), 255);
    auto* button = new (std::nothrow) push_btn_object(id, kTextButtonType, kTextButtonFlags, card->owner, nullptr, &r, title);
    if (!button) return nullptr;
    if (card->closed) button->translate(0, short(-card->rect.bottom));
    attach(card, button, owned.release(), command->GetFunc(), button->command_name, button->tip);
    button->IdealResize();
    // A button takes one or two cells, never more. If the text asks for 30 pixels the width
    // becomes 44, and if it asks for 60 or 120 it becomes 88. The width is set before
    // LayoutCustomControls so that the layout sees the final size.
    command->width = short(button->rect.right - button->rect.left > kCell ? 2 : 1);
    button->rect.right = button->bounds.right = short(button->rect.left + kCell * command->width);
    card->LayoutCustomControls();
    if (card->owner) layout(card->owner);
    return button;
}

palette_obj* AddMenuCommand(score_card_object* card, const unsigned char* name, const unsigned char* display,
                            const unsigned char* command) {
    if (!card || !name || !display || !command) return nullptr;
    auto* c = new (std::nothrow) CCmdMenuCmd(text_of(name), text_of(display), text_of(command));
    if (!c) return nullptr;
    // Refused before any button is made; the command is still this function's own, so it is
    // deleted here.
    if (!c->fits()) {
        delete c;
        return nullptr;
    }
    const long last = FindLastGridPos(card);
    // Unpacks the pair from FindLastGridPos. The cast to short restores -1 for a section without
    // buttons, and the new button then starts at row 0, column 0; otherwise it goes directly to
    // the right of the last one.
    const short row = short(last & 0xFFFF), column = short(last >> 16);
    if (row >= 0) {
        c->row = row;
        c->column = short(column + 1);
    } else {
        c->row = c->column = 0;
    }
    return AddMenuCommand(card, c);
}

// Finds the last occupied cell of the lowest row, with the column in the upper 16 bits and the row
// in the lower. A button two cells wide at row 1, column 0 ends in column 1 and gives 0x00010001.
// Meeting a lower row resets the column, so columns of earlier rows do not count, and a width
// below 1 is taken as 1.
long FindLastGridPos(score_card_object* card) {
    short row = -1, column = -1;
    each_button(card, [&](palette_obj*, CCustomPalCommand* c) {
        if (c->row > row) {
            row = c->row;
            column = -1;
        }
        if (c->row == row) column = std::max<short>(column, short(c->column + std::max<short>(c->width, 1) - 1));
    });
    return long(UInt32(UInt16(column)) << 16 | UInt16(row));
}

// For a width of 1 this asks whether any button starts in exactly that cell. A section without
// buttons is empty everywhere.
bool IsGridPositionEmpty(score_card_object* card, short column, short row, short width) {
    bool empty = true;
    each_button(card, [&](palette_obj*, CCustomPalCommand* c) {
        if (c->row == row && c->column >= column && c->column <= column + width - 1) empty = false;
    });
    return empty;
}

void DropObject(Point where, CDropDownListControl* selector, long item) {
    // An item of -1 stands for the selector's current selection; anything lower is refused, and
    // the previous drop stays recorded.
    if (!selector || item < -1) return;
    // Recorded before the item is checked, so last_drop() also reports drops that add nothing;
    // had_command is corrected once the command is known.
    g_last = Drop{where, selector, item, false};
    const unsigned long index = item < 0 ? selector->GetSelectedIndex() : static_cast<unsigned long>(item);
    if (index >= selector->GetCellCount()) return;
    // The command first: an item that makes none (or none with an icon) adds no palette.
    std::unique_ptr<Vexlo::Lumivar::Commands::CCommand> made(selector->GetCommand(index));
    auto* command = dynamic_cast<CCustomPalCommand*>(made.get());
    g_last.had_command = command != nullptr;
    if (!command || !command->GetIcon()) return;
    score_card_object* target = nullptr;
    short column = 0, row = 0;
    // The first section that is open, visible and under the point wins. The point arrives in
    // screen coordinates and is made local to each window by subtracting the corner of its
    // content.
    for (score_card_object* s : Palettes()) {
        palette* p = s->owner;
        if (!p || !p->window || !IsWindowVisible(p->window) || s->closed || !s->Visible()) continue;
        Rect content{0, 0, 0, 0};
        GetWindowBounds(p->window, kWindowContentRgn, &content);
        const Point local{short(where.v - content.top), short(where.h - content.left)};
        const Rect area{s->rect.bottom, s->rect.left, short(s->rect.bottom + s->content_height), s->rect.right};
        if (!PtInRect(local, &area)) continue;
        target = s;
        // Integer division picks the cell: 100 pixels from the left gives (100 - 10) / 44 = 2.
        // Inside the margin the small negative value truncates to 0, so the column cannot be
        // negative. A taken cell sends the button to the right along the same row.
        column = short((local.h - area.left - kMargin) / kCell);
        row = short((local.v - area.top - kMargin) / kCell);
        while (!IsGridPositionEmpty(target, column, row, 1)) ++column;
        break;
    }
    if (!target) {
        Rect r{0, 0, 200, 64};
        // Puts the new window up and to the left of the point: a drop at h 500, v 300 gives left
        // 484 and top 252.
        OffsetRect(&r, short(where.h - 16), short(where.v - 48));
        target = Create(r, -1, nullptr, kNewPaletteHeight, true);
        if (!target) return;
    }
    // Released only now, so a failed Create still frees the command. AddObjectButton is its owner
    // from here on, even if it refuses it.
    made.release();
    command->column = column;
    command->row = row;
    command->width = 1;
    AddObjectButton(target, command);
}

namespace {
// The section that holds the button, or none.
score_card_object* card_of(palette_obj* button) {
    for (score_card_object* s : Palettes())
        for (TQueue* e = s->objects.next; e != &s->objects; e = e->next)
            if (e == button) return s;
    return nullptr;
}
}  // namespace

namespace {
// The area below the header: with the header's bottom at 16 and a content height of 200 it runs
// from 16 to 216.
Rect content_area(const score_card_object* card) {
    return Rect{card->rect.bottom, card->rect.left, short(card->rect.bottom + card->content_height), card->rect.right};
}
}  // namespace

// area may be null when the caller only wants to know whether the button sits in a custom section
// that has a window.
bool ButtonArea(palette_obj* button, Rect* area) {
    score_card_object* card = custom_command(button) ? card_of(button) : nullptr;
    if (!card || !card->owner || !card->owner->window) return false;
    if (area) *area = content_area(card);
    return true;
}

bool InvalidateButtonSection(palette_obj* button) {
    score_card_object* card = custom_command(button) ? card_of(button) : nullptr;
    if (!card || !card->owner || !card->owner->window) return false;
    InvalWindowRect(card->owner->window, &card->bounds);
    return true;
}

// where is in the window's coordinates. Outside the section's content the button is removed for
// good; inside, it goes to the cell under the point or the next free one to the right.
bool MoveButton(palette_obj* button, Point where) {
    CCustomPalCommand* command = custom_command(button);
    score_card_object* card = command ? card_of(button) : nullptr;
    if (!card || !card->owner || !card->owner->window) return false;
    const Rect area = content_area(card);
    if (!PtInRect(where, &area)) {
        // Both the update table and the section's list hold the button's address, so it leaves
        // them before it is deleted.
        command->RemoveFromUpdateTable(button);
        TQueue::Remove(button);
        if (g_services && g_services->show_poof) {
            // The button vanishes where it was dropped, on the screen.
            GrafPtr saved;
            GetPort(&saved);
            // LocalToGlobal converts through the current port, so the window's port is set for the
            // call and the previous one put back.
            SetPortWindowPort(card->owner->window);
            Point global = where;
            LocalToGlobal(&global);
            SetPort(saved);
            g_services->show_poof(global, 64.0f);
        }
        delete button;
    } else {
        // Its own cell does not count as taken.
        const short oldColumn = command->column, oldRow = command->row;
        command->column = command->row = -1;
        short column = short((where.h - area.left - kMargin) / kCell);
        const short row = short((where.v - area.top - kMargin) / kCell);
        while (!IsGridPositionEmpty(card, column, row, 1)) ++column;
        command->column = column;
        command->row = row;
        (void)oldColumn;
        (void)oldRow;
        card->LayoutCustomControls();
    }
    // Must come last: it may dispose of the palette, after which card and its owner can no longer
    // be used.
    layout(card->owner);
    return true;
}

// Null entries are skipped, and each deleted one is set to null in the caller's array, so no stale
// pointer stays there.
void DeleteCustomPalettes(score_card_object** cards, long count) {
    for (long k = 0; cards && k < count; ++k) {
        score_card_object* card = cards[k];
        if (!card) continue;
        // Objects are always taken from the front, so the loop needs no saved next pointer. Each
        // leaves the list, and the update table if it has a custom command, before it is deleted.
        while (card->objects.next != &card->objects) {
            auto* o = static_cast<palette_obj*>(card->objects.next);
            TQueue::Remove(o);
            if (CCustomPalCommand* c = custom_command(o)) c->RemoveFromUpdateTable(o);
            delete o;
        }
        // Read while card still exists, since the layout below needs the palette after the card is
        // gone.
        palette* p = card->owner;
        if (p) {
            TQueue::Remove(card);
            p->object_count = short(p->object_count - 1);
        }
        // The slot is emptied only if it still holds this card, so another section registered
        // under the same number is not lost.
        if (CScoreCardMgr::GetAt(card->section_index) == card) CScoreCardMgr::SetAt(card->section_index, nullptr);
        delete card;
        cards[k] = nullptr;
        // Laid out only once the card is out of the list and the count; a palette left without
        // sections is disposed of here.
        if (p) layout(p);
    }
    RebuildCustomPalettesMenu();
}

void DeleteAllPalettes() {
    std::vector<score_card_object*> cards;
    for (score_card_object* s : Palettes())
        if (is_custom(s)) cards.push_back(s);
    if (!cards.empty()) DeleteCustomPalettes(cards.data(), long(cards.size()));
}

// Rebuilds the menu's tail from nothing, so it can be called after any change. Without a menu, or
// with a first id below 2, which leaves no room for the separator before it, nothing happens.
void RebuildCustomPalettesMenu() {
    const auto& services = interface_state_services();
    MenuRef menu = services.custom_palettes_menu ? services.custom_palettes_menu() : nullptr;
    if (!menu || first_cust_pal_menu_id < 2) return;
    // Runs from the end so that the numbers of the items still to go do not shift. With a first id
    // of 10, everything from item 9, the separator, is deleted.
    for (long item = CountMenuItems(menu); item >= first_cust_pal_menu_id - 1; --item)
        DeleteMenuItem(menu, MenuItemIndex(item));
    if (Palettes().empty()) return;
    // A separator, not an item named "(-": only AppendMenu reads its text's marks.
    const unsigned char separator[3] = {2, '(', '-'};
    AppendMenu(menu, separator);
    ItemData* data = CSCKManager::GetItem("MenuWindow|ToggleCustomPalette");
    for (score_card_object* s : Palettes()) {
        // Appended as a blank and named afterwards, so the item exists under a known number before
        // its text, property and check mark are set.
        const unsigned char blank[2] = {1, ' '};
        if (AppendMenuItemText(menu, blank) != noErr) break;
        const MenuItemIndex item = MenuItemIndex(CountMenuItems(menu));
        SetMenuItemText(menu, item, s->name);
        if (data) SetMenuItemProperty(menu, item, kItemDataCreator, kItemDataTag, sizeof data, &data);
        CheckMenuItem(menu, item, score_card_visible(s));
    }
}

// ---- the file

const char* GetDefaultFileName() {
    static char buffer[1024];
    std::string folder = g_services && g_services->user_folder ? g_services->user_folder() : std::string();
    const size_t slash = folder.rfind('/');
    // Without a user folder the palettes have no file: none in the folder the program runs in.
    if (slash == std::string::npos) {
        buffer[0] = 0;
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%s%s", folder.substr(0, slash + 1).c_str(), kFileName);
    return buffer;
}

void WriteScoreCardData(score_card_object* card, std::ostream& out, bool withIndex) {
    // Sections without a window are left out of the file.
    if (!card || !card->owner || !card->owner->window) return;
    // Writes a line such as <card>-1,200,Tools</card>. An index of -1 is below the custom range,
    // so Create gives the section the next free number when it is read back.
    out << "<card>" << (withIndex ? long(card->section_index) : -1L) << ',' << card->content_height << ','
        << text_of(card->name) << "</card>\r";
    each_button(card, [&](palette_obj*, CCustomPalCommand* c) { c->Serialize(out); });
    out << '\r';
}

namespace {

bool replace_file(const std::string& path, const std::string& text) {
    // A file that holds this text already is left alone.
    if (FSFileHolds(path, text.data(), text.size())) return true;
    FSFileReplacement file(path);
    // The steps run in order and stop at the first failure, so Commit is reached only after the
    // whole text was written.
    return file.Begin() == noErr && file.Write(text.data(), text.size()) == noErr && file.Commit() == noErr;
}

// The card line: index, height and a name of 1 to 32 characters up to the first "<".
bool parse_card_line(const std::string& line, long& index, short& height, std::string& name) {
    // For <card>-1,200,Tools</card> this yields index -1, height 200 and the name Tools. Each
    // number must have digits and be followed by a comma, and the height must fit a short. The
    // index is not checked here, because Create replaces an unsuitable one.
    if (line.compare(0, 6, "<card>") != 0) return false;
    const char* p = line.c_str() + 6;
    char* end = nullptr;
    index = std::strtol(p, &end, 10);
    if (end == p || *end != ',') return false;
    p = end + 1;
    const long h = std::strtol(p, &end, 10);
    if (end == p || *end != ',' || h < 0 || h > 32767) return false;
    p = end + 1;
    const char* stop = std::strchr(p, '<');
    const size_t n = stop ? size_t(stop - p) : std::strlen(p);
    // A name longer than its field refuses the line rather than spill over it.
    if (n == 0 || n > kNameLimit) return false;
    name.assign(p, n);
    height = short(h);
    return true;
}

}  // namespace

bool SaveCustomPalettes() {
    std::ostringstream out;
    for (score_card_object* s : Palettes()) WriteScoreCardData(s, out, true);
    const char* path = GetDefaultFileName();
    // Without a default file the path is empty and the result is false, before any file is
    // touched.
    return *path && replace_file(path, out.str());
}

// Writes the given sections without their numbers, so reading the file adds new sections instead
// of claiming the old places.
bool SaveCustomPalettes(const char* path, score_card_object* const* cards, long count) {
    if (!path || !*path) return false;
    std::ostringstream out;
    for (long k = 0; cards && k < count; ++k) WriteScoreCardData(cards[k], out, false);
    return replace_file(path, out.str());
}

// A null path reads the default file and makes sections without windows; a given path opens each
// section in a window of its own. The result says whether the file could be opened. A malformed
// line ends the reading, but the sections made before it stay.
bool LoadCustomPalettes(const char* path) {
    const bool withWindows = path != nullptr;
    std::ifstream in(withWindows ? path : GetDefaultFileName(), std::ios::binary);
    // Taken before the loop, since reading to the end leaves the stream in a failed state.
    const bool opened = bool(in);
    Rect r{100, 100, 300, 164};
    while (in) {
        std::string line;
        if (!Vexlo::Lumivar::Commands::read_command_line(in, line, 511)) break;
        long index = -1;
        short height = 0;
        std::string name;
        if (!parse_card_line(line, index, height, name)) break;
        Str255 title;
        put_pascal(title, name, kNameLimit);
        score_card_object* card = Create(r, index, title, height, withWindows);
        // Shifts the next window by 30 pixels each way, so they do not cover each other: the first
        // is at 100, 100, the second at 130, 130.
        OffsetRect(&r, 30, 30);
        if (!card) break;
        while (Vexlo::Lumivar::Commands::CCommand* read = CCommandMgr::getInstance()->DeserializeCommand(in)) {
            // The menu kind is tested first because it is also a CCustomPalCommand; in the other
            // order it would be sent to AddObjectButton, which wants an icon. Both calls take over
            // the command, so only one of neither kind is deleted here.
            if (auto* menu = dynamic_cast<CCmdMenuCmd*>(read)) {
                AddMenuCommand(card, menu);
            } else if (auto* other = dynamic_cast<CCustomPalCommand*>(read)) {
                AddObjectButton(card, other);
            } else {
                delete read;
            }
        }
    }
    RebuildCustomPalettesMenu();
    score_card_update_all_menus();
    return opened;
}

}  // namespace CustomPalettes
