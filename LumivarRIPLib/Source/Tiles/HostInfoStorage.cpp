/*
 * Defines the host's shared tables, volume name and callbacks, null or empty until something sets
 * them.
 */
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"

short* HostInfoStorage::absorption_table = nullptr;
unsigned char* HostInfoStorage::density_table = nullptr;
Str255 HostInfoStorage::tempFileLocation = {0};
bool (*HostInfoStorage::pfnAppFreeMemCallback)() = nullptr;
void (*HostInfoStorage::pfnAppStopAlertCallback)(short, unsigned char*) = nullptr;
