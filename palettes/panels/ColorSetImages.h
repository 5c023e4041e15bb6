// The colour set and pictures: a new set made of a picture's colours by median cut (the whole
// composited image, the composited image inside the selection, or the current layer's own
// pixels), posterizing the image or the current layer to the set's colours, and replacing the
// colours that match entries by the entries' replacement colours. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class picture;

constexpr short kColorSetTableSize = 256;
enum class ColorSetSource : short { Image = 1, Selection = 2, Layer = 3 };

// Fills table (256 entries, 0x00RRGGBB) with the representative colours of the source and
// answers how many it filled; 0 (the table cleared) without a document, for a group layer, a
// commit refused, or when memory runs out.
short color_table_from_image(ColorSetSource source, UInt32* table);
// A new set (unsaved changes offered to be kept first) of the count colours' distinct ones, in
// 8 x 8 swatches: one row while 32 or fewer, else rows of 32; the last entry selected and
// shown. False, the set as it was, when count < 1 or the new set cannot be made.
bool make_color_set_from_table(const UInt32* table, long count);
// Both steps; false when the picture gave no colours or the set was kept.
bool make_color_set_from_image(ColorSetSource source);

// The nearest entry of colours (distance: the sum of the squared 8-bit channel differences,
// the first of equal ones) to the pixel's low 24 bits; the count must be above 0.
UInt32 nearest_set_color(const UInt32* colours, long count, UInt32 pixel);
// The same search through the colours sorted into a grid of cubes of the colour space, nearer
// cubes first, stopping once no nearer colour can lie further out: the same result, far fewer
// distances for large sets. Built once for a run's colours.
class NearestColorGrid {
public:
    void build(const UInt32* colours, long count);
    bool built_for(const UInt32* colours, long count) const { return colours_ == colours && count_ == count; }
    UInt32 nearest(UInt32 pixel) const;

private:
    const UInt32* colours_ = nullptr;
    long count_ = 0;
    int side_ = 1, shift_ = 8;       // cubes a side, and the bits a channel drops for its cube
    std::vector<UInt32> starts_;     // each cube's first place in the lists below, then the end
    std::vector<UInt32> packed_;     // the colours cube by cube, in set order within a cube
    std::vector<UInt32> order_;      // their indexes in the set
};
// Posterizes count pixels in place to the nearest of colours, the top bytes kept; the last four
// colours looked up are kept in cache between calls (the least used replaced).
struct PosterizeCache {
    struct Record {
        UInt32 source = 0, result = 0, uses = 0;
    };
    Record records[4];
    int filled = 0;
    NearestColorGrid grid;
    // Behind the four records, the results of many more colours, one slot a hash: a slot
    // holds the colour with 1 << 24 set, then its result.
    std::vector<UInt64> memo;
};
void posterize_row_to_set(const UInt32* colours, long count, PosterizeCache& cache, UInt32* row, long width);
// The current document (its selected layer, or within its selection) posterized to the set's
// colours, under one undo record, with progress and stop; "posterize_using_color_set" (token
// 126) recorded. An empty set is told and changes nothing. played_back: no commit question.
bool posterize_using_color_set(bool played_back);

// Pixels of the rectangle of the picture's colour plane whose low 24 bits equal an entry's
// colour (the first such entry) become the top byte kept | that entry's replacement colour,
// whose top byte is taken as well where it is 0xFF (a colour added from the interface).
void swap_rgb_colors(picture* p, const Rect& rect);

// The operations the commands call and the script command of token 126.
void install_color_set_images();
struct session_channel;
struct token_header;
bool proc_posterize_using_color_set(short mode, session_channel* c, token_header* h, char** text, bool alternate);
