/*
 * Builds a PostScript print job in a spool file and supplies the functions that fill its pages. A
 * PSWriter is driven in order: StartPSFile; for each page StartPageHeader, EndPageHeader, the
 * content and EndPage; then FinalizePSFile and PrintFile. The free functions write content through
 * IPSWriter::PS, some by way of a SendProc, so that the caller chooses how text is sent. A write
 * error does not stop the job: the writer remembers it and FinalizePSFile reports it. The print
 * type is a global that both shape painting and screen set-up read, so it must be set before
 * either.
 */
#include "fileio/print/PSWriter.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "document/layers/Cruiser.h"
#include "document/layers/TemporaryRasters.h"
#include "editing/shapes/ShapePoints.h"
#include "effects/tonal/Separations.h"
#include "platform/core/MacMemory.h"
#include "platform/files/TemporaryItems.h"
#include "platform/print/PrintJobs.h"
#include "platform/resources/Resources.h"

float ps_line_width_scale = 1.0f;
// Type 3 paints shapes as the grey of one separation and any other type paints them in RGB. For
// screens, 2 sends all four, 3 the separation's own and 4 the last one.
short ps_print_type = 2;

// Each pair is a frequency and an angle. Flags of 0 mean that the frequencies are sent unscaled.
const screen main_halftones = {0, {{58.8348f, 101.3099f}, {58.8348f, 168.6901f}, {60.0f, 90.0f}, {70.7107f, 45.0f}}};

namespace {

int gSpoolCounter = 1;
constexpr int kSpoolNames = 5;

// The spool files live in a folder of this process's own inside the temporary-items folder:
// two running programs would otherwise take the same five names and overwrite, or delete, a
// job the other is still handing over.
std::string gSpoolFolder;

std::string spool_name(int n) {
    if (gSpoolFolder.empty()) {
        std::string folder;
        if (FindTemporaryItemsFolder(folder) != noErr) return {};
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. The
        // folder is made on the first request and kept in gSpoolFolder for later ones.
        std::string pattern = folder + "/print-XXXXXX";
        if (!mkdtemp(pattern.data())) return {};
        gSpoolFolder = pattern;
    }
    return gSpoolFolder + "/ps_print" + std::to_string(n) + ".ps";
}

// The five names go when the process ends, as handing out five in a row deletes them. The
// temporary-items folder's own removal at exit, when empty, may have run before this, while the
// spool folder was still in it: it goes here too when this was the last thing in it.
struct SpoolPool {
    // gSpoolPool is defined after gSpoolFolder, so it is destroyed first and the string is still
    // valid here. rmdir refuses a folder that is not empty, so files of others in either folder
    // stay.
    ~SpoolPool() {
        remove_spool_files();
        if (gSpoolFolder.empty() || rmdir(gSpoolFolder.c_str()) != 0) return;
        rmdir(gSpoolFolder.substr(0, gSpoolFolder.rfind('/')).c_str());
    }
} gSpoolPool;

// Holds the longest Pascal string, 255 characters, and its terminating zero.
char gPostString[256];

}  // namespace

std::string next_spool_name() {
    // The counter starts at 1, so the numbers run 1, 2, 3, 4, 0 and then 1 again. A sixth job
    // therefore deletes the first one's file, which must have been handed over by then.
    const std::string name = spool_name(gSpoolCounter % kSpoolNames);
    ++gSpoolCounter;
    if (!name.empty()) unlink(name.c_str());
    return name;
}

void remove_spool_files() {
    // Without this test spool_name would create the folder just to delete nothing from it.
    if (gSpoolFolder.empty()) return;
    for (int i = 0; i < kSpoolNames; ++i) {
        const std::string name = spool_name(i);
        unlink(name.c_str());
        // Drops "ps" and its dot, so that "ps_print2.ps" also takes "ps_print2.pdf" with it.
        unlink((name.substr(0, name.size() - 3) + ".pdf").c_str());
    }
}

std::string ps_one_line(const std::string& text, size_t max_bytes) {
    std::string out;
    for (unsigned char ch : text) {
        std::string piece;
        if (ch < 32 || ch == 127)
            piece = " ";
        else if (ch == '(' || ch == ')' || ch == '\\')
            piece = std::string("\\") + char(ch);
        else
            piece = std::string(1, char(ch));
        // The limit counts the added backslashes, and an escape is added whole or not at all, so a
        // cut cannot leave a lone backslash that would escape the closing parenthesis.
        if (out.size() + piece.size() > max_bytes) break;
        out += piece;
    }
    // A cut never leaves half of a UTF-8 character.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) {
        size_t lead = out.size() - 1;
        while (lead > 0 && (static_cast<unsigned char>(out[lead]) & 0xC0) == 0x80) --lead;
        const unsigned char c = static_cast<unsigned char>(out[lead]);
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (out.size() - lead == need) break;
        out.resize(lead);
    }
    return out;
}

PSWriter::PSWriter(PMPrintSettings settings, PMPageFormat format) : settings_(settings), format_(format) {}

PSWriter::~PSWriter() {
    if (out_) fclose(out_);
}

// False means only that no file is open. A failed write still returns true and sets failed_, which
// FinalizePSFile turns into its result.
bool PSWriter::line(const std::string& text) {
    if (!out_) return false;
    if (fputs(text.c_str(), out_) < 0 || fputc('\n', out_) < 0) failed_ = true;
    return true;
}

bool PSWriter::StartPSFile(const char* title) {
    if (out_) return false;
    path_ = next_spool_name();
    if (path_.empty()) return false;
    out_ = fopen(path_.c_str(), "wb");
    if (!out_) return false;
    failed_ = false;
    title_ = title ? title : "";
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char date[96];
    // snprintf turns each "%%" into one percent sign, so four are needed for the two that start a
    // DSC comment. The other comments go through fputs, which leaves them as written.
    std::snprintf(date, sizeof date, "%%%%CreationDate: (%d/%d/%d %d:%d:%d)", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    line("%!PS-Adobe-3.0");
    // The page count is not known yet; "(atend)" defers it to the trailer, where FinalizePSFile
    // writes it.
    line("%%Pages: (atend)");
    line("%%APL_DSC_Encoding: UTF8");
    line("%%Title: (" + ps_one_line(title_) + ")");
    line("%%Creator: (Vexlo Lumivar)");
    line(date);
    line("%%For: (Printer Printing)");
    line("%%DocumentData: Clean7Bit");
    line("%%LanguageLevel: 2");
    line("%%EndComments");
    return true;
}

bool PSWriter::StartPageHeader(SInt16 width, SInt16 height) {
    if (!out_) return false;
    // Only the first page opens the prolog, and its size defines pagewidth and pageheight for the
    // whole job. FormingPrologue is true from here until EndPageHeader, which is when shared
    // procedures can be sent.
    if (++pages_ == 1) {
        line("%%BeginProlog");
        line("/pagewidth " + std::to_string(width) + " def /pageheight " + std::to_string(height) + " def");
        prologue_ = true;
    }
    return true;
}

bool PSWriter::EndPageHeader() {
    if (!out_) return false;
    if (pages_ == 1) {
        line("%%EndProlog");
        prologue_ = false;
    }
    char setup[128];
    line("%%BeginSetup");
    // The paper the format chose, so that a printer or converter lays the page on it.
    if (format_) {
        // Landscape swaps the sides: paper of 612 by 792 gives [792 612].
        const bool turn = format_->landscape;
        std::snprintf(setup, sizeof setup, "<< /PageSize [%d %d] >> setpagedevice",
                      int(turn ? format_->paper_height : format_->paper_width),
                      int(turn ? format_->paper_width : format_->paper_height));
        line(setup);
    }
    line("%%EndSetup");
    line("%%Page: " + std::to_string(pages_) + " " + std::to_string(pages_));
    line("%%BeginPageSetup");
    // Page bodies start at the imageable area's corner.
    if (format_) {
        std::snprintf(setup, sizeof setup, "%g %g translate", format_->margin, format_->margin);
        line(setup);
    }
    line("%%EndPageSetup");
    // Turns the y axis over, so that page content counts down from the top: y = 10 lands 10 units
    // below pageheight. EndPage's grestore undoes it, so each EndPageHeader needs its EndPage.
    line("gsave 0 pageheight translate 1 -1 scale");
    return true;
}

bool PSWriter::EndPage() {
    if (!out_) return false;
    line("grestore");
    line("showpage");
    return true;
}

bool PSWriter::FinalizePSFile() {
    if (!out_) return false;
    line("%%Trailer");
    line("%%Pages: " + std::to_string(pages_));
    line("%%EOF");
    fputc(4, out_);
    // Flushed before the error test, because output still in the buffer can fail only when it is
    // written out.
    const bool ok = fflush(out_) == 0 && !ferror(out_) && !failed_;
    fclose(out_);
    // Cleared so that the destructor does not close the file twice and later calls return false.
    out_ = nullptr;
    // A spool file that could not be written whole is no job to hand over.
    return ok;
}

bool PSWriter::PS(const char* text, long length) {
    if (!out_ || !text) return false;
    // A negative length means text that ends in a zero; otherwise exactly length bytes go out,
    // zeros included.
    const size_t n = length < 0 ? std::strlen(text) : size_t(length);
    if (fwrite(text, 1, n, out_) != n) failed_ = true;
    return true;
}

bool PSWriter::PrintFile(bool print) {
    // Missing settings fail even when nothing is to be printed. The file at path_ must have been
    // finished by FinalizePSFile first.
    if (!settings_) return false;
    if (!print) return true;
    return PMHandOverFile(settings_, path_, ps_one_line(title_), "application/postscript") == noErr;
}

// The result points to one shared buffer that the next call overwrites, so copy it if it must
// last. The first byte of a Pascal string is its length, which becomes the position of the zero.
const char* get_post_string(short index) {
    Str255 s{};
    GetIndString(s, kPostStrings, index);
    std::memcpy(gPostString, s + 1, s[0]);
    gPostString[s[0]] = 0;
    return gPostString;
}

void sendstring(IPSWriter* writer, const char* text) {
    if (writer) writer->PS(text, -1);
}

void post_string(IPSWriter* writer, short index, SendProc send) { send(writer, get_post_string(index)); }

std::string post_string_vformat(short index, va_list args) {
    const std::string format = get_post_string(index);
    // A longer result is cut to 1023 characters.
    char out[1024];
    std::vsnprintf(out, sizeof out, format.c_str(), args);
    return out;
}

// The format comes from a resource, so the compiler cannot check the values against it: their
// number and types must fit the snippet.
void post_string_format(IPSWriter* writer, short index, SendProc send, ...) {
    va_list args;
    va_start(args, send);
    const std::string text = post_string_vformat(index, args);
    va_end(args);
    send(writer, text.c_str());
}

// The fixed parameters convert a float or an integer to double, as a floating-point format needs;
// passed straight to the variadic function, an integer would be misread.
void post_string_two_doubles(IPSWriter* writer, short index, SendProc send, double a, double b) {
    post_string_format(writer, index, send, a, b);
}

void post_string_three_doubles(IPSWriter* writer, short index, SendProc send, double a, double b, double c) {
    post_string_format(writer, index, send, a, b, c);
}

void sendhexdata(IPSWriter* writer, const UInt8* bytes, long count) {
    static const char digits[] = "0123456789ABCDEF";
    // A row is 32 bytes as 64 digits, then a carriage return and a line feed. A count of 40 gives
    // a row of 64 digits and one of 16; a count of 0 writes nothing.
    char chunk[32 * 2 + 2];
    for (long at = 0; at < count; at += 32) {
        const long n = count - at < 32 ? count - at : 32;
        for (long i = 0; i < n; ++i) {
            chunk[2 * i] = digits[bytes[at + i] >> 4];
            chunk[2 * i + 1] = digits[bytes[at + i] & 15];
        }
        chunk[2 * n] = '\r';
        chunk[2 * n + 1] = '\n';
        writer->PS(chunk, 2 * n + 2);
    }
}

void send_postscript_TEXT_resource(IPSWriter* writer, short id) {
    Handle h = GetResource('TEXT', id);
    if (!h) return;
    // The length comes from the handle, as a resource's text has no terminating zero. A missing
    // resource sends nothing.
    writer->PS(*h, long(GetHandleSize(h)));
    ReleaseResource(h);
}

namespace {

void sendf(IPSWriter* writer, const char* format, ...) {
    char out[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    writer->PS(out, -1);
}

void outline(IPSWriter* writer, shape* s, float sx, float sy) {
    // The pointer taken next leads into the shape's point data, so the shape stays locked while it
    // is used; the earlier lock state is put back at the end.
    const bool was = lock_shape(s);
    const control_point* cp = shape_points(s);
    const int n = s->count;
    // Takes 16.16 fixed point to page units in one step: 0x00018000 (1.5) with a scale of 2 gives
    // 3.
    const double kx = sx / 65536.0, ky = sy / 65536.0;
    auto handles = [&](int i) {
        sendf(writer, "  %6.4f %6.4f %6.4f %6.4f", cp[i].c1.x * kx, cp[i].c1.y * ky, cp[i].c2.x * kx, cp[i].c2.y * ky);
    };
    if (cp && n > 0) {
        sendf(writer, "  %6.4f %6.4f m\r", cp[0].anchor.x * kx, cp[0].anchor.y * ky);
        const bool open = (s->flags & kShapeOpen) != 0;
        // A point's two handles shape the segment that leaves it, so they are written before the
        // next anchor and its "c". The last point of an open path has no such segment, and its
        // handles would stay on the stack as stray operands. Three points give two curves when
        // open and three when closed.
        if (!open || n > 1) handles(0);
        for (int i = 1; i < n; ++i) {
            sendf(writer, " %6.4f %6.4f c\r", cp[i].anchor.x * kx, cp[i].anchor.y * ky);
            if (!open || i < n - 1) handles(i);
        }
        if (!open) {
            sendf(writer, " %6.4f %6.4f c\r", cp[0].anchor.x * kx, cp[0].anchor.y * ky);
            writer->PS("  cp\r", -1);
        }
    }
    unlock_shape(s, was);
}

void paint_ps_path(IPSWriter* writer, shape* s, short separation) {
    const char* op = (s->flags & kShapeEvenOdd) ? "eofill" : "fill";
    const double width = s->stroke_width / 65536.0 * ps_line_width_scale;
    // Two numbers packed in one value, sent low half first: 0x21 gives 1 and then 2.
    const int low = s->join_cap & 15, high = s->join_cap >> 4;
    const bool fill = (s->flags & kShapeFilled) != 0, stroke = (s->flags & kShapeStroked) != 0;
    if (ps_print_type == 3) {
        UInt32 colours[2] = {s->fill_color, s->stroke_color};
        UInt8 inks[2] = {0, 0};
        colorconvertcomponent(colours, inks, 2, separation);
        // Ink and grey run opposite ways: full ink, 255, becomes 0 (black) and no ink becomes 1
        // (white). The cast is needed because ~ works on an int, where ~0 is -1 and not 255.
        const double fg = UInt8(~inks[0]) / 255.0, sg = UInt8(~inks[1]) / 255.0;
        // Filling uses up the current path, so gsave keeps a copy of it for the stroke that
        // follows.
        if (fill && stroke)
            sendf(writer, "  gsave\r    %f setgray %s\r  grestore\r  %f setgray %d %d %f s\r", fg, op, sg, low, high, width);
        else if (fill)
            sendf(writer, "  %f setgray %s\r", fg, op);
        else if (stroke)
            sendf(writer, "  %f setgray %d %d %f s\r", sg, low, high, width);
        return;
    }
    auto r = [](UInt32 c) { return ((c >> 16) & 255) / 255.0; };
    auto g = [](UInt32 c) { return ((c >> 8) & 255) / 255.0; };
    auto b = [](UInt32 c) { return (c & 255) / 255.0; };
    const UInt32 f = s->fill_color, k = s->stroke_color;
    if (fill && stroke)
        sendf(writer, "  gsave\r    %f %f %f rgb %s\r  grestore\r  %f %f %f rgb %d %d %f s\r", r(f), g(f), b(f), op,
              r(k), g(k), b(k), low, high, width);
    else if (fill)
        sendf(writer, "  %f %f %f rgb %s\r", r(f), g(f), b(f), op);
    else if (stroke)
        sendf(writer, "  %f %f %f rgb %d %d %f s\r", r(k), g(k), b(k), low, high, width);
}

}  // namespace

void print_shape(IPSWriter* writer, shape* s, float sx, float sy, short separation) {
    if (!writer || !s) return;
    // ps_one_line keeps the name on the comment's line; a line break in it would let the rest run
    // as PostScript.
    if (s->name.Length()) writer->PS(("%% " + ps_one_line(s->name.StrGet()) + "\r").c_str(), -1);
    writer->PS("bs\r", -1);
    outline(writer, s, sx, sy);
    // The members' outlines join the same path and are painted once with this shape's colours and
    // fill rule, so that a member can cut a hole. The list is a ring that ends at its own head; a
    // null next means there is none.
    if (s->members.next)
        for (queue* q = s->members.next; q != &s->members; q = q->next) outline(writer, member_shape(q), sx, sy);
    paint_ps_path(writer, s, separation);
    writer->PS("es\r", -1);
}

// Descends into groups to any depth and writes shapes in list order, so later ones paint over
// earlier ones. Layers of other kinds write nothing.
void print_shape_group(IPSWriter* writer, cruiser* c, float sx, float sy, short separation) {
    if (!c) return;
    if (c->kind == kCruiserShape) {
        print_shape(writer, static_cast<shape*>(c), sx, sy, separation);
    } else if (c->kind == kCruiserGroup) {
        auto* g = static_cast<cruiser_group*>(c);
        if (g->children.next)
            for (queue* q = g->children.next; q != &g->children; q = q->next)
                print_shape_group(writer, cruiser::FromLink(q), sx, sy, separation);
    }
}

void set_postscript_screen(IPSWriter* writer, const screen* s, SendProc send, short separation) {
    if (!writer || !s) return;
    // Flag bit 0 marks frequencies per centimetre, scaled here to per inch: 24 becomes 60.96.
    // Angles are never scaled.
    const double factor = (s->flags & 1) ? 2.54 : 1.0;
    if (Handle h = GetResource('SCRE', kSpotFunction)) {
        post_string_format(writer, 40, send, " ");
        const std::string text(*h, size_t(GetHandleSize(h)));
        size_t at = 0;
        while (at < text.size()) {
            // Sent a line at a time with its carriage return kept; a last line without one goes
            // out as it is.
            size_t end = text.find('\r', at);
            end = end == std::string::npos ? text.size() : end + 1;
            send(writer, text.substr(at, end - at).c_str());
            at = end;
        }
        ReleaseResource(h);
        post_string(writer, 41, send);
    }
    auto f = [&](int i) { return double(s->freq_angle[i][0]) * factor; };
    auto a = [&](int i) { return double(s->freq_angle[i][1]); };
    if (ps_print_type == 2) {
        post_string_format(writer, 35, send, f(0), a(0), " ", f(1), a(1), " ");
        // The range test guards the index into the four pairs. Separation 1 of main_halftones
        // sends 58.8348 and 168.6901; a separation outside 0 to 3 sends no screen.
        post_string_format(writer, 36, send, f(2), a(2), " ", f(3), a(3));
    } else if (ps_print_type == 3 && separation >= 0 && separation <= 3) {
        post_string_format(writer, 37, send, f(separation), a(separation), " ");
    } else if (ps_print_type == 4) {
        post_string_format(writer, 37, send, f(3), a(3), " ");
    }
}
