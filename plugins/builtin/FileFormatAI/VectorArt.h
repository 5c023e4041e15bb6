// The vector file format's reader and writer: EPS text of vector art turned into the current
// document's shapes, groups and compound paths through the host's art suites, and those shapes
// written back as EPS. Gradient fills become blend groups of stepped shapes or an average colour.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plugins/host/PluginInterface.h"

namespace FileFormatAI {

// The suites the reader and the writer call; the plug-in fills them at start-up.
struct vector_suites {
    const AIArtSuite* art = nullptr;
    const AIGroupSuite* group = nullptr;
    const AILayerSuite* layer = nullptr;
    const AIMatchingArtSuite* matching = nullptr;
    const AIPathSuite* path = nullptr;
    const AIPathStyleSuite* style = nullptr;
    const AIDocumentViewSuite* view = nullptr;
    const AIUserSuite* user = nullptr;
    const AIBlockSuite* block = nullptr;
};

// Error words of reading.
constexpr AIErr kCantOpenErr = -101;      // no file, or data that only refers to others
constexpr AIErr kNoBoundingBoxErr = -102;  // art before the bounding box, or colour before the body
constexpr AIErr kBadBoundingBoxErr = -103;
constexpr AIErr kBadValueErr = -104;       // negative width, cap or join outside 0 to 2
constexpr AIErr kLongLineErr = -105;
constexpr AIErr kOpenErr = ai_code("!OPN");
constexpr AIErr kWriteErr = -36;  // the file system's input/output error

// Lines of a file or of clipboard data. A line ends at a carriage return, a line feed, a
// carriage return and line feed together, or a zero byte; the last line counts without an end.
// A line of 249 characters or more ends the data with kLongLineErr.
class line_source {
public:
    explicit line_source(std::FILE* file);
    line_source(const uint8_t* data, size_t size);
    bool next(std::string& line);
    AIErr error() const { return error_; }
    long consumed() const { return consumed_; }
    long total() const { return total_; }

private:
    int byte();
    void unget() { pushed_ = true; }
    std::FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0, at_ = 0;
    uint8_t block_[250] = {};
    size_t block_count_ = 0, block_at_ = 0;
    int last_ = -1;
    bool pushed_ = false, ended_ = false;
    long consumed_ = 0, total_ = 0;
    AIErr error_ = kNoErr;
};

// How gradient fills become flat colour, asked once per read.
enum class gradient_way { steps, average, cancel };

// What a read asks of the user and reports; null members: steps, and nothing reported.
struct read_hooks {
    gradient_way (*ask_gradient)(const unsigned char* file_name) = nullptr;
    void (*report)(AIErr error) = nullptr;
};

// Reads the lines into art of the current document under a new top group named by name (a
// Pascal string). The result is the first error that ended the read (the line source's comes
// first), reported through hooks.report as well.
AIErr read_vector_art(const vector_suites& s, const read_hooks& hooks, line_source& lines,
                      const unsigned char* name);

// A 16.16 number as the file writes it: at most four fraction digits, no leading zero, "0"
// for anything within 3/65536 of zero.
std::string fixed_text(int32_t value);

// The document's shapes (selected_only: its selected art, each piece with what it holds, boxed
// by their bounds; no text when nothing is selected) as EPS text with the title, lines ended by
// a carriage return. 'STOP' when the user stopped, else the first host error; the text holds
// what was written.
AIErr write_vector_art(const vector_suites& s, const std::string& title, std::string& out,
                       bool selected_only = false);
// Writes the text beside the target and renames it over the target when all went well; a
// failure leaves the old file as it was. 0, kOpenErr or kWriteErr, or the writer's error.
AIErr export_vector_file(const vector_suites& s, const std::string& path, const std::string& title);

}  // namespace FileFormatAI
