// Clipping a copied block against its source and its destination together.
#pragma once

#include <algorithm>

// For copying a w x h block from (sx, sy) in a source of src_w x src_h to (dx, dy) in a
// destination of dst_w x dst_h: shrinks both boxes alike so that each lies inside its picture.
inline void clip_boxes(int* sx, int* sy, int* w, int* h, int* dx, int* dy, int src_w, int src_h,
                       int dst_w, int dst_h) {
    if (*dx < 0) {
        *sx -= *dx;
        *w += *dx;
        *dx = 0;
    }
    if (*dx + *w > dst_w) *w = dst_w - *dx;
    if (*sx < 0) {
        *dx -= *sx;
        *w += *sx;
        *sx = 0;
    }
    if (*sx + *w > src_w) *w = src_w - *sx;
    if (*dy < 0) {
        *sy -= *dy;
        *h += *dy;
        *dy = 0;
    }
    if (*dy + *h > dst_h) *h = dst_h - *dy;
    if (*sy < 0) {
        *dy -= *sy;
        *h += *sy;
        *sy = 0;
    }
    if (*sy + *h > src_h) *h = src_h - *sy;
    *w = std::max(*w, 0);
    *h = std::max(*h, 0);
}
