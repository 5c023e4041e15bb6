// The transform tool in the program: tool 3 registered, the operations the command handlers
// and the menu state call it by, and what it asks of the shell (its questions and alerts).
#pragma once

class cruiser;

void install_transform_tool_host();

// The transform tool's commit question about a layer (its name, quoted, as a Pascal string):
// true when the user agrees or has said not to ask again.
bool transform_commit_question(cruiser* layer, const unsigned char* quotedName);
