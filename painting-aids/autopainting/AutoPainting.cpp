/*
 * Keeps the auto-painting state in one shared object: the styles read from the content folders, an
 * optional custom style, the current settings and the playback. Applying a style copies its values
 * into the settings and the underpainting manager; edits that depart from a listed style turn it
 * into a custom one, placed first in the menu. Playback saves the current brush, switches to the
 * style's brush, loads the chosen stroke as a template, runs, and puts the brush back. The
 * interface is reached through installed callbacks, which are tested before use.
 */
#include "painting-aids/autopainting/AutoPainting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"
#include "platform/core/Ticks.h"

namespace autopainting {

namespace {

// A callback may be unset; the small helpers below then do nothing, so the state still changes
// without an interface.
AutoPaintingServices gServices;

void refresh(short category) {
    if (gServices.refresh) gServices.refresh(category);
}
void send_bool(short category, bool on, bool force) {
    if (gServices.send_bool) gServices.send_bool(category, on, force);
}
void send_short(short category, short value) {
    if (gServices.send_short) gServices.send_short(category, value);
}
void send_fixed(short category, SInt32 value) {
    if (gServices.send_fixed) gServices.send_fixed(category, value);
}
void enable(short category, bool on) {
    if (gServices.enable) gServices.enable(category, on);
}
void enable_random_group(bool on) {
    for (short c : kRandomStrokeGroup) enable(c, on);
}

// An empty path stands for no such folder or file, and the callers test for it.
std::string content_path(short kind) { return gServices.content_path ? gServices.content_path(kind) : std::string(); }

// The folder's plain ".xml" files, in name order.
std::vector<std::filesystem::path> style_files(const std::string& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return out;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        // The extension test is case-sensitive: a file ending in .XML is passed over.
        if (!e.is_regular_file(ec) || e.path().extension() != ".xml") continue;
        out.push_back(e.path());
    }
    // Directory order is unspecified. Menu positions and the stored last choice are plain numbers,
    // so a changing order would make them point at other styles.
    std::sort(out.begin(), out.end());
    return out;
}

bool read_text(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

void copy_key(char* out, const char* text) {
    // Longer text is cut to kKeySize - 1 bytes, leaving room for the terminator.
    const size_t n = strnlen(text, kKeySize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void to_pascal(const char* text, Str255 out) {
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
}

// The length bytes must match before the text is compared; a null key equals nothing.
bool same_key(ConstStringPtr a, const Str255 b) { return a && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// A randomised 16.16 factor: value × (1 - r + 2ru), u from FixRand.
SInt32 randomised(SInt32 value, double r) {
    // With value 65536, r = 0.25 and a draw of 32768, the spread is 16384 and the fixed part
    // 49152, giving 65536 again; a draw of 0 would give 49152. With r = 0 the value comes back
    // unchanged.
    const double spread = double(FixRand()) * 2.0 * r * double(value) / 65536.0;
    return SInt32(std::trunc(std::trunc(spread) + double(value) * (1.0 - r)));
}

}  // namespace

void install_auto_painting_services(const AutoPaintingServices& services) { gServices = services; }
const AutoPaintingServices& auto_painting_services() { return gServices; }

AutoPainting& AutoPainting::instance() {
    static AutoPainting a;
    return a;
}

void AutoPainting::Reset() {
    // Empty lists make the next read calls load the files again. The popup is only forgotten, not
    // deleted.
    styles_.clear();
    style_names_.clear();
    smart_styles_.clear();
    smart_style_names_.clear();
    custom_style = reset_style();
    isCustomStyle = app_loaded = AP_style_is_set = random_strokes_button_enabled = false;
    m_pStylePopup = nullptr;
    settings_ = AutoPaintingSettings{};
    stroke_item = 1;
}

bool AutoPainting::ReadAutoPaintingStyles() {
    // Loaded styles are kept until Reset; when nothing was found, each later call searches the
    // folder again.
    if (!styles_.empty()) return true;
    ReadCustomStyle();
    AutoPaintingStyle working = reset_style();
    for (const auto& path : style_files(content_path(kStylesFolder))) {
        // Beyond the list's room the first files are kept.
        if (styles_.size() >= size_t(kMaxStyles)) break;
        std::string text, name;
        if (!read_text(path, text) || !read_style_text(text, working, &name)) continue;
        styles_.push_back(working);
        // A style without a name takes its file's name without the extension, which keeps
        // style_names_ in step with styles_.
        style_names_.push_back(name.empty() ? path.stem().string() : name);
    }
    return !styles_.empty();
}

bool AutoPainting::ReadSmartStrokesStyles() {
    if (!smart_styles_.empty()) return true;
    for (const auto& path : style_files(content_path(kSmartStylesFolder))) {
        if (smart_styles_.size() >= size_t(kMaxSmartStyles)) break;
        std::string text, name;
        SmartStrokesStyle style;
        if (!read_text(path, text) || !read_smart_style_text(text, style, &name)) continue;
        smart_styles_.push_back(style);
        smart_style_names_.push_back(name.empty() ? path.stem().string() : name);
    }
    return !smart_styles_.empty();
}

void AutoPainting::GetCustomStylePath(std::string& out) const { out = content_path(kCustomStyleFile); }

void AutoPainting::ReadCustomStyle() {
    std::string path, text;
    GetCustomStylePath(path);
    AutoPaintingStyle working = reset_style();
    // Parsing goes into a working copy, so an absent or unreadable file leaves custom_style as it
    // was. Without a popup the style is loaded but not selected, which is why it is read again
    // when the application has finished loading.
    if (path.empty() || !read_text(path, text) || !read_style_text(text, working, nullptr)) return;
    custom_style = working;
    CreateCustomAPStyle(false);
}

void AutoPainting::WriteCustomStyle() {
    std::string path;
    GetCustomStylePath(path);
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << custom_style_text(custom_style);
}

void AutoPainting::GetCurrentAutoPaintingStyle(AutoPaintingStyle& out, short item) const {
    // Items count from 1. Outside the list, out keeps what the caller had in it.
    if (item >= 1 && size_t(item) <= styles_.size()) out = styles_[size_t(item - 1)];
}

void AutoPainting::GetCurrentSmartStrokesStyle(SmartStrokesStyle& out, short item) const {
    if (item >= 1 && size_t(item) <= smart_styles_.size()) out = smart_styles_[size_t(item - 1)];
}

AutoPaintingStyle AutoPainting::selected_style() const {
    if (isCustomStyle) return custom_style;
    if (styles_.empty()) return fallback_style();
    // The popup value can index styles_ directly only because the menu has no custom entry at this
    // point. Without a popup the first style counts as selected.
    const short v = m_pStylePopup ? m_pStylePopup->value : short(1);
    return styles_[size_t(std::clamp<int>(v, 1, int(styles_.size())) - 1)];
}

void AutoPainting::install_style_popup(StylePopup* popup) {
    m_pStylePopup = popup;
    if (popup) RebuildStyleMenu();
}

void AutoPainting::RebuildStyleMenu() {
    if (!m_pStylePopup) return;
    std::vector<std::string> items;
    // The custom entry comes first and shifts each listed style one place down;
    // RemoveCustomAPStyle undoes that shift.
    if (isCustomStyle) items.push_back(gServices.custom_label ? gServices.custom_label() : "Custom Style");
    for (const std::string& name : style_names_)
        items.push_back(gServices.display_name ? gServices.display_name(name) : name);
    m_pStylePopup->items = std::move(items);
}

void AutoPainting::CreateCustomAPStyle(bool fromCurrent) {
    if (!m_pStylePopup) return;
    // The copy has to precede setting isCustomStyle, after which selected_style would return the
    // old custom_style. With fromCurrent false, custom_style must already be filled, as
    // ReadCustomStyle does.
    if (fromCurrent) custom_style = selected_style();
    isCustomStyle = true;
    RebuildStyleMenu();
    m_pStylePopup->checked = 1;
    m_pStylePopup->value = 1;
    refresh(kCatStyle);
}

void AutoPainting::RemoveCustomAPStyle(short) {
    if (!m_pStylePopup || !isCustomStyle) return;
    custom_style = reset_style();
    isCustomStyle = false;
    RebuildStyleMenu();
    // Losing the first entry moves the others up: item 4 of a menu with a custom entry becomes
    // item 3 without it. The value never falls below 1, the first style.
    m_pStylePopup->checked = short(std::max(0, m_pStylePopup->checked - 1));
    m_pStylePopup->value = short(std::max(1, m_pStylePopup->value - 1));
    refresh(kCatStyle);
}

void AutoPainting::UpdateRandomStrokeCustomAPStyle() {
    // take_random_strokes and RandomStrokesDlgIsUpdated handle the same ten fields. One added here
    // alone would not be loaded from a style, nor would its change be noticed.
    AutoPaintingStyle& c = custom_style;
    const AutoPaintingSettings& s = settings_;
    c.shape = s.shape;
    c.randomness = s.randomness;
    c.random_pressure = s.random_pressure;
    c.pressure = s.pressure;
    c.random_length = s.random_length;
    c.length = s.length;
    c.random_rotation = s.random_rotation;
    c.rotation = s.rotation;
    c.brush_size = s.brush_size;
    c.number_of_strokes = s.number_of_strokes;
}

void AutoPainting::UpdateSmartBlurCustomAPStyle() {
    custom_style.smart_blur = underpainting::CUnderpaintingMgr::Instance().smart_blur_slider;
}

bool AutoPainting::RandomStrokesDlgIsUpdated() const {
    const AutoPaintingStyle c = selected_style();
    const AutoPaintingSettings& s = settings_;
    return s.shape != c.shape || s.randomness != c.randomness || s.random_pressure != c.random_pressure ||
           s.random_length != c.random_length || s.random_rotation != c.random_rotation || s.pressure != c.pressure ||
           s.length != c.length || s.rotation != c.rotation || s.brush_size != c.brush_size ||
           s.number_of_strokes != c.number_of_strokes;
}

void AutoPainting::take_random_strokes(const AutoPaintingStyle& style) {
    AutoPaintingSettings& s = settings_;
    // The stored name is emptied because GetSettings writes it afresh from stroke_item, which now
    // follows the style's shape.
    s.stroke_name[0] = 0;
    stroke_item = style.shape;
    s.shape = style.shape;
    s.randomness = style.randomness;
    s.random_pressure = style.random_pressure;
    s.pressure = style.pressure;
    s.random_length = style.random_length;
    s.length = style.length;
    s.random_rotation = style.random_rotation;
    s.rotation = style.rotation;
    s.brush_size = style.brush_size;
    s.number_of_strokes = style.number_of_strokes;
}

AutoPaintingSettings AutoPainting::BeginCustomStrokes() {
    enable(kCatRandomStrokesUpdate, false);
    ReadSmartStrokesStyles();
    // The snapshot comes before the style's values are taken, so that Cancel can return to the
    // settings as they were. EndCustomStrokes must follow, to use it and to enable the control
    // again.
    dialog_kept_ = settings_;
    dialog_kept_item_ = stroke_item;
    // While photopainting, the dialog starts from the current settings instead of the style's.
    if (!currently_photopainting()) take_random_strokes(styles_.empty() ? fallback_style() : selected_style());
    return settings_;
}

void AutoPainting::EndCustomStrokes(bool ok, const AutoPaintingSettings& working) {
    enable(kCatRandomStrokesUpdate, true);
    if (!ok) {
        // Cancel changes nothing, not even the style's values the dialog opened with.
        settings_ = dialog_kept_;
        stroke_item = dialog_kept_item_;
        updateUI(true);
        return;
    }
    settings_ = working;
    stroke_item = working.shape;
    if (RandomStrokesDlgIsUpdated()) {
        // Creating the custom style copies the selected one, so fields outside the dialog carry
        // over before the edited ones are written. Without a popup nothing is created, hence the
        // second test of isCustomStyle.
        if (!isCustomStyle) CreateCustomAPStyle(true);
        if (isCustomStyle) UpdateRandomStrokeCustomAPStyle();
    }
    refresh(kCatStyle);
    updateUI(true);
}

void AutoPainting::apply_mode(const AutoPaintingStyle& style) {
    settings_.set_mode(style.custom_stroke_mode);
}

void AutoPainting::SetAutoPaintingStyle(short, bool custom) {
    if (!m_pStylePopup) return;
    // Cleared until the end, so that a SetEnableRandomStrokes call set off by the updates below
    // cannot make a custom style out of half-applied values. The first argument is not used; the
    // choice is read from the popup.
    AP_style_is_set = false;
    ReadAutoPaintingStyles();
    ReadSmartStrokesStyles();
    AutoPaintingStyle style;
    if (styles_.empty() && !custom) {
        style = fallback_style();
    } else if (custom) {
        style = custom_style;
    } else {
        // This must come before selected_style, which returns the custom style as long as one is
        // selected.
        RemoveCustomAPStyle(0);
        style = selected_style();
    }
    underpainting::CUnderpaintingMgr& mgr = underpainting::CUnderpaintingMgr::Instance();
    mgr.smart_blur_slider = style.smart_blur;
    refresh(kCatSmartBlurSlider);
    send_short(kCatEdgeType, style.edge_effect);
    send_short(kCatColor, style.color_scheme);
    // A negative paper number leaves the current paper alone, and the display is refreshed only
    // when the selection succeeded.
    if (style.paper >= 0 && gServices.select_paper && gServices.select_paper(style.paper)) refresh(kCatCurrentPaper);
    mgr.colour_scheme = style.color_scheme;
    mgr.SetEdgeEffectType(style.edge_effect);
    // The rebuild waits until the manager has the new blur, colour scheme and edge effect, so it
    // does not run on the previous style's values.
    if (currently_photopainting() && gServices.rebuild_embedded_source) gServices.rebuild_embedded_source();

    AutoPaintingSettings& s = settings_;
    copy_key(s.brush_category, style.brush_category);
    copy_key(s.brush_variant, style.brush_variant);
    apply_mode(style);
    s.smart_stroke_style = style.smart_stroke_style;
    s.smart_stroke_detail = style.smart_stroke_detail;
    take_random_strokes(style);
    // 0x10000 is 1.0 in 16.16, which speed_pause turns into no pause.
    s.speed = 0x10000;
    if (smart_styles_.empty())
        s.smart_style = default_smart_style();
    else
        GetCurrentSmartStrokesStyle(s.smart_style, s.smart_stroke_style);
    AP_style_is_set = true;
}

void AutoPainting::UpdateToCurrentAPStyle() {
    if (isCustomStyle)
        SetAutoPaintingStyle(0, true);
    else
        SetAutoPaintingStyle(m_pStylePopup ? m_pStylePopup->value : short(1), false);
}

void AutoPainting::SetEnableRandomStrokes(bool on) {
    if (!m_pStylePopup) return;
    random_strokes_button_enabled = on;
    settings_.random_strokes_on = on;
    refresh(kCatCustomStrokes);
    send_bool(kCatRandomStrokesUpdate, on, true);
    // Before loading has finished, or while a style is being applied, only the switch and its
    // display change; the mode and the custom style stay as they are.
    if (!app_loaded || !AP_style_is_set) return;
    const AutoPaintingStyle selected = isCustomStyle ? custom_style : selected_style();
    // A switch that disagrees with the listed style's mode turns that style into a custom one.
    // Switching random strokes on does this for a smart-stroke style but not for one already in
    // random mode.
    if (!isCustomStyle && (on != (selected.custom_stroke_mode == kModeRandom))) CreateCustomAPStyle(true);
    short m;
    if (isCustomStyle) {
        // Switched off, the mode falls back to smart strokes when the style names a smart style,
        // otherwise to restoring.
        m = on ? kModeRandom : selected.smart_stroke_style != 0 ? kModeSmart : kModeRestore;
        custom_style.custom_stroke_mode = m;
    } else {
        m = custom_style.custom_stroke_mode;
    }
    settings_.set_mode(m);
}

AutoPaintingSettings AutoPainting::NewSettings() {
    // The result is returned without touching settings_, though the underpainting manager's blur
    // and edge type do change. SetSettings is the method that adopts a set.
    AutoPaintingSettings r;
    refresh(kCatStyle);
    if (ReadAutoPaintingStyles()) {
        // Unless a custom style is selected, a new set starts from the first style in the list,
        // whatever the popup shows.
        const AutoPaintingStyle style = isCustomStyle ? custom_style : styles_.front();
        underpainting::CUnderpaintingMgr& mgr = underpainting::CUnderpaintingMgr::Instance();
        mgr.smart_blur_slider = style.smart_blur;
        mgr.edge_type = style.edge_effect;
        copy_key(r.brush_category, style.brush_category);
        copy_key(r.brush_variant, style.brush_variant);
        r.set_mode(style.custom_stroke_mode);
        r.smart_stroke_style = style.smart_stroke_style;
        r.smart_stroke_detail = style.smart_stroke_detail;
        r.shape = style.shape;
        r.randomness = style.randomness;
        r.random_pressure = style.random_pressure;
        r.pressure = style.pressure;
        r.random_length = style.random_length;
        r.length = style.length;
        r.random_rotation = style.random_rotation;
        r.rotation = style.rotation;
        r.brush_size = style.brush_size;
        r.number_of_strokes = style.number_of_strokes;
        // The random-strokes switch is left as it is: set from the list's first style while
        // another is chosen, it would disagree with the chosen one and make a custom style of it
        // whenever a document opens.
    } else {
        const AutoPaintingStyle f = fallback_style();
        // With no style files, the set starts with smart strokes, the first smart style and the
        // first stroke shape.
        r.smart_strokes_on = r.smart_settings_on = true;
        r.smart_stroke_style = 1;
        r.smart_stroke_detail = f.smart_stroke_detail;
        r.shape = 1;
        r.randomness = f.randomness;
        r.random_pressure = f.random_pressure;
        r.pressure = f.pressure;
        r.random_length = f.random_length;
        r.length = f.length;
        r.random_rotation = f.random_rotation;
        r.rotation = f.rotation;
        r.brush_size = f.brush_size;
        r.number_of_strokes = f.number_of_strokes;
    }
    r.stroke_name[0] = 0;
    r.speed = 0x10000;
    if (ReadSmartStrokesStyles())
        GetCurrentSmartStrokesStyle(r.smart_style, r.smart_stroke_style);
    else
        r.smart_style = default_smart_style();
    return r;
}

void AutoPainting::SetSettings(const AutoPaintingSettings& s) {
    settings_ = s;
    // The list must be current before the name is looked up in it. The shape is found by name
    // because its position may have changed since the settings were stored; with no match,
    // stroke_item stays where redo_stroke_menu left it.
    redo_stroke_menu();
    // Byte 0 of stroke_name is its length. Limiting it keeps an oversized length from reading
    // beyond the field.
    const size_t n = std::min<size_t>(s.stroke_name[0], kStrokeNameMax);
    const std::string name(reinterpret_cast<const char*>(s.stroke_name + 1), n);
    for (size_t i = 0; i < stroke_items.size(); ++i) {
        if (stroke_items[i] == name) {
            stroke_item = short(i + 1);
            break;
        }
    }
    refresh(kCatStyle);
    updateUI(true);
}

const AutoPaintingSettings& AutoPainting::GetSettings() {
    std::string name;
    // The name is filled in here, on the way out, so code reading settings_ directly may find it
    // empty or out of date. An item outside the list gives an empty name.
    if (stroke_item >= 1 && size_t(stroke_item) <= stroke_items.size()) name = stroke_items[size_t(stroke_item - 1)];
    // A name longer than the field is cut.
    const size_t n = std::min(name.size(), kStrokeNameMax);
    settings_.stroke_name[0] = UInt8(n);
    std::memcpy(settings_.stroke_name + 1, name.data(), n);
    return settings_;
}

void AutoPainting::ApplicationFinishedLoading() {
    app_loaded = true;
    ReadAutoPaintingStyles();
    ReadSmartStrokesStyles();
    // The menu takes its entries from the loaded names, so it is rebuilt after the reads.
    // ReadCustomStyle may then put a custom entry in front, and such a style takes precedence over
    // the stored last choice.
    RebuildStyleMenu();
    ReadCustomStyle();
    if (!isCustomStyle) ReadLastSelectedAPStyle();
}

void AutoPainting::ReadLastSelectedAPStyle() {
    if (!m_pStylePopup || !gServices.read_last_style) return;
    short item = 0;
    // The stored number is checked against the menu as it stands, so the menu must be filled
    // first. A number past its end, as after style files were removed, keeps the present choice.
    if (gServices.read_last_style(&item) && item >= 1 && size_t(item) <= m_pStylePopup->items.size()) {
        m_pStylePopup->value = item;
        m_pStylePopup->checked = item;
    }
}

void AutoPainting::SaveLastSelectedAPStyle() {
    if (!m_pStylePopup) return;
    std::string path;
    GetCustomStylePath(path);
    std::error_code ec;
    // The custom style's file is removed because one found at the next start would win over the
    // stored choice.
    if (!path.empty()) std::filesystem::remove(path, ec);
    if (gServices.write_last_style) gServices.write_last_style(m_pStylePopup->value);
}

bool AutoPainting::currently_photopainting() const {
    // There must be a document, a clone source, and a source that is photopainting. A missing
    // callback counts as no.
    return gServices.current_document && gServices.current_document() && gServices.clone_source &&
           gServices.clone_source() && gServices.source_is_photopainting && gServices.source_is_photopainting();
}

void AutoPainting::redo_stroke_menu() {
    if (!gServices.stroke_names) return;
    // The name is noted before the list is replaced. With A, B, C and item 2, a new list A, C
    // leaves item 2, now C; a list of A alone gives item 1. An empty list also gives 1, so the
    // item must still be checked against the list before use.
    const bool had = stroke_item >= 1 && size_t(stroke_item) <= stroke_items.size();
    const std::string current = had ? stroke_items[size_t(stroke_item - 1)] : std::string();
    stroke_items = gServices.stroke_names();
    if (!had) return;
    // The current shape is followed to its new place; once deleted, the shape now in its
    // place is current, or the last one when it was the last.
    const auto found = std::find(stroke_items.begin(), stroke_items.end(), current);
    if (found != stroke_items.end())
        stroke_item = short(found - stroke_items.begin() + 1);
    else if (size_t(stroke_item) > stroke_items.size())
        stroke_item = short(std::max<size_t>(stroke_items.size(), 1));
}

void AutoPainting::set_stroke(short index) {
    // index counts from 0, stroke_item from 1.
    stroke_item = short(index + 1);
}

void AutoPainting::stop() {
    // Only the two controls return to their idle state; this does not end a running playback.
    send_bool(kCatScriptPlaying, true, true);
    send_bool(kCatScriptStopping, false, true);
}

void AutoPainting::PressureRnd_change_proc(bool on) {
    settings_.random_pressure = on;
    send_bool(kCatPressureRnd, on, true);
}

void AutoPainting::LengthRnd_change_proc(bool on) {
    settings_.random_length = on;
    send_bool(kCatLengthRnd, on, true);
}

void AutoPainting::DirectionRnd_change_proc(bool on) {
    settings_.random_rotation = on;
    send_bool(kCatDirectionRnd, on, true);
}

void AutoPainting::SetEnableSmartStroke(bool on) {
    // Smart and random strokes exclude each other, so both flags and both sets of controls change
    // together.
    settings_.smart_strokes_on = on;
    settings_.random_strokes_on = !on;
    send_bool(kCatSmartStroke, on, true);
    enable(kCatSmartSettings, on);
    enable_random_group(!on);
}

void AutoPainting::SetEnableSmartSettings(bool on) {
    settings_.smart_settings_on = on;
    send_bool(kCatSmartSettings, on, true);
    if (on && gServices.select_brush_category) gServices.select_brush_category("Smart Stroke Brushes");
}

void AutoPainting::SetAutoPaintingColor(short item) {
    Str255 text = {0};
    if (item == 0 || !gServices.color_item_text || !gServices.color_item_text(item, text)) return;
    if (gServices.check_color_item) gServices.check_color_item(item);
    underpainting::CUnderpaintingMgr& mgr = underpainting::CUnderpaintingMgr::Instance();
    // Items up to kColorStyleItems are underpainting styles counted from 0, the later ones colour
    // schemes counted from 1: item 1 is style 0, item kColorStyleItems + 2 is scheme 2. Choosing
    // one kind sets the other to 0.
    if (item <= kColorStyleItems) {
        mgr.SelectColorScheme(0);
        mgr.SetUnderpaintingStyle(short(item - 1), text, true);
    } else {
        mgr.SetUnderpaintingStyle(0, text, false);
        mgr.SelectColorScheme(short(item - kColorStyleItems));
        mgr.colour_scheme = item - kColorStyleItems;
    }
    refresh(kCatColor);
}

void AutoPainting::updateUI(bool withValues) {
    // play sets the play and stop controls itself while strokes run; an update here would show
    // them as idle.
    if (playing) return;
    const AutoPaintingSettings& s = settings_;
    send_bool(kCatPressureRnd, s.random_pressure, true);
    send_bool(kCatLengthRnd, s.random_length, true);
    send_bool(kCatDirectionRnd, s.random_rotation, true);
    send_bool(kCatScriptPlaying, true, true);
    send_bool(kCatScriptStopping, false, true);
    const bool d = gServices.current_document && gServices.current_document();
    for (short c : {kCatSmartStroke, kCatScriptPlaying, kCatScriptStopping, kCatStyle, kCatSmartBlurSlider, kCatEdgeType,
                    kCatColor, kCatCurrentPaper, kCatBrushesDrawer, kCatCustomStrokes})
        enable(c, d);
    // The smart settings and the random group are enabled in turn, and both are disabled without a
    // document.
    enable(kCatSmartSettings, d && s.smart_strokes_on);
    enable_random_group(d && !s.smart_strokes_on);
    if (!withValues) return;
    send_bool(kCatSmartStroke, s.smart_strokes_on, true);
    // A category listed here needs a case in slider_field, as the result is used without a null
    // test.
    for (short c : {kCatRandomness, kCatPressure, kCatLength, kCatDirection, kCatSpeed, kCatSize})
        send_fixed(c, *slider_field(c));
}

// This is the one place that ties a slider category to its field, for storing, echoing and
// refreshing alike. Null marks a category without a slider.
SInt32* AutoPainting::slider_field(short category) {
    switch (category) {
        case kCatRandomness: return &settings_.randomness;
        case kCatPressure: return &settings_.pressure;
        case kCatLength: return &settings_.length;
        case kCatDirection: return &settings_.rotation;
        case kCatSize: return &settings_.brush_size;
        case kCatSpeed: return &settings_.speed;
        default: return nullptr;
    }
}

void AutoPainting::slider_respond(short category, long value) {
    // A category without a slider is ignored. The value is stored as given, with no limits
    // applied.
    if (SInt32* f = slider_field(category)) *f = SInt32(value);
}

void AutoPainting::slider_changeproc(short category) {
    if (const SInt32* f = slider_field(category)) send_fixed(category, *f);
}

namespace {

// The clone source copied back over the document, one undo step.
void restore_from_source(canvas* doc, picture* source) {
    const short h = std::min(doc->height, source->height), w = std::min(doc->width, source->width);
    Rect r{0, 0, h, w};
    // Only the area both pictures share, from the top left corner, is copied. An empty one returns
    // before an undo step is opened.
    if (h < 1 || w < 1) return;
    // The old pixels have to be saved before the first row is overwritten.
    save_for_undo(doc, &r, kRestoreUndo);
    std::vector<UInt32> row(static_cast<size_t>(w));
    for (short y = 0; y < h; ++y) {
        RIP_pb_get(source->pd, y, 0, w, row.data());
        RIP_pb_put(doc->pd, y, 0, w, row.data());
    }
    done_with_undo();
    doc->changed = true;
    if (gServices.invalidate) gServices.invalidate(doc, r);
}

}  // namespace

void AutoPainting::play() {
    canvas* doc = gServices.current_document ? gServices.current_document() : nullptr;
    if (!doc) return;
    // A refusal comes before the brush or the document has been touched, so only the play control
    // needs to be put back.
    if (gServices.accept_state_change && !gServices.accept_state_change()) {
        send_bool(kCatScriptPlaying, true, false);
        return;
    }
    AutoPaintingSettings& s = settings_;
    picture* source = gServices.clone_source ? gServices.clone_source() : nullptr;
    // Restoring needs no brush or stroke and ends here; without a source only the controls are
    // reset.
    if (s.restore_mode) {
        if (source) restore_from_source(doc, source);
        stop();
        return;
    }
    Str255 category, variant, saved_category, saved_variant;
    to_pascal(s.brush_category, category);
    to_pascal(s.brush_variant, variant);
    // The keys are copied whole because switching brushes changes what the getters return.
    std::memcpy(saved_category, CurrentBrushSelection::getCategoryKey(), 256);
    std::memcpy(saved_variant, CurrentBrushSelection::getVariantKey(), 256);
    const float saved_radius = bdef.radius;
    const bool saved_clone = bdef.clone_sample != 0;
    if (category[0]) {
        goto_brush_by_key(category, variant);
        // Success is judged by the keys now current. If they are not the ones asked for, the brush
        // in use before is selected again and playback goes on with it.
        if (!same_key(CurrentBrushSelection::getCategoryKey(), category) ||
            !same_key(CurrentBrushSelection::getVariantKey(), variant))
            goto_brush_by_key(saved_category, saved_variant);
    }
    // The radius in use before the switch is kept for the new brush, and clone_sample is forced on
    // until the end of the playback.
    bdef.radius = saved_radius;
    bdef.clone_sample = true;
    const bool deformable = bdef.is_deformable_brush();
    if (deformable && gServices.deformable) gServices.deformable(false);
    send_bool(kCatScriptPlaying, false, true);
    send_bool(kCatScriptStopping, true, true);
    if (gServices.handle_events) gServices.handle_events();

    redo_stroke_menu();
    // An item outside the list falls back to the first shape. The list may still be empty, so its
    // size is tested again before loading.
    if (stroke_item < 1 || size_t(stroke_item) > stroke_items.size()) stroke_item = 1;
    // Cleared first, so that when no shape is loaded generateNextStroke writes nothing instead of
    // repeating the last shape.
    template_.clear();
    if (size_t(stroke_item) <= stroke_items.size() && gServices.load_stroke)
        gServices.load_stroke(stroke_items[size_t(stroke_item - 1)], template_);
    if (s.random_strokes_on) {
        // A radius of 10 with brush_size 32768, which is 0.5 in 16.16, plays at 5; the result
        // never goes below 1. The variant is then built again with the new radius.
        bdef.radius = std::max(1.0f, float(double(saved_radius) * s.brush_size / 65536.0));
        build_current_variant(false);
    }
    // Seeding from the tick count lets playbacks started at different times differ.
    set_rnd_seed(SInt32(TickCount()));
    // True only around run_playback, so that updateUI leaves the controls alone during that time.
    playing = true;
    if (gServices.run_playback) gServices.run_playback();
    playing = false;
    if (s.random_strokes_on) {
        bdef.radius = saved_radius;
        build_current_variant(false);
    }
    if (deformable && gServices.deformable) gServices.deformable(true);
    stop();
    if (gServices.discard_events) gServices.discard_events();
    // The saved brush is selected only when another is current. Radius and clone_sample are
    // written after the switch, which could replace them, and the variant is built last from the
    // final values.
    if (category[0] && (!same_key(CurrentBrushSelection::getCategoryKey(), saved_category) ||
                        !same_key(CurrentBrushSelection::getVariantKey(), saved_variant)))
        goto_brush_by_key(saved_category, saved_variant);
    bdef.radius = saved_radius;
    bdef.clone_sample = saved_clone;
    build_current_variant(false);
}

void generate_stroke(const AutoPaintingSettings& s, const BrushSavePnt* in, BrushSavePnt* out, int count) {
    // The random factors are drawn once per stroke, not per point, so the stroke keeps its
    // proportions.
    const double r = double(s.randomness) / 65536.0;
    const double p = s.random_pressure ? double(randomised(s.pressure, r)) / 65536.0 : double(s.pressure) / 65536.0;
    const SInt32 l = s.random_length ? randomised(s.length, r) : s.length;
    const SInt32 a = s.random_rotation ? randomised(s.rotation, r) : s.rotation;
    const float scale = float(l) / 65536.0f, angle = float(a) / 65536.0f;
    const float c = std::cos(angle), sn = std::sin(angle);
    for (int i = 0; i < count; ++i) {
        // A point is read in full before its result is written, so in and out may be the same
        // array.
        BrushSavePnt q = in[i];
        // Pressure is capped at 65536, which is 1.0: a point of 40000 with a factor of 2 gives
        // 65536, not 80000.
        q.pressure = SInt32(std::min(65536.0, std::trunc(double(q.pressure) * p)));
        const float x = float(in[i].h), y = float(in[i].v);
        // Points turn and scale about (0, 0), with fractions cut toward zero: without rotation, a
        // length of 32768 takes (10, -4) to (5, -2).
        q.h = SInt32(std::trunc(scale * (x * c + y * sn)));
        q.v = SInt32(std::trunc(scale * (-x * sn + y * c)));
        out[i] = q;
    }
}

void AutoPainting::generateNextStroke(BrushSavePnt* out) {
    // out needs room for as many points as the template holds; with no template it is left
    // untouched.
    if (!out || template_.empty()) return;
    generate_stroke(settings_, template_.data(), out, int(template_.size()));
}

float random_stroke_count(SInt32 density, int width, int height) {
    // A density of 0.5 on 1000 by 1000 pixels gives 25000 strokes. The lower limit treats density
    // 0 as 0.01, which is 500 strokes at that size.
    const float d = std::clamp(float(density) / 65536.0f, 0.01f, 1.0f);
    return d * 50000.0f * (float(width) * float(height) / 1000000.0f);
}

float AutoPainting::NumberOfRandomStrokes() const {
    picture* source = gServices.clone_source ? gServices.clone_source() : nullptr;
    // The area counted is the clone source's, not the document's; without a source there are no
    // strokes.
    if (!source) return 0.0f;
    return random_stroke_count(settings_.number_of_strokes, source->width, source->height);
}

// The result is in seconds: speed 65536 gives 0, 32768 gives 0.25 and 0 gives 0.5. A speed above
// 65536 gives a negative pause, which YieldToSpeedSettings treats as none.
double speed_pause(SInt32 speed) { return (1.0 - double(speed) / 65536.0) * 0.5; }

bool AutoPainting::YieldToSpeedSettings() const {
    const double w = speed_pause(settings_.speed);
    if (w <= 0.0001) return true;
    const UInt32 now = TickCount();
    // A tick is a sixtieth of a second, so a pause of 0.25 seconds is 15 ticks. The sum is made in
    // 64 bits so that it cannot wrap.
    const UInt64 target = UInt64(now) + UInt64(60.0 * w);
    // A pause shorter than one tick is skipped, and so is one ending near the top of the 32-bit
    // counter, which could wrap to 0 without the loop seeing its target.
    if (target <= now || target >= 0xFFFFFF88u) return true;
    while (TickCount() < target) {
        // Cancelling is the only way to a false result; a finished or skipped pause returns true.
        if (gServices.cancelled && gServices.cancelled()) return false;
        // Short sleeps with events let through, never a busy wait.
        if (gServices.pause_slice)
            gServices.pause_slice();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace autopainting
