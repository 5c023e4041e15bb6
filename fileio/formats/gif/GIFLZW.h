// The variable-width LZW coder of GIF image data. Both directions work incrementally: the
// writer hands the compressor one row of colour indices at a time and the compressor keeps its
// pending string and output bits between calls; the reader hands the decompressor whatever data
// bytes it has and takes indices back in portions.
//
// With code size b the clear code is 2^b, the end code 2^b + 1, the first free code 2^b + 2;
// codes start b + 1 bits wide, grow to 12 bits and are packed least significant bit first.
// The compressor keeps the room of a 512,000-byte string store, each new string costing its
// length, and starts a fresh table when the room falls below 2,000 bytes or the next free code
// reaches 4,094, so its output is the same byte for byte whatever the machine.
//
// The state is module state: one stream in each direction at a time, main thread only.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

constexpr long kLZWStoreBytes = 512000;

// The bytes a call of LZW_compress on count indices may write at most.
inline long LZW_compress_bound(long count) { return count + count / 2 + 32; }

// count indices of b bits (2 to 8) compressed, whole bytes appended at out (room for
// LZW_compress_bound(count)); *out_length receives the bytes written by this call. first starts
// a stream (its first code is the clear code); last ends it with the end code. False when a
// string would outgrow the store (LZW_store_room() below 1 then) or the arguments are wrong.
bool LZW_compress(const UInt8* indices, long count, UInt8* out, long* out_length, short b,
                  bool first, bool last);

// Decodes the bytes at *in (count *in_count) into indices at *out (room *out_room); every byte
// given is taken, the bits of a code not yet complete being kept for the next call. Both pointers
// and counts are advanced by what was taken and made. Decoding stops, to be called again, when
// fewer than 4,096 places of room are left. At the end code *more_data becomes false, and later
// calls make nothing. first starts a stream of code size b (1 to 8). False when a code is not one
// the table can have (the data is damaged); what was decoded before it stays at *out.
bool LZW_uncompress(const UInt8** in, long* in_count, UInt8** out, long* out_room,
                    bool* more_data, short b, bool first);

// The compressor's remaining store room (below 1 after it ran out).
long LZW_store_room();
