/*
 * Puts the item's name and its kind's name into a caution alert and answers true for button 1,
 * false for anything else.
 */
#include "materials/LostItems.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"

namespace {

// The question, its ^0 the item's name and ^1 what kind of item it is.
constexpr short kLostItemAlert = 9300;
constexpr short kKindNames = 9300;

void pascal(const std::string& s, unsigned char* out) {
    // A length byte holds 255 at most, so longer names are cut.
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

}  // namespace

bool handle_lost_lib_item(short kind, const std::string& name, short) {
    unsigned char item[256], what[256] = {0}, none[1] = {0};
    pascal(name, item);
    GetIndString(what, kKindNames, kind);
    ParamText(item, what, none, none);
    return CautionAlert(kLostItemAlert, nullptr) == 1;
}
