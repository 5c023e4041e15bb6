// Auto Clone, Place Elements and Create Drop Shadow wired into the program: their dialogs, the
// brush engine's services they paint through, their operations and script commands.
#pragma once

void install_element_effects_host();
