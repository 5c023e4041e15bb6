// The shell's answers to the document model: numbered alerts and string-list texts.
#pragma once

#include "document/DocumentServices.h"

void install_shell_document_services(DocumentServices& s);
