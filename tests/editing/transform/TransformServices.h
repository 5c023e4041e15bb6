// The document services the transform tests need: layer masks and paths freed with their
// pictures, and pyramids counted.
#pragma once

#include "document/DocumentServices.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/Pyramid.h"

inline void InstallTransformDocumentServices() {
    DocumentServices s = document_services();
    s.dispose_mask_params = dispose_mask_params;
    s.dispose_layer_mask = dispose_layer_mask;
    s.free_frisket_queue = free_frisket_queue;
    install_transform_document_services(s);
    install_document_services(&s);
}
