// The seven hard-media sliders: the four squeeze factors, the squeeze step and the two
// transition points of the current brush. Each is a palette slider bound to a 16.16 global, a
// script keyword with a recorded parameter, and a command that palettes can run; a change
// writes the brush, tells the other controls of the same value and refreshes the ghost. The
// transition start never passes the finish: moving one past the other takes it along.
#pragma once

#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/MacTypes.h"

struct slider;

namespace Vexlo::Lumivar::Tools {

extern Fixed global_vmin_squeeze, global_vmax_squeeze, global_hmin_squeeze, global_hmax_squeeze,
    global_hmsqueeze_step, global_transition_start, global_transition_finish;

// The globals follow the brush that became current.
void update_hard_media_globals();

void set_vmin_squeeze(long v);
void set_vmax_squeeze(long v);
void set_hmin_squeeze(long v);
void set_hmax_squeeze(long v);
void set_hmsqueeze_step(long v);
void set_transition_start(long v);
void set_transition_finish(long v);

// The procedures by name (set_<keyword>, <keyword>_stuffer, _changeproc, _respond_proc), for
// the shell to install as operations, and the script handlers registered.
struct HardMediaOperation {
    std::string name;
    std::type_index type;
    void (*function)();
};
const std::vector<HardMediaOperation>& hard_media_operations();
void install_hard_media_scripts();

}  // namespace Vexlo::Lumivar::Tools
