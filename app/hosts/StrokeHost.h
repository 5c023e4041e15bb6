// The stroke recording and playback commands, the stroke-selection command, the substituted
// brush tools and their stored brushes, as start-up installs them.
#pragma once

void install_stroke_host();

namespace Vexlo::Lumivar::Tools {
struct StrokeCheckServices;
}
// What the stroke checks ask of the program: its brush build, its alerts and questions, the
// nozzle chooser and the layer commits. Start-up installs them.
const Vexlo::Lumivar::Tools::StrokeCheckServices& stroke_check_host_services();
