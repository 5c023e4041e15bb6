// Rows of packed one-bit pixels (the leftmost pixel a byte's top bit): or-ing, and-ing and
// shifting them whole bytes at a time. Shared by the magic wand and the tile effects' maps.
#pragma once

void OR_bytes(const unsigned char* src, unsigned char* dst, int len);
void AND_bytes(const unsigned char* src, unsigned char* dst, int len);
// dst = the len-byte bit row src (MSB first) shifted by k positions (toward higher positions
// for k > 0; k is taken modulo the row's bits), vacated bits 0; src and dst may be the same;
// tmp holds len bytes.
void bit_shift_row(const unsigned char* src, unsigned char* dst, unsigned char* tmp, int len, int k);
