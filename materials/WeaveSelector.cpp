/*
 * Lists the weaves of the current library as cells and makes the chosen one the current weave.
 * ResetData builds the cells from the library's icon resources; a pick runs OnSelectionChanged,
 * which goes through set_weave_by_index to set_weaving and then refreshes the palettes. Two lists
 * can exist, but only the main one changes the current weave. A flag raised while the cells are
 * rebuilt tells set_weaving that the selection did not come from a pick. The last part hooks the
 * list into the palette objects and the material library commands.
 */
#include "materials/WeaveSelector.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillState.h"
#include "materials/LibraryKinds.h"
#include "materials/PatternPaletteObjects.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveScripts.h"
#include "materials/Weaving.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kWeaveSettingsId = 8;
constexpr UInt8 kWeavesKind = 5;
constexpr MenuID kSelectorModesMenu = 3322;

std::unique_ptr<CWeaveSelector> g_instance, g_workspace;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// Cuts the text at 255 bytes, the most a length byte can state: 300 characters keep their first
// 255.
void pascal_of(const std::string& s, Str255 out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

}  // namespace

// The cells are not read here. ResetData ends in OnSelectionChanged, which compares this with
// g_instance, and that is not set until construction is over.
CWeaveSelector::CWeaveSelector() : CDropDownListControl(0) {
    settings_id_ = kWeaveSettingsId;
    kind_code_ = kWeavesKind;
    // The shared display-modes menu holds the modes alone: List is mode 1, Grid mode 2.
    menu_item_offset_ = 0;
    menu_ = GetMenu(kSelectorModesMenu);
    ReadSettings();
}

CWeaveSelector::~CWeaveSelector() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    if (menu_) DisposeMenu(menu_);
}

CWeaveSelector* CWeaveSelector::getInstance() {
    if (!g_instance) {
        g_instance.reset(new (std::nothrow) CWeaveSelector);
        if (g_instance) {
            // g_instance must already hold the new list here: OnSelectionChanged ignores a list
            // that is not g_instance, and set_weave_by_index calls getInstance again, which would
            // otherwise make another list.
            g_instance->ResetData();
            g_instance->ApplyFilter();
        }
    }
    return g_instance.get();
}

CWeaveSelector* CWeaveSelector::getExistingInstance(bool workspace) { return workspace ? g_workspace.get() : g_instance.get(); }

CWeaveSelector* CWeaveSelector::getWorkspaceInstance() {
    if (!g_workspace) {
        g_workspace.reset(new (std::nothrow) CWeaveSelector);
        // Filling this list leaves the current weave alone, because OnSelectionChanged returns at
        // once for it.
        if (g_workspace) g_workspace->ResetData();
    }
    return g_workspace.get();
}

void CWeaveSelector::finalize() {
    g_instance.reset();
    g_workspace.reset();
}

namespace {
// While the list is read its selection is made current, which is no pick of the painter's.
bool g_listing = false;
// Raises g_listing for a scope, then puts back the former value rather than false.
// update_weave_selector holds one while ResetData makes another, and the flag has to outlast the
// inner one.
struct Listing {
    bool was = g_listing;
    Listing() { g_listing = true; }
    ~Listing() { g_listing = was; }
};
}  // namespace

// With no library file open the list ends up empty and the current weave stays as it is.
void CWeaveSelector::ResetData() {
    Listing listing;
    for (CellInfo* c : items_) delete c;
    items_.clear();
    count_ = 0;
    const short file = GetWeavingRsrcid();
    if (file != kResFileNotOpened) {
        InLibraryFile in(file, true);
        // Count1Resources counts in the current resource file only, so the scope object above has
        // to live until the loop ends.
        const ResourceCount n = Count1Resources(kWeaveIconType);
        for (ResourceIndex i = 1; i <= n; ++i) {
            Str255 name{0};
            Handle icon = detached_picture_at(kWeaveIconType, i, name);
            auto* cell = new (std::nothrow) CellInfo;
            if (!cell) {
                if (icon) DisposeHandle(icon);
                continue;
            }
            std::memcpy(cell->key, name, size_t(name[0]) + 1);
            cell->icon = icon;
            items_.push_back(cell);
        }
    }
    count_ = items_.size();
    // A shorter library can leave the old index past the end: index 12 in a list of 5 becomes 0.
    if (count_ && selected_ >= count_) selected_ = 0;
    if (count_) OnSelectionChanged();
}

void CWeaveSelector::OnSelectionChanged() {
    if (this != g_instance.get()) return;
    // The weave is made current first, since the updates that follow show the current weave.
    set_weave_by_index(selected_);
    update_void_dispatcher(kCurrentWeaveCategory, false);
    update_weave_palette(false);
    if (fill_with == kFillWithWeave) update_void_dispatcher(kFillSelectorCategory, false);
}

void CWeaveSelector::CreatePreviewIcon(CellInfo& cell, short, short) {
    if (cell.preview_icon) return;
    weaving* copy = open_weaving(cell.key);
    if (!copy) return;
    Handle pic = NewPictureBlock(64, 64);
    if (pic) {
        // The copy is drawn as if current, then the current weave comes back.
        weaving* kept = global_weaving;
        const bool changed = weaving_changed;
        // The pointer is swapped directly because set_global_weaving would free the weave being
        // kept and move the fibre sliders. Nothing may return between the swap and the restore, or
        // global_weaving would go on pointing at the copy freed below.
        global_weaving = copy;
        render_current_weave(reinterpret_cast<UInt32*>(*pic + 8), 64, 64);
        global_weaving = kept;
        weaving_changed = changed;
        cell.preview_icon = pic;
    }
    dispose_weaving(copy);
}

// Gives a command that the caller takes over, or null for an index past the end, an empty key or a
// command that reports it does not fit.
Vexlo::Lumivar::Commands::CCommand* CWeaveSelector::GetCommand(unsigned long index) {
    if (index >= GetCellCount()) return nullptr;
    const std::string key = text_of(GetKey(index));
    auto* command = new Vexlo::Lumivar::Commands::CCmdSetWeave(text_of(GetWeavingFileName()), key, key);
    if (key.empty() || !command->fits()) {
        delete command;
        return nullptr;
    }
    return command;
}

void set_weave_by_index(unsigned long i) {
    CWeaveSelector* s = CWeaveSelector::getInstance();
    if (!s || i >= s->GetCellCount()) return;
    Str255 key;
    // A copy is passed on, so the key does not depend on the cell staying alive during the call.
    std::memcpy(key, s->GetKey(i), size_t(s->GetKey(i)[0]) + 1);
    set_weaving(key, !g_listing);
}

bool goto_weaving_by_key(ConstStr255Param key) {
    if (!key || !key[0]) return false;
    CWeaveSelector* s = CWeaveSelector::getInstance();
    if (!s || !s->SelectByKey(key)) return false;
    s->OnSelectionChanged();
    return true;
}

void update_weave_selector() {
    CWeaveSelector* s = CWeaveSelector::getInstance();
    if (!s) return;
    Listing listing;
    Str255 key;
    // The key is copied before ResetData deletes the cell that holds it. Selecting by key
    // afterwards matters because the same index may now belong to another weave; if the key is
    // gone, the selection left by the rebuild stands.
    std::memcpy(key, s->GetSelectedKey(), size_t(s->GetSelectedKey()[0]) + 1);
    s->ResetData();
    s->ApplyFilter();
    if (key[0]) s->SelectByKey(key);
    s->OnSelectionChanged();
    if (g_workspace) g_workspace->ResetData();
}

short weaves_value() {
    CWeaveSelector* s = CWeaveSelector::getInstance();
    return s ? short(s->GetSelectedIndex()) : short(0);
}

void draw_weave_selector(quickdraw_rect_object* object, Rect*) {
    if (!object || !object->owner || !object->owner->window) return;
    draw_selector_face(CWeaveSelector::getInstance(), object);
}

void weave_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !object->owner || !object->owner->window) return;
    CWeaveSelector* s = CWeaveSelector::getInstance();
    if (!s) return;
    draw_selector_face(s, object);
    s->SelectorMouseDown(WindowRectToGlobal(object->owner->window, object->rect), event);
}

namespace {

const Vexlo::Lumivar::Commands::MaterialLibraryOps kWeaveCommands = [] {
    Vexlo::Lumivar::Commands::MaterialLibraryOps ops;
    ops.current_library = [] { return text_of(GetWeavingFileName()); };
    ops.open_library = [](const std::string& path) { return open_weaving_file(path); };
    ops.refresh = [] {
        // The icons are built first because the cells are read from them.
        build_weaving_icons();
        update_weave_selector();
    };
    ops.current_item = [] { return text_of(global_weaving_name); };
    ops.select = [](const std::string& key) {
        Str255 name;
        pascal_of(key, name);
        return goto_weaving_by_key(name);
    };
    ops.selector = []() -> CDropDownListControl* { return CWeaveSelector::getInstance(); };
    return ops;
}();

}  // namespace

void install_weave_selector_operations() {
    Vexlo::Lumivar::Commands::install_material_library_ops(Vexlo::Lumivar::Commands::MaterialKind::Weave,
                                                           &kWeaveCommands);
    install_operation("draw_weave_selector", draw_weave_selector);
    install_operation("weave_selector_hit", weave_selector_hit);
    // Draws only for status 2, at the picture's own size rather than the Rect's, and reports
    // changed as false even when it has drawn.
    install_operation("compute_weaving_preview", +[](char** pic, Rect*, short status, bool* changed) {
        if (changed) *changed = false;
        if (status != 2 || !pic || !*pic) return;
        const short w = pic_width(pic), h = pic_height(pic);
        render_current_weave(pic_pixels(pic), w, h);
    });
}
