// The EPS writer's options, kept for the whole session: the Save As dialog and the save_as_eps
// script command set them, the writer reads them.
#pragma once

#include "platform/core/MacTypes.h"

extern bool eps_hex_data;
extern bool eps_no_dotgain;
extern bool eps_no_angles;
extern bool eps_clip_path_frisket;
extern bool eps_main_file_data;
extern bool eps_main_file_color;
extern bool eps_use_page_setup;
extern SInt16 eps_spot_type;
// Lets the writer show its options dialog.
extern bool eps_do_dialog;

// The seven switches as bits 0 to 6, in the order above.
SInt16 eps_flags();
void set_eps_flags(SInt16 flags);
