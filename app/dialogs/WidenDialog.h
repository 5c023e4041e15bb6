// The amount dialog of Widen, Contract and Border Selection: a whole number of pixels.
#pragma once

#include "platform/core/MacTypes.h"

// Shows the kind's amount (16.16, its whole pixels) and, on OK with a whole number from 1 to
// largest, stores it; false when cancelled or when the dialog cannot be opened.
bool widen_amount_dialog(short kind, long largest, Fixed* amount);
