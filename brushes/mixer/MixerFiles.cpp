/*
 * Turns the mixer's swatches and pad into file bytes and back. Loading reads a capped amount of
 * the file into memory, then parses its text lines and, for the pad, the pixels straight after
 * them; the parsers hold their results in locals until the checks have passed. The swatches,
 * g_ColorMixCanvas and two flags are the shared state. g_fLoadedPrefs is raised after the first
 * load, so that load does not count as a change, while later reads raise g_fSomethingChanged.
 * ColorMixPersistData writes both files when that second flag is up and lowers it once both are
 * stored.
 */
#include "brushes/mixer/MixerFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "platform/files/FileReplacement.h"

// While false, a read marks nothing as changed and the pad is loaded without asking for a redraw.
bool g_fLoadedPrefs = false;
const char* const kMixerColorsFileName = "Lumivar Mixer Colors.msw";
const char* const kMixerPadFileName = "Lumivar Mixer Pad.mxs";

namespace {

using Swatches = CColorMixCanvas::SwatchColours;

// Line buffers are one longer than this, for the closing NUL.
constexpr size_t kLongestLine = 255;
// No header line of a pad file is longer; a file whose first lines run past this has no
// image line worth looking for.
constexpr size_t kLongestHeader = 4096;

// The lines of a text, each at most kLongestLine characters (the rest of a longer line is
// ignored), NUL-ended for the scanner; next is where the following line starts.
struct LineReader {
    // Borrowed bytes that need no closing NUL: next stops at length, so the caller must keep them
    // alive while it reads.
    const char* bytes;
    size_t length, at = 0;
    // For "ab\ncd" the calls give "ab", then "cd", then false. A newline at the very end adds no
    // empty last line.
    bool next(char (&line)[kLongestLine + 1]) {
        if (at >= length) return false;
        const char* start = bytes + at;
        const void* nl = std::memchr(start, '\n', length - at);
        const size_t n = nl ? size_t(static_cast<const char*>(nl) - start) : length - at;
        const size_t kept = n < kLongestLine ? n : kLongestLine;
        std::memcpy(line, start, kept);
        line[kept] = 0;
        // Moves past the whole line, dropped characters included, so after the image line at
        // points to the first pixel byte. It cannot pass length, which the size check in
        // read_mixer_pad relies on.
        at += n + (nl ? 1 : 0);
        return true;
    }
};

bool byte_range(long v) { return v >= 0 && v <= 255; }

// Needs the pad to exist, so callers go through pad_ready first.
UInt32* pad_row(long row) {
    return reinterpret_cast<UInt32*>(g_ColorMixCanvas.Canvas()->RowPointer(short(row)));
}

// Sets the pad up on first need, so a file can be read or saved before anything was painted.
bool pad_ready() {
    return g_ColorMixCanvas.Canvas() || g_ColorMixCanvas.SetupColorMixCanvas() == kMixerNoErr;
}

// Reads at most cap bytes. opened tells a file that could not be opened from one that is empty,
// since both give no bytes.
std::vector<char> read_whole(const std::string& path, size_t cap, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = bool(in);
    std::vector<char> bytes;
    if (!in) return bytes;
    bytes.resize(cap);
    in.read(bytes.data(), std::streamsize(cap));
    // A file shorter than cap ends the read early; gcount is what really arrived.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

}  // namespace

// The top byte of a swatch is left out: 0xFF102030 is written as "R: 16, G: 32, B: 48".
std::string mixer_colors_text() {
    const Swatches& s = CColorMixCanvas::GetSwatchColours();
    std::string text = "Swatches: " + std::to_string(Swatches::kCount) + "\n";
    char line[64];
    for (int i = 0; i < Swatches::kCount; ++i) {
        const UInt32 c = s.GetColour(UInt16(i));
        std::snprintf(line, sizeof line, "R: %d, G: %d, B: %d\n", int(c >> 16 & 255), int(c >> 8 & 255),
                      int(c & 255));
        text += line;
    }
    return text;
}

// taken moves on for accepted lines alone, so a skipped line leaves no gap in the swatches. With
// fewer lines than swatches the remaining ones keep their colours.
int read_mixer_colors(const char* bytes, size_t length) {
    Swatches& s = CColorMixCanvas::GetSwatchColours();
    LineReader lines{bytes, length};
    char line[kLongestLine + 1];
    int taken = 0;
    while (taken < Swatches::kCount && lines.next(line)) {
        long r = 0, g = 0, b = 0;
        // The first-letter test passes over the "Swatches:" line.
        if (line[0] != 'R' || std::sscanf(line, "R: %ld, G: %ld, B: %ld", &r, &g, &b) != 3) continue;
        // Checked before the shifts, because a larger value would spill into its neighbour: a
        // green of 256 would add 1 to red.
        if (!byte_range(r) || !byte_range(g) || !byte_range(b)) continue;
        s.SetColour(UInt16(taken++), UInt32(r << 16 | g << 8 | b));
    }
    if (g_fLoadedPrefs) g_fSomethingChanged = true;
    return taken;
}

// The labels, including the comma after B, must stay in step with the formats scanned by
// read_mixer_pad. The last line ends in a newline and the pixels follow it directly.
std::string mixer_pad_header() {
    const gCRPoint pan = g_ColorMixCanvas.Pan();
    const UInt32 c = g_ColorMixCanvas.CanvasColor();
    char text[512];
    std::snprintf(text, sizeof text,
                  "Mixer File Version: %d\n"
                  "Scale: %f,  PanX: %f, PanY: %f\n"
                  "Mixer Background -  R: %ld, G: %ld, B, %ld\n"
                  "Mixer Width: %ld,  Mixer Height: %ld\n"
                  "Mixer Image Binary data (AARRGGBB):\n",
                  1, double(g_ColorMixCanvas.Scale()), double(pan.X()), double(pan.Y()), long(c >> 16 & 255),
                  long(c >> 8 & 255), long(c & 255), g_ColorMixCanvas.Width(), g_ColorMixCanvas.Height());
    return text;
}

// Settings gather in locals and the size checks come before the first pixel is written, so a
// refused file leaves the picture and the view as they were.
MixerPadRead read_mixer_pad(const UInt8* bytes, size_t length, bool redraw) {
    const char* text = reinterpret_cast<const char*>(bytes);
    LineReader lines{text, length};
    char line[kLongestLine + 1];
    // These stand in for lines that are absent or out of range, and they are applied too: a file
    // with nothing but a version line puts the view back to scale 1, centred.
    float scale = 1.0f, panX = 0.5f, panY = 0.5f;
    // Every pad colour is opaque paper, a file without its line too.
    UInt32 colour = 0xFFFFFFF0;
    long width = 0, height = 0;
    bool found = false, image = false;
    // Stopping at the image line keeps pixel bytes from being scanned as text. The limit applies
    // to where a line starts.
    while (!image && lines.at < kLongestHeader && lines.next(line)) {
        if (std::strstr(line, "File Version")) {
            long version = 0;
            // The version number itself is not compared; a line of this form is enough to
            // recognise the file.
            found |= std::sscanf(line, "Mixer File Version: %ld", &version) == 1;
        } else if (std::strstr(line, "Scale")) {
            float s = 0, x = 0, y = 0;
            if (std::sscanf(line, "Scale: %f,  PanX: %f, PanY: %f", &s, &x, &y) != 3) continue;
            found = true;
            // A view the zoom commands could not reach is no view to restore.
            if (std::isfinite(s) && s >= 0.25f && s <= 8.0f) scale = s;
            // The two pans are judged separately, so one bad value does not cost the other.
            if (std::isfinite(x) && x >= 0 && x <= 1) panX = x;
            if (std::isfinite(y) && y >= 0 && y <= 1) panY = y;
        } else if (std::strstr(line, "Background")) {
            long r = 0, g = 0, b = 0;
            if (std::sscanf(line, "Mixer Background -  R: %ld, G: %ld, B, %ld", &r, &g, &b) != 3) continue;
            found = true;
            // One value out of range drops the whole colour and keeps the default, yet the line
            // still counts as found.
            if (byte_range(r) && byte_range(g) && byte_range(b)) colour = UInt32(0xFF000000u | r << 16 | g << 8 | b);
        } else if (std::strstr(line, "Mixer Width")) {
            long w = 0, h = 0;
            if (std::sscanf(line, "Mixer Width: %ld,  Mixer Height: %ld", &w, &h) != 2) continue;
            found = true;
            // Taken as they are; they are checked against the pad further down, and matter only if
            // an image line follows.
            width = w, height = h;
        } else if (std::strstr(line, "Mixer Image Binary data")) {
            found = image = true;
        }
    }
    if (!found) return MixerPadRead::kNothing;
    if (image) {
        if (!pad_ready()) return MixerPadRead::kNothing;
        const long padW = g_ColorMixCanvas.Width(), padH = g_ColorMixCanvas.Height();
        // This also bounds the product below, as neither side can exceed the pad's.
        if (width < 1 || height < 1 || width > padW || height > padH) return MixerPadRead::kBadSize;
        const size_t need = size_t(width) * size_t(height) * 4;
        if (length - lines.at < need) return MixerPadRead::kTruncated;
        // A smaller picture covers just the top left, so the old painting around it has to go
        // first.
        if (width != padW || height != padH) g_ColorMixCanvas.Clear();
        const UInt8* p = bytes + lines.at;
        for (long row = 0; row < height; ++row) {
            // Words are put together by value, so the machine's byte order does not matter: FF 10
            // 20 30 becomes 0xFF102030.
            UInt32* out = pad_row(row);
            for (long x = 0; x < width; ++x, p += 4)
                out[x] = UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
        }
        g_ColorMixCanvas.SetCanvasDirty();
    }
    if (g_fLoadedPrefs) g_fSomethingChanged = true;
    g_ColorMixCanvas.SetParams(scale, gCRPoint{panX, panY}, colour, redraw);
    return MixerPadRead::kRead;
}

bool save_mixer_colors_file(const std::string& path) {
    const std::string text = mixer_colors_text();
    return FSReplaceFileContents(path, text.data(), text.size()) == noErr;
}

// Streams the header and then one row at a time; the old file is replaced at Commit, so an early
// return leaves it in place.
bool save_mixer_scratch_file(const std::string& path) {
    if (!pad_ready()) return false;
    FSFileReplacement file(path);
    if (file.Begin() != noErr) return false;
    const std::string header = mixer_pad_header();
    if (file.Write(header.data(), header.size()) != noErr) return false;
    const long width = g_ColorMixCanvas.Width();
    // One row of big-endian words, reused for each line of the pad.
    std::vector<UInt8> row(size_t(width) * 4);
    for (long y = 0; y < g_ColorMixCanvas.Height(); ++y) {
        const UInt32* in = pad_row(y);
        for (long x = 0; x < width; ++x) {
            const UInt32 v = in[x];
            row[size_t(x) * 4] = UInt8(v >> 24), row[size_t(x) * 4 + 1] = UInt8(v >> 16);
            row[size_t(x) * 4 + 2] = UInt8(v >> 8), row[size_t(x) * 4 + 3] = UInt8(v);
        }
        if (file.Write(row.data(), row.size()) != noErr) return false;
    }
    return file.Commit() == noErr;
}

// True means the file could be opened, even if none of its lines held a colour.
bool load_mixer_colors_file(const std::string& path) {
    bool opened = false;
    // Far more than 42 colour lines ever take.
    const std::vector<char> bytes = read_whole(path, 1 << 16, opened);
    if (!opened) return false;
    read_mixer_colors(bytes.data(), bytes.size());
    return true;
}

// The cap is the longest header plus a full pad, so an oversized file is not read whole. The last
// argument is false during the first load, which runs while the palette is being drawn.
MixerPadRead load_mixer_scratch_file(const std::string& path) {
    bool opened = false;
    const size_t cap = kLongestHeader + size_t(CColorMixCanvas::kPadSize) * CColorMixCanvas::kPadSize * 4;
    const std::vector<char> bytes = read_whole(path, cap, opened);
    if (!opened) return MixerPadRead::kNothing;
    return read_mixer_pad(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size(), g_fLoadedPrefs);
}

std::string mixer_pad_read_error(MixerPadRead result) {
    switch (result) {
        case MixerPadRead::kRead: return {};
        case MixerPadRead::kNothing: return "it is not a mixer pad file";
        case MixerPadRead::kBadSize: return "its picture is larger than the mixer pad or has no size";
        case MixerPadRead::kTruncated: return "its picture stops short";
    }
    return {};
}

// A user's pad file that is absent or refused falls back to the program's. The flag goes up last,
// so neither load marks the mixer as changed.
void load_mixer_files_at_first_use(const std::string& userFolder, const std::string& programFolder) {
    load_mixer_colors_file(userFolder + "/" + kMixerColorsFileName);
    if (load_mixer_scratch_file(userFolder + "/" + kMixerPadFileName) != MixerPadRead::kRead &&
        !programFolder.empty())
        load_mixer_scratch_file(programFolder + "/" + kMixerPadFileName);
    g_fLoadedPrefs = true;
}

// With nothing changed it returns without touching failed. The pad is still written when the
// colours fail, and one failure keeps the flag up, so the next call writes both again.
bool ColorMixPersistData(const std::string& folder, std::string* failed) {
    if (!g_fSomethingChanged) return true;
    std::string lost;
    if (!save_mixer_colors_file(folder + "/" + kMixerColorsFileName)) lost = kMixerColorsFileName;
    if (!save_mixer_scratch_file(folder + "/" + kMixerPadFileName))
        lost += (lost.empty() ? "" : ", ") + std::string(kMixerPadFileName);
    if (failed) *failed = lost;
    if (!lost.empty()) return false;
    g_fSomethingChanged = false;
    return true;
}

// Unsaved changes are forgotten here, so ColorMixPersistData has to run first if they are to be
// kept. A pad that was not yet set up is not created just to be cleared.
void ResetColorMixer() {
    g_fLoadedPrefs = false;
    g_fSomethingChanged = false;
    CColorMixCanvas::GetSwatchColours().Reset();
    if (g_ColorMixCanvas.Canvas()) g_ColorMixCanvas.Clear();
}
