// Table indexes from pixel arithmetic.
#pragma once

// Limits an index computed from pixel arithmetic to a table of n entries.
inline long RIP_clamp_index(long i, long n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }
