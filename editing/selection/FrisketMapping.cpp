/*
 * Maps a path tree's points in place through a playback transform; the list version tests the mark
 * on top-level paths only, and sub-paths follow their parent.
 */
#include "editing/selection/FrisketMapping.h"

#include "scripts/playback/PlaybackTransforms.h"

void xform_frisket(const playback_state* state, frisket* f) {
    if (!state || !f) return;
    const short did_lock = temp_lock_frisket(f);
    // The loop includes the closing copy, which keeps the polygon closed.
    if (BPoint* p = frisket_points(f); p && !f->group)
        for (SInt32 i = 0; i <= f->point_count; ++i) xform_fixed_pnt(state, &p[i].x);
    temp_unlock_frisket(f, did_lock);
    for (queue* q = f->holes.next; q && q != &f->holes; q = q->next)
        xform_frisket(state, frisket_of(q));
    frisket_bounds(f);
}

void xform_frisket_queue(const playback_state* state, queue* paths) {
    if (!paths) return;
    for (queue* q = paths->next; q && q != paths; q = q->next)
        if (frisket_of(q)->flags & kFrisketMappedMark) xform_frisket(state, frisket_of(q));
}
