// Text of text layers as Unicode code points held in UTF-8: one character is read or written
// at a time, and byte limits are kept on character boundaries.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

// The most UTF-8 bytes a text layer's text holds.
constexpr size_t kTextByteLimit = 1023;

// The code point of the UTF-8 character at p, advancing p past it; 0 (p unmoved) at the end of
// the string. A malformed or truncated sequence gives U+FFFD and advances one byte.
UInt32 GetNextChar(const char*& p);
// Writes the code point's UTF-8 form at p and advances p (1 to 4 bytes); surrogates and values
// past U+10FFFF are written as U+FFFD.
void AppendChar(char*& p, UInt32 code);
// The bytes AppendChar writes for the code.
size_t CharByteCount(UInt32 code);
