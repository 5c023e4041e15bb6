// The program's settings and presets resource files, each opened for one read or one write and
// closed again with the file that was current before made current again.
#pragma once

// The file's reference, or -1: for reading when it does not exist, for writing when it cannot
// be made. previous receives the file current before.
short open_settings_file(bool write, short* previous);
// The presets resource file of the user folder, where strokes kept by name live; the same way.
short open_presets_file(bool write, short* previous);
// Closing the current file would otherwise leave the last one opened current (the display
// names), whose own lists hide the program's messages. Closes either file.
void close_settings_file(short file, short previous);
