// Colour matching: a picture's area coded into 8-bit YCbCr, its channel statistics moved toward
// a stored colour scheme or toward another picture's, and decoded back. The underpainting's
// colour schemes and the Match Color effect both run through here.
#pragma once

#include "painting-aids/underpainting/SmartBlur.h"

namespace underpainting {

struct UnderpaintingColorScheme {
    double y_mean, y_dev, cb_mean, cb_dev, cr_mean, cr_dev;
    double luminance_weight, luminance_spread, colour_weight, colour_spread;
};
// The stored schemes, colour-scheme values 1 to 7 at indexes 0 to 6.
constexpr int kSchemeCount = 7;
const UnderpaintingColorScheme& color_scheme(int value);

// Red, green and blue into Y (bits 16-23), Cb (8-15) and Cr (0-7), the top byte kept; and back.
UInt32 rgb_to_ycbcr(UInt32 pixel);
UInt32 ycbcr_to_rgb(UInt32 pixel);
bool RGB2YCbCr(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area);
bool YCbCr2RGB(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area);

// Channel 0 the top byte, 1 to 3 the bytes below it (Y, Cb, Cr in a coded plane).
struct ChannelStats {
    double mean[4] = {0, 0, 0, 0};
    double dev[4] = {0, 0, 0, 0};
};
// The mean and population deviation of each chosen channel over the area; unchosen channels
// and an empty area leave stats as they were.
void GetChannelStatistics(IPictureDatabase* db, const Rect& area, const bool use[4], ChannelStats& stats);
// Each chosen channel's values moved from the source statistics to the target's, in place.
bool MatchChannels(IPictureDatabase* db, const Rect& area, const bool use[4], const ChannelStats& target,
                   const ChannelStats& source);

// The picture's area moved toward the scheme and written back.
bool MatchColourToPreset(const UnderpaintingColorScheme& scheme, picture* p, const Rect& area, bool keep_mask,
                         PreviewRows preview = nullptr);
// The target's area moved toward the whole source picture's statistics.
bool MatchColour(picture* source, picture* target, const Rect& area, bool keep_mask, double luminance_spread,
                 double colour_spread, double luminance_weight, double colour_weight,
                 PreviewRows preview = nullptr);
// The Match Color effect: the factors from its sliders scaled by the intensity.
bool DoColorMatchEffect(picture* source, picture* target, const Rect& area, bool keep_mask, PreviewRows preview,
                        bool with_progress, double luminance, double luminance_spread, double colour,
                        double colour_spread, double intensity);

}  // namespace underpainting
