// The current brush: installing a variant from its files, rebuilding it, keeping the user's
// changes of the variant being left in its cached file, going to a brush by key, the current
// selection's data sources and the last category remembered across runs.
#pragma once

#include <string>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "platform/core/MacTypes.h"

extern BrushDefinition bdef;
// 1-based index of the current variant in the variant selector: 0 none chosen yet, -1 the
// installed variant was just deleted.
extern SInt16 variant_index;
// The variant the brush cache writes to.
extern Str255 installed_category;
extern Str255 installed_variant;
extern Str255 lastSelectedCategoryKey;
// While set, going to a category does not install a variant there.
extern bool forceKeepCurrentVariant;
extern UInt32 changed_mask;
extern bool stop_update;

// The captured dab: grey bytes, penpic_nrows rows of penpic_ncols.
extern std::vector<UInt8> penpic_body;
extern SInt16 penpic_nrows;
extern SInt16 penpic_ncols;
void zap_penpic();

// What installing a brush needs of the engine and of the layers above, installed at start-up.
// Null entries: no dab is built, settings count as unchanged since the last build, colours are
// not set, no plug-in brush is loaded, nothing is recorded or refreshed.
struct BrushInstallHooks {
    short (*build_brush)(const std::vector<UInt8>& penpic, bool progress) = nullptr;
    bool (*pdef_modified)() = nullptr;
    void (*set_fg_bg_colors)(UInt32 fore, UInt32 back) = nullptr;
    bool (*plugin_brush_is_loaded)(const BrushDefinition& brush) = nullptr;
    bool (*full_playback)() = nullptr;
    void (*record_current_variant)() = nullptr;
    // The brush controls, tool, clone type and property bar follow the new brush.
    void (*brush_changed)(bool resetInterface) = nullptr;
    void (*save_variant_nib)(ConstStr255Param library, ConstStr255Param variant) = nullptr;
    void (*save_variant_stroke)(ConstStr255Param variant) = nullptr;
    // Labels and palette items showing the current category and variant.
    void (*selection_shown)() = nullptr;
    // Adds the current brush to the brush tracker named "main", when there is one.
    void (*track_current_brush)() = nullptr;
    // A variant file's display-name substitution table and index.
    void (*substitution_index)(const std::string& path, SInt16& table, SInt16& index) = nullptr;
    // The current plug-in brush's identifier and data put into a variant about to be saved.
    void (*plugin_brush_save)(BrushDefinition& brush) = nullptr;
    // A variant chosen makes the brush tool current, unless the cloner keeps its own category.
    void (*choose_brush_tool)() = nullptr;
};
void install_brush_install_hooks(const BrushInstallHooks* hooks);
const BrushInstallHooks& brush_install_hooks();
inline auto brush_variant_substitution() { return brush_install_hooks().substitution_index; }
void save_variant_nib(ConstStr255Param library, ConstStr255Param variant);
void save_variant_stroke(ConstStr255Param variant);

bool install_current_variant(short index);
void restore_current_variant();
void build_current_variant(bool resetInterface);
// Automatic dab building: held off while brush-size keys repeat, so that only the last size
// is built, and while the user's automatic-building preference is off (the dab is then built
// on demand).
bool get_build_brush_enabled();
void set_build_brush_enabled(bool enabled);
void set_auto_build_brush(bool on);
bool get_auto_build_brush();
// Rebuilds the dab from the current dab picture (a captured dab is not one of the variant's
// files) when a dab-shaping setting differs from the built ones, records the "build" token
// when it built, and gives the build's result (0 when nothing was built); 1 without looking
// when building is held off (brushes/controls/BrushControls.cpp).
short standard_build_test(bool showFeedback);
// The dab preview shows the dab's shape.
extern bool show_brush;
void set_colors_from_variant();
void update_brush_cache();
void try_reuse_dab_from_current_variant();
bool goto_brush_by_key(ConstStr255Param category, ConstStr255Param variant);
void set_brush_stuff();
// The category of the open library by its key; one it does not hold says so (with alerts) and
// leaves its second category chosen. False when the key was not found.
bool select_category(ConstStr255Param key, bool alerts);
bool select_variant(ConstStr255Param category, ConstStr255Param variant, bool alerts);
// The Brush Creator's selector row follows every reload of the main selectors: reload true
// when the category list was rebuilt. Installed by the shell; nothing is told while none is.
void install_creator_selector_refresh(void (*refresh)(bool reload));
void update_brush_selector();
void update_variant_selector();
void init_brushes();
void reset_default_brush();
short get_variant_count();
short get_selected_variant_index();
bool get_brush_variant_key(short index, StringPtr key);
bool get_selected_variant_key(StringPtr out);
// Appends the current category's variant names (display names, taken as plain text) to the
// menu, after its first `after` items.
void append_menu_with_variants(struct OpaqueMenuRef* menu, short after);

// A pick in the variant list (0-based).
void set_brush_variant(short index);
// A pick in a brush list: the variant at index of the last category gone to, then tracked.
void set_brush_variant_notify(short index);

// The five values the palettes show of the current brush.
struct BrushDataSourceValues {
    std::vector<UInt32> variant_picture;  // preview of the selected variant, empty when none
    std::wstring variant_name;            // the brush tool's tooltip
    bool grain = false;
    bool nozzle = false;
    bool pattern = false;
};
using BrushDataSourcePublisher = void (*)(const BrushDataSourceValues& values);
void install_brush_datasource_publisher(BrushDataSourcePublisher publisher,
                                        std::wstring tooltipPrefix);
void update_brush_datasources();
BrushDataSourceValues current_brush_datasource_values();

// The last category, resource 'MRUB' 1 of the settings file.
void save_MRUB();
void load_MRUB();
// The remembered category key; false when there is none or it does not fit its resource.
bool read_MRUB(StringPtr key);
