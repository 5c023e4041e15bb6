// Services of the application shell that the raster image processor relies on: Pascal string
// helpers, flushing a volume and the error report it calls back through.
#pragma once

#include "app/files/FilesPaths.h"
#include "app/resources/ToolboxUtilities.h"
#include "platform/core/MacTypes.h"

// Shows the application's stop alert for code, with text, when given, as parameter text 3.
// Installed as the raster image processor's error report.
void ReportError4thParam(short code, unsigned char* text);
