// The element classes of the layout files on this platform. The item factory finds them only by
// the names they register at start-up, so a program that never names a class in its code would
// be linked without it: the program holds on to them all through this list.
#pragma once

#include <cstddef>

namespace Vexlo::Lumivar::Framework::Mac {

// How many element classes the program holds; the call is what keeps them.
size_t keep_layout_elements();

}  // namespace Vexlo::Lumivar::Framework::Mac
