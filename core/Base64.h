// The Base64 text of MIME: the standard alphabet, "=" padding and lines of 76 characters
// separated by CR LF, each of which the flags can leave out. Lengths are checked, never trusted:
// a negative length or a buffer too small fails instead of writing past it.
#pragma once

enum : unsigned long {
    kBase64NoPad = 1,   // no "=" padding
    kBase64NoCRLF = 2,  // no line breaks
};

// The buffer size to reserve for n bytes: an upper bound, not the exact output length; 0 for
// a negative n or one whose text would not fit an int.
int Base64EncodeGetRequiredLength(int length, unsigned long flags);
// False for a null pointer, a negative length or a capacity (*destinationLength) below the
// required length. The characters written are stored through destinationLength; the text is
// not terminated.
bool Base64Encode(const unsigned char* source, int length, char* destination,
                  int* destinationLength, unsigned long flags);
// Reads sourceLength characters at most, skipping anything outside the alphabet. False for a
// null source or length, a negative length, or a null destination or one whose capacity
// (*destinationLength) is too small: the bytes are then counted, not written. The count of bytes
// is stored through destinationLength.
bool Base64Decode(const char* source, int sourceLength, unsigned char* destination,
                  int* destinationLength);
// The 6-bit value of an alphabet character, -1 for any other.
int DecodeBase64Char(unsigned int character);
