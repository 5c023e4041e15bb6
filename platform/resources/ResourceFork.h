// The classic resource-fork layout, big-endian, kept in an ordinary data file: a 256-byte
// header, the data area (one 4-byte length and its bytes per resource) and the map (map header,
// type list, reference lists, names).
//
// The reader takes nothing on trust: every offset, count and length is checked against the map
// and the file before it is used, and a file that breaks the layout is refused with mapReadErr.
// The writer checks the layout's limits before a byte is written and refuses with dskFulErr a
// file that would exceed them.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

constexpr UInt32 kResHeaderSize = 256;
constexpr UInt32 kResMapHeaderSize = 28;
constexpr UInt32 kResTypeEntrySize = 8;
constexpr UInt32 kResRefEntrySize = 12;
// Offsets inside the map are signed 16-bit.
constexpr UInt32 kResMaxMapOffset = 0x7FFF;
// Data offsets are 24-bit; the all-ones value marks a resource with no data written yet.
constexpr UInt32 kResNoData = 0xFFFFFF;
constexpr UInt32 kResMaxDataOffset = kResNoData - 1;
// An empty file: header, map header and the type count -1.
constexpr UInt32 kResEmptyFileSize = kResHeaderSize + kResMapHeaderSize + 2;

enum : UInt8 {
    resSysHeap = 0x40,
    resPurgeable = 0x20,
    resLocked = 0x10,
    resProtected = 0x08,
    resPreload = 0x04,
    resChanged = 0x02,
};

struct ResForkHeader {
    UInt32 dataOffset;
    UInt32 mapOffset;
    UInt32 dataLength;
    UInt32 mapLength;
};

struct ResForkReference {
    SInt16 id = 0;
    UInt8 attributes = 0;
    UInt32 dataOffset = kResNoData;  // from the start of the data area
    UInt32 dataLength = 0;           // the stored entry's length, checked against the data area
    Str255 name = {0};               // Pascal string
    bool hasName = false;
    void* object = nullptr;  // for the map's owner: the loaded resource, never read or written
};

struct ResForkType {
    ResType type = 0;
    std::vector<ResForkReference> refs;
};

struct ResForkMap {
    UInt32 link = 0;
    UInt16 fileNumber = 0;
    UInt16 attributes = 0;
    std::vector<ResForkType> types;
};

// Reads count bytes at an offset of the file (eofErr when fewer are there).
typedef std::function<OSErr(UInt64 offset, UInt32 count, void* buffer)> ResForkReader;

// Reads and checks the header, the map and the length of every data entry. fileSize is the
// length of the whole file. The reader's errors pass through; a broken layout is mapReadErr.
OSErr ResForkReadMap(const ResForkReader& read, UInt64 fileSize, ResForkHeader& header,
                     ResForkMap& map);
// The same of a whole file held in memory, read in place: the same header and map, and the
// same error for the same bytes.
OSErr ResForkReadMapInMemory(const UInt8* file, UInt64 fileSize, ResForkHeader& header,
                             ResForkMap& map);

// Whether an entry of length bytes at offset lies inside a data area of dataLength bytes.
bool ResForkEntryFits(UInt32 dataLength, UInt32 offset, UInt64 length);

// Plans a rewrite with the data entries back to back after the header, in map order, sizes[i]
// being the i-th resource's data size: fills the header and each resource's new data offset.
// dskFulErr when the result would break the layout's limits.
OSErr ResForkPlan(const ResForkMap& map, const std::vector<UInt32>& sizes, ResForkHeader& header,
                  std::vector<UInt32>& offsets);
void ResForkBuildHeader(const ResForkHeader& header, UInt8 out[kResHeaderSize]);
// The map bytes of a plan: written references lose their changed bit.
void ResForkBuildMap(const ResForkMap& map, const ResForkHeader& header,
                     const std::vector<UInt32>& offsets, std::vector<UInt8>& out);
// The 286 bytes of an empty resource file.
std::vector<UInt8> ResForkEmptyFile();
// A whole file in memory: data[i] is the i-th resource's data in map order. The map's
// references get their new offsets and lengths and lose their changed bit.
OSErr ResForkBuildFile(ResForkMap& map, const std::vector<std::vector<UInt8>>& data,
                       ResForkHeader& header, std::vector<UInt8>& out);

// Resource files live in data files: this creates a file holding an empty resource map, with
// the type and creator. dupFNErr, and nothing written, when the file exists.
OSErr FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag);
// The same for a Unicode name in a folder; the fork name is ignored (resources live in the data
// file). The catalog information is set as FSCreateFileUnicode sets it.
OSErr FSCreateResourceFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                           FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                           UniCharCount forkNameLength, const UniChar* forkName, FSRef* newRef,
                           FSSpec* newSpec);
