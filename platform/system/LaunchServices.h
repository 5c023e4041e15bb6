// Opening documents and URLs in the user's chosen programs (Launch Services), through the
// desktop's own URL handling: no command line is built from the URL.
#pragma once

#include "platform/cf/CFURL.h"

constexpr OSStatus kLSApplicationNotFoundErr = -10814;
constexpr OSStatus kLSLaunchInProgressErr = -10818;

// noErr when the desktop took the URL; kLSApplicationNotFoundErr when nothing opens it or
// no application object runs.
OSStatus LSOpenCFURLRef(CFURLRef url, CFURLRef* launchedURL);
