// Pixels between the image layouts property-list plug-ins use (planar or interleaved, 1 to 16
// bits a pixel, bitmap, grayscale, indexed, RGB or CMYK, planes in any order) and the host's:
// the copier, the test of which source layouts it takes, the box-filter row reduction of
// previews sampled at a lower rate, and row converters between common packed formats.
#pragma once

#include <cstdint>

#include "plugins/host/PSImageStrips.h"

// 0 when the copier takes the layout as a source, else 0x80010001.
int32_t CopyPixelsFromRectToRect_CanHandleThisSrcImage(const sEntireImageInfo& image);

// Whether rows x columns pixels from the image's data, at its row, column and plane bytes,
// stay inside its buffer (data_bytes, when known) with rows that do not overlap, and its
// bits a pixel, depth and planes make sense.
bool PSImageFitsItsBuffer(const sEntireImageInfo& image, int32_t rows, int32_t columns);

// Reduces rows of the image in place to columns pixels each, taking source row floor(s) for
// output row i while s (growing by rate) is within the image; only 4, 3 and 1 column bytes.
void DownsampleImageInPlace(sEntireImageInfo& image, int32_t rows, int32_t columns, float rate);
// count output pixels, each the truncated mean of rate (truncated) source pixels of width.
void ScaleDown_Gray_Row(int32_t width, int32_t count, const uint8_t* source, uint8_t* destination,
                        float rate);
void ScaleDown_RGB_Row(int32_t width, int32_t count, const uint8_t* source, uint8_t* destination,
                       float rate);
void ScaleDown_ARGB_Row(int32_t width, int32_t count, const uint8_t* source, uint8_t* destination,
                        float rate);

// Row converters of count pixels. The expanding ones work from the row's end, so source and
// destination may be one buffer.
void ConvertRow_32Bit_ReverseByteOrder(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_32BitBGRA_To_32Bit(int32_t count, const uint8_t* source, uint8_t* destination);
// Native 32-bit words 0xAARRGGBB to 0xRRGGBBAA.
void ConvertRow_32BitARGB_To_32BitRGBA(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_32BitARGB_To_24BitRGB(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_32BitBGRA_To_24BitBGR(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_24BitRGB_To_32Bit0RGB(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_24BitBGR_To_32Bit(int32_t count, const uint8_t* source, uint8_t* destination);
// 1-5-5-5 pixels (alpha bit, red, green, blue), little-endian (PC) or big-endian.
void ConvertRow_16BitPC_To_32Bit(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_16Bit_To_32Bit(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_16BitPC_To_24BitBGR(int32_t count, const uint8_t* source, uint8_t* destination);
void ConvertRow_8BitGray_To_32Bit(int32_t count, const uint8_t* source, uint8_t* destination);
// Indexes into tables of 3-byte B, G, R or 4-byte B, G, R, x entries (256 of them).
void ConvertRow_8BitIndicesIntoBGRColorTable_To_32Bit(int32_t count, const uint8_t* table,
                                                      const uint8_t* indexes, uint8_t* destination);
void ConvertRow_8BitIndicesIntoBGRXColorTable_To_32Bit(int32_t count, const uint8_t* table,
                                                       const uint8_t* indexes,
                                                       uint8_t* destination);
void SpreadRow_2PixelsPerByte_To_1PixelPerByte(int32_t count, const uint8_t* source,
                                               uint8_t* destination);
void SpreadRow_8PixelsPerByte_To_1PixelPerByte(int32_t count, const uint8_t* source,
                                               uint8_t* destination);
