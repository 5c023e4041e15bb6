// The relief fields Glass Distortion and Apply Surface Texture share: one signed value a pixel
// taken from a chosen source (the paper, the image's luminance, the clone source or a channel),
// the mean slope that scales their strength, and the optional soften (a separable running box
// mean applied twice) over the field before it is used. The two effects differ in small ways,
// chosen by ReliefKind.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class picture;

enum class ReliefKind { Glass, Surface };

// Sources: 1 paper, 2 difference to the clone source, 3 the target's luminance, 4 the clone
// source's luminance, 5 none, 6 and up the channel-list entry (value - 5).
enum : short { kReliefPaper = 1, kReliefCloneDifference = 2, kReliefLuminance = 3, kReliefCloneLuminance = 4,
               kReliefNone = 5, kReliefFirstChannel = 6 };

// What the fields read above the effects (installed at start-up): the clone source's colour
// words under a document row; null gives black.
void install_relief_clone_reader(void (*clone_words)(SInt16 row, SInt16 column, SInt16 count, UInt32* out));

// The values of count columns of row of p from col (target coordinates). A negative row is the
// last row of a wrap-around picture, else row 0; a column past the right edge is column 0 of a
// wrap-around picture, else a copy of the one before. A source that gives no value writes 0.
// pixels, when given, receives the colour row read (count words).
void relief_value_row(picture* p, short row, short col, short count, short using_source, bool inverted,
                      ReliefKind kind, short* out, UInt32* pixels = nullptr);

// The statistic of one row (cur has count + 1 values, above count): kind 1 the summed slope
// length, 2 the summed values, 3 the summed values / 64 (rounded down); any other kind 0.
float relief_account_line(const short* cur, const short* above, short count, short stat_kind, ReliefKind kind);

// The margin the soften needs around a rectangle for a 16.16 radius.
short soften_sidebearing(SInt32 radius);
// One running box mean: dst[h ... count - h - 1] of the window (2h + 1 = window) over src.
void soften_1d(const SInt32* src, SInt32* dst, short count, short window);

// A field over the rows top - 1 ... bottom - 1 of an effect rectangle, each width + 1 values
// wide, so every pixel has its right-hand and upper neighbours. Softened fields hold values x 64.
struct ReliefField {
    short top = 0, left = 0, rows = 0, columns = 0;
    std::vector<short> values;
    bool stopped = false;
    // The values of row (top - 1 ... bottom - 1).
    const short* row(short r) const { return values.data() + size_t(r - top + 1) * size_t(columns); }
};

// What the field is doing when it reports: reading the value rows, or blurring them.
enum class ReliefStage { Values, Blur };

// Builds the field of rect of p. soften 0 or less gives the plain values; otherwise the
// values of the rectangle grown by the soften's margin are blurred and kept x 64. progress, when
// given, is told each share done of the stage (0 ... 65536) and answers true to stop (stopped is
// then set). False when memory runs out; when only the blur's runs cannot be had, the memory
// alert is shown and the values stay unblurred (x 64).
bool relief_field(picture* p, const Rect& rect, short using_source, bool inverted, SInt32 soften, ReliefKind kind,
                  ReliefField* out, bool (*progress)(ReliefStage stage, int share) = nullptr);
// relief_field for a real run: a progress display titled by general message values_title while
// the value rows are read and by kReliefBlurTitle while they are blurred, closed at the end; the
// stop keys end it (stopped set).
enum : short { kReliefBlurTitle = 101 };
bool relief_field_shown(picture* p, const Rect& rect, short using_source, bool inverted, SInt32 soften,
                        ReliefKind kind, ReliefField* out, short values_title);

// The mean of the statistic over the field's rows (the first row's upper neighbour included
// for Surface; from the second row on for Glass).
double relief_normaliser(const ReliefField& f, short stat_kind, ReliefKind kind);

// Whether p repeats as a pattern (its edges wrap).
bool relief_wraps(const picture* p);
