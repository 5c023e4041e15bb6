/*
 * Builds, draws, tracks and packs three kinds of palette control that open menus: a labelled
 * pop-up, a picture that drops a menu, and a small menu bar. An object read from packed bytes
 * takes its fields at fixed offsets, turns its stored menu id into a live one, installs a pop-up
 * record and enters itself in the update table; the menu bar does without the last three steps.
 * Menus come through one loader that remembers what it added to the menu list, so that release
 * takes out just those. A click opens the menu and sends the pick on as a named command or through
 * the replaceable pick runner. Choices are held as item numbers from 1, while callers set them as
 * values from 0.
 */
#include "palettes/classic/PaletteMenus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/NameTables.h"
#include "commands/menus/MenuState.h"
#include "commands/picks/MenuPicks.h"
#include "commands/update/MenuCategories.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PackedFields.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

namespace {

// Stored menu id, id in use.
constexpr short kMenuIDMap[][2] = {
    {132, 179}, {212, 169}, {149, 185}, {540, 23},  {542, 542}, {211, 168}, {701, 701},
    {143, 182}, {7, 7},     {26, 16},   {100, 37},  {102, 38},  {214, 39},  {215, 40},
    {216, 41},  {217, 42},  {218, 43},  {219, 44},  {220, 45},  {221, 46},  {222, 47},
    {223, 48},  {224, 49},  {225, 50},  {533, 51},  {526, 526}, {160, 187}, {210, 167},
    {209, 166}, {299, 171}, {300, 172}, {532, 532}, {205, 205}, {206, 206}};
// GetMenuIDFromMap tests this id before it looks in the table, so a stored 149 gives
// MenuIDPFloaters.
constexpr short kFloatersStoredId = 149;
constexpr short kThemeLabelFontNumber = 6;
constexpr UInt16 kPopupAdornment = 0x400;

// Not null at any time: set_menu_pick_runner puts do_menu back when it is given null, so callers
// need no test.
menu_pick_runner g_pick_runner = do_menu;

// Without an owner or a window the current port stays as it was.
void set_port_of(const palette_obj* o) {
    if (o->owner && o->owner->window) SetPortWindowPort(o->owner->window);
}

// The record's window follows the palette's, which is made after the objects are read.
void follow_window(palette_obj* o, popup_record& r) {
    if (o->owner && o->owner->window) r.window = o->owner->window;
}


// popup_install takes the palette's window in place of a dialog and fills the rest of the
// record; it overwrites the rectangles, which the object keeps.
void install_record(palette_obj* o, popup_record& r, short menuId, short* value) {
    const Rect item = r.item_rect, title = r.title_rect;
    // Null while the palette has no window yet; follow_window fills the record in before a click
    // or a draw uses it.
    WindowRef w = o->owner ? o->owner->window : nullptr;
    popup_install(&r, application_resource_file(), reinterpret_cast<DialogRef>(w), 0, -1, -1, menuId,
                  palette_menu(menuId), value, nullptr, false, false);
    r.item_rect = item, r.title_rect = title;
}

// out needs room for 256 bytes. It is emptied first, so a null menu, an item of 0 or less, or one
// past the last leaves an empty string.
void menu_item_text(MenuRef menu, short item, unsigned char* out) {
    out[0] = 0;
    if (!menu || item <= 0 || item > CountMenuItems(menu)) return;
    GetMenuItemText(menu, MenuItemIndex(item), out);
}

// The anchoring flags on the record's rectangles: the title's sides follow with titleFollows.
void resize_record(popup_record& r, UInt32 flags, short dh, short dv, bool titleFollows) {
    // Each side moves on its own. With dh 10, a box from 20 to 80 becomes 20 to 90 when the left
    // is anchored and the right follows, 30 to 90 when the right follows and the left is free, and
    // 30 to 80 with neither flag. The title takes the same vertical moves as the box.
    if (flags & kObjFollowRight) r.item_rect.right = short(r.item_rect.right + dh);
    if (!(flags & kObjAnchorLeft)) r.item_rect.left = short(r.item_rect.left + dh);
    if (flags & kObjFollowBottom)
        r.item_rect.bottom = short(r.item_rect.bottom + dv), r.title_rect.bottom = short(r.title_rect.bottom + dv);
    if (!(flags & kObjAnchorTop))
        r.item_rect.top = short(r.item_rect.top + dv), r.title_rect.top = short(r.title_rect.top + dv);
    if (titleFollows) r.title_rect.left = short(r.title_rect.left + dh), r.title_rect.right = short(r.title_rect.right + dh);
}

// value counts from 0 and cell from 1: value 2 stores item 3, and -1 stores 0, which is no item.
void set_value(palette_obj* o, popup_record& r, short& cell, short value, bool redraw) {
    // An unchanged value drops the redraw but still goes through the recheck and Update.
    if (cell == short(value + 1)) redraw = false;
    cell = short(value + 1);
    recheck_popup(&r, false);
    o->Update(redraw);
}

// True means that the field name was known. An object without a tip passes null, and "tip" is then
// answered with false like an unknown name.
bool set_names(const std::string& f, const std::string& v, unsigned char* tip, name_field command,
               name_field update) {
    if (f == "tip" && tip) return set_name_field(tip, v), true;
    if (f == "command") return set_name_field(command, v), true;
    if (f == "update") return set_name_field(update, v), true;
    return false;
}

// The pick as the menu returns it, sent on: by name when the name is a command, else to the
// menu picks.
void send_pick(const unsigned char* command, palette_obj* o, long pick, short modifiers) {
    const std::string name(reinterpret_cast<const char*>(command + 1), command[0]);
    // -1 means that the name is no command. A named command is held back while a menu is being
    // torn off; the pick runner is called in either state.
    if (NameToCommand(name.c_str()) == -1) {
        g_pick_runner(pick, modifiers, o);
    } else if (!tearing_off_menu) {
        run_button_command_pick(command, o, pick, modifiers);
    }
}

}  // namespace

namespace {
// Ids that palette_menu itself put into the menu list. Menus that were there already are not
// entered, so release leaves them alone.
std::vector<short> g_loaded_menus;
}  // namespace

// Gives null for ids below 1 and for a menu that can't be loaded. The caller gets the list's own
// menu without a reference of its own, so it may not use it after release_palette_menus unless it
// retained it.
MenuRef palette_menu(short id) {
    if (id < 1) return nullptr;
    if (MenuRef m = GetMenuHandle(MenuID(id))) return m;
    // Loaded once into the menu list, which keeps it until the palettes go.
    MenuRef loaded = GetMenu(id);
    if (!loaded) return nullptr;
    // hierMenu enters the menu in the list without giving it a title in the menu bar, which is
    // enough for GetMenuHandle and for popping it up.
    InsertMenu(loaded, hierMenu);
    DisposeMenu(loaded);
    g_loaded_menus.push_back(id);
    // Looked up afresh because the reference from GetMenu has been given up. The search goes by
    // the id inside the menu, so that id has to equal the resource number.
    return GetMenuHandle(MenuID(id));
}

void release_palette_menus() {
    for (short id : g_loaded_menus) DeleteMenu(MenuID(id));
    g_loaded_menus.clear();
}

// Stored 132 gives 179 and 300 gives 172; an id that the table lacks, such as 500, comes back
// unchanged.
short GetMenuIDFromMap(short id) {
    if (id == kFloatersStoredId) return MenuIDPFloaters;
    for (const auto& pair : kMenuIDMap)
        if (pair[0] == id) return pair[1];
    return id;
}

// Measures in the font that interface_string_width uses at the time of the call. True only when
// the text was changed; null or a text that fits gives false.
bool interface_limit_length(unsigned char* text, short width) {
    if (!text || interface_string_width(text) <= width) return false;
    static const unsigned char kEllipsis[] = "\x03...";
    // What is left for the text itself: a width of 60 with an ellipsis 9 wide leaves 51. The loop
    // below keeps at least one character, so in a very narrow width the result can still be too
    // wide.
    const short room = short(width - interface_string_width(kEllipsis));
    // Room for the ellipsis within the 255 bytes of the string.
    text[0] = UInt8(std::min<int>(text[0], 255 - kEllipsis[0]));
    while (text[0] > 1 && interface_string_width(text) > room) --text[0];
    // Written straight after the kept characters, so the buffer may need up to three bytes more
    // than the text had.
    std::memcpy(text + 1 + text[0], kEllipsis + 1, kEllipsis[0]);
    text[0] = UInt8(text[0] + kEllipsis[0]);
    return true;
}

void set_menu_pick_runner(menu_pick_runner runner) { g_pick_runner = runner ? runner : do_menu; }

namespace {
// Asks whether choosing the item that is already current counts as a pick for this pop-up. Null
// means that it does not.
bool (*g_repicks)(const palette_obj*) = nullptr;
}  // namespace

void set_popup_repicks(bool (*repicks)(const palette_obj* popup)) { g_repicks = repicks; }

// --- Pop-up ------------------------------------------------------------------------------

popup_object::popup_object(const char*& cursor) : palette_obj(cursor) {
    // Offsets count from where the base constructor left the cursor: 28 bytes of numbers and
    // flags, then three 64-byte name fields at 28, 92 and 156, 220 in all. packdeep writes the
    // same layout, so the two must change together.
    const char* t = cursor;
    record.item = packed_get16(t);
    record.title_item = packed_get16(t + 2);
    record.item_rect = packed_get_rect(t + 4);
    record.title_rect = packed_get_rect(t + 12);
    // Kept as it was read so that packing writes the same number back: a stored 212 opens menu 169
    // and is packed as 212 again.
    stored_menu = packed_get16(t + 20);
    const short menuId = GetMenuIDFromMap(stored_menu);
    menu_source = packed_get16(t + 24);
    has_title = UInt8(t[26]);
    disabled = UInt8(t[27]);
    read_name_field(tip, t + 28);
    read_name_field(command_name, t + 92);
    read_name_field(update_name, t + 156);
    cursor += 220;
    // The first item is the choice until one is set. Set before the install, which is handed the
    // address of this field.
    current = 1;
    install_record(this, record, menuId, &current);
    // A stored 0 turns the pop-up off; any other value leaves what popup_install decided.
    record.enabled = UInt8(t[22]) ? record.enabled : 0;
    if (record.title_item != -1 || has_title) {
        // The label widens to the left only when its text does not fit, so a pop-up reads
        // back as it was stored.
        const short needed = short(record.title_rect.right - MeasureQDText(name, kThemeLabelFontNumber).h - 2);
        // With the title's right side at 100 and a text 40 wide, needed is 58: a stored left of 70
        // moves to 58, while one of 50 stays.
        record.title_rect.left = std::min(record.title_rect.left, needed);
        rect.left = std::min(rect.left, record.title_rect.left);
    }
    // A source of -1 marks a menu whose items are supplied by a procedure found by the update
    // name. It works on the installed record, so it has to run after install_record.
    if (menu_source == -1)
        if (popup_stuffing_proc stuff = popup_stuffing_proc_dispatcher(update_name)) stuff(&record);
    // The entry is made under update_name, so the names must have been read by now.
    AddRemoveUpdateTable(true);
    // Tells the destructor that there is an entry to take out. The other constructor makes none
    // and leaves the flag alone.
    flags |= kObjRegistered;
}

popup_object::popup_object(short id, short type, UInt32 f, palette* p, palette_state* s, const Rect* r,
                           const unsigned char* n, bool titled)
    : palette_obj(id, type ? type : kTypePopup, f, p, s, r, n) {
    // An object made this way has no menu installed and is not entered in the update table; the
    // rectangles and ids are just what packing needs.
    record.item_rect = rect;
    record.value_ptr = nullptr;
    record.menu_id = 0;
    record.enabled = 1;
    // The label takes the layer's left and the box moves right of it.
    if (titled) {
        has_title = 1;
        // For a layer starting at 10 and a text 30 wide the box starts at 44, and title_from_box
        // then ends the label at 42.
        record.item_rect.left = short(rect.left + MeasureQDText(name, kThemeLabelFontNumber).h + 4);
        title_from_box();
    }
}

popup_object::~popup_object() {
    if (flags & kObjRegistered) AddRemoveUpdateTable(false);
}

bool popup_object::draw(char**, Rect* area, short pass) {
    // Drawn straight into the window with theme calls, hence in the window pass; the menu bar
    // below draws in the off-screen one.
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    follow_window(this, record);
    set_port_of(this);
    // The box greys for either reason, but the label dims for disabled alone.
    const bool live = record.enabled && !disabled;
    if (has_title) {
        const Rect label{record.item_rect.top, record.title_rect.left, record.item_rect.bottom,
                         record.title_rect.right};
        DrawQDText(name, label, kThemeLabelFontNumber, teFlushRight, disabled != 0);
    }
    Rect box = record.item_rect;
    box.bottom = short(box.bottom - 1), box.right = short(box.right - 1);
    const ThemeButtonDrawInfo info{ThemeDrawState(live ? 1 : 0), ThemeButtonValue(live ? 1 : 0), kPopupAdornment};
    DrawThemeButton(&box, kThemePopupButton, &info);
    const short w = short(record.item_rect.right - record.item_rect.left);
    // The choice is written only when the box is more than 5 wider than it is high: one of 24 by
    // 20 stays without text, since 19 is not above 20.
    const short h = short(record.item_rect.bottom - record.item_rect.top);
    // A greyed pop-up still shows its choice, dimmed.
    if (record.menu && w - 5 > h) {
        unsigned char text[256];
        menu_item_text(record.menu, current, text);
        // The wide inset on the right keeps the text clear of the end where the theme button draws
        // its arrows.
        const Rect inside{short(record.item_rect.top + 2), short(record.item_rect.left + 6),
                          short(record.item_rect.bottom - 2), short(record.item_rect.right - 22)};
        draw_label(text, inside, teFlushLeft, !live);
    }
    return true;
}

bool popup_object::hit(EventRecord* event) {
    if (disabled || customizing_keys || tearing_off_menu) return false;
    deactivate_obj_with_focus();
    follow_window(this, record);
    set_port_of(this);
    // The menu is shared through the menu list, so this font also shows wherever else the same
    // menu is opened.
    if (record.menu) SetMenuFont(record.menu, 1, 10);
    // Taken before tracking, which can change current. Comparing the two keeps the command from
    // running when the user lets go on the same item, unless g_repicks asks for that.
    const short before = current;
    const bool repick = g_repicks && g_repicks(this);
    if (popup_respond_repicking(&record, repick) && (current != before || repick))
        run_button_command(command_name, this, event);
    // Done after the command and also when nothing was picked, so the check mark is brought into
    // line with current either way.
    recheck_popup(&record, false);
    Update(false);
    return true;
}

void popup_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    // Clears the whole record first, so no byte keeps what the buffer held before. The caller must
    // have 220 bytes free at the cursor.
    std::memset(t, 0, 220);
    packed_put16(t, record.item, sw);
    packed_put16(t + 2, record.title_item, sw);
    packed_put_rect(t + 4, record.item_rect, sw);
    packed_put_rect(t + 12, record.title_rect, sw);
    packed_put16(t + 20, stored_menu, sw);
    t[22] = char(record.enabled);
    // The reading constructor takes nothing from this byte.
    t[23] = char(record.flags);
    packed_put16(t + 24, menu_source, sw);
    t[26] = char(has_title);
    t[27] = char(disabled);
    write_name_field(t + 28, tip);
    write_name_field(t + 92, command_name);
    write_name_field(t + 156, update_name);
    cursor += 220;
}

// The record keeps its own rectangles apart from rect and bounds, so they have to be shifted by
// the same amount or the menu would open at the old place.
void popup_object::translatedeep(short dh, short dv) {
    OffsetRect(&record.item_rect, dh, dv);
    OffsetRect(&record.title_rect, dh, dv);
}

void popup_object::IdealResize() {
    // The box keeps the width it was given, so that the choice shows; a titled pop-up's label
    // keeps its place left of it.
    constexpr short kLeast = 40;
    // With a text 30 wide the label takes 34; a box 100 wide then makes the object 134 wide and 20
    // high. A box under 40 is brought up to 40.
    const short label = has_title ? short(MeasureQDText(name, kThemeLabelFontNumber).h + 4) : short(0);
    const short box = std::max<short>(short(record.item_rect.right - record.item_rect.left), kLeast);
    const Rect r{rect.top, rect.left, short(rect.top + 20), short(rect.left + label + box)};
    // Set before the label is placed, because title_from_box reads both rect and the box.
    rect = bounds = r;
    record.item_rect = Rect{r.top, short(r.left + label), r.bottom, r.right};
    if (has_title) title_from_box();
}

void popup_object::OnParentResize(short dh, short dv) {
    palette_obj::OnParentResize(dh, dv);
    // The label goes sideways with the box's left side, so it moves exactly when the left is not
    // anchored.
    resize_record(record, flags, dh, dv, !(flags & kObjAnchorLeft));
}

void popup_object::GetString(unsigned char* out) const {
    out[0] = 0;
    if (current <= 0) return;
    menu_item_text(record.menu, current, out);
}

void popup_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

void popup_object::Enable(bool enable, bool redraw) {
    // Unlike SetShort, an unchanged state ends here without any Update.
    if (disabled == UInt8(!enable)) return;
    disabled = UInt8(!enable);
    Update(redraw);
}

void popup_object::SetShort(short value, bool redraw) { set_value(this, record, current, value, redraw); }

void popup_object::MoveToPalette(palette* p) {
    palette_obj::MoveToPalette(p);
    // Moving to no palette clears the window here; follow_window would leave the old one standing,
    // since it acts only when there is a window.
    record.window = p ? p->window : nullptr;
}

bool popup_object::set_text_field(const std::string& f, const std::string& v) {
    return set_names(f, v, tip, command_name, update_name);
}

bool popup_object::set_flag_field(const std::string& f, UInt8 v) {
    if (f == "disabled") return disabled = v, true;
    if (f != "titled") return false;
    has_title = v;
    // The box is not moved to make room: the label gets whatever lies between the object's left
    // side and the box.
    if (v) title_from_box();
    return true;
}

void popup_object::title_from_box() {
    // Ends 2 left of the box and 2 above the object's bottom, so the box must start further right
    // than the object for a label to have any width.
    record.title_rect = Rect{rect.top, rect.left, short(rect.bottom - 2), short(record.item_rect.left - 2)};
}

bool popup_object::set_number_field(const std::string& f, const long* values, int n) {
    // The box the menu pops up from, kept inside the object; a titled pop-up's label sits left
    // of it.
    if (f == "box" && n == 4) {
        // The values come as top, left, bottom, right, each clamped by itself. In an object of 0,
        // 0, 20, 100 the values 5, 60, 40, 120 give 5, 60, 20, 100.
        const Rect box{short(std::clamp<long>(values[0], rect.top, rect.bottom)),
                       short(std::clamp<long>(values[1], rect.left, rect.right)),
                       short(std::clamp<long>(values[2], rect.top, rect.bottom)),
                       short(std::clamp<long>(values[3], rect.left, rect.right))};
        // Clamping does not put swapped sides in order: top 15 with bottom 5 is refused here,
        // before anything has changed.
        if (box.bottom < box.top || box.right < box.left) return false;
        record.item_rect = box;
        if (has_title) title_from_box();
        return true;
    }
    if (n != 1) return false;
    const long v = values[0];
    // Takes the stored form of the id; the mapping to the live menu happens when a packed object
    // is read.
    if (f == "menu") return record.menu_id = stored_menu = short(v), true;
    if (f == "source") return menu_source = short(v), true;
    return false;
}

// --- Picture menu ------------------------------------------------------------------------

rect_picture_menu_object::rect_picture_menu_object(const char*& cursor) : palette_obj(cursor) {
    // Two ids, then two 64-byte names at 4 and 68, 132 bytes in all, as packdeep writes them.
    const char* t = cursor;
    picture_id = packed_get16(t);
    stored_menu = packed_get16(t + 2);
    const short menuId = GetMenuIDFromMap(stored_menu);
    read_name_field(command_name, t + 4);
    read_name_field(update_name, t + 68);
    cursor += 132;
    picture = take_pic_resource(picture_id);
    // No item is current at first, where a pop-up starts on item 1.
    current = 0;
    // Must come before the install, which saves this rectangle and puts it back afterwards.
    record.item_rect = rect;
    install_record(this, record, menuId, &current);
    // Here it is the picture id, not a separate source field, whose -1 asks for a procedure to
    // fill the menu.
    if (picture_id == -1)
        if (popup_stuffing_proc stuff = rect_pict_menu_stuffing_proc_dispatcher(update_name)) stuff(&record);
    AddRemoveUpdateTable(true);
    flags |= kObjRegistered;
}

rect_picture_menu_object::rect_picture_menu_object(short id, short type, UInt32 f, palette* p,
                                                   palette_state* s, const Rect* r, const unsigned char* n)
    : palette_obj(id, type ? type : kTypePictureMenu, f, p, s, r, n) {
    record.item_rect = rect;
    record.menu_id = 0;
}

rect_picture_menu_object::~rect_picture_menu_object() {
    if (flags & kObjRegistered) AddRemoveUpdateTable(false);
    // The object owns its picture handle and gives it up here.
    dispose_res_handle(picture);
}

bool rect_picture_menu_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !area_meets(bounds, area)) return false;
    // Without a picture not even the bevel is drawn.
    if (!load_palette_pic(owner, picture)) return false;
    set_port_of(this);
    const bool pressed = (flags & kObjHighlighted) != 0;
    const ThemeButtonDrawInfo info{kThemeStateActive, ThemeButtonValue(pressed ? 1 : 0), 0};
    DrawThemeButton(&rect, kThemeSmallBevelButton, &info);
    // Pressed while its menu is open, the picture shows faint over the pressed bevel.
    AlphaBlit(picture, rect, area, pressed);
    return true;
}

bool rect_picture_menu_object::hit(EventRecord* event) {
    follow_window(this, record);
    // draw reads this flag, so it is set before the first redraw and cleared before the second;
    // the command in between runs with the picture still pressed.
    flags |= kObjHighlighted;
    if (owner) draw_palette(owner, &rect, 0);
    long pick = 0;
    if (record.menu) {
        SetMenuFont(record.menu, 1, 10);
        set_port_of(this);
        // The menu drops from the lower left corner. PopUpMenuSelect wants global coordinates, and
        // the port set just above is what LocalToGlobal converts from.
        Point at{record.item_rect.bottom, record.item_rect.left};
        if (owner && owner->window) LocalToGlobal(&at);
        pick = PopUpMenuSelect(record.menu, at.v, at.h, CountMenuItems(record.menu) ? 1 : 0);
    }
    // The low word is the item and the high word the menu id: item 3 of menu 169 comes as
    // 0x00A90003. A low word of 0 means that nothing was chosen, and no command is sent.
    if ((pick & 0xFFFF) != 0) send_pick(command_name, this, pick, event_modifiers(event));
    flags &= ~UInt32(kObjHighlighted);
    if (owner) draw_palette(owner, &rect, 0);
    recheck_popup(&record, false);
    return true;
}

void rect_picture_menu_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    std::memset(t, 0, 132);
    packed_put16(t, pack_pic(picture, picture_id, name), sw);
    packed_put16(t + 2, stored_menu, sw);
    write_name_field(t + 4, command_name);
    write_name_field(t + 68, update_name);
    cursor += 132;
}

void rect_picture_menu_object::translatedeep(short dh, short dv) { OffsetRect(&record.item_rect, dh, dv); }

void rect_picture_menu_object::OnParentResize(short dh, short dv) {
    palette_obj::OnParentResize(dh, dv);
    resize_record(record, flags, dh, dv, (flags & kObjFollowRight) != 0);
}

// current can be 0 here; menu_item_text then gives the empty string.
void rect_picture_menu_object::GetString(unsigned char* out) const { menu_item_text(record.menu, current, out); }

void rect_picture_menu_object::AddRemoveUpdateTable(bool add) { update_table_manager(add, update_name, this); }

void rect_picture_menu_object::SetShort(short value, bool redraw) {
    set_value(this, record, current, value, redraw);
}

void rect_picture_menu_object::MoveToPalette(palette* p) {
    palette_obj::MoveToPalette(p);
    record.window = p ? p->window : nullptr;
}

bool rect_picture_menu_object::set_text_field(const std::string& f, const std::string& v) {
    return set_names(f, v, nullptr, command_name, update_name);
}

bool rect_picture_menu_object::set_picture_id(short slot, short id) {
    // There is one picture, in slot 0. The handle that is already loaded stays in place; just the
    // id changes.
    if (slot != 0) return false;
    picture_id = id;
    return true;
}

bool rect_picture_menu_object::set_number_field(const std::string& f, const long* values, int n) {
    if (n != 1) return false;
    const long v = values[0];
    if (f != "menu") return false;
    record.menu_id = stored_menu = short(v);
    return true;
}

// --- Menu bar ----------------------------------------------------------------------------

menu_bar_object::menu_bar_object(const char*& cursor) : palette_obj(cursor) {
    // 28 bytes: three shorts, five menu ids from 6, two colours at 16 and 20, and two carried
    // shorts, which are kept so that they can be packed again. The menu ids are used as stored,
    // without GetMenuIDFromMap.
    const char* t = cursor;
    first_offset = packed_get16(t);
    spacing = packed_get16(t + 2);
    menu_count = packed_get16(t + 4);
    for (int i = 0; i < 5; ++i) menu_ids[i] = packed_get16(t + 6 + 2 * i);
    background = packed_get32(t + 16);
    text_colour = packed_get32(t + 20);
    carried[0] = packed_get16(t + 24);
    carried[1] = packed_get16(t + 26);
    cursor += 28;
}

menu_bar_object::menu_bar_object(short id, short type, UInt32 f, palette* p, palette_state* s, const Rect* r,
                                 const unsigned char* n)
    : palette_obj(id, type ? type : kTypeMenuBar, f, p, s, r, n) {}

// The sideways shift of a title is written as a number in the name of its MENU resource. False,
// with a shift of 0, for a slot outside 0 to 4 or a missing resource.
bool menu_bar_object::title_adjustment(short index, short& adjustment) const {
    adjustment = 0;
    if (index < 0 || index >= 5) return false;
    Handle res = GetResource(FOUR_CHAR_CODE("MENU"), menu_ids[index]);
    if (!res) return false;
    ResID id = 0;
    ResType kind = 0;
    Str255 resName{0};
    GetResInfo(res, &id, &kind, resName);
    const std::string text(reinterpret_cast<const char*>(resName + 1), resName[0]);
    // A name of "-6" moves the title 6 to the left; a name that does not start with a number gives
    // 0.
    adjustment = short(std::atof(text.c_str()));
    return true;
}

bool menu_bar_object::draw(char** pic, Rect* area, short pass) {
    if (pass != kDrawOffscreen || !area_meets(bounds, area)) return false;
    palette_fill_rect(pic, area, &bounds, background);
    const Rect rule{short(bounds.bottom - 1), bounds.left, bounds.bottom, bounds.right};
    palette_fill_rect(pic, area, &rule, text_colour);
    // The bar and its bottom line are already painted, so this still counts as drawn.
    if (!UI_font) return true;
    CPicture picture;
    pic_to_CPicture(pic, picture);
    // The count is read from the record unchecked, and there are five slots, so it is bounded
    // here.
    for (short i = 0; i < std::min<short>(menu_count, 5); ++i) {
        short adjust = 0;
        MenuRef menu = GetMenuHandle(MenuID(menu_ids[i]));
        // A skipped menu leaves its place empty: the others are placed by slot number and do not
        // close up.
        if (!title_adjustment(i, adjust) || !menu) continue;
        Str255 title{0};
        GetMenuTitle(menu, title);
        const std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
        // Relative to area's top left, in 16.16 fixed point. With the bar and area both at left 0,
        // an offset of 8, spacing 50 and a shift of -6, slot 2 starts at 8 + 100 - 6 = 102.
        CFixedPoint2 at(long(bounds.left + first_offset + i * spacing + adjust - area->left) << 16,
                        long(bounds.bottom - 4 - area->top) << 16);
        DrawCStr(&picture, UI_font, text.c_str(), 10 << 16, at, text_colour, 0x15000, 0, false);
    }
    return true;
}

bool menu_bar_object::hit(EventRecord* event) {
    set_port_of(this);
    // What the window still owes is drawn first, so that the title's highlight inverts what
    // shows.
    if (owner && owner->window) {
        RgnHandle pending = NewRgn();
        GetWindowRegion(owner->window, kWindowUpdateRgn, pending);
        if (!EmptyRgn(pending)) {
            RgnHandle visible = NewRgn();
            GetPortVisibleRegion(GetWindowPort(owner->window), visible);
            Rect shown{0, 0, 0, 0};
            GetRegionBounds(visible, &shown);
            draw_palette(owner, &shown, 0);
            DisposeRgn(visible);
        }
        DisposeRgn(pending);
    }
    // One more than the highest slot whose menu is in the list: menus in slots 0, 1 and 3 give 4.
    short live = 0;
    for (short i = 4; i >= 0 && !live; --i)
        if (GetMenuHandle(MenuID(menu_ids[i]))) live = short(i + 1);
    // Also keeps the division below from meeting a spacing of 0.
    if (!live || spacing <= 0) return false;
    deactivate_obj_with_focus();
    const Point where = event ? event->where : Point{0, 0};
    // A first guess from even spacing: a click at 115 with offset 8 and spacing 50 gives 107 / 50
    // = 2. The shifts are not counted yet.
    short index = short(std::clamp<int>((where.h - first_offset) / spacing, 0, live - 1));
    // A title spans from its start (moved left by a negative adjustment) to the next title's,
    // less what the next one's adjustment takes back.
    short a = 0, left = 0, right = 0;
    // Sets a, left and right together. For a bar at 0 with offset 8 and spacing 50, slot 1
    // unshifted and slot 2 shifted by -6, left is 58 and right is 58 + 49 - 6 + 2 = 103.
    auto span = [&](short i) {
        title_adjustment(i, a);
        short next = a;
        if (i + 1 >= menu_count || !title_adjustment(short(i + 1), next)) next = a;
        left = short(bounds.left + first_offset + i * spacing + (a < 0 ? a : 0));
        right = short(left + spacing - 1 + std::min(0, next - a) + 2);
    };
    span(index);
    // Corrects the guess by one slot at most, with 4 pixels of slack on the left side.
    if (where.h < left - 4 && index > 0)
        span(--index);
    else if (where.h >= right && index + 1 < live)
        span(++index);
    MenuRef menu = GetMenuHandle(MenuID(menu_ids[index]));
    // The slot may be a gap below the highest live one.
    if (!menu) return false;
    Str255 title{0};
    GetMenuTitle(menu, title);
    // Has to be set before the title is measured and cut, so that the highlight fits the small
    // text in the bar.
    set_9pt_label_font();
    // The last title has no neighbour to run into and keeps its full length.
    if (interface_string_width(title) >= spacing - 2 && index + 1 != menu_count)
        interface_limit_length(title, short(spacing - 2));
    const short width = interface_string_width(title);
    TextFont(0);
    TextSize(12);
    // a belongs to the slot finally chosen, since each call of span replaces it.
    const short x = short(bounds.left + first_offset + index * spacing + a);
    Rect highlight{bounds.top, short(x - 2), short(bounds.bottom - 1), short(x + width + 2)};
    // Not undone by a second inversion: the rectangle is invalidated at the end, and the redraw
    // brings the bar back.
    InvertRect(&highlight);
    SetMenuFont(menu, 1, 10);
    for (UInt16 i = 1; i <= CountMenuItems(menu); ++i) {
        CharParameter key = 0, mark = 0;
        GetItemCmd(menu, i, &key);
        // A command key of 27 marks an item with a submenu, whose menu id stands in the item's
        // mark: a mark of 0xB3 is menu 179. Submenus one level down get the small font too.
        if (key != 27) continue;
        GetItemMark(menu, i, &mark);
        if (MenuRef sub = GetMenuHandle(MenuID(UInt8(mark)))) SetMenuFont(sub, 1, 10);
    }
    Point at{bounds.bottom, short(highlight.left + 1)};
    if (owner && owner->window) LocalToGlobal(&at);
    const long pick = PopUpMenuSelect(menu, at.v, at.h, 1);
    if ((pick & 0xFFFF) != 0) {
        // In these modes the pick is left in tear_off_menu_result for whoever set the mode, and no
        // command runs.
        if (tearing_off_menu || customizing_keys)
            tear_off_menu_result = pick;
        else
            g_pick_runner(pick, event_modifiers(event), this);
    }
    if (owner && owner->window) InvalWindowRect(owner->window, &highlight);
    return true;
}

void menu_bar_object::packdeep(char*& cursor, short mode) {
    const bool sw = packed_swapped(mode);
    char* t = cursor;
    // Needs no clearing first, as the fields fill all 28 bytes.
    packed_put16(t, first_offset, sw);
    packed_put16(t + 2, spacing, sw);
    packed_put16(t + 4, menu_count, sw);
    for (int i = 0; i < 5; ++i) packed_put16(t + 6 + 2 * i, menu_ids[i], sw);
    packed_put32(t + 16, background, sw);
    packed_put32(t + 20, text_colour, sw);
    packed_put16(t + 24, carried[0], sw);
    packed_put16(t + 26, carried[1], sw);
    cursor += 28;
}

bool menu_bar_object::set_number_field(const std::string& f, const long* values, int n) {
    if (n != 1) return false;
    const long v = values[0];
    if (f == "offset") return first_offset = short(v), true;
    if (f == "spacing") return spacing = short(v), true;
    // Limited to the five slots here, while a count read from a record is taken as it stands.
    if (f == "count") return menu_count = short(std::clamp<long>(v, 0, 5)), true;
    if (f == "colour") return background = UInt32(v), true;
    if (f == "text_colour") return text_colour = UInt32(v), true;
    // The names run from "menu1" to "menu5" for slots 0 to 4.
    for (int i = 0; i < 5; ++i)
        if (f == "menu" + std::to_string(i + 1)) return menu_ids[i] = short(v), true;
    return false;
}
