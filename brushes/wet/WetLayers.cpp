#include "brushes/wet/WetLayers.h"

#include <new>

#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

// Sizes of the rectangle a wet layer is made over, within what a picture may be.
bool wet_size(const Rect* r, short& h, short& w) {
    if (!r) return false;
    const int rows = r->bottom - r->top, cols = r->right - r->left;
    if (rows < 1 || cols < 1 || rows > kMaxPictureSide || cols > kMaxPictureSide) return false;
    h = short(rows);
    w = short(cols);
    return true;
}

// Places l over r with the planes given; false when one cannot be had.
bool give_planes(layer* l, const Rect* r,
                 std::initializer_list<std::pair<picture_database*, UInt32>> planes) {
    l->origin_h = r->left;
    l->origin_v = r->top;
    l->bounds = *r;
    l->opacity = 0xFFFF;
    for (auto [db, fill] : planes) {
        picture_database::new_database(*db, l, l->width, l->height, fill, 0, false, 0, 0);
        if (!db->valid()) return false;
    }
    return true;
}

}  // namespace

bool create_impasto_db(picture* p) {
    if (!p) return false;
    if (p->dd.valid()) return true;
    // Flat everywhere: a fresh plane neither raises nor lights what lies below it.
    picture_database::new_database(p->dd, p, p->width, p->height, Zoziruva::kFlatHeight, 0, false,
                                   0, double(0xFFFFFF));
    return p->dd.valid();
}

liquid_ink_layer* liquid_ink_layer::Create(canvas*, const Rect* r) {
    short h, w;
    if (!wet_size(r, h, w)) return nullptr;
    auto* l = new (std::nothrow) liquid_ink_layer;
    if (!l) return nullptr;
    // Ink depth starts at -0.5 (as a float), water at its empty value.
    if (!make_picture_scrap(l, h, w, 0xFF000000) ||
        !give_planes(l, r, {{&l->dd, 0xBF000000u}, {&l->wd, 0xFF000000u}})) {
        dispose_picture_scrap(l);
        return nullptr;
    }
    return l;
}

void install_wet_media_document_services(DocumentServices& s) {
    s.destroy_digital_wet = [](DigitalWet* w) { delete w; };
    s.create_impasto_db = create_impasto_db;
    s.destroy_impasto_map = [](canvas* c) { delete c->impasto_map; };
}
