// Pictures dragged out of the program to another program or the desktop. While the program tracks
// a drag of its own, the pointer leaving the screen window hands the picture to the window
// system's drag and drop: PNG data, and the same picture as a file (its URI) for receivers that
// take files. The file is written first into a private folder of the user's cache folder, as the
// picture the receiver may read after the drop. The window system's drag runs to its drop before
// the call returns; the program's own tracking then ends as at a release.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// The file a picture dragged out is offered as: "<name>.png" in a new private folder made in
// parent (the name's slashes and NULs replaced, empty becoming "Picture"). Empty when the data is
// not PNG or the file cannot be written (nothing is left behind then).
std::string WriteDraggedOutPicture(const std::vector<UInt8>& png, const std::string& name,
                                   const std::string& parent);
// A "file://" URI of an absolute path, its bytes outside the unreserved ones and "/" percent-
// encoded.
std::string FileURIOfPath(const std::string& path);

// Whether a global point lies outside every window the program shows on the screen (off the
// screen window or over its bare desktop, where another program's window may be): a drag there
// has left the program. False while no window system drag can be made.
bool PointIsOutsideProgram(Point global);
// Offers the picture to the window system's drag (PNG and the file's URI) and follows it to the
// drop; true when a receiver took it. False at once without a window system drag or when the
// picture cannot be written.
bool DragPictureOut(const std::vector<UInt8>& png, const std::string& name);

// What the screen layer installs: where the program's windows end, and the drag itself (the PNG
// data and the file it was written to).
struct DragOutSystem {
    bool (*outside)(Point global) = nullptr;
    bool (*drag)(const std::vector<UInt8>& png, const std::string& path) = nullptr;
};
void InstallDragOutSystem(const DragOutSystem& system);
