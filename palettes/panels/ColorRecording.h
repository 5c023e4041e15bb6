// Recording colour changes into scripts: the current (primary) or the background colour.
#pragma once

#include "platform/core/MacTypes.h"

struct session_channel;

// Token 7 with flags 1 for the primary colour or 0 for the background, then the colour as one
// long; to every recording channel, or to the one channel given. Either marks the colour as
// changed for the recorder.
void rec_color_change(short primary, UInt32 rgb);
void rec_color_change_direct(session_channel* channel, short primary, UInt32 rgb);
// Token 294, flags 0: the document's paper colour was set to the colour.
void rec_set_paper_color(UInt32 rgb);
