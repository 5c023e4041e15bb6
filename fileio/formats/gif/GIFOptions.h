// The GIF save options dialogs (the still picture's and the animation's, one dialog resource)
// with the preview of the picture in the colours it will be saved with, and the preview control
// they share.
#pragma once

#include <vector>

#include "palettes/classic/PreviewControl.h"
#include "platform/core/MacTypes.h"

class canvas;
struct slider;

class IGIFPreviewCtrl : public virtual IPreviewCtrl {
public:
    virtual void SetParams(short bits, bool use_color_set, short resolution, bool dither,
                           bool transparent, bool web_background, UInt32 threshold) = 0;
};

// The preview: the source document mapped to its GIF colours, transparent pixels shown in the
// transparent colour with a grid of half-bright rows and columns every 8 pixels.
class CGIFPreviewCtrl : public CPreviewCtrl, public virtual IGIFPreviewCtrl {
public:
    CGIFPreviewCtrl() = default;
    ~CGIFPreviewCtrl() override;

    // The source is borrowed, never freed here.
    void SetSource(canvas* doc);
    void SetParams(short bits, bool use_color_set, short resolution, bool dither, bool transparent,
                   bool web_background, UInt32 threshold) override;
    void OnParamsChanged();
    // Frees the quantised picture.
    void CleanUp() override;
    void DrawPreview(PixMapHandle dest, const Rect& source, const Rect& destination) override;

    // The quantised picture (0x00RRGGBB, row by row), empty when none.
    const std::vector<UInt32>& shown() const { return cache_; }
    canvas* source() const { return source_; }
    short bits() const { return bits_; }
    int rebuilds() const { return rebuilds_; }

private:
    bool UpdateCache();
    canvas* source_ = nullptr;
    short bits_ = 6, resolution_ = 5;
    bool use_color_set_ = false, dither_ = false, transparent_ = false, web_background_ = true;
    UInt32 threshold_ = 0x40000000;
    std::vector<UInt32> cache_;
    int rebuilds_ = 0;
};

extern CGIFPreviewCtrl GIFPreviewCtrl;

// The GIF preview of a picture in the shared control: quantised with the settings and drawn in
// the dialog the control belongs to (nothing drawn without one); the picture is borrowed only
// for the call, the control keeping nothing of it afterwards.
void GIF_preview(canvas* picture, short bits, bool use_color_set, short resolution, bool dither, bool transparent,
                 bool web_background, UInt32 clear_mask);

// The dialog's resource and items.
constexpr short kGIFOptionsDialog = 194;
enum : short {
    kGIFOK = 1,
    kGIFCancel = 2,
    kGIFPreview = 3,
    kGIFFirstColors = 4,  // 4 to 10: 2 to 8 bits
    kGIFColorSet = 11,
    kGIFNearest = 12,
    kGIFDither = 13,
    kGIFTransparent = 14,
    kGIFWebGrey = 15,
    kGIFSecondary = 16,
    kGIFThreshold = 17,
    kGIFInterlaced = 18,
    kGIFNCSAMap = 19,
    kGIFCERNMap = 20,
    kGIFClientSideMap = 21,
    kGIFDelayLabel = 22,
    kGIFDelay = 23,
    kGIFFirstDisposal = 25,  // 25 to 28: disposal methods 0 to 3
    kGIFLoop = 29,
    kGIFLoopCount = 30,
};
// The still picture's dialog shows no preview for pictures of this many pixels or more.
constexpr long kGIFLargestPreview = 7500000;

// Runs the still picture's or the animation's dialog on the document: true on OK with every
// setting stored, false on Cancel or when the dialog cannot run (nothing stored).
bool save_as_GIF_options(canvas* doc);
bool save_as_GIF_anim_options(canvas* doc);
// The dialog while it runs, else null; its threshold slider.
DialogRef gif_options_dialog();
const slider* gif_threshold_slider();
