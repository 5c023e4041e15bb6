/*
 * Turns a list of marbling passes and its quality into a flat byte record, keeps such records as
 * named resources in the presets file, and runs the window that opens or deletes them. Saving goes
 * from save_recipe through store_recipe to save_resource, which fills its handle through the
 * pack_into callback from the list parked in gPacking. Opening goes from open_recipe through
 * list_recipes to load_recipe and unpack_recipe. Functions that look up resources make the presets
 * file current for just that stretch, so dialogs and alerts run with the previous file current.
 * The dialog callbacks reach the open list through gList.
 */
#include "effects/marbling/RakeRecipes.h"

#include <algorithm>
#include <cstring>

#include "effects/frame/EffectFrame.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"

namespace {

RecipeServices gServices;

enum : short {
    kListDialog = 203,
    kNameDialog = 204,
    kReplaceAlert = 202,
    kDeleteAlert = 206,
    kNoDialog = 217
};
enum : short { kOpen = 1, kCancel = 2, kDelete = 3, kListItem = 4 };
constexpr size_t kLongestCell = 63;

// The presets file made current while in scope.
class InPresets {
public:
    // The current resource file is a program-wide setting, so the destructor puts the old one back
    // on early returns too.
    explicit InPresets(short file) : previous_(CurResFile()) { UseResFile(file); }
    ~InPresets() { UseResFile(previous_); }
    InPresets(const InPresets&) = delete;
    InPresets& operator=(const InPresets&) = delete;

private:
    short previous_;
};

// Gives -1 when no service is installed; callers test for that before touching any resource.
short presets_file() {
    return preset_services().presets_file ? preset_services().presets_file() : -1;
}

void display_of(const unsigned char* key, unsigned char* display) {
    if (gServices.display_name)
        gServices.display_name(key, display);
    else
        std::memcpy(display, key, size_t(key[0]) + 1);
}

// Cuts at 255 characters, the most a length byte can count; out must have room for 256 bytes.
void pstring(const std::string& s, unsigned char* out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

// pack_into receives nothing but a handle, so store_recipe leaves the list and quality here before
// calling save_resource.
std::vector<MarblePass> gPacking;
short gPackingQuality = 1;

void pack_into(Handle h) {
    const std::vector<UInt8> bytes = pack_recipe(gPacking, gPackingQuality);
    // Copies only when the handle has exactly the packed size, so a handle of another size is left
    // as it was and not overrun.
    if (size_t(GetHandleSize(h)) == bytes.size()) std::memcpy(*h, bytes.data(), bytes.size());
}

}  // namespace

void install_recipe_services(const RecipeServices& services) { gServices = services; }

// The count is at byte 0 and the quality at byte 2, then come the passes. Within a pass the
// direction is at byte 8 and six floats fill bytes 10 to 33; the other bytes stay zero. Two passes
// take 4 + 2 * 42 = 88 bytes.
std::vector<UInt8> pack_recipe(const std::vector<MarblePass>& passes, short quality) {
    std::vector<UInt8> out(kRecipeHead + kRecipePass * passes.size(), 0);
    const SInt16 n = SInt16(passes.size());
    std::memcpy(out.data(), &n, 2);
    std::memcpy(out.data() + 2, &quality, 2);
    for (size_t k = 0; k < passes.size(); ++k) {
        UInt8* r = out.data() + kRecipeHead + kRecipePass * k;
        const MarblePass& p = passes[k];
        r[8] = p.horizontal ? 1 : 0;
        // This order is the stored format: unpack_recipe reads the floats back by position, so
        // both must change together, and recipes already saved depend on it.
        const float fields[6] = {p.waviness, p.wavelength, p.phase, p.spacing, p.pull, p.offset};
        std::memcpy(r + 10, fields, sizeof fields);
    }
    return out;
}

bool unpack_recipe(const UInt8* data, size_t size, std::vector<MarblePass>* result,
                   short* quality) {
    // The size test has to come first, because size - kRecipeHead below is unsigned and would wrap
    // for a shorter block.
    if (!data || size < kRecipeHead || !result || !quality) return false;
    SInt16 n = 0;
    std::memcpy(&n, data, 2);
    std::memcpy(quality, data + 2, 2);
    // The count is trusted only as far as the resource holds its passes.
    const size_t count =
        std::min<size_t>(n > 0 ? size_t(n) : 0, (size - kRecipeHead) / kRecipePass);
    // A stored count of 5 in 100 bytes gives min(5, 96 / 42) = 2 passes; a zero or negative count
    // gives an empty list and still succeeds.
    result->clear();
    for (size_t k = 0; k < count; ++k) {
        const UInt8* r = data + kRecipeHead + kRecipePass * k;
        float f[6];
        std::memcpy(f, r + 10, sizeof f);
        MarblePass p;
        p.horizontal = r[8] != 0;
        p.waviness = f[0];
        p.wavelength = f[1];
        p.phase = f[2];
        p.spacing = f[3];
        p.pull = f[4];
        p.offset = f[5];
        result->push_back(p);
    }
    return true;
}

bool store_recipe(const unsigned char* name, const std::vector<MarblePass>& passes, short quality,
                  bool replace) {
    const short file = presets_file();
    if (!name || file == -1) return false;
    Str255 key;
    // Works on a copy, since to_key rewrites the name in place and the caller's string is const.
    std::memcpy(key, name, size_t(name[0]) + 1);
    if (gServices.to_key) gServices.to_key(key);
    if (!replace) {
        InPresets in(file);
        // Get1NamedResource looks in the current file alone, so a recipe of the same name in
        // another open file does not block the store.
        Handle existing = Get1NamedResource(kRecipeType, key);
        if (existing) {
            ReleaseResource(existing);
            return false;
        }
    }
    gPacking = passes;
    gPackingQuality = quality;
    // The size given here must agree with what pack_recipe produces, or pack_into copies nothing.
    // The alert number is passed only when replacing is allowed.
    const bool stored =
        save_resource(kRecipeType, key, file, kRecipeHead + kRecipePass * passes.size(), pack_into,
                      nullptr, replace ? kReplaceAlert : 0);
    gPacking.clear();
    return stored;
}

void save_recipe(const std::vector<MarblePass>& passes, short quality) {
    const PresetServices& ps = preset_services();
    Str255 name = {0};
    // Without a default name the dialog starts from an empty one; without a name dialog, or when
    // it returns false, nothing is stored.
    if (!ps.index_string || !ps.index_string(name, 1, 6)) name[0] = 0;
    if (!ps.ask_name || !ps.ask_name(name, kNameDialog)) return;
    store_recipe(name, passes, quality, true);
}

std::vector<std::pair<std::string, std::string>> list_recipes() {
    std::vector<std::pair<std::string, std::string>> out;
    const short file = presets_file();
    if (file == -1) return out;
    InPresets in(file);
    const short count = Count1Resources(kRecipeType);
    // Only names are needed, so the resources are not read from disk. The setting is global and
    // must be turned on again before leaving, which is why the loop ends with break and not
    // return.
    SetResLoad(false);
    for (short index = 1; index <= count; ++index) {
        Handle h = Get1IndResource(kRecipeType, index);
        if (!h) break;
        short id = 0;
        ResType type = 0;
        Str255 key = {0};
        GetResInfo(h, &id, &type, key);
        // Released only after GetResInfo, which needs the handle to find the name.
        ReleaseResource(h);
        Str255 display = {0};
        display_of(key, display);
        out.emplace_back(std::string(reinterpret_cast<char*>(key + 1), key[0]),
                         std::string(reinterpret_cast<char*>(display + 1), display[0]));
    }
    SetResLoad(true);
    // Compares bytes, so "Zebra" comes before "apple"; recipes with equal display names keep their
    // order in the file.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

bool load_recipe(const unsigned char* key, std::vector<MarblePass>* result, short* quality) {
    const short file = presets_file();
    if (!key || file == -1) return false;
    Handle h = nullptr;
    {
        InPresets in(file);
        h = GetNamedResource(kRecipeType, key);
    }
    if (!h) return false;
    // Detached, the handle no longer belongs to the Resource Manager and can be freed with
    // DisposeHandle; the passes have been copied out by then.
    DetachResource(h);
    const bool read = *h && unpack_recipe(reinterpret_cast<const UInt8*>(*h),
                                          size_t(GetHandleSize(h)), result, quality);
    DisposeHandle(h);
    return read;
}

bool delete_recipe(const unsigned char* key, const unsigned char* display_name) {
    const short file = presets_file();
    if (!key || file == -1) return false;
    {
        InPresets in(file);
        Handle h = Get1NamedResource(kRecipeType, key);
        if (!h) return false;
        ReleaseResource(h);
    }
    // Asked with the program's resources current, where the question is.
    ParamText(display_name, nullptr, nullptr, nullptr);
    // With no alert service the answer counts as 1, the consenting one, and the removal goes
    // ahead.
    const short answer =
        preset_services().caution_alert ? preset_services().caution_alert(kDeleteAlert) : 1;
    if (answer != 1) return false;
    return remove_resource(kRecipeType, key, file);
}

// --- The list window

namespace {

// Set only while open_recipe runs its window; the callbacks take no context argument and test it
// for null.
ListHandle gList = nullptr;

void draw_list(DialogRef d, DialogItemIndex item) {
    if (!gList) return;
    const Rect box = effect_item_box(d, item);
    Rect frame = box;
    InsetRect(&frame, -1, -1);
    ForeColor(blackColor);
    FrameRect(&frame);
    LUpdate(nullptr, gList);
}

Boolean list_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    // Return and Enter (character 3) act as Open; if no row is selected, open_recipe then returns
    // false.
    if ((e->what == keyDown || e->what == autoKey) &&
        ((e->message & charCodeMask) == '\r' || (e->message & charCodeMask) == 3)) {
        *hit = kOpen;
        return true;
    }
    if (e->what == mouseDown && gList) {
        Point local;
        if (effect_item_pressed(d, e, kListItem, &local) || [&] {
                Rect box = effect_item_box(d, kListItem);
                box.right = short(box.right + 15);
                GrafPtr saved = nullptr;
                GetPort(&saved);
                // GlobalToLocal converts for the current port, so the dialog's port is set for the
                // conversion and the caller's is restored after it.
                SetPortDialogPort(d);
                local = e->where;
                GlobalToLocal(&local);
                SetPort(saved);
                return PtInRect(local, &box) != 0;
            }()) {
            // LClick tracks the mouse until release and returns true for a double click, so the
            // selection is read after it.
            const bool twice = LClick(local, e->modifiers, gList);
            Cell c{0, 0};
            const bool any = LGetSelect(true, &c, gList);
            for (short item : {kOpen, kDelete}) {
                ControlRef control = nullptr;
                if (GetDialogItemAsControl(d, item, &control) == noErr && control)
                    HiliteControl(control, any ? 0 : 255);
            }
            *hit = twice ? kOpen : kListItem;
            // A single click has reported the list item, which keeps the loop in open_recipe
            // going; a double click has reported Open, which ends it.
            return true;
        }
    }
    return false;
}

}  // namespace

bool open_recipe(std::vector<MarblePass>* result, short* quality) {
    const EffectServices& es = effect_services();
    DialogRef d = es.centered_dialog ? es.centered_dialog(kListDialog) : nullptr;
    if (!d) {
        if (es.stop_alert) es.stop_alert(1, kNoDialog);
        return false;
    }
    SetPortDialogPort(d);
    const std::vector<std::pair<std::string, std::string>> recipes = list_recipes();
    Rect view = effect_item_box(d, kListItem);
    // The List Manager puts the vertical scroll bar outside the view rectangle, so the view gives
    // up 15 pixels for it.
    view.right = short(view.right - 15);
    // No rows and one column to start with; each recipe adds its own row.
    const Rect bounds{0, 0, 0, 1};
    const Point cell{16, short(view.right - view.left)};
    gList = LNew(&view, &bounds, cell, 0, GetDialogWindow(d), true, false, false, true);
    if (!gList) {
        DisposeDialog(d);
        return false;
    }
    for (const auto& [key, display] : recipes) {
        const short row = LAddRow(1, LRowCount(gList), gList);
        // Only the shown text is shortened. Rows follow the order of recipes, so a row number
        // finds the full key later.
        const std::string shown = display.substr(0, kLongestCell);
        LSetCell(shown.data(), short(shown.size()), Cell{row, 0}, gList);
    }
    effect_user_item(d, kListItem, draw_list);
    // Hilite value 255 disables a button; Open and Delete wait until list_filter sees a selection.
    for (short item : {kOpen, kDelete}) {
        ControlRef control = nullptr;
        if (GetDialogItemAsControl(d, item, &control) == noErr && control)
            HiliteControl(control, 255);
    }
    ShowWindow(GetDialogWindow(d));
    if (es.modal_menus) es.modal_menus(true);
    DialogItemIndex hit = 0;
    do {
        ModalDialog(list_filter, &hit);
    } while (hit == kListItem);
    Cell c{0, 0};
    // Has to be read before LDispose, which destroys the list and its selection.
    const bool selected = LGetSelect(true, &c, gList) && size_t(c.v) < recipes.size();
    // The list goes before the dialog because its scroll bar lives in the dialog's window.
    LDispose(gList);
    gList = nullptr;
    DisposeDialog(d);
    if (es.modal_menus) es.modal_menus(false);
    if (es.menu_update) es.menu_update();
    if (!selected || hit == kCancel) return false;
    Str255 key, display;
    pstring(recipes[size_t(c.v)].first, key);
    pstring(recipes[size_t(c.v)].second, display);
    if (hit == kDelete) {
        // Deleting also returns false, so the caller's list and quality stay untouched.
        delete_recipe(key, display);
        return false;
    }
    return hit == kOpen && load_recipe(key, result, quality);
}
