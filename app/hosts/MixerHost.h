// The mixer's files as the program keeps them: read from the workspace the first time the
// mixer palette is drawn, written back at quit, saved and opened by the artist through the
// file dialogs and by opening a mixer colour or pad file.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

// The quit's saving step: both files into the workspace when the mixer changed; a failure is
// told in a stop alert.
void save_mixer_at_quit();
// A mixer colour ('MSWT') or pad ('SCRT') file opened as a document would be: read into the
// mixer; true when the type is one of the two (whether or not it was read).
bool open_mixer_file(const std::string& path, UInt32 type);

void install_mixer_host();
