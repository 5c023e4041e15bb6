#include "tools/cursor/CCursor.h"

void install_tool_document_services(DocumentServices& s) {
    s.set_cursor = [](int id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
}
