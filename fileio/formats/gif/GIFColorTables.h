// What turns a document's pixels into GIF colour indices: the GIF option settings, the colour
// table made from the picture's colours (a frame stack's over all its frames for an animation),
// from the current colour set or from colours gathered over several pictures for a plug-in's
// export, and the mapping of a row of pixels to indices, through the inverse table or by error
// diffusion, with the transparency threshold.
#pragma once

#include <memory>

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

class canvas;
class FormatProgress;

// The settings keep the last choice until the program quits; they are not preferences.
extern short n_bits;             // bits per index; 9 in the dialogs stands for the colour set
extern bool g_use_color_set;
extern bool diffuse;
extern bool GIFtransparent;
extern bool backgroundWWW;       // the transparent colour is light grey, else the secondary colour
extern UInt32 clear_mask_var;    // a pixel whose mask byte (top byte) is at least this is transparent
extern bool interlace;
extern bool globalColorTable;
extern bool gPluginOutput;
extern bool loop;
extern UInt16 loopCount;
extern UInt16 frameDelay;
extern UInt8 disposeMethod;

constexpr short kColorSetBits = 9;
// The GIF texts' string list: the writing and reading progress titles, the animation's prompt.
constexpr short kGIFTexts = 13200;
enum : short { kGIFWritingTitle = 1, kGIFReadingTitle = 2, kGIFAnimationPrompt = 3 };
constexpr short kGIFQuantizeBits = 5;

// The bits for a choice: bits itself (1 to 8), or for the colour set (use_color_set and at
// least 2 colours) the fewest that hold the set's colours, 8 for 256 or more. A choice of the
// colour set while the set holds fewer than 2 colours gives 8.
short gif_bits_for(short bits, bool use_color_set);
bool gif_color_set_usable();

// A colour table with its inverse table at 5 bits a channel.
struct GIFTables {
    GIFTables();
    ~GIFTables();
    GIFTables(const GIFTables&) = delete;
    GIFTables& operator=(const GIFTables&) = delete;
    ColorTable table;
    ColorTable* table_ptr = &table;
    Handle itab = nullptr;
    short count = 0;
    // Entry i as 0xRRGGBB.
    UInt32 rgb(short i) const;
};

// The tables of count colours (2 to 256) from the document's composited colours, with
// all_frames from every frame of its frame stack (the stack's current frame left at the last);
// the last entry the transparent colour when transparent. 0, or -1 when memory runs out. With a
// progress display the rows read fill its first quarter.
int make_GIF_colortables(canvas* doc, GIFTables& tables, short count, bool transparent, bool web_background,
                         bool all_frames, FormatProgress* progress = nullptr);
int get_color_table_from_color_set(GIFTables& tables, short count, bool transparent,
                                   bool web_background);
// From the colours gathered since start_create_gif_color_table.
int get_gif_color_table(GIFTables& tables, short count, bool transparent, bool web_background);
void start_create_gif_color_table();
int add_one_part_to_popularity(canvas* doc);
void end_create_gif_color_table();
void set_GIF_options(short bits, bool interlaced, bool dither, bool transparent,
                     bool web_background, bool global_table);

// The table a write or preview uses: the colour set's when chosen and usable, the gathered one
// during a plug-in export (not for animations), else the picture's. 0 or -1.
int gif_tables_for(canvas* doc, GIFTables& tables, short count, bool use_color_set,
                   bool transparent, bool web_background, bool animation,
                   FormatProgress* progress = nullptr);

// Rows of pixels to indices: setup before the first row of a pass (diffusion), term after.
class GIFRowMapper {
public:
    GIFRowMapper(const GIFTables& tables, bool dither, bool transparent, UInt32 threshold);
    ~GIFRowMapper();
    GIFRowMapper(const GIFRowMapper&) = delete;
    GIFRowMapper& operator=(const GIFRowMapper&) = delete;
    bool begin_pass(short width);
    void end_pass();
    void map(const UInt32* pixels, UInt8* indices, short width);

private:
    const GIFTables& tables_;
    bool dither_, transparent_, in_pass_ = false;
    UInt32 threshold_;
};
