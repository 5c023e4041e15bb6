// Between the hand-over's socket code and the toolkit's event loop, which watches the socket and
// the sockets of the later starts it has taken, and wakes at the earliest peer's deadline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The loop calls back when a later start connects.
void WatchHandOverSocket(int fd);
void UnwatchHandOverSocket();

// A later start has this long, from its connection, to send its whole message; then it is
// dropped, so that one sending slowly or nothing holds nothing up.
constexpr std::int64_t kHandOverDeadlineMilliseconds = 3000;
// At most this many later starts are gathered at once; more are turned away until some end.
constexpr size_t kMostHandOverPeers = 16;
// The clock the deadlines are kept in: milliseconds, never going back.
std::int64_t HandOverClock();

// Takes the later starts waiting at the socket and reads what each has sent so far, never
// waiting for more (the time now given by the caller, on HandOverClock). Each message that has
// ended is answered and its documents returned, one list a start; a start that is another user,
// sends a message that is refused or passes its deadline is dropped.
std::vector<std::vector<std::string>> GatherHandedDocuments(std::int64_t now);
// The sockets of the later starts still sending, for the loop to watch.
std::vector<int> HandOverPeerSockets();
// The earliest of their deadlines, on HandOverClock; -1 while none is sending.
std::int64_t HandOverNextDeadline();
