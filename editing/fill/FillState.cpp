#include "editing/fill/FillState.h"

Rect totrect{0, 0, 0, 0};
SInt16 gseedx = 0, gseedy = 0;
const UInt8* bitset = nullptr;
SInt32 bitrowbytes = 0;
picture* fill_picture = nullptr;
SInt16 fill_with = 0;
FillGradientHooks fill_gradient;
picture* (*fill_clone_source)() = nullptr;
void (*fill_clone_get)(SInt16, SInt16, SInt16, UInt32*) = nullptr;
