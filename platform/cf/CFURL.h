// CoreFoundation URLs: absolute URLs made from their text.
#pragma once

#include "platform/cf/CFString.h"

typedef const struct __CFURL* CFURLRef;

// Null unless the text is an absolute URL (a scheme, then only characters a URL may hold
// and well-formed percent escapes). A base URL is not supported and must be null.
CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef baseURL);
// Not retained.
CFStringRef CFURLGetString(CFURLRef url);
