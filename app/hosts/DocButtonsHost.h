// The document window's buttons, the navigator, full screen and the buttons' tool tips, wired
// to the settings, menus and palettes they show and change.
#pragma once

void install_doc_buttons_host();
