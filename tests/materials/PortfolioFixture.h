// Library containers for the tests: made in a temporary folder, read back as bytes, and laid out
// by hand from the file's tables to compare with what the operations wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "materials/LibraryKinds.h"
#include "materials/PortfolioFile.h"
#include "tests/support/platform/TempFolder.h"

using Bytes = std::vector<UInt8>;

// Writes the low size bytes of v, highest first: 0x0102 with size 2 shifts by 8 and then by 0,
// giving 01 02. The range is not checked, so the bytes must already be there.
inline void PutBE(Bytes& b, size_t at, UInt32 v, int size = 4) {
    for (int i = 0; i < size; ++i) b[at + size_t(i)] = UInt8(v >> (8 * (size - 1 - i)));
}

// A file of tiles, written field by field as the tables give them.
struct HandLaidFile {
    Bytes bytes;
    // The image starts as zeros, so a field that is not set is compared as zero rather than
    // ignored.
    explicit HandLaidFile(int tiles) : bytes(size_t(tiles) * kPortTileSize, 0) {}
    // Nine fields of four bytes each, from 0 to 35. A list end of -1 is written as FFFFFFFF
    // through the cast.
    void Header(OSType type, SInt32 first_free_tile, SInt32 free_tiles, SInt32 first_attr_tile,
                attr_pointer first_free, SInt32 free_records, SInt32 items, SInt32 tiles) {
        PutBE(bytes, 0, type);
        PutBE(bytes, 4, UInt32(first_free_tile));
        PutBE(bytes, 8, UInt32(free_tiles));
        PutBE(bytes, 12, UInt32(first_attr_tile));
        PutBE(bytes, 16, UInt32(first_free.tile));
        PutBE(bytes, 20, first_free.offset);
        PutBE(bytes, 24, UInt32(free_records));
        PutBE(bytes, 28, UInt32(items));
        PutBE(bytes, 32, UInt32(tiles));
    }
    // The tile number is widened before the multiplication, so the position is computed in size_t.
    size_t At(SInt32 tile, UInt32 offset) const { return size_t(tile) * kPortTileSize + offset; }
    // The length must include the 16-byte header. Bytes 8 to 15 of the header are not written and
    // stay as they are.
    void Record(SInt32 tile, UInt32 offset, UInt32 length, OSType type) {
        PutBE(bytes, At(tile, offset), length);
        PutBE(bytes, At(tile, offset) + 4, type);
    }
    // The link to the next free record sits right after the header, where a live record has its
    // body.
    void Free(SInt32 tile, UInt32 offset, UInt32 length, attr_pointer next) {
        Record(tile, offset, length, kRecordFree);
        PutBE(bytes, At(tile, offset) + 16, UInt32(next.tile));
        PutBE(bytes, At(tile, offset) + 20, next.offset);
    }
    // The run is given in tiles but stored in bytes.
    void AttrTile(SInt32 tile, SInt32 next, SInt32 run) {
        PutBE(bytes, At(tile, 0), UInt32(next));
        PutBE(bytes, At(tile, 4), UInt32(run) * kPortTileSize);
    }
    void FreeTile(SInt32 tile, SInt32 next) { PutBE(bytes, At(tile, 0), UInt32(next)); }
};

class PortfolioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback captures nothing, so it records into a static list instead of a member.
        // That list outlives each test and is therefore cleared in SetUp.
        services.stop_alert = [](short alert) {
            alerts().push_back(alert);
            return short(1);
        };
        install_library_services(&services);
        alerts().clear();
    }
    void TearDown() override {
        // Ports a test left open, for example after a failed assertion, are closed while the
        // services are still installed. The services go last, as the pointer handed over is to a
        // member of this fixture.
        for (portfolio_port* p : ports) close_port_file(p);
        install_library_services(nullptr);
    }
    static std::vector<short>& alerts() {
        static std::vector<short> a;
        return a;
    }
    std::string Path(const std::string& name) const { return std::string(tmp.path()) + "/" + name; }
    // Only a port that really opened is remembered; a null result goes back to the caller to
    // check.
    portfolio_port* Open(const std::string& path) {
        portfolio_port* p = open_port_file(path);
        if (p) ports.push_back(p);
        return p;
    }
    // The port leaves the list before it is closed, so TearDown cannot close it twice, and the
    // caller's own pointer is set to null. Other copies of the pointer are no longer valid.
    void Close(portfolio_port*& p) {
        for (auto it = ports.begin(); it != ports.end(); ++it)
            if (*it == p) {
                ports.erase(it);
                break;
            }
        close_port_file(p);
        p = nullptr;
    }
    portfolio_port* Fresh(const std::string& name, OSType type) {
        const std::string path = Path(name);
        EXPECT_TRUE(create_port_file(path, type));
        return Open(path);
    }
    // The stream iterators take raw bytes without skipping white space. A file that cannot be
    // opened reads as empty.
    static Bytes Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Truncating matters when the new content is shorter than the old, as for a file cut short.
    static void Write(const std::string& path, const Bytes& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // Every record that is not free space, in traversal order.
    static std::vector<std::pair<OSType, attr_pointer>> Records(portfolio_port* port) {
        std::vector<std::pair<OSType, attr_pointer>> out;
        start_attr_traversal(port);
        OSType type = 0;
        attr_pointer at;
        // Each step hands over a new Handle, which is disposed of here because only the type and
        // the address are kept.
        while (Handle h = next_general_attr(port, &type, &at)) {
            out.push_back({type, at});
            DisposeHandle(h);
        }
        return out;
    }

    TestTempFolder tmp;
    LibraryServices services;
    std::vector<portfolio_port*> ports;
};
