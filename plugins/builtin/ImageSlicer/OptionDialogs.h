// The slice's option dialogs opened from the slicer dialog: the GIF options of the current
// slice with a live preview of the slice in those colours. The dialog works on a copy and
// changes the slice only on OK.
#pragma once

#include <string>

#include "fileio/formats/gif/GIFOptions.h"
#include "palettes/classic/DialogHandler.h"
#include "plugins/builtin/ImageSlicer/SliceModel.h"

namespace ImageSlicer {

constexpr short kGifDialog = 31037;
constexpr short kExportDialog = 15404;
constexpr short kExportStrings = 15404, kExportAlertStrings = 15401, kExportStopAlert = 6, kExportStateAlert = 15407;

class DlgGif : public CDialogHandler {
public:
    // Over the current slice of the layer, whose options it edits.
    DlgGif(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect);
    ~DlgGif() override;

    void HandleItem(short item) override;
    short OnEvent(short item, EventRecord* event) override;
    short OnDeactivate(EventRecord* event) override;
    void OnEventEditWindow(EventRecord*, Point) override {}
    void NullEventEditWindow(EventRecord*, Point) override {}
    void OnUpdateEvent() override {}
    bool OnOk() override;
    void OnCancel() override {}
    void UpdatePreview();

    GifSliceOptions options;  // the working copy
    IGIFPreviewCtrl* preview = nullptr;

private:
    void show_pair(short on_item, short off_item, bool on);
    SliceData* slice_;
    void* layer_;
};

// Where and how the page and the images are written; OK exports, Cancel gives the layer back
// the export settings it had.
class DlgExport : public CDialogHandler {
public:
    explicit DlgExport(WindowRef documentWindow);
    short OnEvent(short item, EventRecord* event) override;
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

// The options dialog of the slice's file type: GIF runs its dialog; the other types have none
// here.
void RunSliceOptions(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect);

}  // namespace ImageSlicer
