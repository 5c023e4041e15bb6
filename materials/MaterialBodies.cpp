#include "materials/MaterialBodies.h"

#include <algorithm>
#include <new>

#include "platform/resources/EndianFlippers.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {
constexpr SInt32 kPiece = 32000;
}

void put_material_body(session_channel* channel, short token, ConstStr255Param library,
                       ConstStr255Param name, const std::vector<UInt8>& data) {
    const token_writer w{channel};
    const short names = short(padded_name_size(library) + padded_name_size(name));
    w.header(token, 10 + names + SInt32(data.size()));
    w.s16(names);
    w.pstring(library);
    w.pstring(name);
    for (size_t at = 0; at < data.size(); at += kPiece)
        w.put(data.data() + at, short(std::min<size_t>(kPiece, data.size() - at)), kElementBytes);
}

bool read_material_names(session_channel* c, SInt32& left, Str255 library, Str255 name) {
    for (unsigned char* s : {library, name}) {
        // The length byte is trusted only as far as the token reaches.
        if (session_get_pstring2(c, s)) return false;
        left -= padded_name_size(s);
        if (left < 0) return false;
    }
    return true;
}

bool read_material_body(session_channel* c, const token_header* h, OSType type, Str255 library, Str255 name,
                        std::vector<UInt8>& data, void (*no_memory)()) {
    if (!c || !h || !token_has_data(h, 6)) return false;
    SInt16 names = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&names), 2, kElementShorts)) return false;
    SInt32 left = h->length - 10;
    if (names < 4 || names > left) return false;
    SInt32 after = names;
    if (!read_material_names(c, after, library, name) || after != 0) return false;
    left -= names;
    if (left < 0 || left > kLargestMaterialBody) return false;
    try {
        data.resize(size_t(left));
    } catch (const std::bad_alloc&) {
        if (no_memory) no_memory();
        return false;
    }
    for (SInt32 at = 0; at < left; at += kPiece)
        if (session_get_bytes(c, reinterpret_cast<char*>(data.data() + at), short(std::min(kPiece, left - at)), kElementBytes))
            return false;
    CoreEndianFlipData(kCoreEndianResourceManagerDomain, type, 0, data.data(), UInt32(data.size()), false);
    return true;
}
