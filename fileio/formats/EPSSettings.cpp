/*
 * Holds the EPS options as globals and packs seven of them into one integer and back;
 * eps_spot_type and eps_do_dialog stay outside it.
 */
#include "fileio/formats/EPSSettings.h"

bool eps_hex_data = false;
bool eps_no_dotgain = false;
bool eps_no_angles = false;
bool eps_clip_path_frisket = false;
bool eps_main_file_data = true;
bool eps_main_file_color = true;
bool eps_use_page_setup = false;
SInt16 eps_spot_type = 1;
bool eps_do_dialog = true;

namespace {
// Position is the bit number, so reordering changes what packed values mean.
bool* const kSwitches[] = {&eps_hex_data,       &eps_no_dotgain,      &eps_no_angles,
                           &eps_clip_path_frisket, &eps_main_file_data, &eps_main_file_color,
                           &eps_use_page_setup};
}

SInt16 eps_flags() {
    SInt16 f = 0;
    for (int i = 0; i < 7; ++i)
        if (*kSwitches[i]) f = SInt16(f | (1 << i));
    // The defaults give 16 + 32 = 48.
    return f;
}

void set_eps_flags(SInt16 flags) {
    for (int i = 0; i < 7; ++i) *kSwitches[i] = (flags >> i) & 1;
}
