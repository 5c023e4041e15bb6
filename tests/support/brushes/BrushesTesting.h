// Test switches of the brushes.
#pragma once

// The opacity cap on or off for the strokes that follow (off ends a running stroke's cap).
void switch_stroke_cap(bool on);
