#include "scripts/channels/ResourceChunks.h"

#include <cstring>

#include "core/resources/KVResourceFile.h"
#include "platform/core/MacMemory.h"

namespace {

// Only a file that is open already: a closed one would be reopened read only.
TKVResourceFile* open_file(short file) {
    if (file < 0 || size_t(file) >= TKVResourceFile::sOpenedFiles.size()) return nullptr;
    return TKVResourceFile::sOpenedFiles[size_t(file)]->CheckFile();
}

}  // namespace

bool add_stream_chunk(short file, OSType type, short id, const void* bytes, SInt32 size) {
    TKVResourceFile* rf = open_file(file);
    if (!rf || size < 0) return false;
    TKVResource* existing = nullptr;
    if (rf->GetOneResource(type, id, &existing, false) == kKVNoErr) {
        existing->ReleaseResource();
        return false;
    }
    auto* r = new TKVResource(nullptr, UInt32(size), id, type, TKVString255(""));
    if (size) std::memcpy(r->GetData(), bytes, size_t(size));
    const KVErr err = rf->AddResource(r);
    r->ReleaseResource();
    return err == kKVNoErr && rf->UpdateResFile(nullptr) == kKVNoErr;
}

Handle load_stream_chunk(short file, OSType type, short id, unsigned char* name) {
    TKVResourceFile* rf = open_file(file);
    TKVResource* r = nullptr;
    if (!rf || rf->GetOneResource(type, id, &r, true) != kKVNoErr || !r) return nullptr;
    Handle h = NewHandle(Size(r->GetSize()));
    if (h && r->GetSize()) std::memcpy(*h, r->GetData(), r->GetSize());
    if (h && name) {
        const TKVString255& n = r->GetName();
        const size_t length = n.ByteLength() > 255 ? 255 : n.ByteLength();
        name[0] = UInt8(length);
        std::memcpy(name + 1, n.StrGet(), length);
    }
    r->ReleaseResource();
    return h;
}

bool stream_chunk_exists(short file, OSType type, short id) {
    TKVResourceFile* rf = open_file(file);
    TKVResource* r = nullptr;
    if (!rf || rf->GetOneResource(type, id, &r, false) != kKVNoErr || !r) return false;
    r->ReleaseResource();
    return true;
}

short highest_stream_chunk_id(short file, OSType type) {
    TKVResourceFile* rf = open_file(file);
    short highest = -32768;
    if (!rf) return highest;
    const long count = rf->CountResources(type);
    for (long i = 1; i <= count; ++i) {
        TKVResource* r = nullptr;
        if (rf->GetIndResource(type, i, &r, false) != kKVNoErr || !r) continue;
        if (r->GetID() > highest) highest = short(r->GetID());
        r->ReleaseResource();
    }
    return highest;
}
