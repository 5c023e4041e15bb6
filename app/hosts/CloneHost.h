// Cloning and the edit window's document commands: what start-up installs for the clone points,
// their editing in the brush tool, the straight-line draw style, Clone and Quick Clone, and
// Delete, Clear, impasto and tracing paper, with their script commands and the operations the
// menus and the legacy dispatcher call by name.
#pragma once

struct CompositeServices;
struct DocumentServices;

void install_clone_host();
// The clone source forgotten when its picture goes.
void install_clone_document_services(DocumentServices& s);
// Tracing paper as drawing shows it: the switch, the source, the offset and the opacity.
void install_clone_composite_services(CompositeServices& s);
