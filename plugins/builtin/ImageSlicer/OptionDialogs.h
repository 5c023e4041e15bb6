// The slice's option dialogs opened from the slicer dialog: the GIF options of the current
// slice with a live preview of the slice in those colours. The dialog works on a copy and
// changes the slice only on OK.
#pragma once

#include "fileio/formats/gif/GIFOptions.h"
#include "palettes/classic/DialogHandler.h"
#include "plugins/builtin/ImageSlicer/SliceModel.h"

namespace ImageSlicer {

constexpr short kGifDialog = 31037;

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

// The options dialog of the slice's file type: GIF runs its dialog; the other types have none
// here.
void RunSliceOptions(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect);

}  // namespace ImageSlicer
