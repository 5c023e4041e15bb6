// The colour set's files and questions: its folder under the user's, the set shipped with the
// program, the open and save dialogs and the alerts.
#pragma once

void install_color_set_host();
