// The engine's host entries that read and write a picture's planes pixel by pixel and row by
// row, numbered as plug-ins number them: 0 and 2 colour, 1 watercolour, 3 wet, 4 depth, 5 the
// document's selection under the picture (the mask in each word's top byte); and the touching
// of a rectangle's tiles before a store changes them itself.
#pragma once

#include "brushes/engine/BrushEngineBoundary.h"

void fill_picture_access_host_functions(LumivarGlobalFunctions& f);
