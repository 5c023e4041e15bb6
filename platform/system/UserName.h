// The user's name (Carbon Core).
#pragma once

#include "platform/cf/CFString.h"

// The full name from the user database, or the login name (always for useShortName);
// null when neither is known. The caller releases it.
CFStringRef CSCopyUserName(Boolean useShortName);
