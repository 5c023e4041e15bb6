/*
 * Small functions answer the engine's host calls from the fields of real pictures, and one shared
 * pointer supplies the undo planes. use_document_pictures sets that pointer and the glbFunc
 * entries, so calling it again swaps the undo copies.
 */
#include "tests/brushes/engine/DocumentHost.h"

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/PictureAccessHostFunctions.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"

namespace {

// Borrowed from the caller, whose struct must outlive any undo call; null means no copies.
DocumentUndoCopies* gUndo = nullptr;

SInt16 doc_size(picture* p, SInt16* height, SInt16* width) {
    // A null picture leaves both outputs unwritten.
    if (!p) return -1;
    *height = p->height;
    *width = p->width;
    return 0;
}
bool doc_pattern(picture* p, SInt16* mode, SInt16* shift) {
    *mode = p->pattern_type;
    *shift = p->pattern_shift;
    return p->pattern_flag != 0;
}
bool doc_undo(picture* buffer, IPictureDatabase** undo) {
    *undo = gUndo ? gUndo->planes[0] : nullptr;
    // Tells whether undo is on, not whether a copy exists: true can come with a null plane.
    return !static_cast<canvas*>(buffer)->undo_off;
}
IPictureDatabase* doc_undo_plane(picture*, SInt16 plane) {
    return gUndo && plane >= 0 && plane < 5 ? gUndo->planes[plane] : nullptr;
}
bool doc_is_canvas(picture* p) { return p && p->is_document; }
SInt16 doc_org_x(cruiser* c) { return c ? c->origin_h : 0; }
SInt16 doc_org_y(cruiser* c) { return c ? c->origin_v : 0; }

}  // namespace

void use_document_pictures(DocumentUndoCopies* undo) {
    gUndo = undo;
    glbFunc.zvtGetPictureSize = doc_size;
    // Entries assigned after this call win over any it sets.
    fill_picture_access_host_functions(glbFunc);
    glbFunc.get_picture_database = picture_plane;
    glbFunc.get_pattern = doc_pattern;
    glbFunc.get_undo_database = doc_undo;
    glbFunc.get_undo_plane = doc_undo_plane;
    glbFunc.picture_is_canvas = doc_is_canvas;
    glbFunc.GetOrgX = doc_org_x;
    glbFunc.GetOrgY = doc_org_y;
    glbFunc.get_layer_kind = [](picture* p) -> SInt16 { return p && !p->is_document ? p->kind : 0; };
}
