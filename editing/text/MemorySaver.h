// Allocation for the text and rasteriser code that tries once more when memory runs out, after
// asking the raster image processor to page tiles out and the registered memory savers to give a
// block of their own back; and a few small string and rectangle helpers of the same code.
#pragma once

#include "platform/core/MacTypes.h"

// An object that can give memory back when asked. Constructing one registers it with the
// process-wide list (newest first); destroying it unregisters it.
class CMemorySaver {
public:
    CMemorySaver();
    virtual ~CMemorySaver();
    CMemorySaver(const CMemorySaver&) = delete;
    CMemorySaver& operator=(const CMemorySaver&) = delete;

    // Frees one block of the saver's own memory; true when it freed something.
    virtual bool DisposeBlock() = 0;

private:
    friend class CMemorySaverManager;
    CMemorySaver* next_ = nullptr;
};

class CMemorySaverManager {
public:
    void Register(CMemorySaver* saver);
    // A saver not in the list leaves it unchanged.
    void Unregister(CMemorySaver* saver);
    // Asks the savers front to back, stopping at the first that frees a block.
    bool DisposeBlock();

private:
    CMemorySaver* first_ = nullptr;
};

extern CMemorySaverManager gMemorySaverManager;

// How the release step asks the raster image processor for room; true when it made it.
// Replaceable so that a test can stand for a processor with nothing left to page out.
extern bool (*DSMMemoryPrep)(UInt64 bytes);

// Asks for 10,000 bytes of room and for one saver's block; both always run. True when either
// released memory.
bool DSMFreeMemory();
// A block of size bytes, or null; a failed first attempt is retried once when DSMFreeMemory
// released something. Freed with KVfree.
void* DSMmalloc(UInt32 size);
// The block resized (possibly moved), or null, in which case the old block has been freed.
void* DSMrealloc(void* block, UInt32 size);

// Moves the rectangle by the point: top and bottom by its v, left and right by its h.
void TranslateRect(Rect* r, Point p);
void ConvertPascalToCString(const unsigned char* pascal, char* buffer);
// Callers pass at most 255 characters.
void ConvertCToPascalString(const char* string, unsigned char* buffer);
void DebugCStr(const char* string);
