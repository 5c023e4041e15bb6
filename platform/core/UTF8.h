// UTF-8 sequences: the system text encoding. One well-formed sequence is one character;
// a byte that does not begin one stands alone.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

// Size (1 to 4) of the well-formed sequence that starts at p and ends at or before end,
// or 0 when p does not start one (a lone continuation byte, an overlong form, a surrogate,
// a value above U+10FFFF, or a sequence cut short by end).
int UTF8SequenceLength(const UInt8* p, const UInt8* end);

// Size of one character at p: the sequence length, or 1 for a byte that stands alone.
inline int UTF8CharSize(const UInt8* p, const UInt8* end) {
    int n = UTF8SequenceLength(p, end);
    return n ? n : 1;
}

// Size a sequence with this first byte announces (1 for a byte that begins none).
int UTF8LeadLength(UInt8 lead);

inline bool UTF8IsContinuation(UInt8 b) { return (b & 0xC0) == 0x80; }

// Decodes the well-formed sequence at p; returns its size, or 0 (and leaves cp) when none.
int UTF8Decode(const UInt8* p, const UInt8* end, UInt32& cp);

// Encodes a scalar value into out (room for 4 bytes); 0 for surrogates and values above
// U+10FFFF.
int UTF8Encode(UInt32 cp, UInt8* out);

// The characters of n bytes of text as they are shown: each well-formed sequence one character,
// a byte that begins none the character of its own value (so a name cut inside a character, or
// one from an older file, shows rather than vanishes).
std::vector<UInt32> UTF8ShownCharacters(const UInt8* p, size_t n);

// Number of characters in n bytes of text.
size_t UTF8CountChars(const UInt8* p, size_t n);

// The largest character boundary at or below limit in n bytes of text (limit ≤ n), so that
// a cut there never splits a well-formed sequence.
size_t UTF8BoundaryAtOrBelow(const UInt8* p, size_t n, size_t limit);

// Start of the character that ends at pos (pos > 0, pos a character boundary).
size_t UTF8PreviousBoundary(const UInt8* p, size_t pos);
