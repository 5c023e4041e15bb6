/*
 * Works out what to show for a file picked in the Open dialog by asking the size reader of its
 * type for height and width. The settled type alone selects the reader: movies, frame stacks and
 * JPEG files are read through a path or file specification, the rest through a stream opened here.
 * The branches meet in a shared tail that clamps the results and turns them into kilobytes. A
 * return before that tail leaves shown false, so callers must test it before using the sizes.
 */
#include "fileio/documents/OpenDialogInfo.h"

#include <fstream>

#include "core/KVStringUTF8.h"
#include "fileio/documents/FileBrowser.h"
#include "fileio/formats/FlatImageFiles.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/Movies.h"
#include "fileio/formats/PICTFiles.h"
#include "fileio/formats/PNGFiles.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/formats/TIFFFiles.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/native/EmbeddedPreview.h"
#include "platform/files/Files.h"

namespace {

// A GIF's logical screen: width and height, little-endian, after the six-byte signature; none
// that the file cannot hold, as opening refuses it.
void read_GIF_header_size(std::istream& in, short* height, short* width, bool* too_large) {
    const long long length = input_length(in);
    unsigned char b[10] = {};
    // A file shorter than ten bytes, or with another signature, leaves the caller's height, width
    // and flag untouched.
    if (!in.read(reinterpret_cast<char*>(b), sizeof b) || b[0] != 'G' || b[1] != 'I' || b[2] != 'F')
        return;
    // The low byte comes first: bytes 40 01 (hex) give 0x0140, a width of 320.
    const long long w = b[6] | b[7] << 8, h = b[8] | b[9] << 8;
    // Height goes first in this call but width first in input_can_hold; a swapped pair would still
    // compile.
    give_held_picture_size(h, w, input_can_hold(w, h, length, kGIFPixelsPerByte), height, width,
                           too_large);
}

bool told_of(OSType t) { return browser_lists_type(t, false); }

}  // namespace

OpenFileInfo open_file_info(const std::string& path, OSType type) {
    OpenFileInfo info;
    if (path.empty() || !told_of(type)) return info;
    // Set before any reading, so a file that cannot be opened still returns its type, with shown
    // false.
    info.type = type;
    short h = 0, w = 0;
    if (type == FOUR_CHAR_CODE("MooV")) {
        FSSpec spec{};
        if (FSPathMakeFSSpec(path.c_str(), &spec) != noErr) return info;
        read_QT_size(&spec, &h, &w, &info.frames);
    } else if (type == FOUR_CHAR_CODE("FSFS")) {
        SInt32 frames = 1;
        // A failed read does not return early: the file is still shown, with zero size and zero
        // kilobytes.
        if (!read_movie_size(path, &h, &w, &frames)) h = w = 0;
        info.frames = frames;
    } else if (type == FOUR_CHAR_CODE("JPEG")) {
        // The reader takes a path, so this temporary stream only tests that the file opens.
        if (!std::ifstream(path, std::ios::binary)) return info;
        read_JPEG_size(TKVStringUTF8(path), &h, &w, &info.resolution);
    } else if (type == FOUR_CHAR_CODE("RIFF")) {
        std::fstream f(path, std::ios::in | std::ios::binary);
        if (!f) return info;
        read_RIFF_size(f, h, w);
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return info;
        bool* large = &info.too_large;
        switch (type) {
            case FOUR_CHAR_CODE("8BPS"): read_plopper_size(in, &h, &w, large); break;
            case FOUR_CHAR_CODE("BMP "): read_BMP_size(in, &h, &w, large); break;
            case FOUR_CHAR_CODE("PCX "): read_PCX_size(in, &h, &w, large); break;
            case FOUR_CHAR_CODE("TPIC"): read_Targa_size(in, &h, &w, large); break;
            case FOUR_CHAR_CODE("PICT"): read_PICT_size(in, &h, &w, large); break;
            case FOUR_CHAR_CODE("PNGf"): read_PNG_size(in, &h, &w); break;
            case FOUR_CHAR_CODE("GIFf"): read_GIF_header_size(in, &h, &w, large); break;
            case FOUR_CHAR_CODE("TIFF"): read_TIFF_size(in, &h, &w, large); break;
            default: break;  // AVI and EPS: no size reader
        }
    }
    info.shown = true;
    // A negative size must become 0 here, because the unsigned product below would turn it into a
    // huge number.
    info.height = h < 0 ? short(0) : h;
    info.width = w < 0 ? short(0) : w;
    if (info.frames < 1) info.frames = 1;
    // Unsigned, as wide as the arithmetic needs: a frame stack of large frames never wraps.
    const unsigned long long bytes =
        (unsigned long long)info.width * 4ull * (unsigned long long)info.height *
        (unsigned long long)info.frames;
    // Rounds up to whole kilobytes: 100 by 50 pixels in one frame is 20000 bytes, and (20000 +
    // 1023) / 1024 gives 20.
    info.kilobytes = UInt32((bytes + 1023) / 1024);
    return info;
}
