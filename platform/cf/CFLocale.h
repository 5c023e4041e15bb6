// CoreFoundation locales: the user's locale for case mapping and collation.
#pragma once

#include "platform/cf/CFBase.h"

typedef const struct __CFLocale* CFLocaleRef;
typedef const struct __CFString* CFStringRef;

// The user's locale from the environment (LC_ALL, then LC_COLLATE, LC_CTYPE and LANG);
// the C and POSIX locales are "en_US_POSIX". The caller releases it.
CFLocaleRef CFLocaleCopyCurrent();
CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef localeIdentifier);
// Not retained: valid while the locale lives.
CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);

// Keys of CFLocaleGetValue; the value is a string owned by the locale.
typedef const char* CFLocaleKey;
constexpr CFLocaleKey kCFLocaleDecimalSeparator = "kCFLocaleDecimalSeparatorKey";
CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFLocaleKey key);

// Private to platform/cf: the identifier as ICU takes it ("tr_TR", "en_US_POSIX").
const char* CFLocaleIdentifierCString(CFLocaleRef locale);
