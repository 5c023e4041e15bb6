/*
 * Moves the painter from one brush variant to another and keeps the globals, the selectors and the
 * files on disk in agreement. A pick or a key leads through the category and variant selectors to
 * restore_current_variant, which reads the variant into bdef, and on to build_current_variant,
 * which loads the pen picture and has the dab built. Before a variant is left, update_brush_cache
 * writes its working copy under the installed names, so it must run while bdef still holds that
 * variant. The remembered category is read from and saved to the settings file separately.
 */
#include "brushes/library/CurrentBrush.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "brushes/BrushFileServices.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CaptureDab.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantFiles.h"
#include "core/files/KVFile.h"
#include "core/resources/KVResource.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"

BrushDefinition bdef;
SInt16 variant_index = 0;
// These two change only once a variant has been installed, so during a switch they still name the
// brush being left. update_brush_cache relies on that: CurrentBrushSelection may already name the
// new one.
Str255 installed_category = {0};
Str255 installed_variant = {0};
// Set by goto_brush_by_key even when the current variant is kept, so that set_brush_variant_notify
// can return to the category the painter was last looking at.
Str255 lastSelectedCategoryKey = {0};
bool forceKeepCurrentVariant = false;
UInt32 changed_mask = 0;
bool stop_update = false;
bool g_BuildBrushEnabled = true;
bool g_AutoBuildBrush = true;
std::vector<UInt8> penpic_body;
SInt16 penpic_nrows = 0;
SInt16 penpic_ncols = 0;
bool show_brush = false;

namespace {

// The variant label and the current-variant items of the palettes.
constexpr short kCurrentVariantCategory = 353, kVariantLabelCategory = 354;

// Pen pictures are dabs captured from the canvas; nothing larger is read.

constexpr UInt32 kSaveColors = 2;
constexpr UInt32 kMethodMayHaveChanged = 0x80;
constexpr short kPluginBrushMissingAlert = 566;
constexpr short kVariantMissingAlert = 344, kCategoryMissingAlert = 199;
constexpr short kDefaultBrushList = 1004;
constexpr unsigned long kMRUBType = FOUR_CHAR_CODE("MRUB");

BrushInstallHooks gHooks{};
BrushDataSourcePublisher gPublisher = nullptr;
std::wstring gTooltipPrefix;

// Copies a Pascal string, length byte included: a three-letter name moves 4 bytes. A null source
// gives an empty string, and source and target may overlap. The target must have room for the
// whole string.
void Copy(StringPtr to, ConstStr255Param from) {
    if (!from) {
        to[0] = 0;
        return;
    }
    std::memmove(to, from, size_t(from[0]) + 1);
}

bool Empty(ConstStr255Param s) { return !s || s[0] == 0; }

void StopAlert(short alert) {
    if (auto stop = brush_file_services().stop_alrt) stop(alert);
}

// Pen types from 100 and stroke types from 10 belong to plug-in brushes; either one is enough.
bool NeedsPlugin(const BrushDefinition& brush) {
    return brush.pen_type >= 100 || brush.stroke_type >= 10;
}

bool PluginMissing(const BrushDefinition& brush) {
    return NeedsPlugin(brush) &&
           !(gHooks.plugin_brush_is_loaded && gHooks.plugin_brush_is_loaded(brush));
}

// Two callers use this in opposite ways: FollowAndBuild builds only when it is true,
// update_brush_cache writes only when it is false. Without the hook nothing is built and the cache
// may be written.
bool PdefModified() { return gHooks.pdef_modified && gHooks.pdef_modified(); }

void RememberInstalled() {
    Copy(installed_category, CurrentBrushSelection::getCategoryKey());
    Copy(installed_variant, CurrentBrushSelection::getVariantKey());
}

void BrushChanged(bool resetInterface) {
    if (gHooks.brush_changed) gHooks.brush_changed(resetInterface);
}

void Record() {
    if (gHooks.record_current_variant) gHooks.record_current_variant();
}

void SelectionShown() {
    if (gHooks.selection_shown) gHooks.selection_shown();
}

void ChooseBrushTool() {
    if (gHooks.choose_brush_tool) gHooks.choose_brush_tool();
}

// The pen picture of the current variant, the user's copy first.
void ReadCurrentPenPicture() {
    ConstStringPtr category = CurrentBrushSelection::getCategoryKey();
    ConstStringPtr variant = CurrentBrushSelection::getVariantKey();
    TKVStringUTF8 path;
    // Kind 3 is also where update_brush_cache saves a captured dab, so a working copy wins over
    // the picture of kind 0.
    compute_pen_picture_path(category, variant, path, 3);
    if (!file_exists(path)) compute_pen_picture_path(category, variant, path, 0);
    if (!file_exists(path)) return;
    short rows = 0, columns = 0;
    std::vector<UInt8> grey;
    // Read into locals, and the globals are replaced only after the checks below. A missing or bad
    // picture thus leaves the map as the caller had it.
    if (open_JPEG_pen_picture_to_memory(rows, columns, grey, path, kLargestPenPicture,
                                        kLargestPenPicture) != 0)
        return;
    if (rows <= 0 || columns <= 0 || grey.size() < size_t(rows) * size_t(columns)) return;
    // Drops surplus bytes, so the body holds exactly rows times columns.
    grey.resize(size_t(rows) * size_t(columns));
    penpic_body = std::move(grey);
    penpic_nrows = rows;
    penpic_ncols = columns;
}

// True when the category data's key of a category could be written.
void WriteCategoryData(ConstStr255Param category, ConstStr255Param variant) {
    TKVStringUTF8 path;
    compute_category_data_path(category, path);
    // Made where there was none, it is start-up's to make again should a crash lose it.
    FSBeginFreshInstall(std::string(path));
    save_category_data_file(variant, path);
}

// The brush uses paper grain (the engine's own rule, by dab type and method).
bool UsesGrain(const BrushDefinition& b) {
    // Dab types 24 to 26 are settled here and never reach the computed-brush test. Of the computed
    // brushes, only dab type 13 with source 5 goes on to be judged by its pen type.
    if (b.dab_type == 24 || b.dab_type == 25) return false;
    if (b.dab_type == 26) return true;
    if (b.is_computed_brush() && !(b.dab_type == 13 && b.brush_source == 5)) return false;
    // A pen type not listed counts as using grain, and that includes the plug-in types from 100
    // up.
    switch (b.pen_type) {
        case 1:
        case 2:
        case 3:
        case 11:
        case 13:
        case 15:
        case 16:
        case 19:
        case 20:
        case 23:
        case 28:
        case 29:
        case 36:
            return false;
        default:
            return true;
    }
}

// While the selectors are filled again each installs the brush it lands on, one after the
// other; the interface follows, and the dab is built, once, for the brush they end on.
int gBuildsHeld = 0;
bool gBuildPending = false;
// Gathers the reset requests of all the held builds: if one of three asked for a reset, the single
// build at the end does it.
bool gPendingReset = false;

// The interface and the computed brush object follow in every case; the dab is built only when a
// setting differs from the built ones. resetInterface also goes to the build as its progress
// argument.
void FollowAndBuild(bool resetInterface) {
    BrushChanged(resetInterface);
    // A computed variant paints with the table's object of its dab type.
    rendered_brush_update();
    if (PdefModified() && gHooks.build_brush) gHooks.build_brush(penpic_body, resetInterface);
}

TKVCountedPtr<TKVFile> SettingsFile() {
    const BrushContentServices& s = brush_content_services();
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    file->SetWithFullPathName(TKVStringUTF8(s.settings_file_path ? s.settings_file_path() : ""),
                              false);
    return file;
}

}  // namespace

void install_brush_install_hooks(const BrushInstallHooks* hooks) {
    gHooks = hooks ? *hooks : BrushInstallHooks{};
}

const BrushInstallHooks& brush_install_hooks() { return gHooks; }

void save_variant_nib(ConstStr255Param library, ConstStr255Param variant) {
    if (gHooks.save_variant_nib) gHooks.save_variant_nib(library, variant);
}

void save_variant_stroke(ConstStr255Param variant) {
    if (gHooks.save_variant_stroke) gHooks.save_variant_stroke(variant);
}

void zap_penpic() {
    penpic_body.clear();
    penpic_nrows = 0;
    penpic_ncols = 0;
}

short get_variant_count() {
    CVariantSelector* selector = CVariantSelector::getInstance();
    return selector ? selector->GetCount() : 0;
}

// The selector counts from 0 and the callers here from 1: selected index 4 is returned as 5.
// Without a selector the answer is 0.
short get_selected_variant_index() {
    CVariantSelector* selector = CVariantSelector::getInstance();
    return selector ? short(selector->GetSelectedIndex() + 1) : 0;
}

bool get_brush_variant_key(short index, StringPtr key) {
    CVariantSelector* selector = CVariantSelector::getInstance();
    return selector && selector->GetKey(short(index - 1), key);
}

void append_menu_with_variants(MenuRef menu, short after) {
    CVariantSelector* selector = CVariantSelector::getInstance();
    if (!menu || !selector) return;
    // A negative position is taken as 0. The position grows with each name, which keeps the
    // selector's order: with after 2, the first name follows item 2 and the next follows item 3.
    MenuItemIndex at = MenuItemIndex(std::max<short>(after, 0));
    for (short i = 0; i < selector->GetCount(); ++i) {
        Str255 name = {0};
        selector->GetDisplayName(i, name);  // an unnamed cell keeps its place: items map to indices
        InsertMenuItemText(menu, name, at++);
    }
}

bool get_selected_variant_key(StringPtr out) {
    CVariantSelector* selector = CVariantSelector::getInstance();
    return selector && selector->GetSelectedKey(out);
}

void set_colors_from_variant() {
    if (gHooks.set_fg_bg_colors)
        gHooks.set_fg_bg_colors(bdef.foreground_color, bdef.background_color);
}

// Expects bdef to hold the definition already and CurrentBrushSelection to name the same variant,
// since the pen picture is looked up by those keys. A brush whose plug-in is missing stops at the
// alert, before the old pen picture is cleared.
void build_current_variant(bool resetInterface) {
    if (bdef.pen_control_flags & kSaveColors) set_colors_from_variant();
    if (PluginMissing(bdef)) {
        StopAlert(kPluginBrushMissingAlert);
        return;
    }
    // The pen picture goes with the definition at once: a working copy saved meanwhile takes it.
    zap_penpic();
    if (bdef.dab_type == 3) ReadCurrentPenPicture();
    // Colours and pen picture are already in place when a build is held; only the interface and
    // the dab wait for update_brush_selector to let go.
    if (gBuildsHeld > 0) {
        gBuildPending = true;
        gPendingReset = gPendingReset || resetInterface;
        return;
    }
    FollowAndBuild(resetInterface);
}

// Two separate switches that must both be on. Ending the hold for repeating size keys therefore
// does not start automatic building for a user who has turned it off.
bool get_build_brush_enabled() { return g_BuildBrushEnabled && g_AutoBuildBrush; }
void set_build_brush_enabled(bool enabled) { g_BuildBrushEnabled = enabled; }
void set_auto_build_brush(bool on) { g_AutoBuildBrush = on; }
bool get_auto_build_brush() { return g_AutoBuildBrush; }

// Reads the variant at variant_index afresh from its file into bdef and builds it; an index of 0
// becomes the first variant. The selection is set first because both the file and the pen picture
// are found through its key. The installed names follow only when the file could be opened.
void restore_current_variant() {
    if (get_variant_count() == 0 || forceKeepCurrentVariant) return;
    if (variant_index == 0) variant_index = 1;
    CurrentBrushSelection::setVariant(variant_index);
    if (!open_variant_file(CurrentBrushSelection::getVariantKey(), bdef)) return;
    build_current_variant(true);
    RememberInstalled();
}

// Takes a 1-based index and gives false when it is out of range, the file cannot be read or its
// plug-in is missing.
bool install_current_variant(short index) {
    if (index < 1 || index > get_variant_count()) return false;
    // Must come before variant_index and bdef change: the working copy is written from bdef under
    // the names of the variant being left.
    if (variant_index > 0) update_brush_cache();
    variant_index = index;
    Str255 key;
    if (!get_brush_variant_key(index, key)) return false;
    // A trial read into a local, so that an unreadable file or a missing plug-in is found while
    // bdef still holds the old brush. restore_current_variant then reads the file again into bdef
    // itself.
    BrushDefinition read;
    if (!open_variant_file(key, read)) return false;
    if (PluginMissing(read)) {
        StopAlert(kPluginBrushMissingAlert);
        return false;
    }
    WriteCategoryData(CurrentBrushSelection::getCategoryKey(), key);
    restore_current_variant();
    ChooseBrushTool();
    CurrentBrushSelection::setVariant(variant_index);
    changed_mask |= kMethodMayHaveChanged;
    Record();
    RememberInstalled();
    return true;
}

// Writes the current brush as the working copy of the installed variant, followed by its captured
// dab and the category data. During full playback nothing is written.
void update_brush_cache() {
    if (gHooks.full_playback && gHooks.full_playback()) return;
    // Both 0 and -1 stop here, so a variant that was just deleted does not get a file again.
    // Settings not yet built are not written either.
    if (variant_index < 1 || PdefModified()) return;
    // The names become parts of a file path, so they are checked before one is made from them.
    if (!brush_name_is_safe(installed_category) || !brush_name_is_safe(installed_variant)) return;
    TKVStringUTF8 path;
    compute_cached_variant_path(installed_category, installed_variant, path);
    std::error_code ec;
    // The error code keeps a failure to make the folder from throwing.
    std::filesystem::create_directories(std::filesystem::path(std::string(path)).parent_path(), ec);
    // A plug-in brush's identifier goes into the working copy as into a saved variant: without
    // it the variant reads back as needing a plug-in that is not there.
    if (gHooks.plugin_brush_save) gHooks.plugin_brush_save(bdef);
    // Written beside the old working copy and renamed over it: a failed write keeps it. The
    // first of a variant is a copy of it, made again should a crash lose it.
    FSBeginFreshInstall(std::string(path));
    if (!save_variant_file(bdef, path)) return;
    // The picture follows only after the definition was saved, so a failed save does not leave a
    // new picture beside an old definition.
    if (bdef.dab_type == 3 && !penpic_body.empty()) {
        TKVStringUTF8 picture;
        compute_pen_picture_path(installed_category, installed_variant, picture, 3);
        save_JPEG_pen_picture_from_memory(penpic_nrows, penpic_ncols, penpic_body.data(), picture);
    }
    WriteCategoryData(installed_category, installed_variant);
}

// Unlike build_current_variant this does not clear the map first, so the dab already held stays
// when the variant has no readable picture.
void try_reuse_dab_from_current_variant() { ReadCurrentPenPicture(); }

// Goes to a category and, when a variant key is given, to that variant. An unknown variant gives
// false but still lands on the first of the list. With a null or empty variant, the one
// set_brush_stuff installed stays.
bool goto_brush_by_key(ConstStr255Param category, ConstStr255Param variant) {
    // Keys come from scripts, palettes and files as well as from the lists.
    if (Empty(category) || !brush_name_is_safe(category)) return false;
    if (!CBrushCategorySelector::valid()) return false;
    CBrushCategorySelector* categories = CBrushCategorySelector::getInstance();
    bool result = categories->SelectByKey(category);
    Str255 keptKey, keptName;
    // While the current variant is kept, the selection names the new category only as long as
    // set_brush_stuff needs it to fill the variant list; the kept key and name are put back
    // afterwards.
    if (forceKeepCurrentVariant) {
        Copy(keptKey, CurrentBrushSelection::getCategoryKey());
        Copy(keptName, CurrentBrushSelection::getCategoryDisplayName());
    }
    Str255 name;
    if (!categories->GetSelectedDisplayName(name)) Copy(name, category);
    // The argument may be one of the globals written below: set_brush_variant_notify passes
    // lastSelectedCategoryKey itself. The local copy does not depend on that storage.
    Str255 key;
    Copy(key, category);
    CurrentBrushSelection::setCategory(key, name);
    Copy(lastSelectedCategoryKey, key);
    set_brush_stuff();
    if (forceKeepCurrentVariant) CurrentBrushSelection::setCategory(keptKey, keptName);
    if (!Empty(variant)) {
        CVariantSelector* variants = CVariantSelector::getInstance();
        if (!brush_name_is_safe(variant) || !variants->SelectByKey(variant)) {
            variants->SelectByIndex(0);
            result = false;
        }
        variants->OnSelectionChanged();
    }
    SelectionShown();
    return result;
}

// Fills the variant selector for the category that CurrentBrushSelection names, so setCategory has
// to come first. Unless the current variant is kept, a variant there is then installed.
void set_brush_stuff() {
    // Done before the list is refilled, while bdef and variant_index still belong to the brush
    // being left.
    update_brush_cache();
    CVariantSelector* variants = CVariantSelector::getInstance();
    variants->ResetData(brush_library_name, CurrentBrushSelection::getCategoryKey());
    variants->ApplyFilter();
    if (!forceKeepCurrentVariant) {
        CurrentBrushSelection::setVariant(variant_index);
        restore_current_variant();
        // A category without variants installs nothing, so the tool is not changed and nothing is
        // recorded.
        if (variants->GetCount() > 0) {
            ChooseBrushTool();
            CurrentBrushSelection::setVariant(variant_index);
            Record();
            changed_mask |= kMethodMayHaveChanged;
        }
    }
}

bool select_category(ConstStr255Param key, bool alerts) {
    if (!CBrushCategorySelector::valid()) return false;
    CBrushCategorySelector* categories = CBrushCategorySelector::getInstance();
    const bool found = !Empty(key) && brush_name_is_safe(key) && categories->SelectByKey(key);
    if (!found) {
        const BrushFileServices& s = brush_file_services();
        static const unsigned char kEmpty[1] = {0};
        // The texts have to be set before the alert is shown, as the alert takes its words from
        // them.
        if (alerts && s.param_text) s.param_text(key ? key : kEmpty, brush_library_name, kEmpty, kEmpty);
        if (alerts) StopAlert(kCategoryMissingAlert);
        // The library's second category stands in, as its first is often the painter's own.
        if (categories->GetCount() > 1) categories->SelectByIndex(1);
    }
    categories->OnSelectionChanged();
    return found;
}

// An empty variant key asks for nothing and counts as success. When the key is not found the
// result is false, yet the variant at variant_index is still restored, so the brush is read again
// either way.
bool select_variant(ConstStr255Param category, ConstStr255Param variant, bool alerts) {
    if (Empty(variant)) return true;
    CVariantSelector* variants = CVariantSelector::getInstance();
    bool ok = brush_name_is_safe(variant) && variants->SelectByKey(variant);
    if (!ok) {
        const BrushFileServices& s = brush_file_services();
        if (alerts && s.param_text) {
            static const unsigned char kEmpty[1] = {0};
            s.param_text(category, brush_library_name, variant, kEmpty);
        }
        if (alerts) StopAlert(kVariantMissingAlert);
    }
    variants->OnSelectionChanged();
    restore_current_variant();
    return ok;
}

namespace {
void (*gCreatorSelectorRefresh)(bool reload) = nullptr;
}

void install_creator_selector_refresh(void (*refresh)(bool reload)) { gCreatorSelectorRefresh = refresh; }

// Rebuilds both lists and returns to the category and variant that were current. Builds are held
// meanwhile, so passing through other brushes costs no dab build.
void update_brush_selector() {
    if (!CBrushCategorySelector::valid()) return;
    ++gBuildsHeld;
    CBrushCategorySelector* categories = CBrushCategorySelector::getInstance();
    categories->ResetData();
    categories->ApplyFilter();
    Str255 category, variant;
    // Copied before OnSelectionChanged, which installs the brush it lands on and moves the current
    // selection along. The copied variant key leads back to the painter's own variant.
    Copy(category, CurrentBrushSelection::getCategoryKey());
    Copy(variant, CurrentBrushSelection::getVariantKey());
    categories->SelectByKey(category);
    categories->OnSelectionChanged();
    CVariantSelector* variants = CVariantSelector::getInstance();
    variants->SelectByKey(variant);
    variants->OnSelectionChanged();
    // A count rather than a flag, so in nested calls only the outermost one builds. The pending
    // flags are cleared before the build, which leaves them free for a request made during it.
    if (--gBuildsHeld == 0 && gBuildPending) {
        const bool reset = gPendingReset;
        gBuildPending = gPendingReset = false;
        // Tested again because the pending build may come from an earlier brush of the pass, while
        // bdef now holds a last one whose plug-in is missing.
        if (!PluginMissing(bdef)) FollowAndBuild(reset);
    }
    if (gCreatorSelectorRefresh) gCreatorSelectorRefresh(true);
}

// Refills only the variant list of the current category. Builds are not held here, as
// OnSelectionChanged is called just once.
void update_variant_selector() {
    Str255 variant;
    Copy(variant, CurrentBrushSelection::getVariantKey());
    CVariantSelector* variants = CVariantSelector::getInstance();
    variants->ResetData(brush_library_name, CurrentBrushSelection::getCategoryKey());
    variants->ApplyFilter();
    variants->SelectByKey(variant);
    variants->OnSelectionChanged();
    if (gCreatorSelectorRefresh) gCreatorSelectorRefresh(false);
}

void init_brushes() { update_brush_selector(); }

// Takes the category and variant from the first two strings of the list. Without the list the
// variant stays empty, and goto_brush_by_key leaves whichever variant the category installs.
void reset_default_brush() {
    Str255 category = {0}, variant = {0};
    if (auto text = brush_file_services().get_index_string) {
        text(category, kDefaultBrushList, 1);
        text(variant, kDefaultBrushList, 2);
    }
    // Without the string list the library's first category stands in.
    if (Empty(category) && CBrushCategorySelector::valid())
        CBrushCategorySelector::getInstance()->GetKey(0, category);
    goto_brush_by_key(category, variant);
}

void set_brush_variant(short index) {
    if (forceKeepCurrentVariant) return;
    // Raised for the time of the install and lowered on success and failure alike, so no return
    // may be added between the two.
    stop_update = true;
    // The list counts from 0 and the installer from 1, so a pick of 0 installs variant 1. The
    // selector is moved only after success; a failed install leaves the list where it was.
    if (install_current_variant(short(index + 1))) {
        CVariantSelector::getInstance()->SelectByIndex(index);
        SelectionShown();
        control_refresh::void_value(kVariantLabelCategory);
    }
    stop_update = false;
    // The palette items showing the current variant follow, also when the install failed.
    control_refresh::void_value(kCurrentVariantCategory);
    update_brush_datasources();
}

void set_brush_variant_notify(short index) {
    if (index < 0) return;
    // The null variant only brings the category and its list back; the pick itself is installed by
    // set_brush_variant, whose index refers to that list.
    goto_brush_by_key(lastSelectedCategoryKey, nullptr);
    set_brush_variant(index);
    if (gHooks.track_current_brush) gHooks.track_current_brush();
}

void install_brush_datasource_publisher(BrushDataSourcePublisher publisher,
                                        std::wstring tooltipPrefix) {
    gPublisher = publisher;
    gTooltipPrefix = std::move(tooltipPrefix);
}

BrushDataSourceValues current_brush_datasource_values() {
    BrushDataSourceValues v;
    CVariantSelector* variants = CVariantSelector::getInstance();
    if (const CBrushCellInfo* cell = variants->GetCell(variants->GetSelectedIndex()))
        v.variant_picture = cell->preview_icon.empty() ? cell->icon : cell->preview_icon;
    v.variant_name = gTooltipPrefix;
    Str255 name;
    if (variants->GetSelectedDisplayName(name))
        v.variant_name += std::wstring(TKVStringUTF8(ConstStringPtr(name)));
    // At most one of the three is set, and the order decides which. Dab type 13 with source 5
    // shows grain with pen type 0, but pen type 1 uses no grain, so there it shows the pattern.
    if (bdef.stroke_type == 3)
        v.nozzle = true;
    else if (UsesGrain(bdef))
        v.grain = true;
    else if (bdef.dab_type == 13 &&
             (bdef.brush_source == 3 || bdef.brush_source == 4 || bdef.brush_source == 5))
        v.pattern = true;
    return v;
}

void update_brush_datasources() {
    if (gPublisher) gPublisher(current_brush_datasource_values());
}

// The key needs room for a full Str255, and it is written only when the result is true.
bool read_MRUB(StringPtr key) {
    // Read through the resource files' own opening, which start-up's other readers of the
    // settings share; one another reader has open stays open, and the current file current.
    const BrushContentServices& s = brush_content_services();
    const std::string path = s.settings_file_path ? s.settings_file_path() : std::string();
    FSRef ref;
    if (path.empty() ||
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return false;
    bool open_before = false;
    for (ResFileRefNum f = GetTopResourceFile(); f != kResFileNotOpened; f = GetNextResourceFile(f))
        if (GetResFilePath(f) == path) open_before = true;
    // Opening a resource file makes it the current one, so the previous one is noted here and put
    // back at the end.
    const ResFileRefNum previous = CurResFile();
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdPerm);
    if (file == kResFileNotOpened) return false;
    Handle resource = Get1Resource(kMRUBType, 1);
    const UInt8* data = resource ? reinterpret_cast<const UInt8*>(*resource) : nullptr;
    const size_t size = data ? size_t(GetHandleSize(resource)) : 0;
    // The stored length byte is believed only when the resource holds that many bytes.
    const bool fits = data && size >= 1 && size_t(data[0]) + 1 <= size;
    // Copied before the resource is released and the file closed, since the data does not outlive
    // them.
    if (fits) std::memcpy(key, data, size_t(data[0]) + 1);
    if (resource) ReleaseResource(resource);
    if (!open_before) CloseResFile(file);
    if (previous != kResFileNotOpened && previous != file) UseResFile(previous);
    return fits;
}

// A remembered key only moves the category selector, without a call of OnSelectionChanged here.
// Without a readable key the default brush is gone to in full.
void load_MRUB() {
    Str255 key;
    if (!read_MRUB(key)) {
        reset_default_brush();
        return;
    }
    if (CBrushCategorySelector* categories = CBrushCategorySelector::getInstance())
        categories->SelectByKey(key);
}

// Saves the key of the current category as a Pascal string, creating the settings file and its
// folder when there is none. A failure to create or open the file ends the method quietly.
void save_MRUB() {
    TKVCountedPtr<TKVFile> file = SettingsFile();
    if (!file->Exists()) {
        TKVStringUTF8 folder;
        file->GetPathName(folder);
        std::error_code ec;
        std::filesystem::create_directories(std::string(folder), ec);
        if (TKVResourceFile::Create(file, FOUR_CHAR_CODE("DED1"), FOUR_CHAR_CODE("rsrc"), false) !=
            kKVNoErr)
            return;
    }
    TKVResourceFile settings(file, true, false);
    if (!settings.IsValid()) return;
    ConstStringPtr key = CurrentBrushSelection::getCategoryKey();
    TKVResource* old = nullptr;
    if (settings.GetOneResource(kMRUBType, 1, &old, true) == kKVNoErr && old) {
        // The same choice kept already: the file is left alone.
        const bool same = old->GetSize() == size_t(key[0]) + 1 && old->GetData() &&
                          std::memcmp(old->GetData(), key, size_t(key[0]) + 1) == 0;
        if (same) {
            old->ReleaseResource();
            return;
        }
        // The old resource goes before the new one is added, so that type and number do not occur
        // twice in the file.
        old->Remove();
        old->ReleaseResource();
    }
    auto* resource =
        new TKVResource(nullptr, size_t(key[0]) + 1, 1, kMRUBType, TKVString255("MRUB"));
    // The resource was made without data but with its full size; the length byte and the text are
    // filled in here, before it is added.
    std::memcpy(resource->GetData(), key, size_t(key[0]) + 1);
    settings.AddResource(resource);
    resource->ReleaseResource();
    settings.UpdateResFile(nullptr);
}
