// The rulers and guides wired into the program: the Canvas menu's toggles by operation name,
// the presses in the rulers, the rulers and guides drawn with the document, their cursors and
// dialogs; and what brush strokes that follow shapes read of the shape preferences and layers.
#pragma once

struct CompositeServices;

void install_rulers_host();
void install_rulers_composite_services(CompositeServices& s);
