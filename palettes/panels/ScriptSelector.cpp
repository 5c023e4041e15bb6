/*
 * Keeps one drop-down list of the open library's scripts and passes the chosen name on to playback
 * and to palette commands. The shared instance is made on first use; ResetData builds the cells
 * with their icons and then runs OnSelectionChanged, which stores the name, calls set_script and
 * updates the palette's current-script category. The draw and hit procedures both go through that
 * instance, and a hit refills the list before opening it. Commands made from cells carry the
 * library's file name and the script's name, and are carried out through the operations table at
 * the end.
 */
#include "palettes/panels/ScriptSelector.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Menus.h"
#include "window/document/SavePortHelper.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"

namespace {

constexpr short kScriptSettingsId = 10;
constexpr MenuID kSelectorModesMenu = 3322;
constexpr short kIconSide = 30, kThumbnailSide = 64;
// What a script without a thumbnail shows.
constexpr UInt32 kNoThumbnailGrey = 0x00D8D8D8;

std::unique_ptr<CScriptSelector> g_instance;
std::string g_current;

// The library's thumbnail of the script, from its script file or its resources.
Handle icon_for(short id) {
    // The block is filled with grey before the thumbnail is tried, so a failed allocation or load
    // still gives a usable icon. Pixels start 8 bytes into the block. Null comes back only when
    // the block itself cannot be made.
    Handle h = NewPictureBlock(kIconSide, kIconSide);
    if (!h) return nullptr;
    auto* pixels = reinterpret_cast<UInt32*>(*h + 8);
    std::fill(pixels, pixels + kIconSide * kIconSide, kNoThumbnailGrey);
    std::unique_ptr<script_thumbnail> t(new (std::nothrow) script_thumbnail);
    if (t && load_library_thumbnail(id, t.get())) {
        UInt32 shrunk[kIconSide * kIconSide];
        shrink_script_thumbnail(t->pixels, shrunk);
        std::memcpy(*h + 8, shrunk, sizeof shrunk);
    }
    return h;
}

}  // namespace

void shrink_script_thumbnail(const UInt32* source, UInt32* target) {
    for (int y = 0; y < kIconSide; ++y)
        for (int x = 0; x < kIconSide; ++x) {
            // Integer division makes neighbouring ranges meet without gap or overlap, so each
            // source pixel counts once. Column 6 covers source columns 12 and 13, column 7 covers
            // 14 to 16, and column 29 ends exactly at 64.
            const int y0 = y * kThumbnailSide / kIconSide, y1 = std::max(y0 + 1, (y + 1) * kThumbnailSide / kIconSide);
            const int x0 = x * kThumbnailSide / kIconSide, x1 = std::max(x0 + 1, (x + 1) * kThumbnailSide / kIconSide);
            UInt32 sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const UInt32 p = source[sy * kThumbnailSide + sx];
                    for (int k = 0; k < 4; ++k) sum[k] += p >> (8 * k) & 0xFF;
                }
            const UInt32 n = UInt32((y1 - y0) * (x1 - x0));
            UInt32 out = 0;
            // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 3, not 2.
            // Each byte is averaged on its own and cannot exceed 255, so nothing carries into its
            // neighbour.
            for (int k = 0; k < 4; ++k) out |= ((sum[k] + n / 2) / n) << (8 * k);
            target[y * kIconSide + x] = out;
        }
}

CScriptSelector::CScriptSelector() : CDropDownListControl(0) {
    settings_id_ = kScriptSettingsId;
    menu_ = GetMenu(kSelectorModesMenu);
    ReadSettings();
}

CScriptSelector::~CScriptSelector() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    if (menu_) DisposeMenu(menu_);
}

// Null when the allocation fails, and the next call tries again. Filling the new list runs
// OnSelectionChanged if there are scripts, so merely asking for the instance can change the
// current script.
CScriptSelector* CScriptSelector::getInstance() {
    if (!g_instance) {
        g_instance.reset(new (std::nothrow) CScriptSelector);
        if (g_instance) {
            g_instance->ResetData();
            g_instance->ApplyFilter();
        }
    }
    return g_instance.get();
}

void CScriptSelector::finalize() { g_instance.reset(); }

// Deletes every cell, so pointers to earlier cells are dead afterwards. The selection is kept by
// position, not by name: with position 5 selected and 3 scripts left, it falls back to 0. An empty
// library returns early and leaves the current name as it was.
void CScriptSelector::ResetData() {
    for (CellInfo* c : items_) delete c;
    items_.clear();
    count_ = 0;
    for (const library_entry& e : library_entries(std::string())) {
        if (e.recording) continue;
        auto* cell = new (std::nothrow) CellInfo;
        if (!cell) continue;
        // The key is a Pascal string, a length byte followed by at most 255 bytes; a longer name
        // is cut.
        const size_t n = std::min<size_t>(e.name.size(), 255);
        cell->key[0] = UInt8(n);
        std::memcpy(cell->key + 1, e.name.data(), n);
        cell->icon = icon_for(e.id);
        items_.push_back(cell);
    }
    // Counted from the cells and not from the library's entries, since recordings and cells that
    // could not be allocated are skipped.
    count_ = items_.size();
    if (count_ == 0) return;
    if (selected_ >= count_) selected_ = 0;
    OnSelectionChanged();
}

void CScriptSelector::OnSelectionChanged() {
    if (GetSelectedIndex() >= count_) return;
    ConstStringPtr key = GetSelectedKey();
    g_current.assign(reinterpret_cast<const char*>(key + 1), key[0]);
    set_script(key);
    update_void_dispatcher(kCurrentScriptCategory, true);
}

const std::string& current_script_name() { return g_current; }

void draw_script_selector(quickdraw_rect_object* object, Rect*) {
    if (!object || !object->owner || !object->owner->window) return;
    CScriptSelector* scripts = CScriptSelector::getInstance();
    if (!scripts) return;
    const WindowRef& window = object->owner->window;
    scripts->OnDraw(window, object->rect);
}

void script_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !object->owner || !object->owner->window) return;
    CScriptSelector* scripts = CScriptSelector::getInstance();
    if (!scripts) return;
    // The library may have changed since the list was last filled.
    scripts->ResetData();
    const Rect global = WindowRectToGlobal(object->owner->window, object->rect);
    scripts->SelectorMouseDown(global, event);
}

namespace {

std::string script_text(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// What a custom palette's script button runs: the named script of its library played.
const Vexlo::Lumivar::Commands::MaterialLibraryOps kScriptCommands = [] {
    Vexlo::Lumivar::Commands::MaterialLibraryOps ops;
    ops.current_library = [] { return script_text(GetSessionFileName()); };
    // The library is opened as its file's type says, a script file unless it keeps its scripts
    // as resources.
    ops.open_library = [](const std::string& path) {
        if (!open_session_file_of_its_type(path.c_str())) return false;
        redo_scripts();
        return true;
    };
    // An unknown name or a script being recorded is refused before playback is touched. Otherwise
    // the running script is stopped first, then the new one made current and started.
    ops.select = [](const std::string& key) {
        const library_entry e = find_library_entry(key, std::string());
        if (e.id < 0 || e.recording) return false;
        Str255 name{0};
        name[0] = UInt8(std::min<size_t>(key.size(), 255));
        std::memcpy(name + 1, key.data(), name[0]);
        playback_stop(true);
        set_script(name);
        return start_playing();
    };
    ops.selector = []() -> CDropDownListControl* { return CScriptSelector::getInstance(); };
    return ops;
}();

}  // namespace

// Null for an index past the cells, an empty key or a command whose fits() refuses it; in the last
// two cases the command is deleted here.
Vexlo::Lumivar::Commands::CCommand* CScriptSelector::GetCommand(unsigned long index) {
    if (index >= GetCellCount()) return nullptr;
    const std::string key = script_text(GetKey(index));
    auto* command = new Vexlo::Lumivar::Commands::CCmdDoScript(script_text(GetSessionFileName()), key, key);
    if (key.empty() || !command->fits()) {
        delete command;
        return nullptr;
    }
    return command;
}

void install_script_selector_operations() {
    Vexlo::Lumivar::Commands::install_material_library_ops(Vexlo::Lumivar::Commands::MaterialKind::Script, &kScriptCommands);
    install_operation("draw_script_selector", draw_script_selector);
    install_operation("script_selector_hit", script_selector_hit);
}
