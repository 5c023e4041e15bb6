/*
 * Checks a text in one pass, scheme first and then the rest, and wraps a copy of it in a counted
 * object without splitting it into parts.
 */
#include "platform/cf/CFURL.h"

#include <cstring>

#include "platform/cf/CFObject.h"

struct __CFURL : __CFObject {
    CFStringRef text = nullptr;
    ~__CFURL() override { CFRelease(text); }
};

namespace {

bool IsAlpha(UniChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }
bool IsHex(UniChar c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsURLChar(UniChar c) {
    // The range test comes first because the cast to char drops the high byte: U+012F would
    // otherwise pass as '/'.
    return c < 0x80 && (IsAlpha(c) || IsDigit(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=", char(c)));
}

}  // namespace

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef baseURL) {
    if (!text || baseURL) return nullptr;
    CFIndex n = CFStringGetLength(text), i = 0;
    auto at = [&](CFIndex k) { return CFStringGetCharacterAtIndex(text, k); };
    if (n == 0 || !IsAlpha(at(0))) return nullptr;
    while (i < n &&
           (IsAlpha(at(i)) || IsDigit(at(i)) || at(i) == '+' || at(i) == '-' || at(i) == '.'))
        ++i;
    if (i == n || at(i) != ':') return nullptr;
    // Nothing need follow the colon, so "a:" is accepted.
    for (++i; i < n; ++i) {
        UniChar c = at(i);
        if (c == '%') {
            // In "a:%4", i is 2 and n is 4, so the escape is cut short and refused before reading
            // past the end.
            if (i + 2 >= n || !IsHex(at(i + 1)) || !IsHex(at(i + 2))) return nullptr;
            i += 2;
        } else if (!IsURLChar(c)) {
            return nullptr;
        }
    }
    auto* url = new __CFURL;
    // The copy keeps later edits of a mutable argument out of the checked text; the destructor
    // releases it.
    url->text = CFStringCreateCopy(nullptr, text);
    return url;
}

CFStringRef CFURLGetString(CFURLRef url) { return url ? url->text : nullptr; }
