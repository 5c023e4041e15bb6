/*
 * Checks that an installed flipper converts its resource type on writing and again on loading, and
 * leaves other types alone. One file is written with the flipper, read without it to see the
 * stored bytes, then read with it. Flippers are global, so the test clears them at both ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/MacMemory.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

namespace {
int calls = 0;
// Swapping two bytes undoes itself, so the same code serves both directions and the Boolean is
// ignored. Data under two bytes is counted but left alone.
OSStatus SwapFirstWord(OSType, OSType, SInt16, void* data, UInt32 size, Boolean, void*) {
    ++calls;
    auto* b = static_cast<UInt8*>(data);
    if (size >= 2) std::swap(b[0], b[1]);
    return 0;
}
}  // namespace

TEST(EndianFlippers, RegisteredTypesAreConvertedOnLoadingAndWriting) {
    CoreEndianRemoveAllFlippers();
    CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, 'TFLP', SwapFirstWord, nullptr);
    TestTempFolder folder;
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.path().c_str());
    // The literal is split because the hex escape would otherwise swallow the f as another digit.
    std::memcpy(spec.name, "\x06" "f.rsrc", 7);
    ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    ResFileRefNum f = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_NE(f, kResFileNotOpened);
    Handle h = NewHandle(2);
    const UInt16 native = 0x0102;
    std::memcpy(*h, &native, 2);
    AddResource(h, 'TFLP', 1, reinterpret_cast<const unsigned char*>("\0"));
    Handle other = NewHandle(2);
    std::memcpy(*other, &native, 2);
    AddResource(other, 'TNOT', 1, reinterpret_cast<const unsigned char*>("\0"));
    // Reset so that only the conversions made by closing the file are counted.
    calls = 0;
    CloseResFile(f);
    EXPECT_EQ(calls, 1);  // only the registered type, once on writing
    // Stored in the other order: read without the flipper, the bytes come back exchanged.
    CoreEndianRemoveAllFlippers();
    f = FSpOpenResFile(&spec, fsRdPerm);
    UInt16 raw;
    std::memcpy(&raw, *Get1Resource('TFLP', 1), 2);
    EXPECT_EQ(raw, 0x0201);
    CloseResFile(f);
    CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, 'TFLP', SwapFirstWord, nullptr);

    f = FSpOpenResFile(&spec, fsRdPerm);
    Handle back = Get1Resource('TFLP', 1);
    ASSERT_NE(back, nullptr);
    UInt16 v;
    std::memcpy(&v, *back, 2);
    EXPECT_EQ(v, native);
    std::memcpy(&v, *Get1Resource('TNOT', 1), 2);
    EXPECT_EQ(v, native);
    // One call from writing and one from this load; the read without a flipper and the TNOT
    // resource add none.
    EXPECT_EQ(calls, 2);
    CloseResFile(f);
    CoreEndianRemoveAllFlippers();
}
