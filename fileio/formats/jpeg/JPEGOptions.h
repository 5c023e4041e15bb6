// The JPEG save options dialog (quality buttons and sliders, smoothing, progressive, the three
// image maps) with a live preview of the document as it will look once compressed, the entry
// that sets the options without asking, and the preview control the dialog uses.
#pragma once

#include <string>

#include "palettes/classic/PreviewControl.h"

class canvas;

class IJPEGPreviewCtrl : public virtual IPreviewCtrl {
public:
    virtual void SetParams(float quality, float smoothing) = 0;
};

// The preview: the source document written as JPEG at the control's quality and smoothing to a
// private temporary file and read back, shown through the read document's display transform.
class CJPEGPreviewCtrl : public CPreviewCtrl, public virtual IJPEGPreviewCtrl {
public:
    CJPEGPreviewCtrl() = default;
    ~CJPEGPreviewCtrl() override;

    // The source is borrowed, never freed here.
    void SetSource(canvas* doc);
    void SetParams(float quality, float smoothing) override;
    // Builds the preview again (every parameter change does).
    void OnParamsChanged();
    // Frees the decoded document and removes the temporary file.
    void CleanUp() override;
    void DrawPreview(PixMapHandle dest, const Rect& source, const Rect& destination) override;

    canvas* decoded() const { return preview_; }
    const std::string& temporary_file() const { return temp_path_; }
    float quality() const { return quality_; }
    float smoothing() const { return smoothing_; }
    int rebuilds() const { return rebuilds_; }

private:
    canvas* source_ = nullptr;
    canvas* preview_ = nullptr;  // owned
    std::string temp_path_;      // empty: none yet
    float quality_ = 0, smoothing_ = 0;
    int rebuilds_ = 0;
};

// The dialog's control.
extern CJPEGPreviewCtrl PreviewCtrl;

// The dialog's resource and items.
constexpr short kJPEGOptionsDialog = 196;
enum : short {
    kJPEGOK = 1,
    kJPEGCancel = 2,
    kJPEGFirstQuality = 3,  // 3 to 6: the presets 1.0, 0.8, 0.65, 0.25
    kJPEGQualitySlider = 7,
    kJPEGSmoothingSlider = 8,
    kJPEGProgressive = 9,
    kJPEGNCSAMap = 10,
    kJPEGCERNMap = 11,
    kJPEGClientSideMap = 12,
    kJPEGPreview = 15,
};

// Runs the dialog on the document: true on OK (every option stored, the three switches set
// through the pointers), false on Cancel or when it cannot run (nothing stored).
bool JPEG_options(bool* ncsa, bool* cern, bool* client_side, canvas* doc);
// The dialog while it runs, else null; and its slider of item 7 or 8 (null otherwise).
DialogRef jpeg_options_dialog();
struct slider;
const slider* jpeg_options_slider(short item);
// Stores the three and turns every image map off.
void set_JPEG_options(float quality, float smoothing, bool progressive_scan);
// The quality button of a quality: the last preset at least q (3 to 6), 2 above every preset.
short QualityFromSlider(float q);
