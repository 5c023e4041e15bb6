// Hostile native-file blocks: the block reader must refuse or decode every input without
// touching memory outside its buffers, and must end every resource search. The lines of the
// first chunk it decodes, written again as a block, must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/native/RiffCodec.h"
#include "platform/core/MacMemory.h"

namespace {

std::stringstream stream_of(const void* data, size_t size) {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    s.write(static_cast<const char*>(data), std::streamsize(size));
    s.seekg(0);
    return s;
}

bool four_bytes(short format) { return format == 0 || format == 5 || format == 7 || format == 9; }

// Writes the lines as one chunk of a coded block (the dictionary from their own statistics)
// and reads them back.
void rewrite_and_compare(short width, short format, const std::vector<std::vector<UInt8>>& lines) {
    if (format == 0 || lines.empty()) return;  // grey is delivered inverted, not as written
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    const short rows = short(lines.size());
    RIFF_IO_Block* b = ro_open(out, rows, width, format, 0, false, -1);
    if (!b) return;
    b->header.levels = kRiffLevels;
    b->header.rows = rows;
    b->header.width = width;
    b->header.format = format;
    b->header.flags = kRiffNoValueTable;
    ro_write_header(b);
    long counts[256] = {};
    for (const auto& l : lines) ro_compute(b, l.data(), counts);
    // Raw blocks carry a dictionary too, so that reading them needs no built-in one.
    ro_write_dictionary(b, counts);
    ro_chunk(b, format, 0);
    for (const auto& l : lines) ro_scan(b, l.data());
    ro_close(b, true);
    if (!out.good()) std::abort();
    out.seekg(0);
    RIFF_IO_Block* r = ri_open(out, 256, 0);
    if (!r || !ri_chunk(r, 0)) std::abort();
    std::vector<UInt8> got(lines[0].size());
    for (const auto& l : lines)
        if (ri_scan(r, got.data()) != kRiffScanDone || got != l) std::abort();
    ri_close(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = riff_init();
    if (!ready) return 0;
    auto in = stream_of(data, size);
    RIFF_IO_Block* b = ri_open(in, 256, 0);
    if (!b) return 0;
    const short width = b->width;
    std::vector<std::vector<UInt8>> first;
    short first_format = -1;
    for (short index = 0; index < 12; ++index) {
        if (!ri_chunk(b, index)) continue;
        const short format = b->format;
        std::vector<UInt8> line(four_bytes(format) ? 4 * size_t(width) : size_t(width));
        std::vector<std::vector<UInt8>> lines;
        short r;
        while ((r = ri_scan(b, line.data())) == kRiffScanDone)
            if (lines.size() < 64) lines.push_back(line);
        if (first_format < 0 && r == kRiffScanAllRowsRead && !lines.empty() &&
            lines.size() == size_t(b->rows)) {
            first = lines;
            first_format = format;
        }
    }
    unsigned char name[256];
    long position = 0;
    for (OSType type : {OSType('TEXT'), OSType('RETP'), OSType('NOTE')})
        for (short id = 0; id < 3; ++id)
            if (Handle h = ri_GetResource(b, type, id, name, &position)) DisposeHandle(h);
    ri_close(b);
    if (first_format >= 0 && width > 0) rewrite_and_compare(width, first_format, first);
    return 0;
}
