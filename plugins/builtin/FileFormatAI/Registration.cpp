// The module's registration with the host, kept apart so that tests can drive the plug-in's
// entry point without entering it among the program's built-ins.
#include "plugins/builtin/FileFormatAI/FileFormatAI.h"

namespace FileFormatAI {

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
Plugin plugin;

}  // namespace FileFormatAI
