// Documents with a mosaic: the record table made, the mosaic's document and undo services in
// place, alerts and repaints recorded.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "document/DocumentFixture.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"

// Gives a mosaic test an empty picture, wired-up services and a way to add tiles without laying
// them along a path. SetUp installs the document, undo and mosaic services before making the
// picture, and the repaint callback, which can capture nothing, finds the running test through the
// static mosaic_current. Tests add tiles with AddTile and read them back in queue order with
// Tiles. The free functions below turn 16.16 fixed-point outlines into pixel distances, so that
// tests can measure the gaps between tiles.
class MosaicTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(init_mosaic_allocation());
        InstallRecorder();
        DocumentServices d = document_services();
        fill_mosaic_document_services(d);
        install_document_services(&d);
        UndoServices u{};
        u.mosaic_undo = perform_mosaic_undo;
        install_undo_services(&u);
        MosaicServices m;
        m.rerender = [](canvas*, const Rect* r) {
            // A null rectangle is recorded as four times -1, so a test can tell it from a repaint
            // of a given area.
            mosaic_current->repaints.push_back(r ? *r : Rect{-1, -1, -1, -1});
        };
        install_mosaic_services(&m);
        mosaic_current = this;
        // Height comes before width: the picture is 60 rows of 80 pixels.
        doc = make_picture(60, 80, "/tmp/mosaic.lmv", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
    }
    void TearDown() override {
        // The undo and redo queues live inside the document, so they are emptied before it is
        // disposed of.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        dispose_picture(doc);
        install_mosaic_services(nullptr);
        install_undo_services(nullptr);
        mosaic_current = nullptr;
        DocumentTest::TearDown();
    }
    // A tile of whole-pixel points appended to the document, its outset the same points
    // moved out by one pixel from the first.
    mosaic_tile* AddTile(canvas* c, std::vector<std::pair<int, int>> pts, UInt32 colour, short attributes = 1) {
        mosaic_tile* t = alloc_mosaic_tile();
        EXPECT_NE(t, nullptr);
        t->colour = colour;
        t->attributes = attributes;
        t->outline = alloc_tile_boundary(short(pts.size()));
        t->outset = alloc_tile_boundary(short(pts.size() + 1));
        for (size_t k = 0; k < pts.size(); ++k) {
            tb_points(t->outline)[k] = {pts[k].first << 16, pts[k].second << 16};
            tb_points(t->outset)[k] = {(pts[k].first << 16) - 0x8000, (pts[k].second << 16) + 0x8000};
        }
        tb_points(t->outset)[pts.size()] = {pts[0].first << 16, -(1 << 16)};
        // The first point is repeated at index count, past the counted points, because edge loops
        // read point j + 1 for the last edge too.
        tb_points(t->outline)[pts.size()] = tb_points(t->outline)[0];
        tb_points(t->outset)[pts.size() + 1] = tb_points(t->outset)[0];
        tile_boundary_bounds(t->outline);
        tile_boundary_bounds(t->outset);
        // Inserting after the queue's last entry appends the tile, so Tiles returns tiles in the
        // order they were added.
        insqueue(c->mosaic_tiles.previous, &t->link);
        return t;
    }
    std::vector<mosaic_tile*> Tiles(canvas* c) {
        std::vector<mosaic_tile*> out;
        for (queue* q = c->mosaic_tiles.next; q != &c->mosaic_tiles; q = q->next)
            out.push_back(reinterpret_cast<mosaic_tile*>(q));
        return out;
    }
    canvas* doc = nullptr;
    std::vector<Rect> repaints;
    static inline MosaicTest* mosaic_current = nullptr;
};

inline double px(SInt32 v) { return double(v) / 65536.0; }

// The shortest distance from p to the segment a-b, in pixels.
inline double segment_distance(tb_point p, tb_point a, tb_point b) {
    const double ax = px(a.x), ay = px(a.y), bx = px(b.x), by = px(b.y), x = px(p.x), y = px(p.y);
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; t = 0 then measures to a. Clamping keeps the
    // nearest point on the segment: for p (3, 4) and a-b from (0, 0) to (2, 0), t is 1.5, becomes
    // 1, and the distance is hypot(1, 4), about 4.12.
    double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// The least distance between two outlines (vertices against edges both ways); 0 when a vertex
// of one lies inside the other.
inline double outline_distance(const tile_boundary* a, const tile_boundary* b) {
    double best = 1e9;
    // Both orders are needed because the nearest vertex may belong to either outline, such as a
    // corner pointing at the middle of a long edge.
    for (auto [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
        const tb_point* pp = tb_points(p);
        const tb_point* qq = tb_points(q);
        for (short i = 0; i < p->count; ++i) {
            if (pt_in_tile_boundary(pp[i].x, pp[i].y, q)) return 0;
            for (short j = 0; j < q->count; ++j) best = std::min(best, segment_distance(pp[i], qq[j], qq[j + 1]));
        }
    }
    return best;
}
