// Image maps beside a saved GIF or JPEG picture: the layers whose web address is active become
// areas of an HTML client-side map ("<name>.CS.htm"), a CERN server map ("<name>.CERN.map") and
// an NCSA server map ("<name>.NCSA.map"), each a rectangle, circle or polygon from the layer's
// bounds or a shape's points; the document's own address is the default area. Lines end with a
// carriage return. Written while the document's file name is the saved picture's.
#pragma once

#include "core/HTMLText.h"

#include <string>

class canvas;

// Which maps the GIF and JPEG writers write; false at start.
extern bool saveNCSAMap, saveCERNMap, saveClientSideMap;

// 0 written; 1 the stream failed (stop alert 20, nothing left of the map); -1 the map file could
// not be made (its alert shown).
short save_client_side_map_data(canvas* doc);
short save_CERN_map_data(canvas* doc);
short save_NCSA_map_data(canvas* doc);
