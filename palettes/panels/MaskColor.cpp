/*
 * Fills a swatch picture with the current mask colour, and on a click lets the user pick another,
 * which is set only when the picker is accepted.
 */
#include "palettes/panels/MaskColor.h"

#include <algorithm>

#include "commands/legacy/LegacyOperations.h"
#include "editing/selection/SelectionPalette.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/panels/Dropper.h"
#include "platform/resources/Resources.h"

namespace {
constexpr short kGeneralMessages = 1, kMaskColorPrompt = 187;
}

void compute_mask_color(char** picture, Rect*, short stage, bool* changed) {
    if (changed) *changed = false;
    if (stage != 2 || !picture) return;
    UInt32* pixels = pic_pixels(picture);
    const int w = pic_width(picture), h = pic_height(picture);
    if (!pixels || w <= 0 || h <= 0) return;
    // The top byte is cleared so that only the 24 colour bits are stored: 0xFF123456 is written as
    // 0x00123456.
    std::fill(pixels, pixels + size_t(w) * size_t(h), frisket_color & 0x00FFFFFF);
}

void mask_color_hit(rect_program_object*, EventRecord*) {
    Str255 prompt;
    GetIndString(prompt, kGeneralMessages, kMaskColorPrompt);
    // Starts as the present colour, so it holds a valid value whatever the picker does.
    UInt32 chosen = frisket_color;
    if (choose_local_color(frisket_color, chosen, prompt, nullptr)) set_mask_color(chosen);
}

void install_mask_color_swatch() {
    install_operation("compute_mask_color", compute_mask_color);
    install_operation("mask_color_hit", mask_color_hit);
}
