#include "framework/items/OptionObjects.h"

namespace Vexlo::Lumivar::Framework {

OptionSwitches& option_switches() {
    static OptionSwitches switches;
    return switches;
}

}  // namespace Vexlo::Lumivar::Framework
