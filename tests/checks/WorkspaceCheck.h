// The workspace check: once started, which workspace is current, what its two folders (content
// and preferences) and the folders above them hold, where the documents folder is and where the
// brush-library dialog starts; on a first run a folder is confirmed for that dialog, to be
// offered again after a restart.
#pragma once

void workspace_check();
bool workspace_check_passed();
