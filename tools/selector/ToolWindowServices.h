// The current tool's part in the document window's events: its actions, keys, ghost, overlay
// and its say over state changes.
#pragma once

struct DocWindowServices;

void install_tool_doc_window_services(DocWindowServices& s);
// The tool's say over a state change asked by the selector window.
void install_tool_window_object_services();
