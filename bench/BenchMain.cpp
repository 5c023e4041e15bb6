// The benchmarks' program: Google Benchmark's own start, then the application that benchmarks
// of windows started is ended while the toolkit is still whole. Left to the static destructors,
// it went after the toolkit's own globals and the program crashed once it had printed.
#include <benchmark/benchmark.h>

#include "platform/system/PlatformApp.h"
#include "tests/support/platform/WindowTesting.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (PlatformApplicationRunning()) {
        WMResetForTests();
        PlatformEndApplication();
    }
    return 0;
}
