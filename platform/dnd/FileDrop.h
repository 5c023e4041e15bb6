// Files and pictures dropped on the screen window by another program. A list of local file
// URLs names files of this machine, which reach the program as an open-documents event and are
// then read by its own readers; a picture dragged in as PNG data is written to a file of its own
// first and opened the same way. Nothing else another program drags in gets through.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// The local paths of a text/uri-list: "file:" URLs with no host or "localhost", decoded, absolute
// and free of NUL; comment lines, other schemes and hosts, and lines holding a byte a URL must
// escape (a control byte, a space, a byte past ASCII) are left out. At most kMaxDroppedFiles
// paths, from a list of at most kMaxURIListBytes.
constexpr size_t kMaxDroppedFiles = 256;
constexpr size_t kMaxURIListBytes = 1 << 20;
std::vector<std::string> LocalFilesOfURIList(const std::string& uriList);

// Sends the open-documents event for the list's local files that exist; fnfErr when none does.
OSErr DropURIList(const std::string& uriList);

// PNG data dropped from another program: written as "Dropped Picture.png" into a new private
// folder made in parent, then sent as an open-documents event. paramErr for data that is not PNG
// or is larger than kMaxDroppedPictureBytes; an error of the file system when it cannot be
// written (nothing is left behind then).
constexpr size_t kMaxDroppedPictureBytes = size_t(256) << 20;
OSErr DropPictureData(const std::string& png, const std::string& parent);
// Where dropped pictures' folders are made: the user's cached-data folder, else the temporary
// items folder.
std::string DroppedPicturesParent();
// Writes bytes as file_name into a new private folder "<prefix>XXXXXX" of parent; its path, or
// empty when it cannot be written (nothing is left behind then). The folder lasts while the
// program runs: a document opened from it, or a receiver of a drag, may read the file later.
// The folders made are removed as the program ends, or earlier by RemovePictureFolders.
std::string WritePictureInFolderOfItsOwn(const std::string& bytes, const std::string& parent,
                                         const std::string& prefix, const std::string& file_name);
void RemovePictureFolders();
