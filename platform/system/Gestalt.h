// Gestalt: answers about the machine and system for the selectors callers ask.
#pragma once

#include "platform/core/MacTypes.h"

constexpr OSType gestaltPhysicalRAMSize = FOUR_CHAR_CODE("ram ");
constexpr OSType gestaltLogicalRAMSize = FOUR_CHAR_CODE("lram");
constexpr OSType gestaltFSAttr = FOUR_CHAR_CODE("fs  ");
constexpr OSType gestaltSystemVersion = FOUR_CHAR_CODE("sysv");

// Bit of the 'fs  ' answer that says the extended (64-bit) volume calls are available.
constexpr int gestaltFSSupportsHFSPlusVols = 9;

// The system version reported: 10.5.8 in the toolbox's BCD form.
constexpr long kGestaltSystemVersionValue = 0x1058;

// long is 64 bits here, so the physical memory size of a large machine is reported in full.
OSErr Gestalt(OSType selector, long* response);
// Makes Gestalt report that much physical memory; a negative size reports the machine's own.
void SetGestaltPhysicalMemorySize(long bytes);
// Makes Gestalt report that system version (BCD, 0x1049 for 10.4.9); a negative one reports
// kGestaltSystemVersionValue.
void SetGestaltSystemVersion(long version);

// Whether an interface file's "os" value names this system: "mac" always, "mac-leopard" from
// 10.5 on, nothing else.
bool InterfaceOSMatches(const char* os);
