// PostScript print jobs: a writer that owns a spool file ("ps_print<n>.ps" in a folder of the
// process's own in the temporary-items folder, five names in turn) and frames it as a DSC 3.0 document, the hand-over of the finished
// file, and the emitters the page renderer uses: numbered snippets of 'STR#' list 5, the 'TEXT'
// procedure set, hexadecimal image rows, vector shapes and halftone screens.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/core/MacTypes.h"
#include "platform/print/PrintSettings.h"

class shape;
class cruiser;

class IPSWriter {
public:
    virtual bool StartPSFile(const char* title) = 0;
    virtual bool StartPageHeader(SInt16 width, SInt16 height) = 0;
    virtual bool EndPageHeader() = 0;
    virtual bool EndPage() = 0;
    virtual bool FinalizePSFile() = 0;
    virtual bool FormingPrologue() = 0;
    virtual bool PS(const char* text, long length) = 0;
    virtual ~IPSWriter() = default;
};

class PSWriter : public IPSWriter {
public:
    PSWriter(PMPrintSettings settings, PMPageFormat format);
    ~PSWriter() override;
    bool StartPSFile(const char* title) override;
    bool StartPageHeader(SInt16 width, SInt16 height) override;
    bool EndPageHeader() override;
    bool EndPage() override;
    bool FinalizePSFile() override;
    bool FormingPrologue() override { return prologue_; }
    bool PS(const char* text, long length) override;

    // The finished file to the settings' destination; true without print. False when the
    // destination would not take it.
    bool PrintFile(bool print);
    const std::string& SpoolPath() const { return path_; }
    std::string GetFileURL() const { return "file://" + path_; }
    int Pages() const { return pages_; }

private:
    bool line(const std::string& text);
    int pages_ = 0;
    PMPrintSettings settings_;
    PMPageFormat format_;
    std::string path_;
    std::string title_;
    FILE* out_ = nullptr;
    bool prologue_ = false;
    bool failed_ = false;
};

// The next spool name: its old file deleted first. Empty when the temporary folder is missing.
std::string next_spool_name();
// Deletes the five spool files.
void remove_spool_files();

// The text made safe inside a PostScript string or a comment line: one line (line ends and other
// control characters become spaces), parentheses and backslashes escaped, at most max_bytes.
std::string ps_one_line(const std::string& text, size_t max_bytes = 200);

const char* get_post_string(short index);
typedef void (*SendProc)(IPSWriter* writer, const char* text);
void sendstring(IPSWriter* writer, const char* text);
void post_string(IPSWriter* writer, short index, SendProc send);
// The snippet formatted with the values (printf rules); doubles as doubles, ints as ints.
void post_string_format(IPSWriter* writer, short index, SendProc send, ...);
std::string post_string_vformat(short index, va_list args);
void post_string_two_doubles(IPSWriter* writer, short index, SendProc send, double a, double b);
void post_string_three_doubles(IPSWriter* writer, short index, SendProc send, double a, double b, double c);
void sendhexdata(IPSWriter* writer, const UInt8* bytes, long count);
void send_postscript_TEXT_resource(IPSWriter* writer, short id);

// The line-width scale of the page (its vertical device scale) and its print type and
// separation, as the shape painting reads them.
extern float ps_line_width_scale;
extern short ps_print_type;

void print_shape(IPSWriter* writer, shape* s, float sx, float sy, short separation);
void print_shape_group(IPSWriter* writer, cruiser* c, float sx, float sy, short separation);

struct screen {
    UInt8 flags;
    float freq_angle[4][2];  // cyan, magenta, yellow, black
};
extern const screen main_halftones;
void set_postscript_screen(IPSWriter* writer, const screen* s, SendProc send, short separation);

constexpr short kPostStrings = 5, kShapeProcedures = 1001, kSpotFunction = -1;
