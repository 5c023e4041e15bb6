#include "brushes/engine/PenTable.h"

// The speckle set is read with the static-bristle dabs that use it.
bool install_speckle_fpu() { return true; }
