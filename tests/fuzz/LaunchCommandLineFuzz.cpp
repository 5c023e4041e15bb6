// A hostile command line: the arguments (the input split at NUL bytes) become the launch event
// without touching memory they do not own, whatever options, values and names they hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ae/AppleEvents.h"
#include "platform/events/Events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1, "Lumivar");
    args.emplace_back();
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    static const LaunchOption options[] = {{"--quit-after-start", 0}, {"--show-at-start", 1},
                                           {"--pick-at-start", 2}, {nullptr, 0}};
    AESendLaunchEvent(int(argv.size()), argv.data(), options);
    AEFlushQueuedEvents();
    FlushEvents(everyEvent, 0);
    return 0;
}
