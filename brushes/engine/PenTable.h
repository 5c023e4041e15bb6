// The pen table of ready-made dabs of the current brush.
#pragma once

// Prepares the static-bristle speckle set; false when it cannot be made.
bool install_speckle_fpu();
