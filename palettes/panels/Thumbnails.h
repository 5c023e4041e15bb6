// The thumbnail cache of a document's objects: which objects' thumbnails must be redrawn.
#pragma once

#include <set>

#include "document/DocumentServices.h"

class CThumbnails {
public:
    // The object's thumbnail must be redrawn.
    void Dirty(const void* object) { dirty_.insert(object); }
    bool IsDirty(const void* object) const { return dirty_.count(object) != 0; }
    // Forgets every thumbnail.
    void Empty() { dirty_.clear(); }

private:
    std::set<const void*> dirty_;
};

// A new container, null on failure.
CThumbnails* CreateThumbnailContainer();

// Fills the document services that the panels answer, and lets a document's changed flag mark
// its thumbnails.
void install_thumbnail_document_services(DocumentServices& s);
