#include "brushes/engine/CloneMapping.h"

#include "brushes/engine/BrushEngineBoundary.h"

void set_identity_mapping() {
    if (glbLumivar.clone_delta_h) *glbLumivar.clone_delta_h = 0;
    if (glbLumivar.clone_delta_v) *glbLumivar.clone_delta_v = 0;
}

// Until the engine's maps are built, every map is the identity.
void refigure_clone_mapping() { set_identity_mapping(); }
