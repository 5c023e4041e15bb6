// The workspace check: once started, which workspace is current, what its two folders (content
// and preferences) and the folders above them hold, where the documents folder is, and where the
// brush-library import dialog and File > Open start when each is answered with a file of a
// folder of the home folder (a restart must start them there).
#pragma once

#include <string>

void workspace_check();
bool workspace_check_passed();

// The Shift reset: before start-up, the current workspace (Default) and another are laid out
// with files of their own, a link out of the current one, and Shift held as the window system
// would say it is; the start-up question is answered Reset. Once started, what the workspaces
// hold: only the current one's two folders are emptied and made again.
void shift_reset_before();
void shift_reset_check();
bool shift_reset_check_passed();

// The workspace switch: File > New, then through the Workspace menu New Workspace makes,
// switches to and checks a workspace, Default switches back, Export writes an archive that
// unzip tests whole, Import makes a workspace of it with the same content, a hostile archive is
// refused with its alert and leaves nothing behind, and Default switches back again. The screen
// grabs go to the folder.
void start_workspace_switch_check(const std::string& folder);
bool workspace_switch_check_passed();

// A workspace archive named on the command line: before start-up one is written to the path
// (whose name is the new workspace's); once started, the delayed import made it current.
void workspace_archive_before(const std::string& path);
void workspace_archive_check(const std::string& path);
bool workspace_archive_check_passed();
