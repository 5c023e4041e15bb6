/*
 * Turns a locale name, from the environment or from a caller, into a counted object that holds it
 * as UTF-8 for ICU and as a string for callers. Both ways in cut the name down alike before the
 * object is made. The decimal separator is looked up through ICU on first request, then kept in
 * the object and, by identifier, in a table that later locales share.
 */
#include "platform/cf/CFLocale.h"

#include <unicode/unum.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/cf/CFObject.h"
#include "platform/cf/CFString.h"

// Owns one reference to each string; the separator stays null until it is asked for, which
// CFRelease accepts.
struct __CFLocale : __CFObject {
    std::string identifier;
    CFStringRef name = nullptr;
    CFStringRef decimalSeparator = nullptr;
    ~__CFLocale() override {
        CFRelease(name);
        CFRelease(decimalSeparator);
    }
};

static CFLocaleRef makeLocale(std::string id) {
    auto* l = new __CFLocale;
    l->identifier = std::move(id);
    l->name = CFStringCreateWithCString(kCFAllocatorDefault, l->identifier.c_str(),
                                        kCFStringEncodingUTF8);
    return l;
}

// "de_DE.UTF-8@euro" names the locale de_DE.
static std::string identifierFromPosix(const char* value) {
    std::string id(value);
    size_t cut = id.find_first_of(".@");
    // The cut comes before the test, so "C.UTF-8" becomes "C" and then en_US_POSIX.
    if (cut != std::string::npos) id.resize(cut);
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    return id;
}

CFLocaleRef CFLocaleCopyCurrent() {
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable set to nothing counts as unset, and the next is tried.
        if (v && *v) return makeLocale(identifierFromPosix(v));
    }
    return makeLocale("en_US_POSIX");
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef localeIdentifier) {
    if (!localeIdentifier) return nullptr;
    // Room for 127 bytes and the NUL; a longer name gives null.
    char buf[128];
    if (!CFStringGetCString(localeIdentifier, buf, sizeof buf, kCFStringEncodingUTF8))
        return nullptr;
    return makeLocale(identifierFromPosix(buf));
}

CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) { return locale ? locale->name : nullptr; }

const char* CFLocaleIdentifierCString(CFLocaleRef locale) {
    return locale ? locale->identifier.c_str() : "en_US_POSIX";
}

CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFLocaleKey key) {
    if (!locale || !key || std::strcmp(key, kCFLocaleDecimalSeparator) != 0) return nullptr;
    auto* l = const_cast<__CFLocale*>(locale);
    if (!l->decimalSeparator) {
        // Opening a number format is costly; a locale's symbol never changes.
        static std::map<std::string, std::u16string> known;
        auto it = known.find(l->identifier);
        if (it == known.end()) {
            // The point stands when ICU fails or has no symbol that fits, so the table gets an
            // entry either way.
            UChar symbol[8] = {u'.'};
            int32_t n = 1;
            UErrorCode err = U_ZERO_ERROR;
            UNumberFormat* f =
                unum_open(UNUM_DECIMAL, nullptr, 0, l->identifier.c_str(), nullptr, &err);
            if (U_SUCCESS(err)) {
                int32_t got = unum_getSymbol(f, UNUM_DECIMAL_SEPARATOR_SYMBOL, symbol, 8, &err);
                if (U_SUCCESS(err) && got > 0 && got <= 8)
                    n = got;
                else
                    symbol[0] = u'.', n = 1;
            }
            if (f) unum_close(f);
            it = known.emplace(l->identifier, std::u16string(symbol, symbol + n)).first;
        }
        l->decimalSeparator = CFStringCreateWithCharacters(
            nullptr, reinterpret_cast<const UniChar*>(it->second.data()),
            CFIndex(it->second.size()));
    }
    return l->decimalSeparator;
}
