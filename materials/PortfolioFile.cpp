/*
 * Keeps a portfolio of named items in a file cut into equal tiles, where some tiles hold
 * variable-length attribute records and others hold pixels. Two lists thread through the file, one
 * of free tiles and one of free records, with their heads and counts in the header that the port
 * holds in memory. Readers check positions and convert from big-endian to host order, and a
 * structural mismatch sets the port's damaged flag, which stops further writes. Callers open a
 * port, which reads and checks the header and lists, then traverse, look up, add or delete, and
 * finally close it.
 */
#include "materials/PortfolioFile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "fileio/documents/PathNames.h"
#include "materials/LibraryKinds.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/ui/Dialogs.h"

namespace {

// Most significant byte first whatever the host's order: 0x0102 is stored as 01 02.
void put16(UInt8* p, UInt16 v) {
    p[0] = UInt8(v >> 8);
    p[1] = UInt8(v);
}
void put32(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}
// The casts come before the shifts so that a first byte of 0x80 or more does not shift into the
// sign bit of an int.
UInt32 get32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

// Converts count bytes of 32-bit words in place; both directions are the same exchange.
void swap_words(UInt8* p, UInt32 bytes) {
    // A remainder shorter than a word is left alone: with bytes = 10, the words at 0 and 4 are
    // converted and the last two bytes stay as they are.
    for (UInt32 i = 0; i + 4 <= bytes; i += 4) {
        UInt32 host;
        std::memcpy(&host, p + i, 4);
        // Storing a host word big-endian reverses it on a little-endian host and changes nothing
        // on a big-endian one, so a second pass restores the first.
        put32(p + i, host);
    }
}
void swap16_at(UInt8* p) {
    UInt16 host;
    std::memcpy(&host, p, 2);
    put16(p, host);
}

// Widened before the multiplication, since a byte offset in a large file does not fit 32 bits.
SInt64 tile_start(SInt32 tile) { return SInt64(tile) * SInt64(kPortTileSize); }
// The range comes from the header in memory, not from the fork's length, so header.tiles has to be
// raised before anything is written to a new tile. Tile 0 passes; callers that need a data or list
// tile exclude it themselves. The port must not be null.
bool tile_in_file(const portfolio_port* port, SInt32 tile) {
    return tile >= 0 && tile < port->header.tiles;
}
// Tile 0 begins with the portfolio header and the other attribute tiles with their own smaller
// header, so the first record sits at a different offset.
UInt32 records_start(SInt32 tile) { return tile == 0 ? kPortHeaderSize : kAttrTileHeaderSize; }

// The flag is sticky: nothing here clears it, and port_writable refuses the port from then on.
// Reading goes on working.
void mark_damaged(portfolio_port* port) {
    if (port) port->damaged = true;
}

// A short read counts as a failure, so callers never decode a partly filled buffer. The damaged
// flag is not consulted, which lets the checks and the lookups run on a damaged port.
bool read_at(portfolio_port* port, SInt64 offset, UInt32 count, void* buffer) {
    if (!port || !port->open || offset < 0) return false;
    UInt32 actual = 0;
    return FSReadFork(port->fork, fsFromStart, offset, count, buffer, &actual) == noErr &&
           actual == count;
}
// Goes through port_writable, so once a port is marked damaged every later write in a running
// operation fails as well.
bool write_at(portfolio_port* port, SInt64 offset, UInt32 count, const void* buffer) {
    if (!port_writable(port) || offset < 0) return false;
    UInt32 actual = 0;
    return FSWriteFork(port->fork, fsFromStart, offset, count, buffer, &actual) == noErr &&
           actual == count;
}

// A record header that lies inside its tile and holds at least itself.
bool header_fits(SInt32 tile, UInt32 offset, const attr_header& h) {
    // The offset is bounded first, so that the unsigned subtraction in the length test cannot
    // wrap.
    return offset >= records_start(tile) && offset <= kPortTileSize - kAttrHeaderSize &&
           h.length >= kAttrHeaderSize && h.length <= kPortTileSize - offset;
}

// Roles recorded by tile_roles; 0 stands for a tile that neither list claims, which is what an
// item's pixel tile must be.
constexpr UInt8 kTileFree = 1, kTileAttributes = 2;

// Eight bytes, tile then offset. The tile goes through UInt32 and back, so a negative one survives
// the round trip.
void encode_pointer(UInt8* p, attr_pointer a) {
    put32(p, UInt32(a.tile));
    put32(p + 4, a.offset);
}
attr_pointer decode_pointer(const UInt8* p) { return attr_pointer{SInt32(get32(p)), get32(p + 4)}; }

// Sets the length to exactly that many tiles, so it cuts the file as well as growing it;
// extend_portfolio uses it both ways.
bool set_file_length(portfolio_port* port, SInt32 tiles) {
    if (!port_writable(port)) return false;
    return FSSetForkSize(port->fork, fsFromStart, tile_start(tiles)) == noErr;
}
void flush_port(portfolio_port* port) {
    if (port && port->open && !port->read_only) FSFlushFork(port->fork);
}

// The record header at a pointer, checked; false (the port marked) when it does not fit.
bool checked_header(portfolio_port* port, attr_pointer where, attr_header& h) {
    if (!tile_in_file(port, where.tile) || !read_attr_header(port, where.tile, where.offset, h) ||
        !header_fits(where.tile, where.offset, h)) {
        mark_damaged(port);
        return false;
    }
    return true;
}

// What each tile is (kTileFree, kTileAttributes, else 0), from the free list and the attribute
// chain, each walked at most once around the file; the free records' places when asked. False
// (the port marked) when either list leaves the file, loops, or a record does not fit.
bool tile_roles(portfolio_port* port, std::vector<UInt8>& seen, std::set<std::pair<SInt32, UInt32>>* free_places) {
    const portfolio_header& h = port->header;
    SInt64 size = 0;
    // The tile count is held against the real fork length before it sizes the vector, so a wild
    // header cannot ask for a huge allocation. At least one tile is never free, because tile 0
    // holds the header.
    const bool sane = FSGetForkSize(port->fork, &size) == noErr && h.tiles >= 1 &&
                      h.tiles <= size / SInt64(kPortTileSize) && h.free_tiles >= 0 &&
                      h.free_tiles < h.tiles && h.free_records >= 0 && h.items >= 0;
    if (!sane) {
        mark_damaged(port);
        return false;
    }
    seen.assign(size_t(h.tiles), 0);
    SInt32 tile = h.first_free_tile, count = 0;
    while (tile != -1) {
        free_tile_header f;
        // The range test precedes the index into seen. A tile met twice means a loop, and going
        // past the header's count stops the walk at once.
        if (!tile_in_file(port, tile) || tile == 0 || seen[size_t(tile)] || ++count > h.free_tiles ||
            !read_free_tile_header(port, tile, f)) {
            mark_damaged(port);
            return false;
        }
        seen[size_t(tile)] = kTileFree;
        tile = f.next;
    }
    // A list that ends early is damage too: the count and the chain must agree exactly, since
    // alloc_port_tile relies on the count to decide whether the head is usable.
    if (count != h.free_tiles) {
        mark_damaged(port);
        return false;
    }
    // Tile 0 is not named by the attribute chain but holds records after the header, so the walk
    // starts there and then follows first_attr_tile.
    tile = 0;
    SInt32 next = h.first_attr_tile;
    for (;;) {
        UInt32 offset = records_start(tile);
        while (free_places && offset < kPortTileSize) {
            attr_header r;
            if (!checked_header(port, attr_pointer{tile, offset}, r)) return false;
            if (r.type == kRecordFree) {
                // A free record keeps the link to the next one in the first 8 bytes of its body,
                // so a shorter one could not be on the list.
                if (r.length < kAttrHeaderSize + 8) {
                    mark_damaged(port);
                    return false;
                }
                free_places->insert({tile, offset});
            }
            // checked_header guarantees a length of at least one header that ends inside the tile,
            // so the walk moves forward and must land exactly on the tile's end. A leftover too
            // small for a header fails the next check.
            offset += r.length;
        }
        if (next == -1) break;
        attr_tile_header th;
        // A nonzero role here is either a loop in the chain or a tile that is also on the free
        // list.
        if (!tile_in_file(port, next) || next == 0 || seen[size_t(next)] ||
            !read_attr_tile_header(port, next, th)) {
            mark_damaged(port);
            return false;
        }
        seen[size_t(next)] = kTileAttributes;
        tile = next;
        next = th.next;
    }
    return true;
}

// Reads and converts a record body; null when memory is short or the body is malformed.
Handle read_body(portfolio_port* port, attr_pointer where, const attr_header& h) {
    const UInt32 length = h.length - kAttrHeaderSize;
    Handle body = NewHandle(Size(length));
    if (!body) return nullptr;
    if (!read_attr_body(port, where.tile, where.offset + kAttrHeaderSize,
                        reinterpret_cast<UInt8*>(*body), length, h.type)) {
        mark_damaged(port);
        DisposeHandle(body);
        return nullptr;
    }
    return body;
}

// Steps the port's single cursor over the records and returns the next wanted body, which the
// caller disposes of. Null means the end, damage or short memory alike; type and where are set
// only along with a body.
Handle next_record(portfolio_port* port, OSType* type, attr_pointer* where, bool items_only) {
    if (!port || !port->open) return nullptr;
    for (;;) {
        // A loop rather than a test, so that the cursor moves to the next attribute tile as soon
        // as the current one is used up. A next_tile of -1 ends the chain.
        while (port->next_offset >= kPortTileSize) {
            if (port->next_tile == -1) return nullptr;
            attr_tile_header th;
            // An attribute chain longer than the file has tiles runs in a loop.
            if (!tile_in_file(port, port->next_tile) || port->next_tile == 0 ||
                ++port->steps > port->header.tiles ||
                !read_attr_tile_header(port, port->next_tile, th)) {
                mark_damaged(port);
                return nullptr;
            }
            port->current_tile = port->next_tile;
            port->next_offset = kAttrTileHeaderSize;
            port->next_tile = th.next;
        }
        attr_header h;
        const attr_pointer at{port->current_tile, port->next_offset};
        if (!checked_header(port, at, h)) return nullptr;
        // Moved on before the body is read, so skipped records and failed reads do not leave the
        // cursor on the same record.
        port->next_offset += h.length;
        const bool wanted = items_only ? h.type == kRecordItem : h.type != kRecordFree;
        if (!wanted) continue;
        Handle body = read_body(port, at, h);
        if (body) {
            if (type) *type = h.type;
            if (where) *where = at;
        }
        return body;
    }
}

// Compares Pascal strings byte for byte, so case matters. A stored length above 63 is taken as no
// match, which keeps the comparison within the name's range.
bool same_name(const UInt8* body, ConstStr255Param name) {
    const UInt8* stored = body + kItemName;
    const UInt8 n = name ? name[0] : 0;
    return stored[0] <= 63 && stored[0] == n && std::memcmp(stored + 1, name + 1, n) == 0;
}

// The first top-level item of that name, its body kept in *body when asked.
bool find_item(portfolio_port* port, ConstStr255Param name, attr_pointer* where, Handle* body) {
    if (where) *where = kNullAttr;
    if (body) *body = nullptr;
    if (!port || !name) return false;
    start_attr_traversal(port);
    OSType type = 0;
    attr_pointer at;
    while (Handle h = next_attr(port, &type, &at)) {
        const UInt8* b = reinterpret_cast<const UInt8*>(*h);
        // Members of a group are item records too and turn up in the traversal; the top-level flag
        // keeps them from answering to a name.
        if ((item_u32(b, kItemFlags) & kItemTopLevel) && same_name(b, name)) {
            if (where) *where = at;
            if (body)
                *body = h;
            else
                DisposeHandle(h);
            return true;
        }
        DisposeHandle(h);
    }
    return false;
}

void delete_item(portfolio_port* port, attr_pointer where, bool top, std::set<std::pair<SInt32, UInt32>>& visited,
                 int depth);

}  // namespace

// Item bodies are read by byte offset through memcpy, so the fields need no alignment. The values
// are in host order once swap_attr_body has converted the body.
UInt16 item_u16(const UInt8* body, UInt32 offset) {
    UInt16 v;
    std::memcpy(&v, body + offset, 2);
    return v;
}
UInt32 item_u32(const UInt8* body, UInt32 offset) {
    UInt32 v;
    std::memcpy(&v, body + offset, 4);
    return v;
}
void set_item_u16(UInt8* body, UInt32 offset, UInt16 v) { std::memcpy(body + offset, &v, 2); }
void set_item_u32(UInt8* body, UInt32 offset, UInt32 v) { std::memcpy(body + offset, &v, 4); }
attr_pointer item_pointer(const UInt8* body, UInt32 offset) {
    return attr_pointer{SInt32(item_u32(body, offset)), item_u32(body, offset + 4)};
}
void set_item_pointer(UInt8* body, UInt32 offset, attr_pointer p) {
    set_item_u32(body, offset, UInt32(p.tile));
    set_item_u32(body, offset + 4, p.offset);
}

// Size of the array that follows the fixed part of an item, or -1 for a negative count. A group
// has one 8-byte pointer per row, so 3 rows give 24 bytes; other items have one 4-byte tile number
// per cell, so 3 rows by 2 columns also give 24.
long item_array_bytes(const UInt8* body) {
    const SInt16 a = SInt16(item_u16(body, kItemRows)), b = SInt16(item_u16(body, kItemColumns));
    if (item_u32(body, kItemFlags) & kItemGroup) return a < 0 ? -1 : 8L * a;
    if (a < 0 || b < 0) return -1;
    return 4L * a * b;
}

// Bits count from the lowest of each byte: n = 10 sets bit 2 of byte 1, the value 4. There is no
// range check, so n must be non-negative and lie within the caller's buffer.
void setbit(UInt8* bytes, long n) { bytes[n / 8] = UInt8(bytes[n / 8] | (1u << (n % 8))); }
bool testbit(const UInt8* bytes, long n) { return (bytes[n / 8] >> (n % 8)) & 1u; }

// Field offsets must match decode_portfolio_header exactly. The reserved bytes are copied without
// conversion, so they pass through a read and a write unchanged.
void encode_portfolio_header(const portfolio_header& h, UInt8 out[kPortHeaderSize]) {
    put32(out + 0, h.file_type);
    put32(out + 4, UInt32(h.first_free_tile));
    put32(out + 8, UInt32(h.free_tiles));
    put32(out + 12, UInt32(h.first_attr_tile));
    encode_pointer(out + 16, h.first_free_record);
    put32(out + 24, UInt32(h.free_records));
    put32(out + 28, UInt32(h.items));
    put32(out + 32, UInt32(h.tiles));
    std::memcpy(out + 36, h.reserved, sizeof h.reserved);
}

void decode_portfolio_header(const UInt8 in[kPortHeaderSize], portfolio_header& h) {
    h.file_type = get32(in + 0);
    h.first_free_tile = SInt32(get32(in + 4));
    h.free_tiles = SInt32(get32(in + 8));
    h.first_attr_tile = SInt32(get32(in + 12));
    h.first_free_record = decode_pointer(in + 16);
    h.free_records = SInt32(get32(in + 24));
    h.items = SInt32(get32(in + 28));
    h.tiles = SInt32(get32(in + 32));
    std::memcpy(h.reserved, in + 36, sizeof h.reserved);
}

// Converts a body in place between file and host order, by record type. False leaves the body in
// the order it came in. Types without a branch here pass through unchanged and succeed.
bool swap_attr_body(UInt8* body, UInt32 length, OSType type, bool to_file) {
    if (type == kRecordItem) {
        if (length < kItemRecordSize) return false;
        // The flags and the two counts size the array: read in host order before they are
        // converted on the way out, after on the way in.
        if (!to_file) {
            swap_words(body + kItemFlags, 4);
            swap16_at(body + kItemRows);
            swap16_at(body + kItemColumns);
        }
        const long array = item_array_bytes(body);
        // The length was checked against the fixed part above, so the subtraction cannot wrap. An
        // array longer than the record would make the conversion run past the body.
        if (array < 0 || array > long(length - kItemRecordSize)) {
            if (!to_file) {  // give the caller's bytes back as they were
                swap_words(body + kItemFlags, 4);
                swap16_at(body + kItemRows);
                swap16_at(body + kItemColumns);
            }
            return false;
        }
        // Tile numbers and a group's pointers are both made of 32-bit words, so one pass serves
        // either kind.
        swap_words(body + kItemArray, UInt32(array));
        for (UInt32 at : {kItemHeight, kItemWidth, kItemField16, kItemField18, kItemField120, kItemField122})
            swap16_at(body + at);
        for (UInt32 at : {kItemResolution, kItemField20, kItemFeather, kItemScale})
            swap_words(body + at, 4);
        for (UInt32 at : {kItemPaths, kItemPreview, kItemReserved}) swap_words(body + at, 8);
        // Converted last on the way out, because item_array_bytes needed them in host order.
        if (to_file) {
            swap_words(body + kItemFlags, 4);
            swap16_at(body + kItemRows);
            swap16_at(body + kItemColumns);
        }
        return true;
    }
    if (type == kRecordFree) {
        if (length < 8) return false;
        swap_words(body, 8);
        return true;
    }
    if (type == kRecordPreview) swap_words(body, length);
    // Packed paths are big-endian words already, in memory as in the file.
    return true;
}

// The one gate for changes: write_at and set_file_length ask it, and so do the operations that
// alter the lists, before they touch the header in memory.
bool port_writable(const portfolio_port* port) {
    return port && port->open && !port->read_only && !port->damaged;
}

// Creates a file of one tile whose space after the header is a single free record. A file already
// at the path is deleted first, so a later failure does not bring it back.
bool create_port_file(const std::string& path, OSType file_type) {
    const size_t slash = path.rfind('/');
    // Needs a folder and a leaf: a path without a slash or ending in one is refused. For "/a" the
    // folder is "/" and the name "a".
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    FSRef parent, existing;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &parent, nullptr) != noErr)
        return false;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &existing, nullptr) == noErr)
        FSDeleteObject(&existing);
    // UTF-16 needs no more units than UTF-8 needs bytes, so the byte count bounds the buffer; the
    // extra unit keeps it from being empty.
    std::vector<UniChar> uname(name.size() + 1);
    const UInt32 units = FSUTF8ToUniChars(name.data(), UInt32(name.size()), uname.data(), UInt32(uname.size()));
    FSCatalogInfo info{};
    info.finderInfo.fileType = file_type;
    info.finderInfo.fileCreator = kPortCreator;
    FSRef made;
    if (FSCreateFileUnicode(&parent, units, uname.data(), kFSCatInfoFinderInfo, &info, &made, nullptr) != noErr)
        return false;
    portfolio_port port;
    if (FSOpenFork(&made, 0, nullptr, fsRdWrPerm, &port.fork) != noErr) return false;
    // The write helpers test these fields: open lets port_writable pass, and tiles = 1 makes tile
    // 0 a valid place for the record header.
    port.open = true;
    port.header = portfolio_header{};
    port.header.file_type = file_type;
    port.header.first_free_record = attr_pointer{0, kPortHeaderSize};
    port.header.free_records = 1;
    port.header.tiles = 1;
    // The length runs to the end of the tile, which the record walk in tile_roles requires.
    attr_header free_record{kPortTileSize - kPortHeaderSize, kRecordFree, {0, 0}};
    UInt8 next[8];
    // A null link ends the free list at its only record.
    encode_pointer(next, kNullAttr);
    const bool ok = set_file_length(&port, 1) && write_port_header(&port) &&
                    write_attr_header(&port, 0, kPortHeaderSize, free_record) &&
                    write_at(&port, kPortHeaderSize + kAttrHeaderSize, 8, next);
    // A fresh install waits for the flush of them all.
    if (!FSIsFreshInstall(path)) FSFlushFork(port.fork);
    FSCloseFork(port.fork);
    return ok;
}

bool create_port_file(ConstStr255Param name, short volume, SInt32 directory, OSType file_type) {
    TKVStringUTF8 path;
    return GetPathFromParams(path, volume, directory, name) && create_port_file(std::string(path), file_type);
}

// Returns a port that close_port_file must release, or null when the file cannot be found, opened
// or have its header read.
portfolio_port* open_port_file(const std::string& path) {
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return nullptr;
    auto* port = new portfolio_port;
    port->path = path;
    // Without a slash rfind gives npos, and adding one wraps to 0, so the whole path becomes the
    // name. The name is then cut to 63 bytes to suit a Pascal string.
    const std::string leaf = path.substr(path.rfind('/') + 1);
    port->name[0] = UInt8(std::min<size_t>(leaf.size(), 63));
    std::memcpy(port->name + 1, leaf.data(), port->name[0]);
    port->read_only = FSIsFileReadOnly(ref);
    OSErr err = FSOpenFork(&ref, 0, nullptr, port->read_only ? fsRdPerm : fsRdWrPerm, &port->fork);
    // Opening for writing can fail on a file that is not marked read-only; a second attempt with
    // read permission still lets it be viewed.
    if (err != noErr && !port->read_only) {
        port->read_only = true;
        err = FSOpenFork(&ref, 0, nullptr, fsRdPerm, &port->fork);
    }
    if (err != noErr) {
        delete port;
        return nullptr;
    }
    port->open = true;
    if (!read_port_header(port)) {
        FSCloseFork(port->fork);
        delete port;
        return nullptr;
    }
    // Damage does not stop the file from opening: it stays readable, but read_only joins the
    // damaged flag and the user is told.
    if (!check_port_file(port)) {
        port->read_only = true;
        ParamText(port->name, nullptr, nullptr, nullptr);
        if (library_services().stop_alert) library_services().stop_alert(kDamagedLibraryAlert);
    }
    return port;
}

portfolio_port* open_port_file(ConstStr255Param name, short volume, SInt32 directory) {
    TKVStringUTF8 path;
    if (!GetPathFromParams(path, volume, directory, name)) return nullptr;
    portfolio_port* port = open_port_file(std::string(path));
    if (port) {
        port->volume = volume;
        port->directory = directory;
    }
    return port;
}

// Deletes the port, so the pointer is dead afterwards. The flush comes before the fork closes.
void close_port_file(portfolio_port* port) {
    if (!port || !port->open) return;
    flush_port(port);
    FSCloseFork(port->fork);
    port->open = false;
    delete port;
}

// The header in memory changes only when the whole header was read.
bool read_port_header(portfolio_port* port) {
    UInt8 raw[kPortHeaderSize];
    if (!read_at(port, 0, kPortHeaderSize, raw)) return false;
    decode_portfolio_header(raw, port->header);
    return true;
}

bool write_port_header(portfolio_port* port) {
    if (!port) return false;
    UInt8 raw[kPortHeaderSize];
    encode_portfolio_header(port->header, raw);
    return write_at(port, 0, kPortHeaderSize, raw);
}

// Proves that both tile lists are sound, then that each entry of the free record list is a free
// record found by walking the tiles. add_attr_record and delete_attr_record build on these lists.
bool check_port_file(portfolio_port* port) {
    if (!port || !port->open) return false;
    const portfolio_header& h = port->header;
    std::vector<UInt8> seen;
    std::set<std::pair<SInt32, UInt32>> free_places;
    if (!tile_roles(port, seen, &free_places)) return false;
    // The free record list: exactly the count, every entry a free record, none twice.
    attr_pointer at = h.first_free_record;
    std::set<std::pair<SInt32, UInt32>> listed;
    while (!at.null()) {
        const std::pair<SInt32, UInt32> key{at.tile, at.offset};
        UInt8 raw[8];
        // Membership in free_places is tested first: it proves the position lies in an attribute
        // tile, so the link that is read next is a real one.
        if (!free_places.count(key) || listed.count(key) || SInt32(listed.size()) >= h.free_records ||
            !read_at(port, tile_start(at.tile) + at.offset + kAttrHeaderSize, 8, raw)) {
            mark_damaged(port);
            return false;
        }
        listed.insert(key);
        at = decode_pointer(raw);
    }
    if (SInt32(listed.size()) != h.free_records) {
        mark_damaged(port);
        return false;
    }
    return true;
}

// Must be called before the first next_attr or next_general_attr. The cursor lives in the port, so
// one port supports one traversal at a time.
void start_attr_traversal(portfolio_port* port) {
    if (!port) return;
    port->current_tile = 0;
    port->next_tile = port->header.first_attr_tile;
    // Places the cursor at the first record of tile 0; next_tile already names the tile to follow.
    port->next_offset = kPortHeaderSize;
    port->steps = 0;
}

Handle next_attr(portfolio_port* port, OSType* type, attr_pointer* where) {
    return next_record(port, type, where, true);
}

// Also yields the companions of items, such as previews, and passes over free records only.
Handle next_general_attr(portfolio_port* port, OSType* type, attr_pointer* where) {
    return next_record(port, type, where, false);
}

// The caller disposes of the handle. A null pointer simply gives null, while one that does not
// lead to a fitting record marks the port damaged. The type stays 0 unless a body is returned.
Handle read_attr(portfolio_port* port, attr_pointer where, OSType* type) {
    if (type) *type = 0;
    if (!port || where.null()) return nullptr;
    attr_header h;
    if (!checked_header(port, where, h)) return nullptr;
    Handle body = read_body(port, where, h);
    if (body && type) *type = h.type;
    return body;
}

bool read_attr_header(portfolio_port* port, SInt32 tile, UInt32 offset, attr_header& h) {
    UInt8 raw[kAttrHeaderSize];
    if (!tile_in_file(port, tile) || offset > kPortTileSize - kAttrHeaderSize ||
        !read_at(port, tile_start(tile) + offset, kAttrHeaderSize, raw))
        return false;
    h.length = get32(raw);
    h.type = get32(raw + 4);
    h.reserved[0] = get32(raw + 8);
    h.reserved[1] = get32(raw + 12);
    return true;
}

bool write_attr_header(portfolio_port* port, SInt32 tile, UInt32 offset, const attr_header& h) {
    if (!port || !tile_in_file(port, tile) || offset > kPortTileSize - kAttrHeaderSize) return false;
    UInt8 raw[kAttrHeaderSize];
    put32(raw, h.length);
    put32(raw + 4, h.type);
    put32(raw + 8, h.reserved[0]);
    put32(raw + 12, h.reserved[1]);
    return write_at(port, tile_start(tile) + offset, kAttrHeaderSize, raw);
}

bool read_attr_body(portfolio_port* port, SInt32 tile, UInt32 offset, UInt8* body, UInt32 length, OSType type) {
    // The offset is tested before the subtraction; comparing offset + length instead could wrap in
    // 32 bits and let a bad length through.
    if (!port || !tile_in_file(port, tile) || offset > kPortTileSize || length > kPortTileSize - offset ||
        !read_at(port, tile_start(tile) + offset, length, body))
        return false;
    return swap_attr_body(body, length, type, false);
}

// Converts the caller's own buffer for the write and back afterwards, which is why body is not
// const. It returns to host order even when the write fails.
bool write_attr_body(portfolio_port* port, SInt32 tile, UInt32 offset, UInt8* body, UInt32 length, OSType type) {
    if (!port || !tile_in_file(port, tile) || offset > kPortTileSize || length > kPortTileSize - offset)
        return false;
    if (!swap_attr_body(body, length, type, true)) return false;
    const bool ok = write_at(port, tile_start(tile) + offset, length, body);
    swap_attr_body(body, length, type, false);
    return ok;
}

bool read_attr_tile_header(portfolio_port* port, SInt32 tile, attr_tile_header& h) {
    UInt8 raw[kAttrTileHeaderSize];
    if (!tile_in_file(port, tile) || !read_at(port, tile_start(tile), kAttrTileHeaderSize, raw)) return false;
    h.next = SInt32(get32(raw));
    h.size = SInt32(get32(raw + 4));
    for (int i = 0; i < 4; ++i) h.reserved[i] = get32(raw + 8 + 4 * i);
    return true;
}

bool write_attr_tile_header(portfolio_port* port, SInt32 tile, const attr_tile_header& h) {
    if (!port || !tile_in_file(port, tile)) return false;
    // The reserved words go out as zero whatever h.reserved holds.
    UInt8 raw[kAttrTileHeaderSize] = {};
    put32(raw, UInt32(h.next));
    put32(raw + 4, UInt32(h.size));
    return write_at(port, tile_start(tile), kAttrTileHeaderSize, raw);
}

// Reports through *where alone, which stays null on every failure, so callers must test it. The
// body must be in host order and is returned that way.
void add_attr_record(portfolio_port* port, UInt8* body, UInt32 length, attr_pointer* where, OSType type) {
    if (where) *where = kNullAttr;
    if (!port_writable(port) || !where) return;
    // A fresh attribute tile's free record is taken whole or split; a body that fits neither
    // way would only grow the file tile after tile.
    const UInt32 need = length + kAttrHeaderSize;
    // The length is tested as well as need, because adding the header size to a huge length could
    // wrap to a small number.
    if (length > kLargestRecord || (need != kLargestRecord && need + 24 >= kLargestRecord)) return;
    portfolio_header& h = port->header;
    // The body's tail first, past the header and free link it takes the place of (which a free
    // record holds written already), so that a file that cannot grow fails before either changes.
    auto write_record = [&](attr_pointer place) {
        if (!swap_attr_body(body, length, type, true)) return false;
        const SInt64 start = tile_start(place.tile) + place.offset + kAttrHeaderSize;
        // The first 8 body bytes overlay the free record's link. They are written last, so an
        // earlier failure leaves that link intact on an exact fit.
        const UInt32 head = std::min<UInt32>(length, 8);
        const attr_header rh{need, type, {0, 0}};
        const bool ok = (length <= head || write_at(port, start + head, length - head, body + head)) &&
                        write_attr_header(port, place.tile, place.offset, rh) &&
                        write_at(port, start, head, body);
        swap_attr_body(body, length, type, false);
        return ok;
    };
    attr_pointer place = kNullAttr;
    // The first round searches the existing list. If nothing fits, a fresh tile's record is put at
    // the head and the second round finds it there.
    for (int round = 0; round < 2 && place.null(); ++round) {
        attr_pointer previous = kNullAttr, at = h.free_records > 0 ? h.first_free_record : kNullAttr;
        int steps = 0;
        while (!at.null()) {
            // Bounds the walk, since a list that loops would otherwise never reach its null end.
            if (++steps >= kFreeRecordWalkLimit) {
                const char* text = "infinite loop in add_attr_record";
                Str255 message;
                message[0] = UInt8(std::strlen(text));
                std::memcpy(message + 1, text, message[0]);
                ParamText(message, nullptr, nullptr, nullptr);
                if (library_services().stop_alert) library_services().stop_alert(6);
                return;
            }
            attr_header fh;
            UInt8 raw[8];
            // A split rewrites the free record: it must be one, and whole, before it is touched.
            if (!checked_header(port, at, fh) || fh.type != kRecordFree || fh.length < kAttrHeaderSize + 8 ||
                !read_at(port, tile_start(at.tile) + at.offset + kAttrHeaderSize, 8, raw)) {
                mark_damaged(port);
                return;
            }
            const attr_pointer next = decode_pointer(raw);
            // An exact fit takes the whole record, so it has to leave the list: either the header
            // or the previous record's link is pointed past it.
            if (fh.length == need) {
                // Written before the free record leaves its list: a file that cannot take the
                // record keeps the list whole.
                if (!write_record(at)) return;
                if (previous.null()) {
                    h.first_free_record = next;
                } else {
                    UInt8 link[8];
                    encode_pointer(link, next);
                    if (!write_at(port, tile_start(previous.tile) + previous.offset + kAttrHeaderSize, 8, link))
                        return;
                }
                --h.free_records;
                write_port_header(port);
                place = at;
                break;
            }
            // What remains must still hold a 16-byte header and an 8-byte link. For need = 100, a
            // free record of 124 is passed over, and one of 125 is split, leaving 25.
            if (fh.length > need + 24) {
                // The record goes into the free record's tail first; only then is the free
                // record cut short to leave it out.
                const attr_pointer tail{at.tile, at.offset + fh.length - need};
                if (!write_record(tail)) return;
                fh.length -= need;
                if (!write_attr_header(port, at.tile, at.offset, fh)) return;
                place = tail;
                break;
            }
            previous = at;
            at = next;
        }
        if (!place.null()) break;
        if (round == 1) return;
        // Rounds up: a body that with 64 bytes added just fills a tile asks for one tile, and one
        // byte more asks for two.
        const SInt32 run = SInt32((length + 64 + kPortTileSize - 1) / kPortTileSize);
        const SInt32 tile = alloc_port_tile(port, run);
        if (tile < 0) return;
        attr_tile_header th;
        th.next = h.first_attr_tile;
        th.size = SInt32(run * kPortTileSize);
        attr_header fresh{kLargestRecord, kRecordFree, {0, 0}};
        UInt8 link[8];
        encode_pointer(link, h.first_free_record);
        // The tile's contents are written before the header names it, so a failure here leaves
        // both lists without a half-made entry.
        if (!write_attr_tile_header(port, tile, th) || !write_attr_header(port, tile, kAttrTileHeaderSize, fresh) ||
            !write_at(port, tile_start(tile) + kAttrTileHeaderSize + kAttrHeaderSize, 8, link))
            return;
        h.first_attr_tile = tile;
        h.first_free_record = attr_pointer{tile, kAttrTileHeaderSize};
        ++h.free_records;
        write_port_header(port);
    }
    if (place.null()) return;
    *where = place;
}

// Turns the record into the head of the free list. It keeps its length, so the walk through the
// tile still works, and neighbouring free records are not merged.
void delete_attr_record(portfolio_port* port, attr_pointer where) {
    if (!port_writable(port)) return;
    attr_header h;
    // A record that is already free counts as damage: linking it again would make the list loop.
    if (!checked_header(port, where, h) || h.length < kAttrHeaderSize + 8 || h.type == kRecordFree) {
        mark_damaged(port);
        return;
    }
    h.type = kRecordFree;
    UInt8 link[8];
    encode_pointer(link, port->header.first_free_record);
    // The link is on file before the header names this record, so the list is not headed by a
    // record whose link was not written.
    if (!write_attr_header(port, where.tile, where.offset, h) ||
        !write_at(port, tile_start(where.tile) + where.offset + kAttrHeaderSize, 8, link))
        return;
    port->header.first_free_record = where;
    ++port->header.free_records;
    write_port_header(port);
}

// The buffer must hold kPortDataBytes. Asking for tile 0 or a tile outside the file means that an
// item's array is wrong, so it marks the port, whereas a plain read error does not.
bool read_data_tile(portfolio_port* port, SInt32 tile, UInt32* pixels) {
    if (!tile_in_file(port, tile) || tile == 0) {
        mark_damaged(port);
        return false;
    }
    UInt8* raw = reinterpret_cast<UInt8*>(pixels);
    if (!read_at(port, tile_start(tile), kPortDataBytes, raw)) return false;
    swap_words(raw, kPortDataBytes);
    return true;
}

bool write_data_tile(portfolio_port* port, SInt32 tile, const UInt32* pixels) {
    if (!tile_in_file(port, tile) || tile == 0) return false;
    // Converted in a copy, so the caller's pixels stay in host order.
    std::vector<UInt8> raw(kPortDataBytes);
    std::memcpy(raw.data(), pixels, kPortDataBytes);
    swap_words(raw.data(), kPortDataBytes);
    return write_at(port, tile_start(tile), kPortDataBytes, raw.data());
}

// The link takes just the first 4 bytes of a free tile, with -1 as the end; the rest of the tile
// keeps its old contents.
bool read_free_tile_header(portfolio_port* port, SInt32 tile, free_tile_header& h) {
    UInt8 raw[4];
    if (!tile_in_file(port, tile) || !read_at(port, tile_start(tile), 4, raw)) return false;
    h.next = SInt32(get32(raw));
    return true;
}

bool write_free_tile_header(portfolio_port* port, SInt32 tile, const free_tile_header& h) {
    if (!tile_in_file(port, tile)) return false;
    UInt8 raw[4];
    put32(raw, UInt32(h.next));
    return write_at(port, tile_start(tile), 4, raw);
}

// Returns the first tile of the run, or -1. The caller must link it somewhere or give it back with
// free_tile. A tile from the free list still holds old bytes.
SInt32 alloc_port_tile(portfolio_port* port, SInt32 count) {
    if (!port_writable(port) || count < 0) return -1;
    portfolio_header& h = port->header;
    // Only a single tile comes from the free list, since its entries need not be adjacent; a count
    // of 0 is treated as 1. Longer runs are added at the end of the file.
    if (count <= 1 && h.free_tiles > 0) {
        const SInt32 tile = h.first_free_tile;
        free_tile_header f;
        // The successor is checked before it becomes the new head, so a bad link is caught before
        // the list depends on it.
        if (!tile_in_file(port, tile) || tile == 0 || !read_free_tile_header(port, tile, f) ||
            (f.next != -1 && (!tile_in_file(port, f.next) || f.next == 0))) {
            mark_damaged(port);
            return -1;
        }
        h.first_free_tile = f.next;
        --h.free_tiles;
        return write_port_header(port) ? tile : -1;
    }
    if (count < 1) count = 1;
    // Keeps the file's length within a signed 32-bit byte count; the sum is made in 64 bits so
    // that it cannot overflow.
    if (SInt64(h.tiles) + count > SInt64(0x7FFFFFFF / kPortTileSize)) return -1;
    const SInt32 first = h.tiles;
    if (!set_file_length(port, first + count)) return -1;
    h.tiles = first + count;
    return write_port_header(port) ? first : -1;
}

// Does not test whether the tile is already free, and a second call would make the list loop.
// delete_dp_item_by_addr therefore runs check_item first.
void free_tile(portfolio_port* port, SInt32 tile) {
    if (!port_writable(port) || !tile_in_file(port, tile) || tile == 0) return;
    if (!write_free_tile_header(port, tile, free_tile_header{port->header.first_free_tile})) return;
    ++port->header.free_tiles;
    port->header.first_free_tile = tile;
    write_port_header(port);
}

// Makes sure that at least count tiles are free, so that later single allocations need not grow
// the file. It adds only the shortfall: with 3 free and a count of 10, seven tiles are added.
bool extend_portfolio(portfolio_port* port, SInt32 count) {
    if (!port_writable(port)) return false;
    portfolio_header& h = port->header;
    if (h.free_tiles >= count) return true;
    const SInt32 shortfall = count - h.free_tiles;
    if (SInt64(h.tiles) + shortfall > SInt64(0x7FFFFFFF / kPortTileSize)) return false;
    const SInt32 first = h.tiles;
    const portfolio_header kept = h;
    // A growth that cannot be written whole is taken back: a free list naming tiles whose links
    // never reached the file would hand out tile 0.
    auto undo = [&] {
        h = kept;
        set_file_length(port, first);
        return false;
    };
    if (!set_file_length(port, first + shortfall)) return undo();
    // Raised before the loop, because write_free_tile_header refuses tiles at or beyond
    // header.tiles.
    h.tiles = first + shortfall;
    for (SInt32 t = first; t < first + shortfall; ++t) {
        if (!write_free_tile_header(port, t, free_tile_header{h.first_free_tile})) return undo();
        // Each new tile goes to the head: growing from 20 tiles by 7 links 20 to 26, and 26 is
        // handed out first.
        h.first_free_tile = t;
        ++h.free_tiles;
    }
    return write_port_header(port) || undo();
}

// Gives the position without keeping the body; *where is null when nothing matches.
bool lookup_FLOT_resource(portfolio_port* port, ConstStr255Param name, attr_pointer* where) {
    return find_item(port, name, where, nullptr);
}

// The handle belongs to the caller, and null covers both a missing name and a failed read.
Handle get_FLOT_resource(portfolio_port* port, ConstStr255Param name) {
    Handle body = nullptr;
    find_item(port, name, nullptr, &body);
    return body;
}

Handle pf_get_pict_resource(portfolio_port* port, ConstStr255Param name) {
    Handle item = get_FLOT_resource(port, name);
    if (!item) return nullptr;
    // Copied out before the item's handle is disposed of. An item without a preview has a null
    // pointer here, and read_attr turns that into null.
    const attr_pointer at = item_pointer(reinterpret_cast<const UInt8*>(*item), kItemPreview);
    DisposeHandle(item);
    OSType type = 0;
    Handle pict = read_attr(port, at, &type);
    // The pointer could lead to a record of another type, which must not be passed on as a
    // picture.
    if (pict && type != kRecordPreview) {
        DisposeHandle(pict);
        return nullptr;
    }
    return pict;
}

namespace {

// Groups nest no deeper than this; deeper is taken for damage.
constexpr int kItemMaxDepth = 64;

// Verifies an item and everything below it before anything is freed. The shared visited set
// rejects an item reached twice, whether through a loop or through two parents. The depth starts
// at 0, so 64 is accepted and 65 is not.
bool check_item_tree(portfolio_port* port, attr_pointer where, std::set<std::pair<SInt32, UInt32>>& visited,
                     int depth) {
    if (depth > kItemMaxDepth || !visited.insert({where.tile, where.offset}).second) {
        mark_damaged(port);
        return false;
    }
    OSType type = 0;
    Handle h = read_attr(port, where, &type);
    // Short memory also ends here: the check fails, but without marking the port.
    if (!h) return false;
    const UInt8* b = reinterpret_cast<const UInt8*>(*h);
    bool ok = type == kRecordItem;
    if (ok) {
        const SInt16 height = SInt16(item_u16(b, kItemHeight)), width = SInt16(item_u16(b, kItemWidth));
        const long array = item_array_bytes(b);
        const bool group = item_u32(b, kItemFlags) & kItemGroup;
        for (UInt32 at : {kItemPaths, kItemPreview, kItemReserved}) {
            const attr_pointer p = item_pointer(b, at);
            attr_header ch;
            // A companion must be something delete_attr_record would accept: a live record with
            // room for the free link. Null means there is none.
            if (!p.null() && (!checked_header(port, p, ch) || ch.type == kRecordFree ||
                              ch.length < kAttrHeaderSize + 8))
                ok = false;
        }
        if (height < 0 || width < 0) ok = false;
        if (ok && group) {
            for (long i = 0; ok && i < array / 8; ++i)
                ok = check_item_tree(port, item_pointer(b, UInt32(kItemArray + 8 * i)), visited, depth + 1);
        } else if (ok) {
            // The tile array follows from the size, and names tiles of the file.
            ok = SInt16(item_u16(b, kItemRows)) == (height + kPortTileSide - 1) / kPortTileSide &&
                 SInt16(item_u16(b, kItemColumns)) == (width + kPortTileSide - 1) / kPortTileSide;
            // A tile also on the free list or in the attribute chain would be given back twice.
            std::vector<UInt8> roles;
            // Without a set for free places this walks just the tile lists, which is enough to
            // learn the roles.
            ok = tile_roles(port, roles, nullptr);
            std::set<SInt32> tiles;
            for (long i = 0; ok && i < array / 4; ++i) {
                const SInt32 tile = SInt32(item_u32(b, UInt32(kItemArray + 4 * i)));
                // The order matters: the range test protects the index into roles, and the insert
                // comes last to refuse a tile named twice in this array.
                ok = tile_in_file(port, tile) && tile != 0 && roles[size_t(tile)] == 0 && tiles.insert(tile).second;
            }
        }
    }
    DisposeHandle(h);
    if (!ok) mark_damaged(port);
    return ok;
}

// Expects a tree that check_item has passed. It works from the body held in memory, so freeing the
// companions first does not disturb the array it still has to read.
void delete_item(portfolio_port* port, attr_pointer where, bool top, std::set<std::pair<SInt32, UInt32>>& visited,
                 int depth) {
    if (depth > kItemMaxDepth || !visited.insert({where.tile, where.offset}).second) {
        mark_damaged(port);
        return;
    }
    OSType type = 0;
    Handle h = read_attr(port, where, &type);
    if (!h) return;
    if (type != kRecordItem) {
        DisposeHandle(h);
        return;
    }
    const UInt8* b = reinterpret_cast<const UInt8*>(*h);
    const long array = item_array_bytes(b);
    // A top-level group carries a preview too: its companions go with it as a layer's do.
    for (UInt32 at : {kItemPaths, kItemPreview, kItemReserved}) {
        const attr_pointer p = item_pointer(b, at);
        if (!p.null()) delete_attr_record(port, p);
    }
    if (item_u32(b, kItemFlags) & kItemGroup) {
        // Members are deleted with top false, because header.items counts top-level items alone.
        for (long i = 0; i < array / 8; ++i)
            delete_item(port, item_pointer(b, UInt32(kItemArray + 8 * i)), false, visited, depth + 1);
    } else {
        for (long i = 0; i < array / 4; ++i) {
            const SInt32 tile = SInt32(item_u32(b, UInt32(kItemArray + 4 * i)));
            if (tile != -1) free_tile(port, tile);
        }
    }
    DisposeHandle(h);
    // The item's own record goes last, after everything it points to has been given back.
    delete_attr_record(port, where);
    // If a deletion marked the port damaged, the count is left alone too.
    if (top && port_writable(port)) {
        --port->header.items;
        write_port_header(port);
    }
}

}  // namespace

// Not a pure query: a structural failure marks the port damaged, and the port then refuses writes.
bool check_item(portfolio_port* port, attr_pointer where) {
    std::set<std::pair<SInt32, UInt32>> visited;
    return check_item_tree(port, where, visited, 0);
}

// The top argument must be true for an item listed at top level and false for a group's member,
// since it decides whether the item count falls.
void delete_dp_item_by_addr(portfolio_port* port, attr_pointer where, bool top) {
    if (!port_writable(port)) return;
    // Nothing is freed of an item that is not whole: freeing a tile twice would corrupt the lists.
    OSType type = 0;
    // The type is looked at first because check_item would mark the port damaged for a record of
    // another type; here such a request is simply ignored.
    Handle first = read_attr(port, where, &type);
    if (!first) return;
    DisposeHandle(first);
    if (type != kRecordItem || !check_item(port, where)) return;
    // A fresh set, since the one used by the check already holds every item of this tree and would
    // make delete_item stop at once.
    std::set<std::pair<SInt32, UInt32>> visited;
    delete_item(port, where, top, visited, 0);
}

// Deletes one match at most, so another item of the same name remains. An unknown name does
// nothing.
void delete_data_portfolio_item(portfolio_port* port, ConstStr255Param name) {
    attr_pointer at;
    if (lookup_FLOT_resource(port, name, &at)) delete_dp_item_by_addr(port, at, true);
}
