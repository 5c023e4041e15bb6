// Whole documents in the native raster file: the writer puts the document's own picture into
// the first block and every layer-tree item into a block of its own, in tree order; the reader
// rebuilds the document from those blocks. Rows go through the tile store one at a time.
#pragma once

#include <iosfwd>

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class picture;
class shape;
class TKVStringUTF8;
struct Rect;
struct RIFF_IO_Block;
struct layer_mask;

// Stop alerts of the writer and reader.
constexpr short kNativeMemoryAlert = 11;
constexpr short kNativeLineAlert = 17;
constexpr short kNativeWriteFailedAlert = 20;
constexpr short kNativeReplacedFailedAlert = 22;
constexpr short kNativeFormatAlert = 210;
constexpr short kNativeLayerAlert = 551;
constexpr short kNativeTextAlert = 550;
// Containers nested deeper than this are taken for a damaged file.
constexpr int kNativeMaxNesting = 15;

// Writes doc. Without a stream the document's own file is opened (and replaced only when
// everything was written); a given stream is written from its position 0 and left open.
// 0 on success, 1 on failure.
short write_RIFF(std::ostream* stream, canvas* doc, bool with_resources, bool with_previews);
// save_data: the document to its own file with its previews.
short save_data(canvas* doc, bool with_resources);

short compute_huffman(RIFF_IO_Block* block, picture* p, UInt32* buffer, bool show_progress);
short get_group_rows(picture* p);
bool filepack_shape(const shape* s, std::ostream& out);
bool write_layer_mask(std::ostream& out, layer_mask* mask, bool raw, bool more_blocks_follow);

// Reads a document; null after an alert (or the user's cancel), the half-made document gone.
canvas* open_RIFF(std::istream& in, const TKVStringUTF8& name, bool reverting, bool with_records,
                  bool ask_convert_paths, bool reuse_paths_answer, bool clear_mask_byte,
                  bool placing, bool report_errors);
bool read_layer_mask(cruiser* item, const Rect& bounds, RIFF_IO_Block* block);
// A new shape from the bytes at the stream's position, up to end; null after alert 548 or 549.
shape* fileunpack_shape(std::istream& in, SInt64 end);

// Set while reading when a document pixel carried a selection byte.
extern bool has_selection;

struct DocumentServices;
// The document model's native hooks (duplicating a document) answered by this writer and reader.
void install_native_document_services(DocumentServices& s);
