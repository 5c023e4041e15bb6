// The paged script file: many recorded scripts in one file of 64 KB pages. Page 0 holds the
// header (fixed fields, the table of script headers, the data map that chains each script's
// pages, the page bitmap); it stays in memory while the file is open and is written back whole.
// This is also the byte input and output of the channels that read and write one script.
#pragma once

#include "core/Queue.h"
#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"
#include "scripts/tokens/ScriptTokens.h"

constexpr SInt32 kScriptPageSize = 65536;
constexpr short kScriptFileSlots = 796;
constexpr UInt16 kScriptFileMapEntries = 3980;
constexpr short kScriptHeaderBytes = 52;
constexpr SInt32 kScriptThumbnailBytes = 16392;
constexpr short kScriptMaxHeaderPages = 100;
constexpr OSType kScriptFileType = 'L4SD';
constexpr OSType kScriptFileCreator = 'DED1';

// Offsets of the fixed fields and tables of a new file.
constexpr SInt32 kScriptHeadersOffset = 30;
constexpr SInt32 kDataMapOffset = 41422;
constexpr SInt32 kPageBitmapOffset = 57344;

// Bits of a script's flags.
enum : UInt16 {
    kScriptIsBackgroundSession = 0x0001,
    kScriptBeingRecorded = 0x0100,
};

// One script header in native form; `name` is a Pascal string of at most 31 characters.
struct dsf_script_header {
    unsigned char name[32];
    UInt16 first_map_entry;
    UInt16 last_map_entry;
    SInt32 size;
    SInt32 thumbnail_offset;
    SInt16 header_version;
    UInt16 flags;
    UInt32 timestamp;
};

struct dsf_data_map_entry {
    UInt16 next;
    UInt16 page;
};

// A thumbnail as stored: its rectangle (always 0, 0, 64, 64) and 64 rows of 64 pixels.
struct script_thumbnail {
    SInt16 top, left, bottom, right;
    UInt32 pixels[64 * 64];
};
static_assert(sizeof(script_thumbnail) == kScriptThumbnailBytes);

// One open script file. The header is kept as the file holds it (big-endian); the accessors
// below convert each field as it is read or written.
struct scr_file {
    queue link;  // in script_files
    FSIORefNum fork;
    SInt8 permission;
    UInt8* header;
    SInt32 header_bytes;
    bool header_changed;
    bool header_write_failed;
    SInt16 use_count;
    FSVolumeRefNum vRefNum;
    SInt32 dirID;
    Str63 name;
    char path[kFSRefPathCapacity];
};

// Every open script file, oldest first.
extern queue script_files;

// File operations. The name forms take what FSMakeFSSpec takes (a full path, or an HFS path
// with volume and folder 0).
void create_script_file(const FSSpec* spec);
void create_script_file(ConstStr255Param name, short vRefNum, long dirID);
// permission: 1 read only, 3 read and write, 4 shared read and write. Null when the file
// cannot be opened or is damaged (reported).
scr_file* open_script_file(const FSSpec* spec, short permission);
scr_file* open_script_file(ConstStr255Param name, short vRefNum, long dirID, short permission);
void close_script_file(scr_file* file);
void sync_script_file_header(scr_file* file, bool);
bool consistency_check(scr_file* file);

// The script index.
short get_number_scripts(scr_file* file);
short get_scriptid_ind(scr_file* file, short n);
short lookup_named_script(scr_file* file, ConstStr255Param name);
bool get_script_header(scr_file* file, short slot, dsf_script_header* header);
bool put_script_header(scr_file* file, short slot, const dsf_script_header* header);
void get_script_name(scr_file* file, short slot, unsigned char* name);  // 32 bytes
SInt32 get_script_size(scr_file* file, short slot);
UInt32 get_script_timestamp(scr_file* file, short slot);
UInt16 get_script_flags(scr_file* file, short slot);
short get_script_info(scr_file* file, short slot, unsigned char* name, bool* has_thumbnail);
void set_script_name(scr_file* file, short slot, ConstStr255Param name);
void set_script_flags(scr_file* file, short slot, UInt16 bits);
void clear_script_flags(scr_file* file, short slot, UInt16 bits);
short make_new_script_header(scr_file* file);
void delete_script(scr_file* file, short slot);
void remove_script_data(scr_file* file, short slot);
void delete_script_header(scr_file* file, short slot);
// Both in native order; nothing is read for a script without a thumbnail (false).
bool load_script_thumbnail(scr_file* file, short slot, script_thumbnail* buffer);
bool add_script_thumbnail(scr_file* file, short slot, const script_thumbnail* buffer);

// Pages and the map.
UInt16 get_new_script_page(scr_file* file);
void free_script_page(scr_file* file, UInt16 page);
bool load_script_page(scr_file* file, UInt16 page, void* buffer);
bool save_script_page(scr_file* file, UInt16 page, const void* buffer);
bool get_data_map_entry(scr_file* file, UInt16 offset, dsf_data_map_entry* entry);
bool put_data_map_entry(scr_file* file, UInt16 offset, const dsf_data_map_entry* entry);
void free_data_map_entry(scr_file* file, UInt16 offset);
bool insert_map_at_script_end(scr_file* file, UInt16* out_entry, short slot, UInt16 page);

// The byte input and output of script-file channels.
bool script_session_allocate(session_channel* channel, scr_file* file);
void script_session_free_buffers(session_channel* channel);
bool script_session_recordinit(scr_file* file, session_channel* channel);
bool script_session_playinit(scr_file* file, session_channel* channel, short slot,
                             unsigned char* name);
void script_session_clone_writer(session_channel* reader, session_channel* writer);
void script_session_put_bytes(session_channel* channel, const void* bytes, short count);
bool script_session_get_bytes(session_channel* channel, void* bytes, SInt32 count);
long get_script_session_offset(session_channel* channel);
bool script_session_address(session_channel* channel, long position);
void script_session_truncate(session_channel* channel);
void script_session_flush_modified(session_channel* channel);
void write_session_data_async(session_channel* channel, UInt16 page);
bool test_buffer_IO_done(const ASyncDIOBuffer* request);

// Seconds since 1 January 1904, local time.
UInt32 script_file_now();
