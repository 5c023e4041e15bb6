// The workspace check: once started, which workspace is current, what its two folders (content
// and preferences) and the folders above them hold, where the documents folder is, and where the
// brush-library import dialog starts when it is answered with a file of a folder of the home
// folder (a restart must start it there).
#pragma once

void workspace_check();
bool workspace_check_passed();
