// The cursor the screen shows: the toolbox's black-and-white and colour cursors, made from the
// program's 'CURS' and 'crsr' resources or given whole, hidden, shown and obscured.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

// 16 x 16 pixels: a data bit set is black; clear with its mask bit set white; both clear
// transparent; a data bit set without its mask bit inverts what lies below.
struct Cursor {
    UInt16 data[16];
    UInt16 mask[16];
    Point hotSpot;
};
typedef Cursor* CursPtr;
typedef CursPtr* CursHandle;

// A colour cursor: the black-and-white form beside its colour pixels (a 32-bit pixel map in
// the layer's own form, colour in the low 24 bits).
struct CCrsr {
    short crsrType;  // 0x8001
    PixMapHandle crsrMap;
    UInt16 crsr1Data[16];
    UInt16 crsrMask[16];
    Point crsrHotSpot;
    long crsrID;
};
typedef CCrsr* CCrsrPtr;
typedef CCrsrPtr* CCrsrHandle;

enum : short { iBeamCursor = 1, crossCursor = 2, plusCursor = 3, watchCursor = 4 };

// The arrow, shown, with the hide count back at zero.
void InitCursor();
void SetCursor(const Cursor* cursor);
// The arrow, leaving hiding as it is.
void SetArrowCursor();
void SetCCursor(CCrsrHandle cursor);
// Hides for every HideCursor until as many ShowCursor calls.
void HideCursor();
void ShowCursor();
// Hidden until the mouse next moves.
void ObscureCursor();

// The standard cursors 1 to 4 are built in; other numbers are read as 'CURS' resources through
// the installed resource source, else from the open resource files. Null when there is none.
// The handle stays the layer's, valid until the resource source changes.
CursHandle GetCursor(short id);
// A 'crsr' resource through the installed source, or null; the caller disposes of it.
CCrsrHandle GetCCursor(short id);
void DisposeCCursor(CCrsrHandle cursor);  // accepts null

// The resource data of 'CURS' (68 bytes) and 'crsr' (the classic colour cursor layout, with
// its pixel map, pixels and colour table). Null for data that breaks the layout.
CursHandle NewCursorFromData(const void* data, size_t size);
CCrsrHandle NewCCursorFromData(const void* data, size_t size);
void DisposeCursorHandle(CursHandle cursor);  // for NewCursorFromData; accepts null

// Where GetCursor and GetCCursor find the program's resources instead of the open resource
// files (tests install one): true with the resource's bytes. Null goes back to the files.
typedef bool (*CursorResourceSource)(ResType type, short id, std::vector<UInt8>* data);
void SetCursorResourceSource(CursorResourceSource source);

// What the screen shows now, as pixels (for the screen window and for tests).
struct CursorImage {
    bool hidden = false;
    short standard = 0;  // 0 the arrow, 1 to 4 the standard cursors, -1 the pixels below
    int width = 0, height = 0;
    std::vector<UInt32> argb;  // non-premultiplied, alpha in the top byte
    Point hotSpot = {0, 0};
    UInt32 serial = 0;  // changes with every change of the cursor
};
const CursorImage& CurrentCursorImage();
// The mouse moved: an obscured cursor shows again.
void CursorNoteMouseMoved();
// Called after every change of the cursor (the screen window installs it).
void SetCursorChangedHook(void (*hook)());
