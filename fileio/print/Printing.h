// Printing the current document: Page Setup, the Print dialog with the program's print-settings
// keys, the four print types (1 raster, 2 PostScript colour, 3 separations, 4 grey), the job
// loop that renders each page and hands the result over, and the page renderer with its layout,
// registration marks and colour bars.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/print/PrintSettings.h"

class canvas;
class IPSWriter;
struct InfoPageFormat;

constexpr const char* kAppNameKey = "com.vexlo.lumivar.print.appname";
constexpr const char* kPrintTypeKey = "com.vexlo.lumivar.print.printtype";
constexpr const char* kSizeToFitKey = "com.vexlo.lumivar.print.sizetofit";

// The last choices read back from the settings.
extern SInt16 print_type;
extern bool sizeToFit;
extern bool print_aborted;

// The process's page format and settings, made on first use and kept.
PMPageFormat print_page_format();
PMPrintSettings print_settings();

short page_setup(bool show);
// 0 on success or cancel; 88, 89, 11, 599 or 1 on failure.
short printloop(canvas* doc, bool dialog, bool selection, bool print, bool alerts);
void print(canvas* doc);

// The document's annotations on a PostScript page, installed at start-up by their owner:
// whether they are shown, and their PostScript in document pixels sent through the writer with
// the page's two scales.
struct PrintAnnotationServices {
    bool (*shown)(canvas* doc) = nullptr;
    void (*send)(IPSWriter* writer, canvas* doc, double sx, double sy) = nullptr;
};
void install_print_annotations(const PrintAnnotationServices& services);

// The format's page and paper in points as the Info palette's page preview takes them (the
// page's corner the origin, the paper turned with the orientation); false for a format whose
// margins leave no page.
bool info_page_format(PMPageFormat format, bool size_to_fit, InfoPageFormat* out);

void SetAppName();
void SetPrintType(SInt16 type);
SInt16 GetPrintType();
bool GetSizeToFit();

// The layout of one page, in points.
struct PageLayout {
    double h_res = 72, v_res = 72;
    double top = 0, left = 0, bottom = 0, right = 0;
    SInt16 maxwidth = 0, maxheight = 0;
    double scale = 0, sx = 0, sy = 0;
    int dev_width = 0, dev_height = 0;
    SInt16 xoff = 0, yoff = 0;
};
// The layout for the document on the format (no alerts); false with why: 214 when the image
// does not fit, 213 when only the marks do not (separations), 89 without a page rectangle.
bool layout_page(canvas* doc, PMPageFormat format, short type, bool size_to_fit, bool fit_check,
                 PageLayout* out, short* why);

// One page; true when not aborted and no error.
bool inner_print(canvas* doc, IPSWriter* writer, short separation, bool fit_check, short title_index, bool print,
                 bool alerts);
void register_mark(IPSWriter* writer, double x, double y, double w, double h);
void swop_bar(IPSWriter* writer, canvas* doc, short separation, double x, double y, double w, double h);

void convert4to3(const UInt32* pixels, UInt8* out, long count);
void luminance_extract(const UInt32* pixels, UInt8* out, long count);
void invertbuf(UInt8* bytes, long count);

// Alerts of the print path whose numbers are their own.
enum : short {
    kPrintSessionAlert = 16201,  // the session cannot be made (result 88)
    kPrintPageAlert = 16202,     // the page cannot be had or ended (result 89)
    kPrintSpoolAlert = 16203,    // the spool file could not be written
    kPrintHandOverAlert = 16204, // the printer or the converter would not take the job
    kPrintMarksAlert = 213,
    kPrintFitAlert = 214,
    kPrintNoPostScriptAlert = 599,
    kPrintMemoryAlert = 11,
};
