// A test helper, not part of the program: writes the colour channels of a picture plane to a
// PNG file so that a person can look at what a test painted.
#pragma once

class IPictureDatabase;

// False when the file cannot be written.
bool write_plane_png(IPictureDatabase* db, short height, short width, const char* path);

// Writes the plane for a person to look at: into LUMIVAR_STROKE_PNG_DIR as <name>.png when set,
// else into a temporary file that is checked and removed.
void keep_plane_png(IPictureDatabase* db, short height, short width, const char* name);
