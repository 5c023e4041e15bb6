// Auto-painting: repaints the current document from its clone source with generated strokes.
// The singleton holds the active document's settings record, the styles read from the shipped
// style folders, the user's custom style and the style menu's state; play restores the source,
// or paints random copies of a stroke shape, or smart strokes that follow the source's edges,
// through the brush tool's auto-playback, with the style's brush in clone colour.
#pragma once

#include <string>
#include <vector>

#include "brushes/engine/BrushEngineTypes.h"
#include "painting-aids/autopainting/AutoPaintingRecords.h"

class canvas;
class picture;

namespace autopainting {

// Update categories of the palette.
enum : short {
    kCatCurrentPaper = 143, kCatSmartBlurSlider = 398, kCatScriptPlaying = 403, kCatScriptStopping = 404,
    kCatRandomStrokesUpdate = 405, kCatStroke = 406, kCatStyle = 407, kCatRandomness = 408, kCatPressure = 409,
    kCatLength = 410, kCatDirection = 411, kCatSize = 412, kCatPressureRnd = 413, kCatLengthRnd = 414,
    kCatDirectionRnd = 415, kCatSmartStroke = 416, kCatSmartSettings = 417, kCatSpeed = 418, kCatStrokeFlyout = 419,
    kCatColor = 420, kCatEdgeType = 431, kCatBrushesDrawer = 476, kCatCustomStrokes = 477
};
// The controls of random strokes, enabled together.
constexpr short kRandomStrokeGroup[10] = {kCatStrokeFlyout, kCatStroke, kCatRandomness, kCatPressure, kCatLength,
                                          kCatDirection, kCatSize, kCatPressureRnd, kCatLengthRnd, kCatDirectionRnd};
// The colour pop-up's first items are underpainting styles; the colour schemes follow.
constexpr short kColorStyleItems = 14;
constexpr short kRestoreUndo = 341;
constexpr short kStrokeMenuId = 202;
// Where style files live: the shipped styles, the smart-stroke styles, the user's custom style.
enum : short { kStylesFolder = 24, kSmartStylesFolder = 25, kCustomStyleFile = 26 };

// What auto-painting asks of the program above, installed at start-up. Null entries: nothing
// is refreshed, no file or resource is there, nothing cancels, play finds no document.
struct AutoPaintingServices {
    // The path of a style folder or of the custom style file (kind above); empty when unknown.
    std::string (*content_path)(short kind) = nullptr;
    // Resource 'SAPS' 1 of the settings file: read (false when absent) and replaced.
    bool (*read_last_style)(short* item) = nullptr;
    void (*write_last_style)(short item) = nullptr;
    void (*refresh)(short category) = nullptr;
    void (*send_bool)(short category, bool on, bool force) = nullptr;
    void (*send_short)(short category, short value) = nullptr;
    // The paper of that index selected (false when there is no paper selector).
    bool (*select_paper)(short index) = nullptr;
    // The current document and its clone source (null when none).
    canvas* (*current_document)() = nullptr;
    picture* (*clone_source)() = nullptr;
    // Whether the clone source's document is a photo-painting, and its embedded source rebuilt.
    bool (*source_is_photopainting)() = nullptr;
    void (*rebuild_embedded_source)() = nullptr;
    // The tool selector accepts a change of state.
    bool (*accept_state_change)() = nullptr;
    // Pending events handled, and those that arrived while painting thrown away.
    void (*handle_events)() = nullptr;
    void (*discard_events)() = nullptr;
    // The mouse button is down or the queue holds a user cancel.
    bool (*cancelled)() = nullptr;
    // A slice of the speed pause: sleeps briefly and lets events through.
    void (*pause_slice)() = nullptr;
    // The stroke-shape menu's item texts (the brush palette's strokes), and the stroke of a
    // name loaded into out (false when there is none).
    std::vector<std::string> (*stroke_names)() = nullptr;
    bool (*load_stroke)(const std::string& name, std::vector<BrushSavePnt>& out) = nullptr;
    // Runs the brush tool's auto-playback over the current document, one undo step.
    long (*run_playback)() = nullptr;
    // The current variant's deformable switch.
    void (*deformable)(bool on) = nullptr;
    // The document's rectangle shown again after restoring.
    void (*invalidate)(canvas* doc, const Rect& r) = nullptr;
    // The label of the custom style's item.
    std::string (*custom_label)() = nullptr;
    // A style's name as the menus show it (the display-name substitution); null: as it is.
    std::string (*display_name)(const std::string& name) = nullptr;
    // A category's controls enabled or disabled, and sent a 16.16 value (forced).
    void (*enable)(short category, bool on) = nullptr;
    void (*send_fixed)(short category, SInt32 value) = nullptr;
    // The brush category of that key selected, as the category selector's choice.
    void (*select_brush_category)(const char* key) = nullptr;
    // The shared colour pop-up's item text (false when there is no such pop-up or item), and
    // the item made its checked value.
    bool (*color_item_text)(short item, Str255 out) = nullptr;
    void (*check_color_item)(short item) = nullptr;
};
void install_auto_painting_services(const AutoPaintingServices& services);
const AutoPaintingServices& auto_painting_services();

// The palette's style pop-up as auto-painting keeps it: its menu items and its value.
struct StylePopup {
    std::vector<std::string> items;
    short value = 1;
    short checked = 0;
};

class AutoPainting {
public:
    static AutoPainting& instance();

    bool ReadAutoPaintingStyles();
    bool ReadSmartStrokesStyles();
    void ReadCustomStyle();
    void WriteCustomStyle();
    void GetCustomStylePath(std::string& out) const;
    void GetCurrentAutoPaintingStyle(AutoPaintingStyle& out, short item) const;
    void GetCurrentSmartStrokesStyle(SmartStrokesStyle& out, short item) const;
    void GetCustomAPStyle(AutoPaintingStyle& out) const { out = custom_style; }
    static bool StringToBool(const char* text) { return string_to_bool(text); }

    void CreateCustomAPStyle(bool fromCurrent);
    void RemoveCustomAPStyle(short item);
    bool IsCustomAPStyle() const { return isCustomStyle; }
    void UpdateRandomStrokeCustomAPStyle();
    void UpdateSmartBlurCustomAPStyle();
    bool RandomStrokesDlgIsUpdated() const;

    // The Custom Strokes dialog's model. Begin takes up the current style's random-stroke values
    // (not while photo-painting) and returns the record the dialog works on; End with OK makes
    // the worked record the settings (a custom style made when it differs from the style), and
    // without it puts back the settings as they were before the dialog opened.
    AutoPaintingSettings BeginCustomStrokes();
    void EndCustomStrokes(bool ok, const AutoPaintingSettings& working);

    void SetAutoPaintingStyle(short item, bool custom);
    void UpdateToCurrentAPStyle();
    void SetEnableRandomStrokes(bool on);

    // A settings record built from the current style, as every new document gets.
    AutoPaintingSettings NewSettings();
    void SetSettings(const AutoPaintingSettings& s);
    const AutoPaintingSettings& GetSettings();
    AutoPaintingSettings& settings() { return settings_; }

    void ApplicationFinishedLoading();
    void ReadLastSelectedAPStyle();
    void SaveLastSelectedAPStyle();

    void play();
    void stop();

    // The palette's procedures: the three random switches, smart strokes and their settings,
    // the shared colour pop-up, and the controls refreshed from the settings.
    void PressureRnd_change_proc(bool on);
    void LengthRnd_change_proc(bool on);
    void DirectionRnd_change_proc(bool on);
    void SetEnableSmartStroke(bool on);
    void SetEnableSmartSettings(bool on);
    void SetAutoPaintingColor(short item);
    void updateUI(bool withValues);
    // A slider's field by its category (randomness, pressure, length, direction, size, speed);
    // null for any other category.
    SInt32* slider_field(short category);
    // A slider's respond procedure (the value stored) and change procedure (the field shown).
    void slider_respond(short category, long value);
    void slider_changeproc(short category);
    bool isPlaying() const { return playing; }
    bool SmartStrokesActive() const { return settings_.smart_strokes_on; }
    bool SmartSettingsActive() const { return settings_.smart_settings_on; }
    // The next random stroke into the working array, from the template.
    void generateNextStroke(BrushSavePnt* out);
    float NumberOfRandomStrokes() const;
    bool YieldToSpeedSettings() const;
    bool currently_photopainting() const;
    void set_stroke(short index);
    void redo_stroke_menu();
    short current_stroke_item() const { return stroke_item; }
    const std::vector<std::string>& stroke_menu() const { return stroke_items; }
    const std::vector<BrushSavePnt>& template_stroke() const { return template_; }
    void set_template_stroke(std::vector<BrushSavePnt> points) { template_ = std::move(points); }

    // The style pop-up, made at start-up until the palette brings its own; null before.
    StylePopup* style_popup() { return m_pStylePopup; }
    void install_style_popup(StylePopup* popup);
    // The style menu rebuilt: the custom item first while the custom style is active.
    void RebuildStyleMenu();
    const std::vector<AutoPaintingStyle>& styles() const { return styles_; }
    const std::vector<std::string>& style_names() const { return style_names_; }
    const std::vector<SmartStrokesStyle>& smart_styles() const { return smart_styles_; }
    // Forgets the lists, the custom style and the popup (a workspace switch, tests).
    void Reset();

    AutoPaintingStyle custom_style = reset_style();
    bool isCustomStyle = false;
    bool app_loaded = false;
    bool AP_style_is_set = false;
    bool random_strokes_button_enabled = false;

private:
    AutoPainting() = default;
    void apply_mode(const AutoPaintingStyle& style);
    // The style's random-stroke values made the settings', its shape the current stroke.
    void take_random_strokes(const AutoPaintingStyle& style);
    // The style of the popup's current item (the custom style while it is active).
    AutoPaintingStyle selected_style() const;

    AutoPaintingSettings settings_;
    // The settings and stroke item while the Custom Strokes dialog is open, for its Cancel.
    AutoPaintingSettings dialog_kept_;
    short dialog_kept_item_ = 1;
    std::vector<BrushSavePnt> template_;
    bool playing = false;
    short stroke_item = 1;
    std::vector<std::string> stroke_items;
    StylePopup* m_pStylePopup = nullptr;
    std::vector<AutoPaintingStyle> styles_;
    std::vector<std::string> style_names_;
    std::vector<SmartStrokesStyle> smart_styles_;
    std::vector<std::string> smart_style_names_;
};

// One random stroke from the template: pressure, length and rotation factors drawn in that
// order (FixRand), the points turned and scaled about their origin, pressure capped at 1.0.
void generate_stroke(const AutoPaintingSettings& s, const BrushSavePnt* in, BrushSavePnt* out, int count);
// Strokes of one random run over a source of that size.
float random_stroke_count(SInt32 density, int width, int height);
// The pause after each stroke, in seconds.
double speed_pause(SInt32 speed);

}  // namespace autopainting
