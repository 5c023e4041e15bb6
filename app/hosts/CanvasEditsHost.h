// The flips, Rotate 180, the pattern shift, the crop tool and Trim reach the command handlers, the scripts and the
// hand tools: what start-up installs for them.
#pragma once

struct EventRecord;

void install_canvas_edits_host();
// A context click in a document under the tool: the crop tool's menu of Crop and Cancel.
void tool_context_menu(const EventRecord& click, short tool);
