// What the underpainting takes from the program: the silent Adjust Colors and Brightness/Contrast,
// the palette's sliders, pop-ups and buttons, the open documents of the colour-scheme menu,
// and the hooks through which undo, the selection, the source image, the tools and the menus
// commit or rerun a previewed underpainting.
#pragma once

void install_underpainting_host();
