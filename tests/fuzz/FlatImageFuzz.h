// Hostile Targa, PCX and BMP files through a format's reader and size reader: a file is read
// into a document of the size its size reader gives, or refused, without touching memory
// outside what the reader owns, and nothing of a refused file stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/support/platform/MemoryTesting.h"

using FlatReader = canvas* (*)(std::istream&, const TKVStringUTF8&, bool, bool);

inline bool flat_fuzz_set_up() {
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager* pool = ITileManager::instance();
    if (!pool->init_tiles()) return false;
    pool->SetPhysicalMemoryUsage(20);
    static DocumentServices s{};
    install_selection_document_services(s);
    install_document_services(&s);
    return true;
}

// most_pixels, when not 0, leaves out files whose size claims more: a format that fills the
// rest of a cut-short picture takes a few bytes claiming the largest one to a quarter of a
// billion pixels, right but slower than the fuzzer's timeout (the unit tests hold such claims).
// read_size is a format's size probe, with or without its too-large output.
template <class SizeReader>
inline int fuzz_flat_file(const uint8_t* data, size_t size, FlatReader read, SizeReader read_size,
                          long most_pixels = 0) {
    static const bool ready = flat_fuzz_set_up();
    if (!ready || size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    short height = 0, width = 0;
    std::istringstream probe(bytes);
    if constexpr (std::is_invocable_v<SizeReader, std::istream&, short*, short*>)
        read_size(probe, &height, &width);
    else
        read_size(probe, &height, &width, nullptr);
    if (most_pixels > 0 && long(height) * long(width) > most_pixels) return 0;
    std::istringstream in(bytes);
    canvas* doc = read(in, TKVStringUTF8("input"), false, (data[0] & 1) != 0);
    if (doc) {
        if (doc->height != height || doc->width != width || doc->height < 1 || doc->width < 1)
            std::abort();
        dispose_picture(doc);
    }
    canvas::main_buffer = nullptr;
    return 0;
}
