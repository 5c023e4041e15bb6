// GIF files: a document written as one image, a frame stack's frames as an animated GIF with
// their delay, disposal and the looping block, the first image of a GIF file read into a new
// document, and the size of a GIF file's first image. All fields little-endian, as GIF has them.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

// Results of the writers: written, failed after an alert, cancelled in a dialog.
enum : int { kGIFSaved = 0, kGIFFailed = 1, kGIFCancelled = 3 };

// Stop alerts (messages of the general list).
constexpr short kGIFNotGIFAlert = 408, kGIFVersionAlert = 409, kGIFDecodeAlert = 410,
                kGIFEncodeAlert = 411, kGIFStoreAlert = 412;

// What the format asks of the program around it.
struct GIFFormatServices {
    // The save dialog for the animation: the path chosen (default name and prompt), or empty.
    std::string (*ask_path)(const std::string& name, const std::string& prompt) = nullptr;
};
void install_gif_format_services(const GIFFormatServices* services);  // null clears

// The document into its own file (its full path, a temporary one during a save) after the
// options dialog when show_options; then the image maps switched on, under real_name.
int create_GIF(canvas* doc, bool show_options, const TKVStringUTF8& real_name);
// The current frame stack (the current document's) as an animated GIF, asking for the file.
int create_GIF_animation();

// The blocks written; each returns 0.
int output_GIF_header(std::ostream& out, const UInt32* palette, short count, short width,
                      short height, bool transparent, bool interlaced, bool animation);
int output_GIF_GC_extension(std::ostream& out, UInt8 disposal, UInt16 delay, UInt16 count,
                            bool transparent);
int output_GIF_image_descriptor(std::ostream& out, UInt16 width, UInt16 height, bool interlaced);
int output_NS_loop_block(std::ostream& out, UInt16 loop_count);

// The rows an image emits, in the order it emits them (interlaced: the four GIF passes).
// The next row after `row` in emitting order; -1 after the last.
short gif_next_row(short row, short height, bool interlaced);

// The first image of the GIF file in a new document (reverting: the current one refilled), or
// null after an alert. Data that ends early leaves the rows it did not reach filled with the
// first colour.
canvas* open_GIF(std::istream& in, const TKVStringUTF8& name, bool reverting, bool clear_mask_byte);
// The logical screen's size (a screen of no size: the first image's far corner); the outputs
// untouched when the stream holds no GIF image or claims a size no document can have
// (*too_large, when given, tells that).
void read_GIF_size(std::istream& in, short* height, short* width, bool* too_large = nullptr);
