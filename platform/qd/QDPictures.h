// Recorded pictures: between OpenPicture and ClosePicture the pixel copies made into the
// current port (CopyBits onto its own pixel map) are kept in a picture, which DrawPicture plays
// into the current port, scaled onto a rectangle. The picture is the version 2 layout that
// picture resources hold: its size and frame, then opcodes. Only direct pixel copies of 32-bit
// pixels are drawn; the opcodes of older pictures that carry no pixels are skipped, and
// playing stops at the first opcode that cannot be read or stepped over, so a damaged picture
// draws what came before the damage and never reads outside its handle.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

// In memory the size and the frame are in host order (the picture resource type's byte-order
// conversion turns them); the opcodes after them stay big-endian.
struct Picture {
    short picSize;
    Rect picFrame;
};
typedef Picture* PicPtr;
typedef PicPtr* PicHandle;

// Starts recording on the current port; null when a picture is being recorded already or
// memory runs out.
PicHandle OpenPicture(const Rect* frame);
void ClosePicture();
void KillPicture(PicHandle picture);  // accepts null
void DrawPicture(PicHandle picture, const Rect* destination);

// The frame of a picture as its header gives it; false when the handle is too short.
bool GetPictureFrame(PicHandle picture, Rect* frame);

// For CopyBits: records a copy into the current port while a picture is open on it.
void QDRecordPixelCopy(const BitMap* source, const BitMap* destination, const Rect* sourceRect,
                       const Rect* destinationRect, short mode);

// A picture of 32-bit pixels (the low 24 bits the colour), rows by columns, its frame at 0, 0;
// null when memory runs out or a side is below 1.
PicHandle PictureOfPixels(const UInt32* pixels, short rows, short columns);
// The picture played at its own size over background; false (pixels left alone) when its frame
// has a side below 1 or above largestSide, more than largestPixels in all, or memory runs out.
// The pixels' high byte is cleared.
bool PixelsOfPicture(PicHandle picture, long largestSide, long largestPixels, UInt32 background,
                     std::vector<UInt32>& pixels, short* rows, short* columns);
