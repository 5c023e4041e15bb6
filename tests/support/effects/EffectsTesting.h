// Test switches of the effects: the plain forms the faster ones are compared with.
#pragma once

// The pixel kernels' passes run as they once did (a column at a time, every place clamped).
void pixel_kernels_by_columns(bool by_columns);
