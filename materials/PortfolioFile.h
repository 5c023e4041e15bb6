// The library container file behind the image portfolio and the pattern and nozzle libraries:
// a file of equal tiles, big-endian throughout. Tile 0 starts with the file header; pixel data
// fills whole tiles; variable-length records (items, previews, selection paths, free space) are
// packed into attribute tiles, found first-fit on a free-record list that is never merged. The
// file only grows; freed tiles go on a free-tile list. Every change writes the header at once.
//
// Nothing read from a file is trusted: lengths, offsets, tile indices, counts and chains are
// checked against the file, and a file that fails a check is held damaged: it is opened read
// only (after an alert) and nothing in it is ever written. Main thread only.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

constexpr UInt32 kPortTileSize = 57856;   // bytes of one tile
constexpr int kPortTileSide = 120;        // a data tile holds 120 x 120 pixels
constexpr UInt32 kPortDataBytes = 57600;  // 120 x 120 x 4
constexpr UInt32 kPortHeaderSize = 164;
constexpr UInt32 kAttrTileHeaderSize = 24;
constexpr UInt32 kAttrHeaderSize = 16;
constexpr UInt32 kItemRecordSize = 248;  // before the child or tile array
// The largest record a fresh attribute tile takes, header included.
constexpr UInt32 kLargestRecord = kPortTileSize - kAttrTileHeaderSize;
// Free records walked at most before the walk is taken for a loop.
constexpr int kFreeRecordWalkLimit = 10000;

constexpr OSType kPortCreator = 0x44454431;         // 'DED1'
constexpr OSType kPortImagePortfolio = 0x50494344;  // 'PICD'
constexpr OSType kPortPatterns = 0x5041544C;        // 'PATL'
constexpr OSType kPortNozzles = 0x4E4F5A4C;         // 'NOZL'
constexpr OSType kRecordFree = 0x46524545;          // 'FREE'
constexpr OSType kRecordItem = 0x464C4F54;          // 'FLOT'
constexpr OSType kRecordPreview = 0x50494354;       // 'PICT'
constexpr OSType kRecordPaths = 0x46534B54;         // 'FSKT'

// Item flags (word 0 of an item record).
enum : UInt32 {
    kItemGroup = 0x1,
    kItemMaskProtect = 0x2,
    kItemMaskInverted = 0x4,
    kItemFeathered = 0x8,  // in a nozzle library: the grid switch
    kItemTopLevel = 0x10,
};

// Offsets of the item record's fields.
enum : UInt32 {
    kItemFlags = 0, kItemHeight = 4, kItemWidth = 6, kItemRows = 8, kItemColumns = 10,
    kItemResolution = 12, kItemField16 = 16, kItemField18 = 18, kItemField20 = 20,
    kItemFeather = 24, kItemScale = 28, kItemPaths = 32, kItemPreview = 40, kItemReserved = 48,
    kItemName = 56, kItemField120 = 120, kItemField122 = 122, kItemArray = 248,
};

// A record's place: tile and the byte offset of its header in the tile. {-1, 0} is none.
struct attr_pointer {
    SInt32 tile = -1;
    UInt32 offset = 0;
    bool null() const { return tile < 0; }
    bool operator==(const attr_pointer& o) const { return tile == o.tile && offset == o.offset; }
};
constexpr attr_pointer kNullAttr{-1, 0};

struct portfolio_header {
    OSType file_type = 0;
    SInt32 first_free_tile = -1;
    SInt32 free_tiles = 0;
    SInt32 first_attr_tile = -1;
    attr_pointer first_free_record;
    SInt32 free_records = 0;
    SInt32 items = 0;
    SInt32 tiles = 0;
    UInt8 reserved[128] = {};  // kept as read
};

struct attr_tile_header {
    SInt32 next = -1;
    SInt32 size = 0;
    UInt32 reserved[4] = {};
};

struct attr_header {
    UInt32 length = 0;
    OSType type = 0;
    UInt32 reserved[2] = {};
};

struct free_tile_header {
    SInt32 next = -1;
};

struct portfolio_port {
    portfolio_header header;
    FSIORefNum fork = 0;
    std::string path;
    UInt8 name[64] = {};  // Pascal string of at most 63 characters
    bool read_only = false;
    bool open = false;
    // A check against the file failed: nothing is written any more.
    bool damaged = false;
    short volume = 0;
    SInt32 directory = 0;
    SInt32 current_tile = 0, next_tile = -1;
    UInt32 next_offset = kPortHeaderSize;
    SInt32 steps = 0;  // attribute tiles entered by the running traversal
};

// The big-endian forms. Each writes or reads exactly the structure's file bytes.
void encode_portfolio_header(const portfolio_header& h, UInt8 out[kPortHeaderSize]);
void decode_portfolio_header(const UInt8 in[kPortHeaderSize], portfolio_header& h);
// In place, between host and file order, by record type: items field by field (to_file tells
// which way the array's size is read), free records their next pointer, previews as 32-bit
// words. Packed paths are big-endian words in memory already and stay as they are. False when
// an item's array does not fit its body.
bool swap_attr_body(UInt8* body, UInt32 length, OSType type, bool to_file);

// Files. The path forms name the file whole; the others by its folder's volume and directory.
bool create_port_file(const std::string& path, OSType file_type);
bool create_port_file(ConstStr255Param name, short volume, SInt32 directory, OSType file_type);
// Null when the file cannot be opened or its header read. A damaged file comes back read only
// and marked damaged, after stop alert kDamagedLibraryAlert.
portfolio_port* open_port_file(const std::string& path);
portfolio_port* open_port_file(ConstStr255Param name, short volume, SInt32 directory);
void close_port_file(portfolio_port* port);
// Whether the structure of the open file holds: header, attribute chain and its records, free
// tile and free record lists. Marks the port damaged when not.
bool check_port_file(portfolio_port* port);
bool read_port_header(portfolio_port* port);
bool write_port_header(portfolio_port* port);
// May the port be written: open, neither read only nor damaged.
bool port_writable(const portfolio_port* port);

// Traversal: tile 0, then the attribute chain, records in file order.
void start_attr_traversal(portfolio_port* port);
// The next item record's body (host order, the caller's) or null at the end.
Handle next_attr(portfolio_port* port, OSType* type, attr_pointer* where);
// The next record that is not free space.
Handle next_general_attr(portfolio_port* port, OSType* type, attr_pointer* where);

// Records. Reads give false (and nothing) for a record that does not fit its tile.
Handle read_attr(portfolio_port* port, attr_pointer where, OSType* type);
bool read_attr_header(portfolio_port* port, SInt32 tile, UInt32 offset, attr_header& h);
bool write_attr_header(portfolio_port* port, SInt32 tile, UInt32 offset, const attr_header& h);
bool read_attr_body(portfolio_port* port, SInt32 tile, UInt32 offset, UInt8* body, UInt32 length, OSType type);
bool write_attr_body(portfolio_port* port, SInt32 tile, UInt32 offset, UInt8* body, UInt32 length, OSType type);
bool read_attr_tile_header(portfolio_port* port, SInt32 tile, attr_tile_header& h);
bool write_attr_tile_header(portfolio_port* port, SInt32 tile, const attr_tile_header& h);
// A new record of the type holding the body; *where is null when no space could be had or the
// body is larger than a fresh attribute tile takes.
void add_attr_record(portfolio_port* port, UInt8* body, UInt32 length, attr_pointer* where, OSType type);
void delete_attr_record(portfolio_port* port, attr_pointer where);

// Tiles. Data tiles are 57,600 bytes of host-order 32-bit pixels in memory.
bool read_data_tile(portfolio_port* port, SInt32 tile, UInt32* pixels);
bool write_data_tile(portfolio_port* port, SInt32 tile, const UInt32* pixels);
bool read_free_tile_header(portfolio_port* port, SInt32 tile, free_tile_header& h);
bool write_free_tile_header(portfolio_port* port, SInt32 tile, const free_tile_header& h);
// One tile from the free list, or count new tiles appended in a run; -1 when none.
SInt32 alloc_port_tile(portfolio_port* port, SInt32 count);
void free_tile(portfolio_port* port, SInt32 tile);
// At least count free tiles, the file grown once for the shortfall.
bool extend_portfolio(portfolio_port* port, SInt32 count);

// Items: found by exact, case-sensitive name among the top-level items.
bool lookup_FLOT_resource(portfolio_port* port, ConstStr255Param name, attr_pointer* where);
Handle get_FLOT_resource(portfolio_port* port, ConstStr255Param name);
Handle pf_get_pict_resource(portfolio_port* port, ConstStr255Param name);
// Whether the item and everything it names hold together: its type, sizes, tile array,
// companions and children, groups nested at most 64 deep and no record reached twice. Marks the
// port damaged when not.
bool check_item(portfolio_port* port, attr_pointer where);
// Deletes an item with its previews, paths, tiles and (for a group) children.
void delete_dp_item_by_addr(portfolio_port* port, attr_pointer where, bool top);
void delete_data_portfolio_item(portfolio_port* port, ConstStr255Param name);

// The bytes of an item record's child or tile array, from its flags and sizes; -1 when the
// sizes are negative.
long item_array_bytes(const UInt8* body);
// Host-order fields of a body in memory.
UInt16 item_u16(const UInt8* body, UInt32 offset);
UInt32 item_u32(const UInt8* body, UInt32 offset);
void set_item_u16(UInt8* body, UInt32 offset, UInt16 v);
void set_item_u32(UInt8* body, UInt32 offset, UInt32 v);
attr_pointer item_pointer(const UInt8* body, UInt32 offset);
void set_item_pointer(UInt8* body, UInt32 offset, attr_pointer p);

void setbit(UInt8* bytes, long n);
bool testbit(const UInt8* bytes, long n);

// Stop alert shown when a library file fails its checks and is opened read only.
constexpr short kDamagedLibraryAlert = 30200;
