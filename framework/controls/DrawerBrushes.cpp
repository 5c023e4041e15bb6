/*
 * Carries a dragged brush as three names and a raw record, and packs them into one flat block of
 * bytes and back. The record's size and all brush lookups come from the installed services, which
 * must be in place before a DrawerDragData is constructed, since its buffer is sized then.
 */
#include "framework/controls/DrawerBrushes.h"

#include <algorithm>
#include <cstring>

#include "framework/data/DataSourceNames.h"

namespace Vexlo::Lumivar::Framework {

namespace {
DrawerBrushServices gServices;
DataSource<short> gCategorySelection(DataSourceNames::kBrushCategorySelection, 0, false);
DataSource<short> gVariantList(DataSourceNames::kBrushVariantList, 0, false);
}  // namespace

// The table is copied, so the caller's own need not outlive the call. Null puts back an empty one.
void install_drawer_brush_services(const DrawerBrushServices* services) {
    gServices = services ? *services : DrawerBrushServices{};
}
const DrawerBrushServices& drawer_brush_services() { return gServices; }
DataSource<short>& BrushCategorySelectionSource() { return gCategorySelection; }
DataSource<short>& BrushVariantListSource() { return gVariantList; }

DrawerDragData::DrawerDragData() : brush(gServices.brush_record_size, 0) {
    displayName[0] = key[0] = category[0] = 0;
}

size_t DrawerDragData::flavorSize() { return kNamesSize + gServices.brush_record_size; }

std::vector<UInt8> DrawerDragData::toFlavor() const {
    // Zero-filled first, so a brush shorter than the record leaves zeros at the end; the min below
    // keeps a longer one from running past the block.
    std::vector<UInt8> bytes(flavorSize(), 0);
    std::memcpy(bytes.data(), displayName, 256);
    std::memcpy(bytes.data() + 256, key, 256);
    std::memcpy(bytes.data() + 512, category, 256);
    std::memcpy(bytes.data() + kNamesSize, brush.data(),
                std::min(brush.size(), gServices.brush_record_size));
    return bytes;
}

bool DrawerDragData::fromFlavor(const void* bytes, size_t size) {
    // Only the exact size is accepted, and the test comes before any copy, so a refused block
    // changes nothing.
    if (!bytes || gServices.brush_record_size == 0 || size != flavorSize()) return false;
    const auto* b = static_cast<const UInt8*>(bytes);
    std::memcpy(displayName, b, 256);
    std::memcpy(key, b + 256, 256);
    std::memcpy(category, b + 512, 256);
    brush.assign(b + kNamesSize, b + size);
    return true;
}

bool DrawerDragData::fromReceivedFlavor(const void* bytes, size_t size) {
    if (!gServices.receive_record) return false;
    // Unpacked into a separate object, so this one keeps its contents if the block or the record
    // is refused.
    DrawerDragData received;
    if (!received.fromFlavor(bytes, size) ||
        !gServices.receive_record(received.brush.data(), received.brush.size()))
        return false;
    *this = received;
    return true;
}

bool DrawerDragData::FillFromBrushList(short index) {
    const DrawerBrushServices& s = gServices;
    if (!s.variant_entry || !s.selected_category_key || !s.read_variant ||
        s.brush_record_size == 0)
        return false;
    Str255 k, name;
    if (!s.variant_entry(index, k, name)) return false;
    // The first byte is the length, hence the extra one: a name of 3 characters copies 4 bytes.
    std::memcpy(key, k, size_t(k[0]) + 1);
    std::memcpy(displayName, name, size_t(name[0]) + 1);
    s.selected_category_key(category);
    brush.assign(s.brush_record_size, 0);
    // The names are already replaced at this point, so a caller must check the result before using
    // the object.
    return s.read_variant(category, key, brush.data());
}

bool DrawerDragData::FillFromTrackerItem(int list, unsigned long index) {
    return gServices.tracker_entry && gServices.brush_record_size != 0 &&
           gServices.tracker_entry(list, index, this);
}

bool DrawerDragData::CheckUnique() const {
    bool exists = false;
    if (!gServices.favorites_hold) return false;
    // exists starts false, so a hook that leaves it unset makes the answer false.
    const bool held = gServices.favorites_hold(brush.data(), &exists);
    return exists && !held;
}

void DrawerDragData::InsertToFavorites(int index) const {
    // The position is passed on counted from one: index 0 goes out as 1.
    if (gServices.insert_favorite) gServices.insert_favorite(*this, index + 1);
}

}  // namespace Vexlo::Lumivar::Framework
