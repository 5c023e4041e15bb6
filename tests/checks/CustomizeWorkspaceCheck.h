// The Customize Workspace check of the running program: Window > Workspace > Customize Workspace
// picked from the menu bar; in its dialog Add opens New Workspace, where a name is typed and OK
// makes the workspace and switches to it; the workspace pop-up switches back and forth; Delete
// asks and OK deletes the new workspace, the first other one becoming current; Done saves and
// closes. Every dialog's and alert's texts are read. Opened again and worked by injected clicks
// and keys: the current category's row in the tree lists its variants, a click on one's box
// hides it, another is renamed in the name field with Tab, Done; the variant selector then
// leaves out the hidden one and shows the new name. Grabs go to the folder.
#pragma once

#include <string>

void start_customize_workspace_check(const std::string& folder);
bool customize_workspace_check_passed();
