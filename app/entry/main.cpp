// Program entry: the options a painter passes, then the program's run until it is quit.
#include "app/startup/ProgramRun.h"

namespace {

const ProgramOption kOptions[] = {
    {"--version", "", "print the version and end\n", false, nullptr, nullptr, nullptr},
    {"--help", "", "print this and end\n", false, nullptr, nullptr, nullptr},
    {"-h", "", "", false, nullptr, nullptr, nullptr},
    // The toolkit's own choice of display system, passed on to it.
    {"-platform", "NAME", "", false, nullptr, nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
    return run_program(argc, argv, kOptions, {"Lumivar", "Starts Lumivar and runs it until it is quit.\n", {}, true});
}
