/*
 * Adapts the document's pictures to the interface through which the mip-map and sampling code
 * reads them. InstallMipServices hands over one access object, which has no state of its own, and
 * sets the other hooks the pyramid needs. It must run before pictures are sampled, since the
 * samplers find no source without an access object.
 */
#include "editing/resample/DocumentPictureAccess.h"

#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/PictureSampling.h"

SInt16 DocumentPictureAccess::Width(picture* p) { return p ? p->width : 0; }
SInt16 DocumentPictureAccess::Height(picture* p) { return p ? p->height : 0; }

IPictureDatabase* DocumentPictureAccess::MainRaster(picture* p) {
    return p && p->pd.valid() ? p->pd.get() : nullptr;
}

// Null stands for a missing plane as well as one that is not valid, so callers need only one test.
IPictureDatabase* DocumentPictureAccess::Plane(picture* p, SInt16 plane) {
    IPictureDatabase* db = picture_plane(p, plane);
    return db && db->IsValid() ? db : nullptr;
}

bool DocumentPictureAccess::Floating(picture* p) { return p && p->is_floating; }

// dynamic_cast gives null for a null picture and for one that is not a layer, and both answer
// false.
bool DocumentPictureAccess::ItemMaskProtected(picture* p) {
    const layer* l = dynamic_cast<layer*>(p);
    return l && l->layer_flags[kLayerOwnMaskUsed];
}

bool DocumentPictureAccess::ItemMaskInverted(picture* p) {
    const layer* l = dynamic_cast<layer*>(p);
    return l && l->layer_flags[kLayerOwnMaskInverted];
}

PicturePattern DocumentPictureAccess::Pattern(picture* p) {
    PicturePattern out;
    if (!p) return out;
    out.wrap = p->pattern_flag;
    out.wrapMode = p->pattern_type;
    out.brickOffset = p->pattern_shift;
    out.further[0] = p->pattern_aux_1;
    out.further[1] = p->pattern_aux_2;
    return out;
}

void DocumentPictureAccess::SetPattern(picture* p, const PicturePattern& pattern) {
    if (!p) return;
    p->pattern_flag = pattern.wrap;
    p->pattern_type = pattern.wrapMode;
    p->pattern_shift = pattern.brickOffset;
    p->pattern_aux_1 = pattern.further[0];
    p->pattern_aux_2 = pattern.further[1];
}

bool DocumentPictureAccess::MaskIsCoverage(picture*) { return false; }

picture* DocumentPictureAccess::MakeScrap(short height, short width, unsigned long colour) {
    return make_picture_scrap(height, width, UInt32(colour));
}

void DocumentPictureAccess::DisposeScrap(picture* p) { dispose_picture_scrap(p); }

void InstallMipServices() {
    // Static because its address is used after this call returns, through RIP_GetPictureAccess.
    static DocumentPictureAccess access;
    RIP_SetPictureAccess(&access);
    InstallPictureSampling();
    picture::destroy_mip = [](Mip* m) { delete m; };
}
