// The chunks of a stream kept in a resource file (scripts in an older library, brush looks):
// resources of one type and id each, in an open resource file named by its reference number.
// Each call makes that file current and restores the current file afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/MacTypes.h"

// Adds a copy of the bytes as a resource with an empty name and writes the file; false when the
// file is not open for writing, the id is taken or the write fails.
bool add_stream_chunk(short file, OSType type, short id, const void* bytes, SInt32 size);
// A new handle with the chunk's bytes (the caller owns it), or null; `name` (256 bytes), when
// given, receives the resource's name.
Handle load_stream_chunk(short file, OSType type, short id, unsigned char* name);
bool stream_chunk_exists(short file, OSType type, short id);
// The highest id of the type, -32768 when the file has none.
short highest_stream_chunk_id(short file, OSType type);
// Removes the chunk (without loading it) and updates the file; false when there is none.
bool remove_stream_chunk(short file, OSType type, short id);
// Gives the chunk a name and updates the file.
bool name_stream_chunk(short file, OSType type, short id, const unsigned char* name);
// The id of the chunk of that name, found without loading it; -1 when there is none.
short find_named_stream_chunk(short file, OSType type, const unsigned char* name);
// The ids and names of every chunk of the type, in index order, found without loading them.
std::vector<std::pair<short, std::string>> list_stream_chunks(short file, OSType type);
