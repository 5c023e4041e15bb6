/*
 * Keeps one process-wide copy of the table, so the caller's struct need not outlive installation.
 */
#include "document/compositing/CompositeServices.h"

namespace {
CompositeServices installed{};
}

void install_composite_services(const CompositeServices* services) {
    installed = services ? *services : CompositeServices{};
}

const CompositeServices& composite_services() { return installed; }
