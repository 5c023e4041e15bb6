// The temporary-items folder and private files in it. The folder is per user
// ("lumivar-<uid>" in the temporary folder, mode 0700, owned by the user and not a link); files in
// it are created exclusively under unpredictable names, so another user cannot plant, read or
// redirect them and two running instances never touch each other's files.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/MacTypes.h"

// Finds, creating it when needed, the user's temporary-items folder. When that name is taken by
// something that is not ours alone (a link, not a directory, owned by someone else or open to
// others), a private folder beside it ("lumivar-<uid>-" and random characters, mode 0700) serves
// instead for the rest of the process, and is removed at exit when empty. The usual one too is
// removed at exit when empty, by every process that used it: the last one out takes it away.
OSErr FindTemporaryItemsFolder(std::string& folder);

// count random letters and digits for a name nobody can guess; false when the system has none.
bool RandomNameCharacters(size_t count, std::string& out);

// Creates a new file named stem, "-" and random characters in folder, opened for reading and
// writing with exclusive creation, no link following and mode 0600. Characters of stem that
// would change the path ("/" and control characters) are replaced by "_". Scratch: neither the
// file nor its name waits to reach the disk.
OSErr CreateUniqueTemporaryFile(const std::string& folder, const std::string& stem,
                                std::string& path, int& fd);
