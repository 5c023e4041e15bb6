// The drop-down lists' settings kept as 'DDSS' resources of the settings file, and their mode
// menus' command items run as menu picks.
#pragma once

void install_drop_down_host();
