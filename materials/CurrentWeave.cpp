#include "materials/CurrentWeave.h"

namespace {
weave_renderer g_renderer;
bool g_started = false;
}  // namespace

void set_weave_renderer(const weave_renderer& renderer) {
    if (g_started) weave_end();
    g_renderer = renderer;
}

bool weave_start(const Rect& rect) {
    if (!g_renderer.start || !g_renderer.get || !g_renderer.end) return false;
    g_started = g_renderer.start(rect);
    return g_started;
}

// Rows asked of a renderer that is not started are left as they are.
void weave_get(SInt16 row, SInt16 column, SInt16 count, UInt32* out) {
    if (g_started && out && count > 0) g_renderer.get(row, column, count, out);
}

void weave_end() {
    if (g_started && g_renderer.end) g_renderer.end();
    g_started = false;
}
