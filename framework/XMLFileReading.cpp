#include "framework/XMLFileReading.h"

#include <expat.h>

#include "core/KVStringUTF8.h"
#include "core/files/KVFile.h"

void get_XML_buffer(XML_ParserStruct* parser, TKVFile* file, void* buffer, unsigned long length,
                    unsigned long& position, unsigned long& read_length, unsigned long size) {
    read_length = 0;
    if (!file || position >= size) return;
    const unsigned long count = size - position < length ? size - position : length;
    if (!buffer) buffer = XML_GetBuffer(parser, int(count));
    if (!buffer) return;
    if (file->Seek((long long)position, IKVFile::kSeekFromStart) != kKVNoErr) return;
    unsigned long done = 0;
    file->Read(buffer, count, &done);
    if (done > count) done = count;
    position += done;
    read_length = done;
}

namespace {

constexpr unsigned long kXMLBlockSize = 8192;
LocalizedResourceLookup g_resource_lookup = nullptr;

}  // namespace

bool read_XML_file(XML_ParserStruct* parser, const TKVStringUTF8& path) {
    if (!parser) return false;
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    if (file->SetWithFullPathName(path, false) != kKVNoErr || !file->Exists() ||
        file->IsDirectory())
        return false;
    file->SetPermissions(IKVFile::kFilePermRead);
    if (file->Open() != kKVNoErr) return false;
    unsigned long size = 0;
    if (file->GetSize(size) != kKVNoErr) {
        file->Close();
        return false;
    }
    unsigned long position = 0;
    bool parsed = true;
    for (;;) {
        const unsigned long before = position;
        unsigned long count = 0;
        get_XML_buffer(parser, file, nullptr, kXMLBlockSize, position, count, size);
        // A read that delivers nothing before the end would never reach it.
        const bool final = position >= size || position == before;
        if (XML_ParseBuffer(parser, int(count), final) == XML_STATUS_ERROR) {
            parsed = false;
            break;
        }
        if (final) break;
    }
    file->Close();
    return parsed;
}

void install_localized_resource_lookup(LocalizedResourceLookup lookup) { g_resource_lookup = lookup; }

bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    return g_resource_lookup && g_resource_lookup(name, path);
}
