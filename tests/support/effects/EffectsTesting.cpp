#include "tests/support/effects/EffectsTesting.h"

#include "effects/filters/PixelKernels.h"

void pixel_kernels_by_columns(bool by_columns) { gPixelKernelsByColumns = by_columns; }
