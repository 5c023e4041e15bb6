/*
 * Fills the document's service table with functions that make, copy, redraw and delete wet media,
 * and builds the depth plane that one of those entries provides.
 */
#include "brushes/wet/WetLayers.h"

#include <new>

#include "brushes/wet/LiquidInkLayer.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaLighting.h"

bool create_impasto_db(picture* p) {
    if (!p) return false;
    // A plane already there is kept with its contents, so a repeated call succeeds without
    // flattening it.
    if (p->dd.valid()) return true;
    // Flat everywhere: a fresh plane neither raises nor lights what lies below it.
    picture_database::new_database(p->dd, p, p->width, p->height, Zoziruva::kFlatHeight, 0, false,
                                   0, double(0xFFFFFF));
    return p->dd.valid();
}

void install_wet_media_document_services(DocumentServices& s) {
    s.destroy_digital_wet = [](DigitalWet* w) { delete w; };
    s.copy_digital_wet = [](const DigitalWet* w) -> DigitalWet* {
        return w ? new (std::nothrow) DigitalWet(*w) : nullptr;
    };
    s.create_impasto_db = create_impasto_db;
    s.destroy_impasto_map = [](canvas* c) { delete c->impasto_map; };
    s.redraw_wet_layer = [](picture* p, const Rect* r) {
        // The casts choose by the layer's real type; a picture of neither kind is left undrawn.
        if (auto* w = dynamic_cast<water_color_layer*>(p)) w->draw_R(r, false);
        if (auto* ink = dynamic_cast<liquid_ink_layer*>(p)) ink->m2d_draw_R(r);
    };
    s.make_digital_wet = [](picture* p) {
        if (!p) return false;
        // Existing wet state is reused, yet its wet rectangle is set again on every successful
        // call.
        if (!p->digital_wet) p->digital_wet = new (std::nothrow) DigitalWet(p, DigitalWet::kDiffuseToken, false);
        if (!p->digital_wet) return false;
        p->digital_wet->SetWetRect(p);
        return true;
    };
}
