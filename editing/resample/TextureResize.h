// Scaling a paper record to a new size, once, when the paper is loaded.
#pragma once

#include "platform/core/MacTypes.h"

// A new record of round(scale x width) by round(scale x height) texels, or null when the size
// would not change, memory is short or the record cannot be scaled. Resampling is not made
// yet: every scale gives null, so the paper loads at its own size.
Handle resize_paper_texture(Handle record, Fixed scale);
