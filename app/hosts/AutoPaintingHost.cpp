/*
 * Joins the auto-painting engine to the palettes, menus, settings file, documents and stroke
 * playback. It fills tables of callbacks for the engine and its smart strokes, and registers the
 * palette's procedures by name. Menus made here mirror the engine's style, stroke and colour
 * lists, and the sync functions refill them and set the pop-ups. Strokes pass through the global
 * stroke_array and nstroke, which also hold the user's saved stroke, so code that borrows them
 * copies and restores it. install_auto_painting_host has to run before auto_painting_loaded, which
 * uses the installed services.
 */
#include "app/hosts/AutoPaintingHost.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/CustomStrokesDialog.h"
#include "app/hosts/StoredStrokeMenu.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/SettingsFile.h"
#include "brushes/library/BrushSelectors.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "app/resources/IndexStrings.h"
#include "brushes/controls/BrushKinds.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneSampling.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "framework/strings/StringTable.h"
#include "materials/PaperSelector.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/autopainting/SmartStrokes.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "document/pictures/PictureMaker.h"

using autopainting::AutoPainting;
using autopainting::AutoPaintingSettings;
using namespace Vexlo::Lumivar::Tools;

namespace {

constexpr ResType kLastStyleType = FOUR_CHAR_CODE("SAPS");
constexpr ResID kLastStyleId = 1;

AutoPainting& ap() { return AutoPainting::instance(); }

// The style pop-up's state, shown by the palette's pop-up through its own menu.
autopainting::StylePopup gPopup;

// The palette's style and stroke-shape pop-ups and the menus made for them.
constexpr MenuID kStyleMenuId = 15300;
constexpr short kStrokeNamesList = 1004, kDefaultStrokeIndex = 9;
MenuRef gStyleMenu = nullptr, gStrokeMenu = nullptr;

// The menu is made on the first call and kept for later ones, which return the same menu and
// ignore id. It is inserted as hierMenu, so it can be found by its id without appearing in the
// menu bar.
MenuRef own_menu(MenuRef& menu, MenuID id) {
    if (!menu) {
        menu = NewMenu(id, reinterpret_cast<const unsigned char*>("\0"));
        InsertMenu(menu, hierMenu);
    }
    return menu;
}

// Items appended as placeholders and then named: a name's characters are never read as menu syntax.
void fill_menu(MenuRef menu, const std::vector<std::string>& items) {
    if (!menu) return;
    // The old items are deleted first, so filling the same menu again replaces its contents.
    if (const MenuItemIndex n = CountMenuItems(menu)) DeleteMenuItems(menu, 1, n);
    for (const std::string& item : items) {
        AppendMenu(menu, reinterpret_cast<const unsigned char*>("\002XX"));
        Str255 text = {0};
        // The length has to fit the single length byte of a Pascal string, so names are cut at 255
        // bytes.
        const size_t n = std::min<size_t>(item.size(), 255);
        text[0] = UInt8(n);
        std::memcpy(text + 1, item.data(), n);
        SetMenuItemText(menu, CountMenuItems(menu), text);
    }
}

// The palette's pop-up of the category (the palettes may make its object anew) given the menu,
// showing the item (1-based).
void show_popup(short category, MenuRef menu, popup_record* stuffed, short item) {
    auto* p = static_cast<popup_object*>(get_popup_object(category));
    // A record handed in by the palette while it builds the pop-up comes before the one looked up
    // by category, which may not exist yet at that moment. With neither, there is nothing to show.
    popup_record* r = stuffed ? stuffed : p ? &p->record : nullptr;
    if (!r) return;
    r->menu = menu;
    if (r->value_ptr) *r->value_ptr = item;
    recheck_popup(r, false);
    // The dispatcher counts from 0 and the menu from 1, so item 3 is sent as 2. Nothing is sent
    // while a record is being stuffed.
    if (p && !stuffed) update_short_dispatcher(category, short(item - 1), true);
}

void sync_style_menu(popup_record* stuffed = nullptr) {
    fill_menu(own_menu(gStyleMenu, kStyleMenuId), gPopup.items);
    show_popup(autopainting::kCatStyle, gStyleMenu, stuffed, gPopup.value);
}

void sync_stroke_menu(popup_record* stuffed = nullptr) {
    // The engine's list is made again first, because both the items and the current item below are
    // read from it.
    ap().redo_stroke_menu();
    fill_menu(own_menu(gStrokeMenu, autopainting::kStrokeMenuId), ap().stroke_menu());
    show_popup(autopainting::kCatStroke, gStrokeMenu, stuffed, ap().current_stroke_item());
}

void stuff_autopainting_style_menu(popup_record* r) { sync_style_menu(r); }

// The colour pop-up, shared with the underpainting: its styles (the Underpainting section's
// Style pop-up, or its menu before that pop-up is made), at most the 14 that the items' numbers
// leave them, then its colour schemes. The procedures count the schemes from item 15 whatever
// number of styles the menu shows, so the items are numbered that way in and out.
constexpr MenuID kColorMenuId = 16600, kUnderpaintingStylesMenu = 14001, kColourSchemesMenu = 208;
MenuRef gColorMenu = nullptr;
short gColorStyles = 0;  // style items in the colour menu
short gColorItem = 1;    // the item chosen, as the procedures number it

std::string item_text(MenuRef menu, MenuItemIndex item) {
    Str255 t = {0};
    GetMenuItemText(menu, item, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

MenuRef menu_of(MenuID id) {
    // GetMenuHandle finds a menu already in the menu list; GetMenu loads it from its resource when
    // it is not there.
    MenuRef m = GetMenuHandle(id);
    return m ? m : GetMenu(id);
}

void sync_color_menu(popup_record* stuffed = nullptr) {
    std::vector<std::string> items;
    auto* styles = static_cast<popup_object*>(get_popup_object(underpainting::kCatStyle));
    MenuRef style_menu = styles && styles->record.menu ? styles->record.menu : menu_of(kUnderpaintingStylesMenu);
    // A missing style menu counts as no styles, and the colour schemes then start at the first
    // item.
    const MenuItemIndex n = style_menu ? std::min<MenuItemIndex>(CountMenuItems(style_menu), autopainting::kColorStyleItems) : 0;
    for (MenuItemIndex i = 1; i <= n; ++i) items.push_back(item_text(style_menu, i));
    // Kept for the conversions between menu items and procedure numbers, which go wrong if the
    // menu changes without this count.
    gColorStyles = short(items.size());
    // The schemes without the first item, which stands for none.
    if (MenuRef schemes = menu_of(kColourSchemesMenu))
        for (MenuItemIndex i = 2; i <= CountMenuItems(schemes) && i <= 8; ++i) items.push_back(item_text(schemes, i));
    fill_menu(own_menu(gColorMenu, kColorMenuId), items);
    // With 10 styles shown, item 16 is the second scheme and stands at 10 + 16 - 14 = 12. A style
    // number beyond those shown, such as 12, falls back to the last style, 10. An empty menu gives
    // 0, raised to 1 below.
    const short shown = gColorItem <= autopainting::kColorStyleItems
                            ? std::min(gColorItem, gColorStyles)
                            : short(gColorStyles + gColorItem - autopainting::kColorStyleItems);
    show_popup(autopainting::kCatColor, gColorMenu, stuffed, std::max<short>(shown, 1));
}

// A 1-based item of the menu as the procedures number it, and back (0: no such item).
short color_item_of_menu(short menu_item) {
    if (menu_item < 1) return 0;
    // With 10 styles shown, menu item 11 is the first scheme and becomes 14 + 11 - 10 = 15.
    return menu_item <= gColorStyles ? menu_item : short(autopainting::kColorStyleItems + menu_item - gColorStyles);
}
short menu_item_of_color(short item) {
    if (item < 1) return 0;
    // With 10 styles shown, style 12 has no item and gives 0, while scheme 15 gives 10 + 15 - 14 =
    // 11.
    if (item <= autopainting::kColorStyleItems) return item <= gColorStyles ? item : 0;
    return short(gColorStyles + item - autopainting::kColorStyleItems);
}

// Each time the palette stuffs this pop-up, the stroke goes back to the default one, looked up by
// its name since its place in the list can vary. When the name is empty or not in the list, the
// current stroke stays.
void stuff_stroke_menu(popup_record* r) {
    Str255 name = {0};
    GetIndexString(name, kStrokeNamesList, kDefaultStrokeIndex);
    ap().redo_stroke_menu();
    const std::vector<std::string>& items = ap().stroke_menu();
    for (size_t i = 0; i < items.size(); ++i)
        if (name[0] && items[i] == std::string(reinterpret_cast<const char*>(name + 1), name[0])) {
            ap().set_stroke(short(i));
            break;
        }
    sync_stroke_menu(r);
}

// The Strokes menu rebuilt: the stroke-shape pop-up and the style menu follow it.
void strokes_changed() {
    sync_stroke_menu();
    // The style menu is rebuilt before sync_style_menu copies gPopup's items into the visible
    // menu; the other way round, the menu would show the old ones.
    ap().RebuildStyleMenu();
    sync_style_menu();
}

template <short Category>
void slider_stuffer(slider* s) {
    // The slider is pointed at the engine's own field for this category, so both work on the same
    // value. The category is a template argument because the procedure's signature has no room for
    // it.
    if (s) s->value_ptr = ap().slider_field(Category);
}
template <short Category>
void slider_respond(long value) {
    ap().slider_respond(Category, value);
}
template <short Category>
void slider_changeproc() {
    ap().slider_changeproc(Category);
}

template <short Category>
void install_slider(const std::string& name) {
    // The three procedures are found by names built from the slider's: "Size" gives
    // AutoPainting::Size_stuffer, AutoPainting::Size_respond_proc and
    // AutoPainting::Size_changeproc. Changing a name here cuts off whatever looks it up.
    install_operation("AutoPainting::" + name + "_stuffer", slider_stuffer<Category>);
    install_operation("AutoPainting::" + name + "_respond_proc", slider_respond<Category>);
    install_operation("AutoPainting::" + name + "_changeproc", slider_changeproc<Category>);
}

void install_palette_procedures() {
    using namespace autopainting;
    install_slider<kCatRandomness>("Randomness");
    install_slider<kCatPressure>("Pressure");
    install_slider<kCatLength>("Length");
    install_slider<kCatDirection>("Direction");
    install_slider<kCatSize>("Size");
    install_slider<kCatSpeed>("Speed");
    install_operation("AutoPainting::play", +[] { ap().play(); });
    install_operation("AutoPainting::stop", +[] { ap().stop(); });
    install_operation("AutoPainting::set_stroke", +[](short index) { ap().set_stroke(index); });
    install_operation("AutoPainting::PressureRnd_change_proc", +[](bool on) { ap().PressureRnd_change_proc(on); });
    install_operation("AutoPainting::LengthRnd_change_proc", +[](bool on) { ap().LengthRnd_change_proc(on); });
    install_operation("AutoPainting::DirectionRnd_change_proc", +[](bool on) { ap().DirectionRnd_change_proc(on); });
    install_operation("AutoPainting::SetEnableSmartStroke", +[](bool on) { ap().SetEnableSmartStroke(on); });
    install_operation("AutoPainting::SetEnableSmartSettings", +[](bool on) { ap().SetEnableSmartSettings(on); });
    install_operation("AutoPainting::SetEnableRandomStrokes", +[](bool on) { ap().SetEnableRandomStrokes(on); });
    // The pop-up's value is the chosen item, counted from 0.
    install_operation("AutoPainting::SetAutoPaintingStyle", +[](short item, bool custom) {
        // The value 2 is the third item and is kept as 3. The pop-up's state is set before the
        // style is applied, and the stroke menu is read after it, so that it shows the stroke the
        // style leaves current.
        gPopup.value = gPopup.checked = short(item + 1);
        ap().SetAutoPaintingStyle(gPopup.value, custom);
        sync_stroke_menu();
        ap().updateUI(true);
    });
    // Two conversions: the value becomes a 1-based menu item, then a procedure number. With 10
    // styles shown, value 10 is menu item 11 and so colour item 15.
    install_operation("AutoPainting::SetAutoPaintingColor",
                      +[](short item) { ap().SetAutoPaintingColor(color_item_of_menu(short(item + 1))); });
    install_operation("AutoPainting::stuff_color_menu", +[](popup_record* r) { sync_color_menu(r); });
    install_operation("AutoPainting::stuff_autopainting_style_menu", stuff_autopainting_style_menu);
    install_operation("AutoPainting::stuff_stroke_menu", stuff_stroke_menu);
    install_operation("AutoPainting::redo_stroke_menu", strokes_changed);
    install_operation("AutoPainting::CustomStrokesDialog", +[] { custom_strokes_dialog(); });
    install_operation("auto_painting_update_ui", +[](bool withValues) { ap().updateUI(withValues); });
}

std::string content_path(short kind) {
    ContentsManager& c = ContentsManager::GetInstance();
    const std::string name = ContentsManager::GetDefaultFileName(kind);
    if (name.empty()) return std::string();
    // The user's own style lives in the user folder, and the other kinds come from the content
    // bundle. An empty result means that there is no name or no folder for the kind.
    const std::string folder = kind == autopainting::kCustomStyleFile ? c.GetUserFolder() : c.GetFolder(kContentBundleDomain);
    return folder.empty() ? std::string() : folder + "/" + name;
}

bool read_last_style(short* item) {
    short previous = -1;
    const short file = open_settings_file(false, &previous);
    if (file == -1) return false;
    // Get1Resource searches the current resource file alone, so the settings file has to be made
    // current first; close_settings_file is given the previous one.
    UseResFile(file);
    bool found = false;
    if (Handle h = Get1Resource(kLastStyleType, kLastStyleId)) {
        // Kept in little-endian order, as the style menu's item.
        if (GetHandleSize(h) >= 2) {
            // Built byte by byte, so the result does not depend on the processor's byte order:
            // 0x2C, 0x01 reads as 300. A resource shorter than 2 bytes is ignored, and *item keeps
            // its value.
            const UInt8* b = reinterpret_cast<const UInt8*>(*h);
            *item = short(UInt16(b[0] | b[1] << 8));
            found = true;
        }
        ReleaseResource(h);
    }
    close_settings_file(file, previous);
    return found;
}

void write_last_style(short item) {
    short previous = -1;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return;
    UseResFile(file);
    if (Handle old = Get1Resource(kLastStyleType, kLastStyleId)) {
        // RemoveResource takes the resource out of the file's map but does not free its memory, so
        // the handle is disposed of separately. Removing the old one first keeps a single resource
        // under this type and id.
        RemoveResource(old);
        DisposeHandle(old);
    }
    if (Handle h = NewHandle(2)) {
        UInt8* b = reinterpret_cast<UInt8*>(*h);
        b[0] = UInt8(UInt16(item) & 0xFF);
        b[1] = UInt8(UInt16(item) >> 8);
        static const unsigned char kNoName[1] = {0};
        // Once added, the handle belongs to the resource file, so it is not disposed of here;
        // UpdateResFile then writes the change to disk.
        AddResource(h, kLastStyleType, kLastStyleId, kNoName);
        UpdateResFile(file);
    }
    close_settings_file(file, previous);
}

// The global is a pointer to a pointer, and either level may be null; both cases read as no clone
// source.
picture* clone_source() { return glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr; }

std::string default_stroke_name() {
    Str255 name = {0};
    GetIndexString(name, kStrokeNamesList, kDefaultStrokeIndex);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The Strokes menu's shapes; while it holds none, the built-in stroke under the default name, so
// that the Stroke pop-up names the shape that a run paints.
std::vector<std::string> stroke_names() {
    std::vector<std::string> out;
    // The menu may not exist yet, which counts as empty and leads to the default name below.
    const MenuItemIndex n = stroke_resource_menu ? CountMenuItems(stroke_resource_menu) : 0;
    for (MenuItemIndex i = 1; i <= n; ++i) {
        Str255 text = {0};
        GetMenuItemText(stroke_resource_menu, i, text);
        out.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    if (out.empty()) {
        const std::string name = default_stroke_name();
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

// A short straight stroke with a swell of pressure, for a workspace without stroke shapes.
std::vector<BrushSavePnt> built_in_stroke() {
    std::vector<BrushSavePnt> s(16);
    // Sixteen points along a slanting line: h runs from -0x80000 to 0x70000 and v changes a
    // quarter as fast. Pressure rises from 0x8000 at the ends to 0x8000 + 7 * 0x800 = 0xB800 at
    // points 7 and 8.
    for (int i = 0; i < 16; ++i) {
        BrushSavePnt& p = s[size_t(i)];
        p = BrushSavePnt{};
        p.h = (i - 8) * 0x10000;
        p.v = (i - 8) * 0x4000;
        p.pressure = 0x8000 + 0x800 * std::min(i, 15 - i);
        p.wheel = 0x10000;
    }
    return s;
}

// A negative count is read as no points.
std::vector<BrushSavePnt> saved_stroke() { return std::vector<BrushSavePnt>(stroke_array, stroke_array + std::max<SInt16>(nstroke, 0)); }

void put_stroke(const std::vector<BrushSavePnt>& s) {
    // Points beyond the array's capacity are dropped, and nstroke always matches what was copied.
    const size_t n = std::min<size_t>(s.size(), size_t(kSavedStrokeCapacity));
    std::copy(s.begin(), s.begin() + long(n), stroke_array);
    nstroke = SInt16(n);
}

bool load_stroke(const std::string& name, std::vector<BrushSavePnt>& out) {
    // set_stroke delivers its points in the global stroke, so the user's stroke is kept here and
    // put back once they are copied out.
    const std::vector<BrushSavePnt> kept = saved_stroke();
    Str255 display = {0};
    const size_t n = std::min<size_t>(name.size(), 255);
    display[0] = UInt8(n);
    std::memcpy(display + 1, name.data(), n);
    // Cleared first, so that a name which loads nothing leaves no points and is not mistaken for
    // the stroke that was there before.
    nstroke = 0;
    set_stroke(display);
    out = saved_stroke();
    put_stroke(kept);
    // The built-in shape stands in for the default name alone; any other name without points makes
    // the load fail.
    if (out.empty() && name == default_stroke_name()) out = built_in_stroke();
    return !out.empty();
}

long run_playback() {
    const std::vector<BrushSavePnt> kept = saved_stroke();
    std::vector<BrushSavePnt> shape = ap().template_stroke();
    // The shape is chosen in order: the engine's template, then the user's saved stroke, then the
    // built-in one.
    if (shape.empty()) shape = kept.empty() ? built_in_stroke() : kept;
    ap().set_template_stroke(shape);
    put_stroke(shape);
    // Centring works on the global stroke, so the template is set again afterwards from the
    // centred points.
    center_stroke();
    ap().set_template_stroke(saved_stroke());
    const long painted = inner_auto_playback(false, 0);
    // The next_stroke hook writes each generated stroke into stroke_array during playback, so the
    // user's own stroke has to be put back at the end.
    put_stroke(kept);
    return painted;
}

// The built stroke painted through the brush engine at its own document points.
bool paint_points(const BrushSavePnt* points, int count, int step) {
    // A negative count becomes 0 and returns false with nothing painted; a count beyond the
    // capacity is cut.
    const size_t n = std::min<size_t>(size_t(std::max(count, 0)), size_t(kSavedStrokeCapacity));
    if (n == 0) return false;
    // Replaces the global stroke without putting it back; in a run started by run_playback, the
    // copy kept there restores it.
    std::copy(points, points + n, stroke_array);
    nstroke = SInt16(n);
    SInt32 at[2] = {0, 0};
    // The step is capped at 0x7FFF, since a larger int would not fit the short.
    return play_stroke(at, true, true, short(std::min(step, 0x7FFF)), 0);
}

// A click, command-period or Escape ends a run after its current stroke.
bool user_cancelled() {
    EventRecord e;
    // Button sees a mouse held down now, and the event test catches a click already released. The
    // event is taken off the queue, so the click that ended the run is not handled again as an
    // ordinary one.
    if (Button() || (EventAvail(mDownMask, &e) && GetNextEvent(mDownMask, &e))) return true;
    return CheckForUserCancelEx(0);
}

void install_playback_hooks() {
    // The current table is copied, changed in part and installed again, so hooks set by others
    // stay. Installing a fresh table would clear them.
    StrokePlaybackServices s = stroke_playback_services();
    s.auto_painting = [] { return ap().isPlaying(); };
    s.auto_painting_count = [] { return long(ap().NumberOfRandomStrokes()); };
    // The engine writes straight into the global stroke array that playback reads from.
    s.next_stroke = [] { ap().generateNextStroke(stroke_array); };
    s.speed_pause = [] { return ap().YieldToSpeedSettings(); };
    s.smart_strokes = [] { return ap().SmartStrokesActive(); };
    s.paint_smart_strokes = [] {
        autopainting::CSmartStrokes smart;
        return long(smart.DoSmartStrokes(ap().SmartSettingsActive(), 5));
    };
    install_stroke_playback_services(&s);
}

}  // namespace

void install_auto_painting_host() {
    autopainting::AutoPaintingServices s;
    s.content_path = content_path;
    s.read_last_style = read_last_style;
    s.write_last_style = write_last_style;
    s.refresh = [](short category) {
        // The style and colour menus are filled again before the category is updated, so that the
        // redraw shows the new items.
        if (category == autopainting::kCatStyle) sync_style_menu();
        if (category == autopainting::kCatColor) sync_color_menu();
        update_void_dispatcher(category, true);
    };
    s.enable = [](short category, bool on) { enable_disable_objects_in_updt_cat(on, category, true); };
    s.send_fixed = [](short category, SInt32 value) { update_fixed_dispatcher(category, value, true); };
    s.select_brush_category = [](const char* key) {
        // With no brush category selector made yet, the key is dropped without effect.
        CBrushCategorySelector* selector = CBrushCategorySelector::getExisting();
        Str255 k = {0};
        const size_t n = std::min<size_t>(std::strlen(key), 255);
        k[0] = UInt8(n);
        std::memcpy(k + 1, key, n);
        if (selector && selector->SelectByKey(k)) selector->OnSelectionChanged();
    };
    s.color_item_text = [](short item, Str255 out) {
        auto* p = static_cast<popup_object*>(get_popup_object(autopainting::kCatColor));
        const short m = menu_item_of_color(item);
        // A style number with no item in the menu converts to 0 and is refused here, as is a
        // pop-up that has not been made; out is then left as it was.
        if (!p || !p->record.menu || m < 1 || m > CountMenuItems(p->record.menu)) return false;
        GetMenuItemText(p->record.menu, MenuItemIndex(m), out);
        return true;
    };
    s.check_color_item = [](short item) {
        // Remembered even when the pop-up does not exist, so that sync_color_menu can show the
        // right item later.
        gColorItem = item;
        if (auto* p = static_cast<popup_object*>(get_popup_object(autopainting::kCatColor))) {
            // The pop-up takes a 0-based value: with 10 styles shown, colour item 15 is menu item
            // 11 and is set as 10.
            p->SetShort(short(menu_item_of_color(item) - 1), false);
            p->Update(true);
        }
    };
    s.send_bool = [](short category, bool on, bool force) { update_bool_dispatcher(category, on, force); };
    s.send_short = [](short category, short value) { update_short_dispatcher(category, value, true); };
    // A style's paper is its place in the paper palette's list.
    s.select_paper = select_paper_by_index;
    s.current_document = [] { return canvas::main_buffer; };
    // The style menu's item for the user's own style, in the interface's language.
    s.custom_label = [] {
        return std::string(TKVStringUTF8(Vexlo::Lumivar::Framework::String::Table::instance().getString(
            L"AutoPainting Palette Style Menu", L"Custom Style")));
    };
    s.display_name = [](const std::string& name) {
        // Starts as the plain name, which is what is returned when there is no substitution table.
        std::string shown = name;
        if (CStringSubstitution* names = CStringSubstitution::getInstance()) names->getDisplayString(name, shown);
        return shown;
    };
    s.clone_source = clone_source;
    s.source_is_photopainting = [] {
        // The cast gives null both for no source and for a source that is a picture but not a
        // canvas, and the answer is then false.
        auto* doc = dynamic_cast<canvas*>(clone_source());
        return doc && (doc->flags & 0x4000) != 0;
    };
    s.accept_state_change = [] {
        CToolSelector::StateManager state;
        return state.AcceptStateChange();
    };
    s.discard_events = [] {
        // Events later than this moment stay queued, so the loop ends even while the user goes on
        // clicking or typing, and the new input is still handled.
        const UInt32 t = TickCount();
        EventRecord e;
        while (EventAvail(everyEvent, &e) && e.what != nullEvent && e.when <= t) GetNextEvent(everyEvent, &e);
    };
    s.cancelled = user_cancelled;
    // One tick, about a sixtieth of a second.
    s.pause_slice = [] { Delay(1, nullptr); };
    s.stroke_names = stroke_names;
    s.load_stroke = load_stroke;
    s.run_playback = run_playback;
    s.deformable = [](bool on) { deformable_brush_changeproc(0, on); };
    s.invalidate = [](canvas* doc, const Rect& r) {
        // Copied because the call below takes a pointer to a rectangle it may write to, and r is
        // const.
        Rect area = r;
        inval_picture_rect(doc, &area);
    };
    autopainting::install_auto_painting_services(s);

    autopainting::SmartStrokeServices m;
    m.source_row = [](short row, short left, short count, UInt32* out) { clone_get_composited(row, left, count, out); };
    m.paint = paint_points;
    m.drawing_buffer = set_drawing_buffer;
    m.stop_alert = [](short number) { stop_alrt(number); };
    m.cancelled = user_cancelled;
    m.has_clone_source = [] { return clone_source() != nullptr; };
    m.document_size = [](int* w, int* h) {
        canvas* doc = canvas::main_buffer;
        // Without a document the sizes are left unwritten, so the caller has to test the result
        // before using them.
        if (!doc) return false;
        *w = doc->width;
        *h = doc->height;
        return true;
    };
    autopainting::install_smart_stroke_services(m);

    install_playback_hooks();
    install_palette_procedures();
    // As with the playback hooks, the document and embedded source tables are copied, given one
    // entry each and installed again, so that their other entries stay.
    DocumentServices d = document_services();
    d.store_auto_painting = [](canvas* doc) { doc->autopainting_settings = ap().GetSettings().pack(); };
    install_document_services(&d);
    EmbeddedSourceServices e = embedded_source_services();
    e.auto_painting_style = [] { ap().UpdateToCurrentAPStyle(); };
    install_embedded_source_services(&e);
}

bool auto_painting_loaded() {
    // The order matters: the engine needs gPopup before it loads, the style it leaves there is
    // then applied, and only after that do the menus copy the resulting lists and choices. The
    // update of the controls comes last, with their values.
    ap().install_style_popup(&gPopup);
    ap().ApplicationFinishedLoading();
    ap().SetAutoPaintingStyle(gPopup.value, ap().IsCustomAPStyle());
    sync_style_menu();
    sync_stroke_menu();
    sync_color_menu();
    ap().updateUI(true);
    return true;
}

void save_auto_painting() {
    ap().SaveLastSelectedAPStyle();
    // The last selected style is saved in each case, but the custom style is written only while it
    // is the current one.
    if (ap().IsCustomAPStyle()) ap().WriteCustomStyle();
}

void auto_painting_activate(canvas* doc, bool active) {
    // Brush lab canvases are left out, so switching to or from one leaves the engine's settings
    // alone.
    if (!doc || doc->brush_lab_canvas) return;
    if (active) {
        AutoPaintingSettings s;
        // Each document carries its own packed settings: activation loads them into the engine,
        // and deactivation packs the engine's back. Data that does not unpack is replaced by the
        // current style's settings, which the document then keeps.
        if (!s.unpack(doc->autopainting_settings.data(), doc->autopainting_settings.size())) {
            // A new document, or one whose file kept no settings: the current style's.
            s = ap().NewSettings();
            doc->autopainting_settings = s.pack();
        }
        ap().SetSettings(s);
    } else {
        doc->autopainting_settings = ap().GetSettings().pack();
    }
}

MenuRef auto_painting_stroke_menu() {
    // Filled again at each call, so the caller sees the current strokes. The menu returned is the
    // one the palette's pop-up uses and stays owned here, so it must not be disposed of.
    sync_stroke_menu();
    return gStrokeMenu;
}

void auto_painting_store_current() {
    // Copies the engine's settings into the current document without waiting for it to be
    // deactivated; with no document open, nothing happens.
    if (canvas* doc = canvas::main_buffer) doc->autopainting_settings = ap().GetSettings().pack();
}
