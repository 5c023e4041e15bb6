// One running program per settings folder: a second start hands the files it was given to the
// first, which opens them as an open-documents event, and ends. The two meet at a local socket in
// the user's runtime folder (else a private folder of the user's under the temporary folder),
// named for the settings folder, so that programs run with other settings (tests, other users)
// never meet. The first takes files only from a peer of the same user.
#pragma once

#include <string>
#include <vector>

// The socket's path for the settings folder given; empty when no private folder can be had.
std::string HandOverSocketPath(const std::string& settings_folder);

// True when a running program took the documents (turned into absolute paths here): the caller
// then ends. False when none runs (or it did not answer), and the caller starts.
bool AEHandDocumentsToRunningProgram(const std::string& settings_folder,
                                     const std::vector<std::string>& documents);

// Starts taking documents from later starts, for as long as the program runs: each hand-over
// arrives as an open-documents event (a name that leads to no file as its text, for the program
// to name it) and brings the program to the front. False when the socket cannot be made (the
// program then runs without it).
bool AEListenForHandedDocuments(const std::string& settings_folder);
// Stops listening and removes the socket.
void AEStopListeningForHandedDocuments();
// The socket's path while listening; empty otherwise.
std::string AEHandOverListeningPath();

// The hand-over's message: the paths, each ended by a NUL byte. Refused (false) when it does not
// end in NUL, holds an empty or relative path, or is larger than the limit.
constexpr size_t kHandOverMessageLimit = 1 << 20;
bool ParseHandOverMessage(const std::string& message, std::vector<std::string>* paths);
