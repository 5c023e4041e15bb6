// What the brush drawer's tabs, brush list and drags ask of the brush library and the tracker
// lists above the framework, and the payload of a brush dragged inside the drawer. The program's
// start-up installs the services, and so does every test host that builds the drawer; each may
// be null, and then the drawer shows no categories and no variants and drags nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar::Framework {

// The brush of one drag or one drop: display name, variant key, category key and the whole
// brush record, of the size the brush library gives (`brush_record_size`).
class DrawerDragData {
public:
    static constexpr FourCharCode kFlavor = FOUR_CHAR_CODE("brus");
    static constexpr size_t kNamesSize = 3 * 256;

    DrawerDragData();
    virtual ~DrawerDragData() = default;

    // The flavour's size: the three names and the record.
    static size_t flavorSize();
    // The flavour's bytes; fromFlavor refuses (false, nothing changed) any other size.
    std::vector<UInt8> toFlavor() const;
    bool fromFlavor(const void* bytes, size_t size);
    // The same for bytes received from a drag: the brush record must also pass the services'
    // check, which clears its reader's pointer.
    bool fromReceivedFlavor(const void* bytes, size_t size);

    // Entry index (1-based) of a brush tracker list: its names and brush; false without it.
    bool FillFromTrackerItem(int list, unsigned long index);
    // Entry index of the variant list of the selected category, read from its file; false when
    // the entry or its file is missing or the file does not read.
    bool FillFromBrushList(short index);
    // True when the favourites exist and hold no brush equal to this one.
    bool CheckUnique() const;
    // Into the favourites at 1-based position index + 1 (past the end: appended).
    void InsertToFavorites(int index) const;

    Str255 displayName;
    Str255 key;
    Str255 category;
    std::vector<UInt8> brush;
};

// The two brush tracker lists the drawer's column shows: the recent brushes ("main") and the
// favourites ("favorites").
enum TrackerList : int { kNoTrackerList = -1, kRecentBrushes = 0, kFavoriteBrushes = 1 };

struct DrawerBrushServices {
    // The size of a brush record, the same for the sender and every receiver.
    size_t brush_record_size = 0;
    // The categories of the open library: their number, the selected one, a name, a 30 x 30
    // icon (null: none), and switching to one while the current variant is kept.
    short (*category_count)() = nullptr;
    short (*category_selected)() = nullptr;
    std::wstring (*category_name)(short index) = nullptr;
    const std::vector<UInt32>* (*category_icon)(short index) = nullptr;
    void (*switch_category)(short index) = nullptr;
    // The variants of the selected category: their number, an entry's key and display name
    // (false past the end), its 30 x 30 preview (null: none), whether it is the current brush,
    // and making it current (which also records it in the recent brushes).
    short (*variant_count)() = nullptr;
    bool (*variant_entry)(short index, StringPtr key, StringPtr displayName) = nullptr;
    const std::vector<UInt32>* (*variant_icon)(short index) = nullptr;
    bool (*is_current_variant)(short index) = nullptr;
    void (*choose_variant)(short index) = nullptr;
    // The key of the selected category, and the record of a variant file of it (false when the
    // file is missing or does not read).
    void (*selected_category_key)(StringPtr key) = nullptr;
    bool (*read_variant)(ConstStr255Param category, ConstStr255Param key, void* record) = nullptr;
    // The favourites: whether they exist and hold an equal brush, and inserting one.
    bool (*favorites_hold)(const void* record, bool* exists) = nullptr;
    void (*insert_favorite)(const DrawerDragData& data, int position) = nullptr;
    // Makes a received brush record fit for use: false for another size or a field out of
    // range; its reader's pointer is cleared. Without it nothing received is used.
    bool (*receive_record)(void* record, size_t size) = nullptr;

    // The tracker lists of the column: making those missing, reading both files, and writing
    // both before taking them away; whether one exists and its number of entries.
    void (*open_tracker_lists)() = nullptr;
    void (*load_tracker_lists)() = nullptr;
    void (*close_tracker_lists)() = nullptr;
    bool (*tracker_exists)(int list) = nullptr;
    unsigned long (*tracker_count)(int list) = nullptr;
    // A 1-based entry: its 30 x 30 preview (null: none), its names and brush (false without
    // the entry), selecting it (which makes its exact brush current), deleting it.
    const std::vector<UInt32>* (*tracker_picture)(int list, unsigned long index) = nullptr;
    bool (*tracker_entry)(int list, unsigned long index, DrawerDragData* data) = nullptr;
    bool (*tracker_select)(int list, unsigned long index) = nullptr;
    bool (*tracker_delete)(int list, unsigned long index) = nullptr;
    // A placeholder of the current brush with empty names at a 1-based position of the
    // favourites; it never pushes an entry out, however full the list is.
    void (*insert_placeholder)(int position) = nullptr;
    // The current brush into the recent brushes, and the brush tool made current.
    void (*track_current_brush)() = nullptr;
    void (*choose_brush_tool)() = nullptr;
    // The recent brushes' pop-up menu for a 1-based entry, at the mouse (a control-click).
    void (*tracker_context_menu)(unsigned long index) = nullptr;
};

// Null takes them all away.
void install_drawer_brush_services(const DrawerBrushServices* services);
const DrawerBrushServices& drawer_brush_services();

// The selected category's index ("brush-category-selection"), which the tabs follow, and a
// counter of the variant list's rebuilds ("brush-variant-list"), which the brush list follows.
DataSource<short>& BrushCategorySelectionSource();
DataSource<short>& BrushVariantListSource();

}  // namespace Vexlo::Lumivar::Framework
