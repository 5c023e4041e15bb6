#include "document/DocumentServices.h"

namespace {
DocumentServices gServices{};
}

short window_top_structure_height = 0;

void install_document_services(const DocumentServices* services) {
    gServices = services ? *services : DocumentServices{};
}

const DocumentServices& document_services() { return gServices; }
