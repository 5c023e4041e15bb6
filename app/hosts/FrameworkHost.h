// What the interface framework asks of the program: the monitors, the classic update
// categories and the layout folder. Start-up installs it, and so do the tests that build
// framework objects in the program's setting.
#pragma once

void install_framework_host_services();
