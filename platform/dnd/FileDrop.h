// Files dropped on the screen window by another program. Only a list of local file URLs is
// taken: each names a file of this machine, which reaches the program as an open-documents
// event and is then read by its own readers; nothing else another program drags in gets
// through.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// The local paths of a text/uri-list: "file:" URLs with no host or "localhost", decoded, absolute
// and free of NUL; comment lines, other schemes and hosts are left out. At most kMaxDroppedFiles
// paths, from a list of at most kMaxURIListBytes.
constexpr size_t kMaxDroppedFiles = 256;
constexpr size_t kMaxURIListBytes = 1 << 20;
std::vector<std::string> LocalFilesOfURIList(const std::string& uriList);

// Sends the open-documents event for the list's local files that exist; fnfErr when none does.
OSErr DropURIList(const std::string& uriList);
