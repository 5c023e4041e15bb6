#include "plugins/builtin/ImageSlicer/OptionDialogs.h"

#include <algorithm>

#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "plugins/builtin/ImageSlicer/SlicerDialog.h"
#include "plugins/builtin/ImageSlicer/WebExport.h"

namespace ImageSlicer {

namespace {

enum : short {
    kGifOk = 1, kGifCancel = 2, kGifPreview = 3, kGifBitsFirst = 4, kGifBitsLast = 11, kGifNearest = 12,
    kGifDither = 13, kGifTransparent = 14, kGifGrey = 15, kGifOther = 16, kGifInterlace = 18
};
// The mask threshold the host's GIF export uses too, and the preview's fixed resolution.
constexpr UInt32 kGifThreshold = 0x40000000u;
constexpr short kGifResolution = 5;
constexpr short kColourSetBits = 9;

}  // namespace

DlgGif::DlgGif(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect)
    : CDialogHandler(kGifDialog, documentWindow, nullptr, nullptr), slice_(slice), layer_(layer) {
    if (!dialog_) return;
    ShowWindow(GetDialogWindow(dialog_));
    if (slice_ && slice_->gifOptions) options = *slice_->gifOptions;
    options.bits = std::clamp<int16_t>(options.bits, 2, kColourSetBits);
    SetControlValue(short(options.bits + 2), 1);
    show_pair(kGifDither, kGifNearest, options.diffuse);
    SetControlValue(kGifTransparent, options.transparent ? 1 : 0);
    if (!options.transparent) {
        Disable(kGifGrey);
        Disable(kGifOther);
    }
    show_pair(kGifGrey, kGifOther, options.wwwGray);
    SetControlValue(kGifInterlace, options.interlace ? 1 : 0);
    SetPortDialogPort(dialog_);
    InitCursor();
    if (suites.pack && suites.pack->GetGIFPreviewCtrl) {
        // The slice's rectangle is inclusive; the preview takes the picture's part exclusive.
        const PackRect r{sliceRect.top, sliceRect.left, int16_t(sliceRect.bottom + 1), int16_t(sliceRect.right + 1)};
        void* control = nullptr;
        if (suites.pack->GetGIFPreviewCtrl(layer_, &r, dialog_, kGifPreview, &control) == kNoErr)
            preview = static_cast<IGIFPreviewCtrl*>(control);
    }
    UpdatePreview();
    AddHandler(kGifPreview);
}

DlgGif::~DlgGif() {
    if (!preview) return;
    preview->DisposeTmpPicture();
    // The control is the host's, made for this dialog alone.
    delete preview;
    preview = nullptr;
}

void DlgGif::show_pair(short on_item, short off_item, bool on) {
    SetControlValue(on_item, on ? 1 : 0);
    SetControlValue(off_item, on ? 0 : 1);
}

void DlgGif::UpdatePreview() {
    if (!preview) return;
    InstanceData* d = gInstanceData;
    options.sharedTable = d && d->sharedGifPalette;
    if (options.sharedTable) PrepareColorTable(*d);
    preview->SetParams(options.bits, options.bits == kColourSetBits, kGifResolution, options.diffuse,
                       options.transparent, options.wwwGray, kGifThreshold);
    preview->UpdatePreview();
    if (options.sharedTable && suites.pack && suites.pack->ClearGlobalColorTable) suites.pack->ClearGlobalColorTable();
}

void DlgGif::HandleItem(short item) {
    if (item == kGifPreview && preview) preview->UpdatePreview();
}

short DlgGif::OnEvent(short item, EventRecord* event) {
    if (item == kGifPreview) {
        if (preview) preview->DoPreviewMouse(event);
    } else if (item >= kGifBitsFirst && item <= kGifBitsLast) {
        if (options.bits + 2 != item) {
            SetControlValue(short(options.bits + 2), 0);
            options.bits = int16_t(item - 2);
            SetControlValue(item, 1);
        }
        UpdatePreview();
    } else if (item == kGifNearest || item == kGifDither) {
        options.diffuse = !options.diffuse;
        show_pair(kGifDither, kGifNearest, options.diffuse);
        UpdatePreview();
    } else if (item == kGifTransparent) {
        options.transparent = !options.transparent;
        SetControlValue(kGifTransparent, options.transparent ? 1 : 0);
        for (short i : {kGifGrey, kGifOther}) options.transparent ? Enable(i) : Disable(i);
        UpdatePreview();
    } else if (item == kGifGrey || item == kGifOther) {
        options.wwwGray = !options.wwwGray;
        show_pair(kGifGrey, kGifOther, options.wwwGray);
        UpdatePreview();
    } else if (item == kGifInterlace) {
        options.interlace = !options.interlace;
        SetControlValue(kGifInterlace, options.interlace ? 1 : 0);
    }
    return 0;
}

short DlgGif::OnDeactivate(EventRecord* event) {
    if (gDialogSuite && gDialogSuite->ProcessModalEvent) {
        int16_t menu_item = 0;
        int32_t changed = 0;
        gDialogSuite->ProcessModalEvent(event, dialog_, &menu_item, &changed);
    }
    return 0;
}

bool DlgGif::OnOk() {
    if (slice_ && slice_->gifOptions) *slice_->gifOptions = options;
    return true;
}

void RunSliceOptions(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect) {
    if (!slice || slice->sliceFileType != kSliceGif || !slice->gifOptions) return;
    DlgGif dialog(documentWindow, layer, slice, sliceRect);
    if (dialog.dialog()) dialog.DoModal(true);
}

}  // namespace ImageSlicer
