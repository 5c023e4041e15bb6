#include "platform/qd/QDRects.h"

Boolean EmptyRect(const Rect* r) { return !r || r->bottom <= r->top || r->right <= r->left; }

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst) {
    Rect out{0, 0, 0, 0};
    if (a && b) {
        out.top = a->top > b->top ? a->top : b->top;
        out.left = a->left > b->left ? a->left : b->left;
        out.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
        out.right = a->right < b->right ? a->right : b->right;
        if (EmptyRect(&out)) out = Rect{0, 0, 0, 0};
    }
    if (dst) *dst = out;
    return !EmptyRect(&out);
}
