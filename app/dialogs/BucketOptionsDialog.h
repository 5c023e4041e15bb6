// The paint bucket's options dialog: the threshold of the cel fill and the lock-out colour, a
// click on which fills nothing.
#pragma once

void paint_bucket_options();
