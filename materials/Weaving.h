// A weave: a loom draft of up to 32 shafts and 32 treadles, written as four pattern-language
// texts (threading, treadling, warp and weft colours), with the arrays they expand to, the
// tie-up and the drawdown, and the renderer that draws any rectangle of its endless plane in
// flat cells or shaded fibres.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

constexpr int kWeaveTieUp = 32;          // shafts and treadles of the tie-up grid
constexpr UInt32 kWeaveDefaultBackground = 0x80808080u;
constexpr short kWeaveFlat = 1, kWeaveShaded = 2;

struct weaving {
    bool modified = true;
    unsigned char name[64] = {};  // Pascal string
    SInt16 fibre_type = kWeaveFlat;
    SInt16 spare_setting = 3;
    SInt16 warp_thickness = 2, warp_gap = 1, weft_thickness = 2, weft_gap = 1;

    // The drawdown: picks rows of row_longs 32-bit words; bit j (most significant bit of each
    // byte first) is set where warp thread j lies on top.
    SInt16 drawdown_picks = 0, drawdown_threads = 0, row_longs = 0;
    std::vector<UInt32> drawdown;

    std::string threading_text = "1-8 -> 400", warp_colour_text = "K -> 400";
    std::string treadling_text = "1-8 -> 400", weft_colour_text = "W -> 400";
    std::vector<UInt8> threading, warp_colour_indices, treadling, weft_colour_indices;
    std::vector<UInt32> warp_colours, weft_colours;
    // Threads and picks the drawdown must cover (raised by the renderer and the fill source).
    SInt16 warp_count = 0, weft_count = 0;

    SInt16 shafts = 8, treadles = 8;
    UInt8 tieup[kWeaveTieUp][kWeaveTieUp] = {};  // [treadle][shaft], 1 lifted
    UInt32 background = kWeaveDefaultBackground;
    char colour_alphabet[256] = ".KWROYLGCBPM";
    // Entry i colours the letter at alphabet position i + 1; entry 255 position 0.
    UInt32 colour_table[256] = {};
};

// A new weave with the defaults (name item 6 of string list 1 when given), its texts expanded.
weaving* new_weaving(ConstStringPtr name = nullptr);
void dispose_weaving(weaving* w);
void set_weaving_name(weaving* w, ConstStringPtr name);

// Tie-up rows 0 .. shafts - 1 from the bit pattern code, each row the one before shifted
// cyclically by one shaft.
void codetieup(weaving* w, UInt32 code, SInt16 step);
// The four texts expanded again into the arrays, silently; a text that does not expand leaves
// its arrays empty. False when any failed.
bool derive_weaving(weaving* w);
// Only the colour arrays again, after the colour table changed.
void derive_weaving_colours(weaving* w);
// The drawdown for the current warp and weft counts; none when it cannot be made.
void weave(weaving* w);

// 2/3 of each of red, green and blue; top byte 0.
UInt32 shadowpix(UInt32 colour);
// Area (weave coordinates) into buffer: pixel (x, y) goes to
// (buffer.top + y - area.top) * stride + buffer.left + x - area.left.
void renderweaving(weaving* w, const Rect& area, UInt32* buffer, SInt16 rows, SInt16 stride, const Rect& buffer_rect);

// The current weave (null: none) and its key.
extern weaving* global_weaving;
extern unsigned char global_weaving_name[64];
extern bool weaving_changed;
// Replaces the current weave (the previous one is freed).
void set_global_weaving(weaving* w);

// The fourth fill source's title: the weave while one is current, else the paper colour. The
// paint bucket's source pop-up (menu 12601, item 4) follows each change of weave.
constexpr short kFillSourceStrings = 22200, kPaperColourSource = 1, kWeaveSource = 2;
constexpr short kBucketSourcesMenu = 12601, kBucketWeaveItem = 4;
void weave_source_title(Str255 out);

// Drawn pictures of the current weave: a w x h preview (all 0xFFFFFFFF with no weave).
void render_current_weave(UInt32* pixels, short width, short height);

// The fill source over the current weave; installed as the program's weave renderer.
bool weaving_fill_start(const Rect& rect);
void weaving_fill_get(SInt16 row, SInt16 column, SInt16 count, UInt32* out);
void weaving_fill_end();
void install_weaving_fill_source();
