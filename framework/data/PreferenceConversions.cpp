/*
 * Turns preference text into bools, 32-bit numbers and alignment flags, and back, for the
 * conversion policies of the header. The number readers check the shape of the text first and its
 * range second, and throw BadConversion when either fails. Alignment text is read loosely instead:
 * unknown words are ignored and nothing is refused.
 */
#include "framework/data/PreferenceConversions.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>

namespace VxlPref::Detail {

using Vexlo::Lumivar::Framework::TextAlignment;

bool DoesStringContainOnly(const std::wstring& text, const std::wstring& allowed) {
    return text.find_first_not_of(allowed) == std::wstring::npos;
}

bool ConvertibleToIntegral(const std::wstring& text) {
    if (text.empty()) return false;
    // A lone character must be a digit, so that a bare "+" or "-" is refused.
    if (text.size() == 1) return DoesStringContainOnly(text, L"0123456789");
    if (!DoesStringContainOnly(text, L"0123456789+-")) return false;
    // The last sign has to be the first character: "-5" passes, "5-" and "--5" do not.
    const size_t sign = text.find_last_of(L"+-");
    return sign == std::wstring::npos || sign == 0;
}

long ReadSigned(const std::wstring& text, long least, long most) {
    if (!ConvertibleToIntegral(text)) throw BadConversion();
    // wcstol reports overflow through errno and does not clear it on success, so an older ERANGE
    // would be mistaken for one from this call.
    errno = 0;
    const long v = std::wcstol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < least || v > most) throw BadConversion();
    return v;
}

unsigned long ReadUnsigned(const std::wstring& text) {
    if (!ConvertibleToIntegral(text)) throw BadConversion();
    const bool negative = text[0] == L'-';
    errno = 0;
    const unsigned long magnitude =
        std::wcstoul(text.c_str() + (negative || text[0] == L'+' ? 1 : 0), nullptr, 10);
    // The stored files hold 32 bits: 0 to 4294967295, or the negative form the writer gives
    // values from 2^31 on.
    if (errno == ERANGE || magnitude > (negative ? 0x80000000ul : 0xFFFFFFFFul))
        throw BadConversion();
    // "-1" gives 4294967295 and "-2147483648" gives 2147483648. The mask matters for "-0", where
    // the subtraction leaves 2^32 and the result must be 0.
    return negative ? (0x100000000ul - magnitude) & 0xFFFFFFFFul : magnitude;
}

std::wstring WriteSigned(long value) { return std::to_wstring(value); }

// As the signed number of its 32 bits, the form the stored files hold.
std::wstring WriteUnsigned(unsigned long value) {
    // 4294967295 is written as "-1", which ReadUnsigned turns back into 4294967295; bits above the
    // low 32 are dropped.
    return std::to_wstring(int32_t(uint32_t(value)));
}

bool ReadBool(const std::wstring& text) {
    if (text == L"1") return true;
    if (text == L"0") return false;
    throw BadConversion();
}

TextAlignment ReadTextAlignment(const std::wstring& text) {
    struct Group {
        const wchar_t* words[4];
        uint32_t flags[4];
    };
    static const Group kGroups[] = {
        {{L"left", L"right", L"h-center", nullptr},
         {TextAlignment::kLeft, TextAlignment::kRight, TextAlignment::kCenter, 0}},
        {{L"top", L"bottom", L"v-center", nullptr},
         {TextAlignment::kTop, TextAlignment::kBottom, TextAlignment::kVCenter, 0}},
        {{L"truncate", L"ellipsis", L"wrap", L"fit"},
         {TextAlignment::kTruncate, TextAlignment::kEllipsis, TextAlignment::kWrap,
          TextAlignment::kFit}},
    };
    uint32_t flags = 0;
    // Each group gives at most one flag, the first of its words found anywhere in the text:
    // "right;left;" reads as left. A null word ends a shorter group.
    for (const Group& g : kGroups)
        for (int i = 0; i < 4 && g.words[i]; ++i)
            if (text.find(g.words[i]) != std::wstring::npos) {
                flags |= g.flags[i];
                break;
            }
    return flags;
}

std::wstring WriteTextAlignment(TextAlignment value) {
    struct Word {
        uint32_t flag;
        const wchar_t* text;
    };
    static const Word kWords[] = {
        {TextAlignment::kLeft, L"left;"},         {TextAlignment::kRight, L"right;"},
        {TextAlignment::kCenter, L"h-center;"},   {TextAlignment::kTruncate, L"truncate;"},
        {TextAlignment::kEllipsis, L"ellipsis;"}, {TextAlignment::kWrap, L"wrap;"},
        {TextAlignment::kTop, L"top;"},           {TextAlignment::kBottom, L"bottom;"},
        {TextAlignment::kVCenter, L"v-center"},   {TextAlignment::kFit, L"fit;"},
    };
    std::wstring text;
    // Flags of one group are not exclusive here: a value with both left and right set writes both
    // words, and reading them back keeps only left.
    for (const Word& w : kWords)
        if (value.flags & w.flag) text += w.text;
    return text;
}

}  // namespace VxlPref::Detail
