#include "palettes/panels/Thumbnails.h"

#include <new>

#include "document/canvas/Canvas.h"

CThumbnails* CreateThumbnailContainer() { return new (std::nothrow) CThumbnails; }

void install_thumbnail_document_services(DocumentServices& s) {
    s.create_thumbnail_container = CreateThumbnailContainer;
    s.destroy_thumbnail_container = [](CThumbnails* t) { delete t; };
    CChangesBool::notify = [](canvas* owner, bool) {
        if (owner && owner->thumbnails) owner->thumbnails->Dirty(owner);
    };
}
