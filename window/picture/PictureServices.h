// The framework's buttons reach their pictures through these; start-up (and a test host that
// shows pictures on buttons) adds them to the framework's services.
#pragma once

#include "framework/FrameworkServices.h"

void add_picture_services(Vexlo::Lumivar::Framework::FrameworkServices& services);
