/*
 * Reports an error by setting the fourth parameter text before raising the stop alert.
 */
#include "app/hosts/HostServices.h"

#include <algorithm>
#include <cstring>

#include "app/dialogs/Alerts.h"
#include "platform/files/Volumes.h"
#include "platform/ui/Dialogs.h"

void ReportError4thParam(short code, unsigned char* text) {
    if (text) ParamText(nullptr, nullptr, nullptr, text);
    stop_alrt(code);
}
