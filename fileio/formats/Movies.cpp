#include "fileio/formats/Movies.h"

namespace {
constexpr Point kDefaultFrameStackPlace{40, 100};
Point g_frame_stack = kDefaultFrameStackPlace;
bool g_frame_stack_kept = false;  // a place the painter left the window at
}  // namespace

void init_movies(const Rect* r) {
    // A rectangle without height was never kept.
    const bool saved = r && r->top != r->bottom;
    g_frame_stack = saved ? Point{r->top, r->left} : kDefaultFrameStackPlace;
    g_frame_stack_kept = saved;
}

Point frame_stack_position() { return g_frame_stack; }
bool frame_stack_position_kept() { return g_frame_stack_kept; }
void set_frame_stack_position(Point at) {
    g_frame_stack = at;
    g_frame_stack_kept = true;
}

void read_QT_size(const FSSpec*, short*, short*, long*) {}
