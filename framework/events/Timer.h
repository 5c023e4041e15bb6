// The framework's periodic timer: a client is called at its interval on the main event loop
// until the timer is destroyed.
#pragma once

#include <memory>

namespace Vexlo::Lumivar::Framework {

class ITimerClient {
public:
    virtual ~ITimerClient() = default;
    virtual void Tick() = 0;
};

// The platform's part of a timer: it holds the client and calls it at each firing.
class ITimerImpl {
public:
    explicit ITimerImpl(ITimerClient& client) : mClient(client) {}
    virtual ~ITimerImpl() = default;
    void DoTick() { mClient.Tick(); }

private:
    ITimerClient& mClient;
};

class Timer {
public:
    // Starts at once; the first call comes one interval later.
    Timer(ITimerClient& client, int intervalMs);
    // No call reaches the client afterwards.
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    std::unique_ptr<ITimerImpl> mImpl;
};

}  // namespace Vexlo::Lumivar::Framework
