/*
 * Keeps one process-wide table of byte-order conversions, keyed by domain and type; installing
 * sets or erases an entry, and flipping data runs the matching procedure on the caller's buffer.
 */
#include "platform/resources/EndianFlippers.h"

#include <map>
#include <utility>

#include "platform/core/MacErrors.h"

namespace {
std::map<std::pair<OSType, OSType>, std::pair<CoreEndianFlipProc, void*>>& flippers() {
    static std::map<std::pair<OSType, OSType>, std::pair<CoreEndianFlipProc, void*>> table;
    return table;
}
}  // namespace

OSStatus CoreEndianInstallFlipper(OSType dataDomain, OSType dataType, CoreEndianFlipProc proc,
                                  void* refcon) {
    if (proc)
        flippers()[{dataDomain, dataType}] = {proc, refcon};
    else
        flippers().erase({dataDomain, dataType});
    return noErr;
}

OSStatus CoreEndianFlipData(OSType dataDomain, OSType dataType, SInt16 id, void* data,
                            UInt32 dataSize, Boolean currentlyNative) {
    auto it = flippers().find({dataDomain, dataType});
    // A type without a registration is no error, its bytes just stay as they are; null or empty
    // data never reaches a procedure.
    if (it == flippers().end() || !data || dataSize == 0) return noErr;
    return it->second.first(dataDomain, dataType, id, data, dataSize, currentlyNative,
                            it->second.second);
}

void CoreEndianRemoveAllFlippers() { flippers().clear(); }
