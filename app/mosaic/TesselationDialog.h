// Make Tesselation: while its dialog is open, clicks and drags in the document place sites
// (with Command, pairs of sites across the stroke) and its pop-up adds random batches, the
// triangulation or its cells drawn over the picture; Done turns them into mosaic tiles.
#pragma once

#include "window/document/EventDelegate.h"

class VoronoiEventDelegate : public IEventDelegate {
public:
    void doMouseDown(const DocEvent& event) override;
};

void do_voronoi();

// The dialog open now, or null (for checks that drive it).
DialogRef tesselation_dialog();
