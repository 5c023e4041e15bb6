// The shell's answers to the document model: its numbered alerts.
#pragma once

#include "document/DocumentServices.h"

void install_shell_document_services(DocumentServices& s);
