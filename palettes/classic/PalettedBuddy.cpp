/*
 * Reads a category out of an object's update name, notes the rectangle's height when it is one of
 * two list categories, and has that category's factory make the helper.
 */
#include "palettes/classic/PalettedBuddy.h"

#include <string>

#include "commands/legacy/NameTables.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/panels/LayerTraversal.h"

short gnMasksListHeight = 0;

namespace {
constexpr short kFloaterList = 192, kMaskList = 222;
}  // namespace

CPalettedBuddy* create_buddy(quickdraw_rect_object* object, const unsigned char* categoryName,
                             const Rect& rect) {
    if (!categoryName) return nullptr;
    // A Pascal string: byte 0 holds the length and the text starts at byte 1.
    const std::string name(reinterpret_cast<const char*>(categoryName + 1), categoryName[0]);
    const short category = NameToCategory(name.c_str());
    if (category == kFloaterList) gnFloListHeight = short(rect.bottom - rect.top);
    if (category == kMaskList) gnMasksListHeight = short(rect.bottom - rect.top);
    const buddy_factory make = buddy_factory_dispatcher(category);
    return make ? make(object) : nullptr;
}
