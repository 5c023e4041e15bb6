// The stroke recording and playback commands, the stroke-selection command, the substituted
// brush tools and their stored brushes, as start-up installs them.
#pragma once

void install_stroke_host();
