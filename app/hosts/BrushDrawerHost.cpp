/*
 * Supplies the brush drawer with its categories, variants, recent and favourite brushes, and
 * reports the drawer's bounds to window placement. Reads go through Categories and Variants, which
 * show the shipped library without opening it while brush_library_name is empty; a pick calls
 * OpenShippedLibrary first. Brushes travel between the drawer and the tracker lists as raw
 * BrushDefinition bytes with the parser pointer cleared. Publish tells the drawer to refresh, and
 * it is also chained onto the hook that runs when another brush is shown.
 */
#include "app/hosts/BrushDrawerHost.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "BrushLab/tracker/BrushTracker.h"
#include "app/hosts/BrushTrackerHost.h"
#include "app/contents/ContentsManager.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "core/KVCharacters.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacDrawer.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "platform/core/PascalStrings.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/DocumentCreation.h"

namespace {

using Vexlo::Lumivar::Framework::DrawerBrushServices;
using Vexlo::Lumivar::Framework::DrawerDragData;

constexpr size_t kIconPixels = 30 * 30;

// Compares Pascal strings, the length byte included: for a three-letter name four bytes are
// compared. Names of different length already differ in the first byte.
bool Same(ConstStringPtr a, ConstStringPtr b) { return std::memcmp(a, b, size_t(a[0]) + 1) == 0; }

std::string ShippedLibrary() { return ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary); }

// The open library's categories; while none is open, the shipped library's, shown without
// opening it (opening it makes its default brush current).
CBrushCategorySelector* Categories() {
    // The first byte is the Pascal length, so 0 means that no library is open. Callers must expect
    // null when the open library's selector is not valid.
    if (!brush_library_name[0]) return CBrushCategorySelector::getWorkspaceInstance(ShippedLibrary());
    return CBrushCategorySelector::valid() ? CBrushCategorySelector::getInstance() : nullptr;
}

// The variants listed: the selected category's of the open library, else of the shipped one.
CVariantSelector* Variants() {
    // With a library open the shared selector is used. Otherwise the selected category's key,
    // turned from a Pascal string into a std::string, picks the shipped library's selector;
    // without a selected category the shared selector is the fallback.
    if (brush_library_name[0]) return CVariantSelector::getInstance();
    Str255 key;
    CBrushCategorySelector* c = Categories();
    if (!c || !c->GetSelectedKey(key)) return CVariantSelector::getInstance();
    return CVariantSelector::getWorkspaceInstance(CVariantWorkspacePath::Make(
        ShippedLibrary(), std::string(reinterpret_cast<const char*>(key + 1), key[0])));
}

// A pick in the drawer opens the shipped library when none is open, at the category shown.
void OpenShippedLibrary() {
    if (brush_library_name[0]) return;
    short shown = 0;
    // Taken before the library opens, because afterwards Categories answers from the open library,
    // whose selection need not be the category the user was looking at.
    if (CBrushCategorySelector* c = Categories()) shown = c->GetSelectedIndex();
    if (!open_shown_brush_library()) return;
    CBrushCategorySelector* categories = Categories();
    if (categories) categories->SelectByIndex(shown);
    Str255 key;
    // The selector is fetched again after opening and may be null, and the index may have no key;
    // in both cases the library stays open without a move to the category.
    if (!categories || !categories->GetKey(shown, key)) return;
    goto_brush_by_key(key, nullptr);
}

// An icon that is not exactly 900 words long is treated as missing, so the caller can read 30 rows
// of 30 without a check of its own.
const std::vector<UInt32>* Icon(const CBrushListControl* list, short index) {
    const CBrushCellInfo* cell = list ? list->GetCell(index) : nullptr;
    return cell && cell->icon.size() == kIconPixels ? &cell->icon : nullptr;
}

// The tabs follow the selected category and the list rebuilds its rows.
void Publish() {
    if (CBrushCategorySelector* c = Categories())
        Vexlo::Lumivar::Framework::BrushCategorySelectionSource().setValue(c->GetSelectedIndex());
    // The number is just a change counter: a new value is what makes the list rebuild, and nothing
    // is read from its size. The cast keeps it a short when it passes 32767.
    auto& rows = Vexlo::Lumivar::Framework::BrushVariantListSource();
    rows.setValue(short(rows.getValue() + 1));
}

// A tab only shows another category's variants: the brush stays until a variant is picked, the
// library's opening by the first tab included.
void SwitchCategory(short index) {
    // Raised around both the opening and the selection change, since either could otherwise
    // replace the current brush. There must be no early return before it is lowered, or later
    // picks would keep the old variant too.
    forceKeepCurrentVariant = true;
    OpenShippedLibrary();
    CBrushCategorySelector* categories = Categories();
    // An index outside the list selects nothing, but the drawer is still refreshed below.
    if (categories && index >= 0 && index < categories->GetCount()) {
        categories->SelectByIndex(index);
        categories->OnSelectionChanged();
    }
    forceKeepCurrentVariant = false;
    Publish();
}

// Reads a variant's XML into a raw record without making it the current brush. The record must
// have room for sizeof(BrushDefinition) bytes, the size given as brush_record_size, and it is
// written just on success.
bool ReadVariant(ConstStr255Param category, ConstStr255Param key, void* record) {
    // Both names become part of a file path, so they are checked before the path is put together.
    if (!brush_name_is_safe(category) || !brush_name_is_safe(key)) return false;
    TKVStringUTF8 path;
    compute_base_variant_path(category, key, path, 0);
    std::ifstream in(std::string(path.StrGet()), std::ios::binary);
    if (!in) return false;
    BrushDefinition brush;
    const std::string name(reinterpret_cast<const char*>(key + 1), key[0]);
    if (!brush.open_from_XML(in, name.c_str())) return false;
    // The record outlives this function and its stream, so it must not carry a parser pointer from
    // the loading.
    brush.parser = nullptr;
    std::memcpy(record, &brush, sizeof brush);
    return true;
}

// Turns raw record bytes back into a brush, the reverse of the copy in ReadVariant. The bytes must
// be at least sizeof(BrushDefinition) long; the parser pointer is cleared whatever they held.
BrushDefinition RecordOf(const void* bytes) {
    BrushDefinition brush;
    std::memcpy(static_cast<void*>(&brush), bytes, sizeof brush);
    brush.parser = nullptr;
    return brush;
}

// Maps the drawer's list number to the tracker's name for it. Null covers both a missing slot and
// a list that has not been made, so the services below need a single test.
BLTrackerBuddy* List(int list) {
    BLTrackerBuddy** slot = get_tracker_buddy(list == Vexlo::Lumivar::Framework::kRecentBrushes
                                                  ? "main"
                                                  : list == Vexlo::Lumivar::Framework::kFavoriteBrushes
                                                        ? "favorites"
                                                        : "");
    return slot ? *slot : nullptr;
}

void InstallTrackerServices(DrawerBrushServices& s) {
    s.receive_record = receive_brush_record;
    s.open_tracker_lists = [] { make_brush_trackers(); };
    s.load_tracker_lists = [] {
        for (int list : {0, 1})
            if (BLTrackerBuddy* l = List(list)) l->LoadList(false);
    };
    s.close_tracker_lists = close_brush_trackers;
    s.tracker_exists = [](int list) { return List(list) != nullptr; };
    s.tracker_count = [](int list) {
        BLTrackerBuddy* l = List(list);
        return l ? l->Count() : 0ul;
    };
    s.tracker_picture = [](int list, unsigned long index) -> const std::vector<UInt32>* {
        BLTrackerBuddy* l = List(list);
        const std::vector<UInt32>* p = l ? l->GetPreviewPicture(index) : nullptr;
        // As with the library's icons, a picture of another size than 900 words counts as none.
        return p && p->size() == kIconPixels ? p : nullptr;
    };
    s.tracker_entry = [](int list, unsigned long index, DrawerDragData* data) {
        BLTrackerBuddy* l = List(list);
        BLTrackerItem* item = l ? l->GetItem(index) : nullptr;
        if (!item || !data) return false;
        // Each Pascal string is copied with its length byte, so a name of 5 letters moves 6 bytes.
        // Nothing is written to data unless the entry exists.
        std::memcpy(data->displayName, item->getDisplayName(), size_t(item->getDisplayName()[0]) + 1);
        std::memcpy(data->key, item->getKey(), size_t(item->getKey()[0]) + 1);
        std::memcpy(data->category, item->getBrushStyle(), size_t(item->getBrushStyle()[0]) + 1);
        BrushDefinition brush = item->getBrush();
        brush.parser = nullptr;
        // Sized to exactly one record, which is the length insert_favorite demands when the
        // dragged data comes back.
        data->brush.assign(sizeof brush, 0);
        std::memcpy(data->brush.data(), static_cast<const void*>(&brush), sizeof brush);
        return true;
    };
    s.tracker_select = [](int list, unsigned long index) {
        BLTrackerBuddy* l = List(list);
        // SetSelected takes a 16-bit index. Without this limit 65536 would be cut to 0 and another
        // entry would be addressed.
        if (!l || !l->GetItem(index) || index > 0xFFFF) return false;
        // As a pick from the library does: an entry's variant is chosen within the library,
        // and the lists' pictures, not found while none was open, show once it is.
        const bool opened = !brush_library_name[0];
        // Whether a library was open is noted before this call, because opening one changes the
        // name that the test reads.
        OpenShippedLibrary();
        const bool selected = l->SetSelected((unsigned short)index);
        if (opened)
            for (int other : {0, 1})
                if (BLTrackerBuddy* shown = List(other)) shown->NotifyUserInterface(false);
        return selected;
    };
    s.tracker_delete = [](int list, unsigned long index) {
        BLTrackerBuddy* l = List(list);
        // DeleteItem takes an unsigned int, so an index that would lose its upper bits is refused
        // where unsigned long is wider.
        return l && index <= 0xFFFFFFFFul && l->DeleteItem((unsigned int)index);
    };
    s.insert_placeholder = [](int position) {
        BLTrackerBuddy* l = List(Vexlo::Lumivar::Framework::kFavoriteBrushes);
        if (!l) return;
        static const unsigned char kNone[256] = {0};
        l->insertPlaceholder(new BLTrackerItem(kNone, kNone, kNone, bdef), position);
    };
    s.track_current_brush = [] {
        if (BLTrackerBuddy* l = List(Vexlo::Lumivar::Framework::kRecentBrushes)) l->addCurrentBrush();
    };
    s.choose_brush_tool = [] { set_tool(1); };
    s.tracker_context_menu = [](unsigned long index) {
        BLTrackerBuddy* l = List(Vexlo::Lumivar::Framework::kRecentBrushes);
        if (!l) return;
        Point where{0, 0};
        // The drawer passes just the entry's index, so the menu's place is read from the pointer,
        // in global coordinates, at the time of the call.
        GetGlobalMouse(&where);
        l->ContextualMenu(index, where);
    };
}

// Searches depth first and gives the first drawer met, the starting object itself included. The
// object must not be null, as its children are read without a test.
Vexlo::Lumivar::Framework::Mac::Drawer* find_drawer(Vexlo::Lumivar::Framework::IFrameworkObject* o) {
    if (auto* d = dynamic_cast<Vexlo::Lumivar::Framework::Mac::Drawer*>(o)) return d;
    for (Vexlo::Lumivar::Framework::IFrameworkObject* child : o->getChildren())
        if (auto* d = find_drawer(child)) return d;
    return nullptr;
}

}  // namespace

// Gives the structure bounds, frame included, of the first drawer that has a window, whether that
// window is visible or not. Without one the rectangle is all zeros.
Rect brush_drawer_bounds() {
    Rect r{0, 0, 0, 0};
    for (Vexlo::Lumivar::Framework::IFrameworkObject* root : Vexlo::Lumivar::Framework::ItemFactory::instance()->roots())
        if (auto* d = find_drawer(root); d && d->getWindowRef()) {
            GetWindowBounds(d->getWindowRef(), kWindowStructureRgn, &r);
            break;
        }
    return r;
}

// The strip the drawer covers even when shut. Unlike brush_drawer_bounds it gives an empty
// rectangle for a hidden window, so a hidden drawer reserves no room.
Rect brush_drawer_handle_bounds() {
    for (Vexlo::Lumivar::Framework::IFrameworkObject* root :
         Vexlo::Lumivar::Framework::ItemFactory::instance()->roots())
        if (auto* d = find_drawer(root); d && d->getWindowRef()) {
            Rect r{0, 0, 0, 0};
            if (!IsWindowVisible(d->getWindowRef()) ||
                GetWindowBounds(d->getWindowRef(), kWindowStructureRgn, &r) != noErr)
                return Rect{0, 0, 0, 0};
            // Limits the width to the closed width without ever widening it: with left 0 and
            // closed width 20, a right edge of 300 becomes 20, while one of 15 stays 15.
            r.right = short(std::min<long>(r.right, r.left + d->getClosedWidth()));
            return r;
        }
    return Rect{0, 0, 0, 0};
}

void install_brush_drawer_host() {
    // A second run would save this file's own selection_shown as the chained callback, and it
    // would then call itself without end.
    static bool installed = false;
    if (installed) return;
    installed = true;
    set_section_first_place_clearance(brush_drawer_bounds);
    // Copied, changed in one entry and put back, so the services other hosts installed stay in
    // force.
    DocumentCreationServices creation = document_creation_services();
    creation.left_edge_handle = brush_drawer_handle_bounds;
    install_document_creation_services(&creation);
    static DrawerBrushServices s;
    s.brush_record_size = sizeof(BrushDefinition);
    s.category_count = [] {
        CBrushCategorySelector* c = Categories();
        return c ? c->GetCount() : short(0);
    };
    s.category_selected = [] {
        CBrushCategorySelector* c = Categories();
        return c ? c->GetSelectedIndex() : short(0);
    };
    s.category_name = [](short index) {
        Str255 name;
        CBrushCategorySelector* c = Categories();
        if (!c || !c->GetDisplayName(index, name)) return std::wstring();
        // The name's bytes are taken as UTF-8 by their Pascal length, so no terminating zero is
        // needed. A missing category gives an empty string.
        return utf8_to_w(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    };
    s.category_icon = [](short index) { return Icon(Categories(), index); };
    s.switch_category = SwitchCategory;
    s.variant_count = [] { return Variants()->GetCount(); };
    s.variant_entry = [](short index, StringPtr key, StringPtr name) {
        CVariantSelector* v = Variants();
        return v->GetKey(index, key) && v->GetDisplayName(index, name);
    };
    s.variant_icon = [](short index) {
        return Icon(Variants(), index);
    };
    s.is_current_variant = [](short index) {
        Str255 category, variant;
        CBrushCategorySelector* c = Categories();
        // Category and variant must both match, since two categories may hold variants with the
        // same key. The order matters: each buffer is filled by its GetKey or GetSelectedKey call
        // before Same reads it, and a failed call ends the test.
        return c && c->GetSelectedKey(category) &&
               Same(category, CurrentBrushSelection::getCategoryKey()) &&
               Variants()->GetKey(index, variant) &&
               Same(variant, CurrentBrushSelection::getVariantKey());
    };
    s.choose_variant = [](short index) {
        // Opening comes first and returns to the category shown, so the index still refers to the
        // list the user picked from.
        OpenShippedLibrary();
        set_brush_variant_notify(index);
    };
    s.selected_category_key = [](StringPtr key) {
        CBrushCategorySelector* c = Categories();
        // While no library is open the category shown is the answer; otherwise, or if it has no
        // key, the last selected category's key is copied. The buffer must have room for a full
        // Pascal string.
        if (!brush_library_name[0] && c && c->GetSelectedKey(key)) return;
        std::memcpy(key, lastSelectedCategoryKey, size_t(lastSelectedCategoryKey[0]) + 1);
    };
    s.read_variant = ReadVariant;
    s.favorites_hold = [](const void* record, bool* exists) {
        // exists tells a missing favourites list apart from a list that does not hold the brush,
        // as both return false.
        BLTrackerBuddy** slot = get_tracker_buddy("favorites");
        *exists = slot && *slot;
        if (!*exists) return false;
        // The placeholder of a drag under way (no key) holds the current brush, not a favourite.
        const BrushDefinition brush = RecordOf(record);
        // Entries count from 1, so a list of 3 is read at 1, 2 and 3. The first entry with an
        // equal brush ends the search, whatever its name.
        for (unsigned long i = 1; i <= (*slot)->Count(); ++i)
            if (const BLTrackerItem* item = (*slot)->GetItem(i);
                item->getKey()[0] && item->getBrush() == brush)
                return true;
        return false;
    };
    s.insert_favorite = [](const DrawerDragData& data, int position) {
        BLTrackerBuddy** slot = get_tracker_buddy("favorites");
        // RecordOf copies a full BrushDefinition, so drag data of any other length is dropped
        // before it could be read past its end.
        if (!slot || !*slot || data.brush.size() != sizeof(BrushDefinition)) return;
        (*slot)->insertTrackerItem(new BLTrackerItem(data.category, data.key, data.displayName,
                                                     RecordOf(data.brush.data())),
                                   position);
    };
    InstallTrackerServices(s);
    Vexlo::Lumivar::Framework::install_drawer_brush_services(&s);
    // Whatever shows another brush shows it in the drawer too.
    static BrushInstallHooks hooks;
    // The present hooks are copied first so that just selection_shown changes when the set is
    // installed again.
    hooks = brush_install_hooks();
    // Static because the hook is a plain function pointer and its lambda can capture nothing.
    static void (*chained)() = nullptr;
    chained = hooks.selection_shown;
    // The earlier callback runs first, so the drawer is refreshed after the others have followed
    // the new selection.
    hooks.selection_shown = [] {
        if (chained) chained();
        Publish();
    };
    install_brush_install_hooks(&hooks);
}
