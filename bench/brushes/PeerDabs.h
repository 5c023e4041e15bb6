// The peer painting the same dabs: libmypaint's draw_dab at each centre on a fresh fixed tiled
// surface of side x side, in one atomic section; the seconds it took.
#pragma once

#ifdef LUMIVAR_HAVE_MYPAINT
#include <chrono>
#include <vector>

extern "C" {
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
}

template <typename CentreT>
double paint_peer_dabs(int side, const std::vector<CentreT>& dabs, double radius) {
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(side, side);
    MyPaintSurface* s = mypaint_fixed_tiled_surface_interface(surface);
    const auto t0 = std::chrono::steady_clock::now();
    mypaint_surface_begin_atomic(s);
    for (const CentreT& c : dabs)
        mypaint_surface_draw_dab(s, float(c.x), float(c.y), float(radius), 0.75f, 0.25f, 0.125f,
                                 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(s, &roi);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    mypaint_surface_unref(s);
    return t;
}
#endif
