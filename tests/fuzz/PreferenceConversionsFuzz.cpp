// Hostile preference text: every value type reads it or throws its one exception, and whatever
// reads is written in a form that reads back as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/data/PreferenceConversions.h"

using VxlPref::FromString;
using VxlPref::ToString;
using VxlPref::Detail::BadConversion;

namespace {

template <typename T>
void round_trip(const std::wstring& text) {
    T value;
    try {
        value = FromString<T>(text);
    } catch (const BadConversion&) {
        return;
    }
    if (!(FromString<T>(ToString(value)) == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each byte one character, so that every code below 256 is reached.
    const std::wstring text(data, data + size);
    round_trip<bool>(text);
    round_trip<short>(text);
    round_trip<int>(text);
    round_trip<long>(text);
    round_trip<unsigned long>(text);
    round_trip<std::wstring>(text);
    round_trip<std::vector<std::wstring>>(text);
    const auto alignment = FromString<Vexlo::Lumivar::Framework::TextAlignment>(text);
    if (FromString<Vexlo::Lumivar::Framework::TextAlignment>(ToString(alignment)).flags !=
        alignment.flags)
        std::abort();
    return 0;
}
