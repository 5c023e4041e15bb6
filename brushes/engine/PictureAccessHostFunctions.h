// The engine's host entries that read and write a picture's planes pixel by pixel and row by
// row, numbered as plug-ins number them: 0 and 2 colour, 1 watercolour, 3 wet, 4 depth, 5 the
// document's selection under the picture (the mask in each word's top byte); and the touching
// of a rectangle's tiles before a store changes them itself.
#pragma once

#include "brushes/engine/BrushEngineBoundary.h"

void fill_picture_access_host_functions(LumivarGlobalFunctions& f);

// The touching itself, for the plug-in host's raster suite: kinds 0 and 2 the colour plane, 1
// water, 3 the fourth plane, 4 colour and depth; -1 for another kind or an unusable picture.
SInt16 picture_access_touch_rect(Rect* r, picture* p, SInt16 kind);
// The picture's own plane (0 colour, 1 water, 2 depth, 3 wet) of a plug-in plane number, or -1.
SInt16 picture_access_plane(PictureLayerType type);
