/*
 * Switches the pixel kernels to their column form and replaces two effect services, so that
 * dialogs run without real sliders or a colour picker.
 */
#include "tests/support/effects/EffectsTesting.h"

#include "effects/filters/PixelKernels.h"
#include "effects/frame/EffectFrame.h"

void pixel_kernels_by_columns(bool by_columns) { gPixelKernelsByColumns = by_columns; }

std::vector<short>& colour_prompts_asked() {
    static std::vector<short> asked;
    return asked;
}

void install_colour_prompt_recorder() {
    // Starts from a copy of the current services, so those not replaced below keep working.
    EffectServices e = effect_services();
    e.choose_colour = [](UInt32, UInt32*, short prompt) {
        colour_prompts_asked().push_back(prompt);
        // False reports that no colour was chosen.
        return false;
    };
    e.slider_make = [](DialogRef, short, short, short, const short*, int, long, long, SInt32*, long, bool,
                       void (*)()) -> void* {
        // Every slider gets the same non-null address, which serves only as a mark that one was
        // made.
        static char slider;
        return &slider;
    };
    install_effect_services(&e);
    colour_prompts_asked().clear();
}
