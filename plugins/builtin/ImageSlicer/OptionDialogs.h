// The slice's option dialogs opened from the slicer dialog: the GIF or JPEG options of the
// current slice with a live preview of the slice written that way. Each works on a copy and
// changes the slice only on OK.
#pragma once

#include <string>

#include "fileio/formats/gif/GIFOptions.h"
#include "fileio/formats/jpeg/JPEGOptions.h"
#include "palettes/classic/DialogHandler.h"
#include "plugins/builtin/ImageSlicer/SliceModel.h"

namespace ImageSlicer {

constexpr short kGifDialog = 31037;
constexpr short kJpegDialog = 15403;
constexpr short kExportDialog = 15404;
constexpr short kExportStrings = 15404, kExportAlertStrings = 15401, kExportStopAlert = 6, kExportStateAlert = 15407;

// What the GIF and JPEG dialogs share: events outside the dialog go to the host, the host's
// preview control of the slice shows in the preview item, and the control is disposed of with
// the dialog.
class SlicePreviewDialog : public CDialogHandler {
public:
    SlicePreviewDialog(short dialogId, WindowRef documentWindow, short previewItem);
    ~SlicePreviewDialog() override;

    void HandleItem(short item) override;
    short OnDeactivate(EventRecord* event) override;
    void OnEventEditWindow(EventRecord*, Point) override {}
    void NullEventEditWindow(EventRecord*, Point) override {}
    void OnUpdateEvent() override {}
    void OnCancel() override {}

protected:
    using PreviewGetter = AIErr (*)(void* layer, const PackRect* rect, void* dialog, int16_t item, void** out);
    // The host's control over the slice's part of the picture (the slice's rectangle is
    // inclusive), drawn through the preview item; null when the host has none.
    template <typename Control>
    Control* take_preview(PreviewGetter get, void* layer, const Rect& sliceRect) {
        auto* control = static_cast<Control*>(acquire_preview(get, layer, sliceRect));
        preview_ = control;
        return control;
    }
    // A press in the preview pans it.
    void preview_mouse(EventRecord* event);

private:
    void* acquire_preview(PreviewGetter get, void* layer, const Rect& sliceRect);
    IPreviewCtrl* preview_ = nullptr;
    short preview_item_;
};

class DlgGif : public SlicePreviewDialog {
public:
    // Over the current slice of the layer, whose options it edits.
    DlgGif(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect);

    short OnEvent(short item, EventRecord* event) override;
    bool OnOk() override;
    void UpdatePreview();

    GifSliceOptions options;  // the working copy
    IGIFPreviewCtrl* preview = nullptr;

private:
    void show_pair(short on_item, short off_item, bool on);
    SliceData* slice_;
};

class DlgJpeg : public SlicePreviewDialog {
public:
    DlgJpeg(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect);
    ~DlgJpeg() override;

    void HandleItem(short item) override;
    short OnEvent(short item, EventRecord* event) override;
    bool OnOk() override;

    bool progressive = false;
    short preset = 0;  // the checked preset's radio item
    SInt32 qualityValue = 0, smoothingValue = 0;  // 16.16, 0 to 1
    slider* qualitySlider = nullptr;
    slider* smoothingSlider = nullptr;
    IJPEGPreviewCtrl* preview = nullptr;

private:
    void check_preset(short item);
    void update_preview();
    SliceData* slice_;
};

// Where and how the page and the images are written; OK exports, Cancel gives the layer back
// the export settings it had.
class DlgExport : public CDialogHandler {
public:
    explicit DlgExport(WindowRef documentWindow);
    short OnEvent(short item, EventRecord* event) override;
    // The three titled boxes drawn over the items the update drew, none of them erased.
    void OnUpdateEvent() override;
    short OnDeactivate(EventRecord* event) override;
    void OnEventEditWindow(EventRecord*, Point) override {}
    void NullEventEditWindow(EventRecord*, Point) override {}
    bool OnOk() override;
    void OnCancel() override;

    int32_t maxStates = 0;

private:
    void show_paths();
    void enable_states();
    bool savedCapitals = false, savedRollovers = false, savedShared = false;
    std::string savedFolder, savedPage;
    int16_t savedState = 0;
};
void RunExport(WindowRef documentWindow);

// The options dialog of the slice's file type: GIF and JPEG run theirs; the other types have
// none.
void RunSliceOptions(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect);

}  // namespace ImageSlicer
