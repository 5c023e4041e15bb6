// The workspace check: once started, which workspace is current, what its two folders (content
// and preferences) and the folders above them hold, where the documents folder is, and where the
// brush-library import dialog and File > Open start when each is answered with a file of a
// folder of the home folder (a restart must start them there).
#pragma once

void workspace_check();
bool workspace_check_passed();

// The Shift reset: before start-up, the current workspace (Default) and another are laid out
// with files of their own, a link out of the current one, and Shift held as the window system
// would say it is; the start-up question is answered Reset. Once started, what the workspaces
// hold: only the current one's two folders are emptied and made again.
void shift_reset_before();
void shift_reset_check();
bool shift_reset_check_passed();
