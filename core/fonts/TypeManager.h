// The interface of the Type Manager font driver. The driver does not exist here: opening it
// fails, no font is available through it, and Type 1 fonts reach the list through the
// system's own outline fonts. The path records its outlines would arrive in are kept, with
// their replay through the outline callbacks.
#pragma once

#include "core/fonts/KVFont.h"
#include "platform/core/MacTypes.h"

struct ATMFixedPoint {
    Fixed x, y;
};

enum : UInt16 {
    kATMMoveTo = 0x6D74,
    kATMLineTo = 0x6C74,
    kATMCurveTo = 0x6374,
    kATMClosePath = 0x6370,
    kATMEndOfPath = 0x6570,
};

extern bool ATMOpen;
extern short ATMOpenVersion;

bool initVersionATM(short version);
short fontAvailableATM(short family, short style);

bool KVATMInit(long version);
bool KVATMFontAvailable(short family, short style);
OSErr KVATMGetOutline(unsigned short character, short x, short y, short size, Handle block);

bool Add_Move(Handle block, const ATMFixedPoint* p);
bool Add_Line(Handle block, const ATMFixedPoint* p);
bool Add_Curve(Handle block, const ATMFixedPoint* c1, const ATMFixedPoint* c2,
               const ATMFixedPoint* p);
bool Add_Close(Handle block);
bool Add_End(Handle block);

// Replays a path block; stops at its end, at the first record that does not fit in the block,
// or at a callback's non-zero result, which it returns.
long ConvertATMPath(Handle block, KVMoveToProc moveTo, KVLineToProc lineTo, KVQuadToProc quadTo,
                    KVCubicToProc cubicTo, KVClosePathProc close, void* data);
KVErr BuildATMOutline(unsigned short character, const TKVFont& font, KVMoveToProc moveTo,
                      KVLineToProc lineTo, KVQuadToProc quadTo, KVCubicToProc cubicTo,
                      KVClosePathProc close, TKVCharacterMetrics& metrics, void* data);
bool GetATMCharacterWidth(const TKVFont& font, long character, float* width);
