// The view zoom, the tool selection and the classic tool palettes joined at start-up: what
// each asks of the others, the legacy operations the older interface runs them by, and their
// script commands (installed before the script tables are built).
#pragma once

struct DocumentServices;

void install_view_tool_services();
// Whether the compiled classic palettes were read from the program's resources as the services
// were installed.
bool classic_palettes_read();
// The document model's zoom request goes to the document's edit area.
void fill_view_document_services(DocumentServices& s);
