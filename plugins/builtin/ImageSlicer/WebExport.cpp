/*
 * Cuts the slices of one rollover state out of the document as image files, and separately writes
 * an HTML page that refers to such files by name. Both halves walk the slice model by 1-based
 * numbers and act on master slices alone. The image half hides the grid, gathers a shared GIF
 * palette if asked, then sets options and exports slice by slice. The page half appends to one
 * string through page_writer, strictly top to bottom, and ExportHtmlTable puts that string on
 * disk. Where escapes are nested, the address comes first, then the script, then the markup.
 */
#include "plugins/builtin/ImageSlicer/WebExport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/resources/IndexStrings.h"
#include "core/HTMLText.h"
#include "plugins/builtin/ImageSlicer/GridDrawing.h"

namespace ImageSlicer {

namespace {

// The resource text arrives as a Pascal string: byte 0 holds the length and the characters start
// at byte 1. The zeroed buffer reads as an empty string if the call writes nothing.
std::string index_text(short list, short item) {
    unsigned char text[256] = {};
    GetIndexString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// One code point from UTF-8 at i (advanced); U+FFFD for a byte that starts no sound sequence.
uint32_t next_code_point(const std::string& s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14,
    // so 3. A stray continuation byte such as 0x80 matches no case and gives 0.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + size_t(length) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask drops the length bits. For 0xC3 0xA9 it leaves 3, and the loop makes (3 << 6) |
    // 0x29 = 0xE9.
    uint32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        // Only the lead byte is passed over here, so the byte that broke the sequence is read
        // again as a possible start: 0xC3 followed by 'A' gives U+FFFD, then 'A'.
        if ((b(i + size_t(k)) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + size_t(k)) & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. 0xC0 0xAF decodes to 0x2F,
    // below 0x80, so this overlong '/' becomes U+FFFD; surrogates and values past U+10FFFF do too.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    i += size_t(length);
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// Patterns hold one or two %ld; snprintf ignores a surplus argument. Output is cut at 159
// characters, so this suits short fixed tags, while names and links are appended by put.
std::string format(const char* pattern, long a, long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The slice's rectangle moved into the document and kept inside it; false when none is left.
bool document_rect(const InstanceData& d, int16_t i, PackRect* out) {
    Rect r;
    d.GetSliceRect(i, &r);
    const auto clamp = [](int32_t v, int32_t high) {
        return int16_t(std::clamp<int32_t>(v, 0, high));
    };
    // Falls back to the layer's own size when the document's is not known to be positive.
    const int32_t dh = d.documentHeight > 0 ? d.documentHeight : d.layerHeight;
    const int32_t dw = d.documentWidth > 0 ? d.documentWidth : d.layerWidth;
    // Edges are inclusive, hence the -1: in a document 600 high, a slice covering rows 550 to 649
    // ends at row 599.
    out->top = clamp(r.top + d.globalRect.top, dh - 1);
    out->bottom = clamp(r.bottom + d.globalRect.top, dh - 1);
    out->left = clamp(r.left + d.globalRect.left, dw - 1);
    out->right = clamp(r.right + d.globalRect.left, dw - 1);
    return out->top <= out->bottom && out->left <= out->right;
}

// A slice takes part only if it has the state being exported: with exportCurrentState 2, one whose
// rolloverStates is 1 is left out.
bool exported(const InstanceData& d, const SliceData& s) {
    return s.IsMaster() && s.rolloverStates >= d.exportCurrentState &&
           s.sliceFileType != kSliceNoImage;
}

// Assigns the flag both ways, so switching the document's shared palette off also clears a flag
// set by an earlier export. A slice whose bits value is 9 stays out of the shared table.
void share_table(const InstanceData& d, SliceData& s) {
    if (s.gifOptions) s.gifOptions->sharedTable = d.sharedGifPalette && s.gifOptions->bits != 9;
}

void redraw_grid(InstanceData& d) {
    FillFloater(d, d.floater, d.sizeRect);
    if (suites.floater && suites.floater->Redraw) {
        const PFloaterRect all{d.sizeRect.top, d.sizeRect.left, d.sizeRect.bottom,
                               d.sizeRect.right};
        suites.floater->Redraw(d.floater, &all);
    }
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ASCII characters collect in a run that is escaped and flushed just before each numeric
// reference, which keeps the order of the text. U+00E9 comes out as &#233;.
std::string page_text(const std::string& text) {
    std::string out, ascii;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = next_code_point(text, i);
        if (cp < 0x80) {
            ascii += char(cp);
            continue;
        }
        out += html_escaped(ascii) + "&#" + std::to_string(cp) + ";";
        ascii.clear();
    }
    // The run after the last non-ASCII character is still waiting here.
    return out + html_escaped(ascii);
}

// With < and > escaped as well as the quotes, text such as </script> or --> cannot end the script
// element or the comment wrapped around its code.
std::string script_escaped(const std::string& text) {
    std::string out;
    char piece[16];
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = next_code_point(text, i);
        if (cp == '\\' || cp == '"' || cp == '\'' || cp == '<' || cp == '>' || cp == '&' ||
            cp < 0x20 || cp == 0x7F) {
            std::snprintf(piece, sizeof piece, "\\x%02X", unsigned(cp));
            out += piece;
        } else if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x10000) {
            std::snprintf(piece, sizeof piece, "\\u%04X", unsigned(cp));
            out += piece;
        } else {
            const uint32_t v = cp - 0x10000;
            std::snprintf(piece, sizeof piece, "\\u%04X\\u%04X", unsigned(0xD800 + (v >> 10)),
                          unsigned(0xDC00 + (v & 0x3FF)));
            out += piece;
        }
    }
    return out;
}

// Works byte by byte. Slashes pass, and so do bytes above 0x7F and quotes, which page_text or
// script_escaped must handle afterwards. Encoding % itself keeps a file named a%20b distinct from
// "a b": it becomes a%2520b.
std::string url_path(const std::string& path) {
    std::string out;
    char piece[4];
    for (unsigned char c : path) {
        if (c <= 0x20 || c == '%' || c == '#' || c == '?' || c == 0x7F) {
            std::snprintf(piece, sizeof piece, "%%%02X", unsigned(c));
            out += piece;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string ChangeNameIfNumber(const std::string& tested, const std::string& changed) {
    // all_of is true for an empty range, which is how an empty name gets its "i". Since `tested`
    // alone decides, preload can test the base name and prefix a state's name, so keys and image
    // names change together.
    const bool digits =
        std::all_of(tested.begin(), tested.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? "i" + changed : changed;
}

void PrepareColorTable(InstanceData& d) {
    if (!suites.pack) return;
    suites.pack->InitGlobalColorTable();
    // The whole pass must finish before the first slice is exported, as the shared table depends
    // on the pixels of all the areas counted. The filter and rectangles are the same ones
    // ExportFiles uses.
    for (int16_t i = 1; i <= d.NbSlices(); ++i) {
        SliceData& s = *d.GetSlice(i);
        if (!exported(d, s) || s.sliceFileType != kSliceGif) continue;
        share_table(d, s);
        PackRect r;
        if (document_rect(d, i, &r)) suites.pack->AddOnePartToPopularity(d.floater, &r);
    }
}

AIErr ExportFiles(InstanceData& d) {
    // The layer is cleared while slices are cut; each return below goes through redraw_grid to
    // bring the grid back.
    ClearFloater(d, d.floater, d.sizeRect);
    if (suites.floater && suites.floater->Redraw) {
        const PFloaterRect all{d.sizeRect.top, d.sizeRect.left, d.sizeRect.bottom,
                               d.sizeRect.right};
        suites.floater->Redraw(d.floater, &all);
    }
    const std::string folder = d.ImagesFolderPath();
    if (!is_folder(folder) || !suites.pack) {
        redraw_grid(d);
        return kNameErr;
    }
    if (d.sharedGifPalette) PrepareColorTable(d);
    for (int16_t i = 1; i <= d.NbSlices(); ++i) {
        SliceData& s = *d.GetSlice(i);
        if (!exported(d, s)) continue;
        PackRect r;
        // Needed even without a shared palette, because PrepareColorTable has not run then and an
        // old sharedTable flag would reach the options below.
        if (s.sliceFileType == kSliceGif) share_table(d, s);
        if (!document_rect(d, i, &r)) continue;
        const PPFileType type = PPFileType(s.sliceFileType);
        if (s.sliceFileType == kSliceJpeg && s.jpegOptions) {
            const JPEGPackOptions o{s.jpegOptions->quality, s.jpegOptions->smoothing,
                                    uint8_t(s.jpegOptions->progressive)};
            suites.pack->SetExportOptions(type, &o);
        } else if (s.sliceFileType == kSliceGif && s.gifOptions) {
            const GifSliceOptions& g = *s.gifOptions;
            const GifOptions o{g.bits,    g.diffuse,   g.transparent,
                               g.wwwGray, g.interlace, g.sharedTable};
            suites.pack->SetExportOptions(type, &o);
        } else {
            // A null pointer also covers JPEG and GIF slices that carry no option record.
            suites.pack->SetExportOptions(type, nullptr);
        }
        // The host refuses a name that would leave the folder; the model never makes one.
        const std::string name = s.GetFileNameWithState(d.exportCurrentState, d.rollovers);
        // The name goes to the host as a Pascal string, whose length byte limits it to 255 bytes.
        unsigned char pascal[256];
        const size_t n = std::min<size_t>(name.size(), 255);
        pascal[0] = static_cast<unsigned char>(n);
        std::memcpy(pascal + 1, name.data(), n);
        suites.pack->ExportPicture(d.floater, folder.c_str(), pascal, type, &r);
    }
    // The table is host-wide state, so it is cleared once the last slice is written.
    if (d.sharedGifPalette) suites.pack->ClearGlobalColorTable();
    redraw_grid(d);
    return kNoErr;
}

namespace {

// The page being written: its letter case and the number of the next preloaded slice.
struct page_writer {
    const InstanceData& d;
    bool caps;
    std::string relative;
    int java_image = 1;
    std::string out;

    void put(const std::string& text) { out += text; }
    // Chooses by `caps` between two spellings of the same markup; text from the document goes
    // through the other overload.
    void put(const char* lower, const char* upper) { out += caps ? upper : lower; }
    void entry(short item) {
        // Resource text may use carriage returns as line ends; the page uses line feeds
        // throughout.
        std::string text = index_text(kPageStrings, item);
        std::replace(text.begin(), text.end(), '\r', '\n');
        out += text;
    }
    std::string state_string(int state) const {
        // States 0, 1 and 2 read entries 4, 6 and 8.
        return script_escaped(index_text(kNameStrings, short(4 + 2 * state)));
    }

    void title() {
        entry(1);
        entry(caps ? 2 : 3);
    }

    void script() {
        entry(6);
        entry(7);
        put("<script language=\"JavaScript\">\n", "<SCRIPT LANGUAGE=\"JavaScript\">\n");
        // The HTML comment hides the code from browsers without script support; the closing line
        // starts with // so that the script itself skips it.
        put("<!--\n");
        entry(8);
        put("\tif(document.images){\n");
        put("\t\tmouseOverArray = new Array();\n");
        for (int r = 1; r <= d.NbRows(); ++r)
            for (int c = 1; c <= d.NbCols(); ++c) preload(r, c);
        put("\t}\n");
        for (short e = 10; e <= 15; ++e) entry(e);
        put("// -->\n");
        put("</script>\n</head>\n<body>\n", "</SCRIPT>\n</HEAD>\n<BODY>\n");
        entry(16);
    }

    void preload(int r, int c) {
        const SliceData& s = *d.GetSlice(r, c);
        // Matches the test for mouse handlers in cell, so a name passed to doMouseOver has its
        // images preloaded. Skipped slices do not use up a number.
        if (!s.IsMaster() || s.rolloverStates < 1 || s.sliceFileType == kSliceNoImage) return;
        Rect rect;
        d.GetSliceRect(s.sliceIndex, &rect);
        const int width = rect.right - rect.left + 1, height = rect.bottom - rect.top + 1;
        const std::string name = s.GetFileName();
        const std::string alt = s.AltText();
        const std::string status = alt.empty() && s.Url().empty() ? " " : alt;
        entry(17);
        put(format("%ld\n", java_image));
        // State 0 is the image the page shows at first, so a slice with 2 rollover states gets
        // three entries: 0, 1 and 2.
        for (int t = 0; t <= s.rolloverStates; ++t) {
            const std::string path =
                script_escaped(url_path(relative + s.GetCompleteFileName(int16_t(t), d.rollovers)));
            const std::string key = script_escaped(
                ChangeNameIfNumber(name, s.GetFileNameWithState(int16_t(t), d.rollovers)));
            put("\t\tmouseOverArray[\"" + key + "\"] = new Image(" + std::to_string(width) + ", " +
                std::to_string(height) + ");\n");
            put("\t\tmouseOverArray[\"" + key + "\"].src = \"" + path + "\";\n");
        }
        // The status text sits in the same array as the images, filed under the name for state 3.
        const std::string status_key =
            script_escaped(ChangeNameIfNumber(name, s.GetFileNameWithState(3, d.rollovers)));
        put("\t\tmouseOverArray[\"" + status_key + "\"] = \"" + script_escaped(status) + "\";\n");
        put("\n");
        ++java_image;
    }

    void table_start() {
        entry(4);
        put(format(caps
                       ? "<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\" WIDTH=\"%ld\">\n"
                       : "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"%ld\">\n",
                   d.layerWidth));
    }

    void sizing_row() {
        put("\t<tr>\n", "\t<TR>\n");
        for (int k = 1; k <= d.NbCols(); ++k) {
            // Fixes each grid column's width before any spanning cell appears: points 0, 120 and
            // 300 give columns of 120 and 180.
            const long w = d.GetVerticalPoint(k) - d.GetVerticalPoint(k - 1);
            put(format(caps ? "\t\t<TD WIDTH=\"%ld\" HEIGHT=\"0\"><SPACER TYPE=\"block\" "
                              "WIDTH=\"%ld\" HEIGHT=\"0\"></TD>\n"
                            : "\t\t<td width=\"%ld\" height=\"0\"><spacer type=\"block\" "
                              "width=\"%ld\" height=\"0\"></td>\n",
                       w, w));
        }
        // A zero-width extra column, matched by cell_end_of_row in the rows below.
        put("\t\t<td width=\"0\" height=\"0\"></td>\n", "\t\t<TD WIDTH=\"0\" HEIGHT=\"0\"></TD>\n");
        row_end();
    }

    void row_end() { put("\t</tr>\n", "\t</TR>\n"); }

    void cell(int r, int c) {
        const SliceData& s = *d.GetSlice(r, c);
        if (!s.IsMaster()) return;  // its master's cell spans it
        const int16_t k = s.sliceIndex;
        int16_t rows = 1, columns = 1;
        d.GetSliceRowsCols(k, &rows, &columns);
        Rect rect;
        d.GetSliceRect(k, &rect);
        // The rectangle's edges are inclusive: left 0 and right 119 make a width of 120.
        const long width = rect.right - rect.left + 1, height = rect.bottom - rect.top + 1;
        const std::string source =
            page_text(url_path(relative + s.GetCompleteFileName(0, d.rollovers)));
        const std::string name = ChangeNameIfNumber(s.GetFileName(), s.GetFileName());
        const std::string alt = page_text(s.AltText());
        const std::string link = page_text(s.Url());
        put(format(
            caps ? "\t\t<TD WIDTH=\"%ld\" HEIGHT=\"%ld\"" : "\t\t<td width=\"%ld\" height=\"%ld\"",
            width, height));
        if (columns > 1) put(format(caps ? " COLSPAN=\"%ld\"" : " colspan=\"%ld\"", columns));
        if (rows > 1) put(format(caps ? " ROWSPAN=\"%ld\"" : " rowspan=\"%ld\"", rows));
        put(">");
        bool anchor = false;
        if (!link.empty()) {
            put(caps ? "<A HREF=\"" : "<a href=\"");
            put(link + "\"");
            anchor = true;
        } else if (s.rolloverStates >= 1) {
            // Without a link, a "#" anchor still gives the mouse handlers an element to sit on.
            put("<a href=\"#\"", "<A HREF=\"#\"");
            anchor = true;
        }
        if (s.sliceFileType != kSliceNoImage && d.rollovers && s.rolloverStates >= 1) {
            // Script in an attribute: escaped for the script, then for the attribute.
            const std::string n = script_escaped(name);
            // The browser decodes the attribute before running it, so the references written by
            // page_text turn back into script quotes, while a quote inside the name stays \x27.
            const auto call = [&](const char* handler, const char* prefix, int state) {
                put(std::string(" ") + handler + "=\"" +
                    page_text(std::string(prefix) + "doMouseOver('" + n + "', '" +
                              state_string(state) + "');") +
                    "\"");
            };
            call("onMouseOver", "return ", 1);
            call("onMouseOut", "", 0);
            if (s.rolloverStates >= 2) {
                call("onMouseDown", "", 2);
                call("onMouseUp", "", 1);
            }
            // Returning false stops the browser from following the "#" placeholder; a real link
            // keeps its click.
            if (link.empty()) put(" onClick=\"return false;\"");
        }
        if (anchor) put(">");
        if (s.sliceFileType != kSliceNoImage)
            put(std::string(caps ? "<IMG SRC=\"" : "<img src=\"") + source +
                (caps ? "\" NAME=\"" : "\" name=\"") + page_text(name) +
                format(caps ? "\" WIDTH=\"%ld\" HEIGHT=\"%ld\" ALT=\""
                            : "\" width=\"%ld\" height=\"%ld\" alt=\"",
                       width, height) +
                alt + (caps ? "\" BORDER=\"0\">" : "\" border=\"0\">"));
        if (anchor) put("</a>", "</A>");
        put("</td>\n", "</TD>\n");
    }

    // The closing cell holds the row at its grid height even when the row's other cells span
    // several rows.
    void cell_end_of_row(int r) {
        put(format(caps ? "\t\t<TD WIDTH=\"0\" HEIGHT=\"%ld\"></TD>\n"
                        : "\t\t<td width=\"0\" height=\"%ld\"></td>\n",
                   d.GetHorizontalPoint(r) - d.GetHorizontalPoint(r - 1)));
    }
};

bool page_name_sound(const std::string& path) {
    // A NUL would cut the path short in fopen, which takes a C string, and so open a different
    // file.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name.empty() && name != "." && name != "..";
}

}  // namespace

// The order of calls is the order of the page, since the writer can only append.
std::string HtmlPage(const InstanceData& d) {
    page_writer w{d, d.capitals, d.GetRelativePath(), 1, {}};
    const int rows = d.NbRows(), columns = d.NbCols();
    w.title();
    if (d.rollovers) w.script();
    w.table_start();
    w.sizing_row();
    for (int r = 1; r <= rows; ++r) {
        w.put("\t<tr>\n", "\t<TR>\n");
        for (int c = 1; c <= columns; ++c) w.cell(r, c);
        w.cell_end_of_row(r);
        w.row_end();
    }
    w.put("</table>\n", "</TABLE>\n");
    w.entry(5);
    w.put("</body>\n</html>\n", "</BODY>\n</HTML>\n");
    return w.out;
}

AIErr ExportHtmlTable(InstanceData& d, const std::string& path) {
    if (!page_name_sound(path) || !d.contentReady) return kNameErr;
    // The page is complete in memory before fopen empties an existing file.
    const std::string page = HtmlPage(d);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return kNameErr;
    const bool written = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    // Buffered bytes may not reach the disk until fclose, so its result counts as well as
    // fwrite's. A failure here gives kCantErr, whereas a file that will not open gives kNameErr.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? kNoErr : kCantErr;
}

}  // namespace ImageSlicer
