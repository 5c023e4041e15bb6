#include "platform/cf/CFLocale.h"

#include <cstdlib>
#include <string>

#include "platform/cf/CFObject.h"
#include "platform/cf/CFString.h"

struct __CFLocale : __CFObject {
    std::string identifier;
    CFStringRef name = nullptr;
    ~__CFLocale() override { CFRelease(name); }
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
    if (cut != std::string::npos) id.resize(cut);
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    return id;
}

CFLocaleRef CFLocaleCopyCurrent() {
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return makeLocale(identifierFromPosix(v));
    }
    return makeLocale("en_US_POSIX");
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef localeIdentifier) {
    if (!localeIdentifier) return nullptr;
    char buf[128];
    if (!CFStringGetCString(localeIdentifier, buf, sizeof buf, kCFStringEncodingUTF8))
        return nullptr;
    return makeLocale(identifierFromPosix(buf));
}

CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) { return locale ? locale->name : nullptr; }

const char* CFLocaleIdentifierCString(CFLocaleRef locale) {
    return locale ? locale->identifier.c_str() : "en_US_POSIX";
}
