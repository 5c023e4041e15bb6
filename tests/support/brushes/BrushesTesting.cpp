/*
 * Sets the global switches that choose how capped strokes are painted, and writes one-pixel looks
 * into an open resource file. The switches stay as set until changed again.
 */
#include "tests/support/brushes/BrushesTesting.h"

#include <cstring>
#include <vector>

#include "brushes/engine/output/PixelBlocks.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/library/BrushLooks.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/resources/Resources.h"

void switch_stroke_cap(bool on) {
    gStrokeCapOn = on;
    // Turning the cap off also ends one in progress; turning it on starts nothing by itself.
    if (!on) end_stroke_cap();
}

void switch_cap_in_one_pass(bool on) { gCapInOnePass = on; }
void switch_marks_listed(bool on) { gMarksListed = on; }
void switch_cap_in_blocks(bool on) { gCapInBlocks = on; }
void switch_cap_on_widest_unit(bool on) { gCapOnWidestUnit = on; }

void add_flat_look(short file, short id, const char* name, UInt32 colour) {
    LookPicture p;
    p.rows = p.columns = 1;
    p.pixels = {colour};
    const std::vector<UInt8> bytes = pikt_bytes(p);
    const short saved = CurResFile();
    // AddResource adds to the current file, so the target is made current and the caller's file
    // restored at the end.
    UseResFile(file);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    Str255 n;
    CopyCStringToPascal(name, n, sizeof n);
    AddResource(h, FOUR_CHAR_CODE("PIKT"), id, n);
    WriteResource(h);
    // Once written, the handle is detached from the resource map; disposing of it while attached
    // would leave the map pointing at freed memory.
    DetachResource(h);
    DisposeHandle(h);
    UseResFile(saved);
}
