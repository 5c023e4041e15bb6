/*
 * Reads a file in bounded blocks for an expat parser, with the position kept by the caller, and
 * passes resource names to an installed lookup.
 */
#include "framework/XMLFileReading.h"

#include <expat.h>

#include "core/KVStringUTF8.h"
#include "core/files/KVFile.h"

void get_XML_buffer(XML_ParserStruct* parser, TKVFile* file, void* buffer, unsigned long length,
                    unsigned long& position, unsigned long& read_length, unsigned long size) {
    read_length = 0;
    if (!file || position >= size) return;
    // The last block is cut to what remains: with size 100, position 90 and length 64, count is
    // 10.
    const unsigned long count = size - position < length ? size - position : length;
    if (!buffer) buffer = XML_GetBuffer(parser, int(count));
    if (!buffer) return;
    // A failed seek leaves position unchanged and read_length 0, so only position tells it from
    // the end.
    if (file->Seek((long long)position, IKVFile::kSeekFromStart) != kKVNoErr) return;
    unsigned long done = 0;
    file->Read(buffer, count, &done);
    if (done > count) done = count;
    position += done;
    read_length = done;
}

namespace {

LocalizedResourceLookup g_resource_lookup = nullptr;

}  // namespace

void install_localized_resource_lookup(LocalizedResourceLookup lookup) { g_resource_lookup = lookup; }

bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    return g_resource_lookup && g_resource_lookup(name, path);
}
