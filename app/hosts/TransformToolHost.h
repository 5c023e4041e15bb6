// The transform tool in the program: tool 3 registered, the operations the command handlers
// and the menu state call it by, and what it asks of the shell (its questions and alerts).
#pragma once

void install_transform_tool_host();
