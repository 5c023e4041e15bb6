// The effect frame's dialogs, alerts, pop-ups and menus, and the effects' operations under the
// names their menu rows call: what start-up installs for them.
#pragma once

void install_effects_host();
