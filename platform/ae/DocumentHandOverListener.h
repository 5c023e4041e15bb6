// Between the hand-over's socket code and the toolkit's event loop, which watches the socket.
#pragma once

#include <string>
#include <vector>

// The loop calls back when a later start connects.
void WatchHandOverSocket(int fd);
void UnwatchHandOverSocket();
// Takes one later start's documents from the socket: false (and none) when the peer is another
// user or its message is refused.
bool TakeHandedDocuments(std::vector<std::string>* paths);
