// What the layered '8BPS' writer, its length store and its reader share: big-endian fields,
// the PackBits row coder and a bounded decoder, the blend-mode keys of the composite methods,
// the UTF-16 layer names and the conversion of path points to and from the file's fractions of
// the document's size.
#pragma once

#include <cstddef>
#include <string>

#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"

namespace psd {

constexpr UInt32 kSignature = FOUR_CHAR_CODE("8BPS");
constexpr UInt32 kResourceSignature = FOUR_CHAR_CODE("8BIM");
constexpr size_t kHeaderBytes = 26;

// Image resource ids.
constexpr UInt16 kResolutionResource = 1005, kChannelNamesResource = 1006,
                 kDisplayInfoResource = 1007, kGuidesResource = 1032, kEndScanResource = 1036,
                 kProfileResource = 1039, kFirstPathResource = 2000, kLastPathWritten = 2997,
                 kLastPathRead = 2998;
// Paths written at most (ids 2000 to 2997).
constexpr int kMostPaths = 998;

// Layer record flags written.
constexpr UInt8 kLayerFlags = 0x28, kBackgroundFlags = 0x29, kGroupFlags = 0x38, kHiddenFlag = 0x02;
// Section divider types of 'lsct'.
constexpr UInt32 kGroupOpen = 1, kGroupClosed = 2, kGroupEnd = 3;

// The header as the program writes and reads it.
struct Header {
    UInt32 signature = kSignature;
    UInt16 version = 1;
    UInt16 channels = 3;
    UInt32 rows = 0, columns = 0;
    UInt16 depth = 8, mode = 3;
};
void put_header(UInt8* out, const Header& h);
Header get_header(const UInt8* in);

// One path point: vertical and horizontal 8.24 fractions of the document's height and width.
struct RUDPoint {
    SInt32 v = 0, h = 0;
};

// PackBits code of count bytes into destination (room for 3 bytes for every 2 plus 1); false
// without touching the length when a pointer is null.
bool CompressRLE(const UInt8* source, UInt8* destination, long count, long* length);
// Room a coded row of count bytes may take.
inline size_t packbits_room(size_t count) { return count + (count + 1) / 2 + 2; }
// Decodes PackBits from source (source_bytes of it) into exactly want bytes of destination;
// false when the code runs out first or a packet would run past the row. Never writes past
// destination + want nor reads past source + source_bytes.
bool unpack_bits(const UInt8* source, size_t source_bytes, UInt8* destination, size_t want);

// The blend key written for a composite method; 0 for methods the file has no key for.
UInt32 blend_key_of(short composite_method, bool wet_paint);
// The composite method a key reads as, or fallback for a key the program does not know.
short composite_method_of(UInt32 key, short fallback);

// The name's UTF-16 units (at most 32), units[0] the count; false (count 0) when the name
// cannot be converted or gives no unit.
bool PSD_MultiByteToWideChar(const unsigned char* pascal_name, UInt16* units);
short PSD_GetNumWideChar(const unsigned char* pascal_name);
// A layer name as the record's Pascal string: its UTF-8 bytes, cut on a character boundary to
// at most 255.
void pascal_name_of(const std::string& name, unsigned char* pascal_name);
// The record's Pascal bytes as UTF-8 (bytes that are no UTF-8 are taken as Latin-1).
std::string name_of_pascal(const unsigned char* text, size_t length);

UInt32 short_vector_sum(const UInt16* values, long count);

// Path points: which 0 the anchor, 1 the control point leaving it, 2 the one arriving at the
// next anchor.
void lumivar_to_ps(const cpt& point, RUDPoint& out, short which, long height, long width);
void lumivar_to_ps2(const SInt32* point, RUDPoint& out, long height, long width);
void ps_to_lumivar(const RUDPoint& point, cpt& out, short which, long height, long width);

}  // namespace psd
