// The flips, Rotate 180 and the pattern shift reach the command handlers, the scripts and the
// hand tools: what start-up installs for them.
#pragma once

void install_canvas_edits_host();
