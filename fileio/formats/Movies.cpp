#include "fileio/formats/Movies.h"

namespace {
constexpr Point kDefaultFrameStackPlace{40, 40};
Point g_frame_stack = kDefaultFrameStackPlace;
}  // namespace

void init_movies(const Rect* r) {
    const bool saved = r && (r->top || r->left || r->bottom || r->right);
    g_frame_stack = saved ? Point{r->top, r->left} : kDefaultFrameStackPlace;
}

Point frame_stack_position() { return g_frame_stack; }
void set_frame_stack_position(Point at) { g_frame_stack = at; }

void read_QT_size(const FSSpec*, short*, short*, long*) {}
