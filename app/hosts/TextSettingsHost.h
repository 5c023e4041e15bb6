// The text tool's settings and font menu as the palettes show them: the procedures their
// controls reach by name, the update categories the settings are shown on, the font pop-ups
// that follow the font menu, and the text layer that follows the main colour.
#pragma once

void install_text_settings_host();
