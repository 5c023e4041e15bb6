/*
 * Defines the process-wide switches, built on first use, and the change hook.
 */
#include "framework/items/OptionObjects.h"

namespace Vexlo::Lumivar::Framework {

void (*option_switches_changed)() = nullptr;

OptionSwitches& option_switches() {
    static OptionSwitches switches;
    return switches;
}

}  // namespace Vexlo::Lumivar::Framework
