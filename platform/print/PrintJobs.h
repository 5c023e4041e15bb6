// Page Setup and Print dialogs over the print settings and page format, the hand-over of a
// finished spool file to its destination (a CUPS queue, a PDF made by Ghostscript's ps2pdf, the
// desktop's viewer) and raster pages drawn with a painter for printers without PostScript.
// While a test answerer is installed the dialogs are answered from its script: the answer's
// print settings are set into the record as the user's choices would be.
#pragma once

#include <string>

#include "platform/print/PrintSettings.h"

// accepted false when the user cancelled; an error when no dialog could run.
OSStatus PMSessionPageSetupDialog(PMPageFormat format, bool* accepted);
OSStatus PMSessionPrintDialog(PMPrintSettings settings, PMPageFormat format, bool* accepted);

// The spool file handed to the settings' destination as mime ("application/postscript" or
// "application/pdf"): a printer gets it through CUPS; a file destination in PDF gets it
// converted; a preview converts it to a PDF beside the spool file and opens that. noErr, or the
// failure.
OSStatus PMHandOverFile(PMPrintSettings settings, const std::string& spool, const std::string& title,
                        const char* mime);
// PostScript to PDF by ps2pdf, started with its arguments (never a shell); -1 when it failed or
// wrote nothing.
OSStatus PMConvertPostScriptToPDF(const std::string& ps, const std::string& pdf);

// A raster job: pages of the format's paper size drawn into a PDF at path, bands of 0x00RRGGBB
// pixels painted into device rectangles (72 units an inch, top-left origin).
struct PMRasterJob;
PMRasterJob* PMRasterBegin(PMPageFormat format, const std::string& path);
bool PMRasterNewPage(PMRasterJob* job);
bool PMRasterDrawBand(PMRasterJob* job, const UInt32* pixels, int width, int height, double left, double top,
                      double right, double bottom);
// Finishes the file; false when it could not be written.
bool PMRasterEnd(PMRasterJob* job);
