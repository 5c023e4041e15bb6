// The Align dialog: the horizontal and the vertical alignment chosen by radio buttons, with a
// picture of the choice. It opens with the last confirmed choice (left edges and no vertical
// move at first).
#pragma once

// True with the two alignments (0 to 3 each) when confirmed; cancelling keeps the last choice.
bool get_align(short* h, short* v);
