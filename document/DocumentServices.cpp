/*
 * Holds the program's one service table by value: installing copies the whole struct, so entries
 * left null in it also remove the earlier ones.
 */
#include "document/DocumentServices.h"

namespace {
DocumentServices gServices{};
constexpr short kOutOfMemoryMessage = 11;
}  // namespace

void out_of_memory_alert() {
    if (gServices.stop_message_alert) gServices.stop_message_alert(kOutOfMemoryMessage);
}

short window_top_structure_height = 0;

void install_document_services(const DocumentServices* services) {
    gServices = services ? *services : DocumentServices{};
}

const DocumentServices& document_services() { return gServices; }
