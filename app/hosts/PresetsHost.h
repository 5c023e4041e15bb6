// What the named presets take from the program: the palettes' pop-ups, the name dialog, the
// display names, the replace question and the presets file.
#pragma once

void install_presets_host();
