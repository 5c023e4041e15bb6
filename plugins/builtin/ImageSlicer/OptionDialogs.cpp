/*
 * Runs the modal dialogs for a slice's GIF or JPEG options and for the export of the page and its
 * images. The two slice dialogs edit their own copy of the options, show each relevant change in a
 * preview control and write back on OK. The export dialog works the other way round: it changes
 * the shared gInstanceData at once, keeps the earlier values and puts them back on Cancel. Its OK
 * does the export itself and keeps the dialog open when that fails. RunExport and RunSliceOptions
 * are the entry points.
 */
#include "plugins/builtin/ImageSlicer/OptionDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/resources/IndexStrings.h"
#include "core/KVCharacters.h"
#include "fileio/formats/OptionsDialogs.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "framework/mac/FileDialog.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/Dialogs.h"
#include "platform/qd/QDPorts.h"
#include "plugins/builtin/ImageSlicer/EditTool.h"
#include "plugins/builtin/ImageSlicer/SlicerDialog.h"
#include "plugins/builtin/ImageSlicer/WebExport.h"

namespace ImageSlicer {

namespace {

// The colour depth items follow from the depth: item = bits + 2, so 2 bits is item 4 and the last
// choice, 9, is item 11.
enum : short {
    kGifOk = 1, kGifCancel = 2, kGifPreview = 3, kGifBitsFirst = 4, kGifBitsLast = 11, kGifNearest = 12,
    kGifDither = 13, kGifTransparent = 14, kGifGrey = 15, kGifOther = 16, kGifInterlace = 18
};
// The mask threshold the host's GIF export uses too, and the preview's fixed resolution.
constexpr UInt32 kGifThreshold = 0x40000000u;
constexpr short kGifResolution = 5;
// The last of the depth choices. UpdatePreview also passes it on as a separate flag, so it is more
// than a count of bits.
constexpr short kColourSetBits = 9;

// An event outside the dialog, handed to the host so that its other windows keep working.
void pass_to_host(EventRecord* event, DialogRef dialog) {
    // The menu item and change count that the host reports are not used. Without the suite or its
    // call, the event is dropped.
    if (!gDialogSuite || !gDialogSuite->ProcessModalEvent) return;
    int16_t menu_item = 0;
    int32_t changed = 0;
    gDialogSuite->ProcessModalEvent(event, dialog, &menu_item, &changed);
}

}  // namespace

// Only the dialog and the preview's item number are set up here. The derived constructors fetch
// the preview later, once their options are loaded.
SlicePreviewDialog::SlicePreviewDialog(short dialogId, WindowRef documentWindow, short previewItem)
    : CDialogHandler(dialogId, documentWindow, nullptr, nullptr), preview_item_(previewItem) {}

SlicePreviewDialog::~SlicePreviewDialog() {
    if (!preview_) return;
    // The temporary picture is released through the control, so this has to come before the
    // delete.
    preview_->DisposeTmpPicture();
    // The control is the host's, made for this dialog alone.
    delete preview_;
    preview_ = nullptr;
}

void* SlicePreviewDialog::acquire_preview(PreviewGetter get, void* layer, const Rect& sliceRect) {
    if (!get || !dialog_) return nullptr;
    // The slice's rectangle is inclusive; the preview takes the picture's part exclusive.
    const PackRect r{sliceRect.top, sliceRect.left, int16_t(sliceRect.bottom + 1), int16_t(sliceRect.right + 1)};
    void* control = nullptr;
    // A failed request gives null, and the dialogs then work without a preview: their update
    // methods return at once.
    return get(layer, &r, dialog_, preview_item_, &control) == kNoErr ? control : nullptr;
}

void SlicePreviewDialog::HandleItem(short item) {
    // Called to draw the registered item; it has the control render again. Other items are
    // ignored.
    if (item == preview_item_ && preview_) preview_->UpdatePreview();
}

void SlicePreviewDialog::preview_mouse(EventRecord* event) {
    if (preview_) preview_->DoPreviewMouse(event);
}

short SlicePreviewDialog::OnDeactivate(EventRecord* event) {
    pass_to_host(event, dialog_);
    return 0;
}

// Loads a copy of the slice's options, or keeps the defaults when it has none, and sets the items
// to match. The slice itself is not touched until OnOk, so Cancel has nothing to undo.
DlgGif::DlgGif(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect)
    : SlicePreviewDialog(kGifDialog, documentWindow, kGifPreview), slice_(slice) {
    if (!dialog_) return;
    ShowWindow(GetDialogWindow(dialog_));
    if (slice_ && slice_->gifOptions) options = *slice_->gifOptions;
    // Keeps bits + 2 within items 4 to 11. A stored depth of 1 would otherwise switch item 3, the
    // preview.
    options.bits = std::clamp<int16_t>(options.bits, 2, kColourSetBits);
    SetControlValue(short(options.bits + 2), 1);
    show_pair(kGifDither, kGifNearest, options.diffuse);
    SetControlValue(kGifTransparent, options.transparent ? 1 : 0);
    // The grey and other choices apply only to a transparent GIF, so they start disabled without
    // it; OnEvent keeps this up to date.
    if (!options.transparent) {
        Disable(kGifGrey);
        Disable(kGifOther);
    }
    show_pair(kGifGrey, kGifOther, options.wwwGray);
    SetControlValue(kGifInterlace, options.interlace ? 1 : 0);
    SetPortDialogPort(dialog_);
    InitCursor();
    // The options and items are ready by now, so the first UpdatePreview already shows the slice's
    // own settings.
    if (suites.pack) preview = take_preview<IGIFPreviewCtrl>(suites.pack->GetGIFPreviewCtrl, layer, sliceRect);
    UpdatePreview();
    AddHandler(kGifPreview);
}

// Sets both items of a two-way choice from one flag, so exactly one of them is on.
void DlgGif::show_pair(short on_item, short off_item, bool on) {
    SetControlValue(on_item, on ? 1 : 0);
    SetControlValue(off_item, on ? 0 : 1);
}

void DlgGif::UpdatePreview() {
    if (!preview) return;
    InstanceData* d = gInstanceData;
    // Read from the instance on each update, because the shared palette is a setting of the whole
    // export and not of this slice. A true value also implies that d is not null.
    options.sharedTable = d && d->sharedGifPalette;
    // The shared table has to be prepared before the preview renders and is cleared straight
    // after, so that it does not stay set for later work that wants its own colours.
    if (options.sharedTable) PrepareColorTable(*d);
    preview->SetParams(options.bits, options.bits == kColourSetBits, kGifResolution, options.diffuse,
                       options.transparent, options.wwwGray, kGifThreshold);
    preview->UpdatePreview();
    if (options.sharedTable && suites.pack && suites.pack->ClearGlobalColorTable) suites.pack->ClearGlobalColorTable();
}

// Applies the click to the local options and the items. Changes that affect the preview render it
// again.
short DlgGif::OnEvent(short item, EventRecord* event) {
    if (item == kGifPreview) {
        preview_mouse(event);
    } else if (item >= kGifBitsFirst && item <= kGifBitsLast) {
        // The old item is found from options.bits, so it is switched off before the new depth is
        // stored. From 4 bits to item 9, item 6 goes off and bits becomes 7.
        if (options.bits + 2 != item) {
            SetControlValue(short(options.bits + 2), 0);
            options.bits = int16_t(item - 2);
            SetControlValue(item, 1);
        }
        UpdatePreview();
    } else if (item == kGifNearest || item == kGifDither) {
        // The two items share one flag, and a click on either of them flips it.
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
        // No preview update here: interlacing is not among the values given to SetParams.
        options.interlace = !options.interlace;
        SetControlValue(kGifInterlace, options.interlace ? 1 : 0);
    }
    return 0;
}

// The only place where the edited options reach the slice. A slice without an options record is
// left alone.
bool DlgGif::OnOk() {
    if (slice_ && slice_->gifOptions) *slice_->gifOptions = options;
    return true;
}

namespace {

enum : short {
    kJpegFirstPreset = 3, kJpegLastPreset = 6, kJpegQuality = 7, kJpegSmoothing = 8, kJpegProgressive = 9,
    kJpegPreview = 11
};
constexpr short kQualityLabel = 150, kSmoothingLabel = 151;
// The literal is split because a hex escape takes as many hex digits as follow; joined, the 100
// would become part of the length byte.
const unsigned char* const kWidestPercent = reinterpret_cast<const unsigned char*>("\x04" "100%");

// Converts a fraction to the sliders' 16.16 fixed point, rounded to nearest and clamped to 0 to 1:
// 0.75 gives 49152 and 1.0 gives 65536.
SInt32 fixed_of(float f) { return SInt32(std::floor(double(std::clamp(f, 0.0f, 1.0f)) * 65536.0 + 0.5)); }

}  // namespace

// Loads the slice's options, or the defaults, into fixed-point members, then builds the sliders,
// the preset and the preview from them.
DlgJpeg::DlgJpeg(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect)
    : SlicePreviewDialog(kJpegDialog, documentWindow, kJpegPreview), slice_(slice) {
    if (!dialog_) return;
    ShowWindow(GetDialogWindow(dialog_));
    const JpegOptions o = slice_ && slice_->jpegOptions ? *slice_->jpegOptions : JpegOptions{};
    progressive = o.progressive;
    // Set before the sliders are made, because these are given the addresses of both values and
    // work on them directly.
    qualityValue = fixed_of(o.quality);
    smoothingValue = fixed_of(o.smoothing);
    SetPortDialogPort(dialog_);
    // The same sliders as the document's JPEG options: 0 to 100% in steps of 1%.
    const short space = options_slider_title_space({kQualityLabel, kSmoothingLabel});
    qualitySlider = make_options_percent_slider(dialog_, kJpegQuality, kQualityLabel, space, kWidestPercent, &qualityValue);
    smoothingSlider =
        make_options_percent_slider(dialog_, kJpegSmoothing, kSmoothingLabel, space, kWidestPercent, &smoothingValue);
    AddHandler(kJpegQuality);
    AddHandler(kJpegSmoothing);
    // QualityFromSlider's result is used as an item number, so the preset that matches the loaded
    // quality is the one switched on.
    preset = QualityFromSlider(float(qualityValue) / 65536.0f);
    SetControlValue(preset, 1);
    SetControlValue(kJpegProgressive, progressive ? 1 : 0);
    InitCursor();
    if (suites.pack) preview = take_preview<IJPEGPreviewCtrl>(suites.pack->GetJPEGPreviewCtrl, layer, sliceRect);
    update_preview();
    AddHandler(kJpegPreview);
}

DlgJpeg::~DlgJpeg() {
    // The sliders hold pointers to this object's values, so they go before its members do. The
    // base destructor then disposes of the preview.
    dispose_slider(qualitySlider);
    dispose_slider(smoothingSlider);
}

void DlgJpeg::update_preview() {
    if (!preview) return;
    // SetParams takes fractions, so the fixed-point values are divided by 65536 again: 49152
    // becomes 0.75.
    preview->SetParams(float(qualityValue) / 65536.0f, float(smoothingValue) / 65536.0f);
    preview->UpdatePreview();
}

// Moves the mark from the old preset to the new one; the old item has to be cleared while preset
// still names it.
void DlgJpeg::check_preset(short item) {
    if (item == preset) return;
    SetControlValue(preset, 0);
    preset = item;
    SetControlValue(preset, 1);
}

// Draws the sliders, which the dialog cannot draw by itself; the preview item goes on to the base
// class.
void DlgJpeg::HandleItem(short item) {
    if (item == kJpegQuality && qualitySlider) draw_slider(qualitySlider);
    else if (item == kJpegSmoothing && smoothingSlider) draw_slider(smoothingSlider);
    else SlicePreviewDialog::HandleItem(item);
}

short DlgJpeg::OnEvent(short item, EventRecord* event) {
    if (item == kJpegPreview) {
        preview_mouse(event);
    } else if (item == kJpegProgressive) {
        progressive = !progressive;
        SetControlValue(kJpegProgressive, progressive ? 1 : 0);
    } else if (item == kJpegQuality || item == kJpegSmoothing) {
        slider* s = item == kJpegQuality ? qualitySlider : smoothingSlider;
        // GlobalToLocal converts for the current port, so the dialog's port is set first. Without
        // an event, the point starts as 0, 0.
        SetPortDialogPort(dialog_);
        Point p = event ? event->where : Point{0, 0};
        GlobalToLocal(&p);
        if (s && pt_in_slider(p, s)) {
            track_slider(s, &p);
            // Only the quality has presets, so moving the smoothing slider leaves the mark where
            // it is.
            if (item == kJpegQuality) check_preset(QualityFromSlider(float(qualityValue) / 65536.0f));
            update_preview();
        }
    } else if (item >= kJpegFirstPreset && item <= kJpegLastPreset) {
        // Clicking the preset that is already on does not move the slider, so a quality tuned by
        // hand within that preset's range survives.
        if (item != preset) {
            check_preset(item);
            SetPortDialogPort(dialog_);
            // The first preset is item 3 and the levels start at 0, so item 5 takes
            // quality_levels[2].
            if (qualitySlider) set_slider(qualitySlider, fixed_of(quality_levels[item - kJpegFirstPreset]), false);
        }
        update_preview();
    }
    return 0;
}

bool DlgJpeg::OnOk() {
    // The slider values go back as fractions. A slice without a JPEG record keeps nothing from the
    // dialog.
    if (slice_ && slice_->jpegOptions) {
        slice_->jpegOptions->quality = float(qualityValue) / 65536.0f;
        slice_->jpegOptions->smoothing = float(smoothingValue) / 65536.0f;
        slice_->jpegOptions->progressive = progressive;
    }
    return true;
}

namespace {

// The three rollover states are items 9 to 11, so an item less 9 is the state. The titled boxes
// likewise take three items in a row, 13 to 15.
enum : short {
    kExportOk = 1, kExportPage = 3, kExportChoosePage = 4, kExportCapitals = 5, kExportFolder = 6,
    kExportChooseFolder = 7, kExportRollovers = 8, kExportNormal = 9, kExportShared = 12, kExportFrames = 13
};
// The three boxes' titles, entries 3 to 5 of the export's strings.
constexpr short kExportFrameTitles = 3;

std::string entry(short list, short index) {
    unsigned char p[256] = {0};
    GetIndexString(p, list, index);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length byte can count no more than 255, so longer text is cut there. The caller's buffer
// needs 256 bytes.
void pascal(const std::string& s, unsigned char* out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

// Gives the part before the last slash: "/a/b.html" gives "/a", "/b.html" gives "/" and a bare
// name gives an empty string.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

// Without a dialog or an instance it stops before touching anything.
DlgExport::DlgExport(WindowRef documentWindow) : CDialogHandler(kExportDialog, documentWindow, nullptr, nullptr) {
    InstanceData* d = gInstanceData;
    if (!dialog_ || !d) return;
    ShowWindow(GetDialogWindow(dialog_));
    SetPortDialogPort(dialog_);
    // Saved before the adjustments below, which may already change rollovers and the current
    // state; OnCancel therefore restores what was there before the dialog opened.
    savedCapitals = d->capitals;
    savedRollovers = d->rollovers;
    savedShared = d->sharedGifPalette;
    savedState = d->exportCurrentState;
    savedFolder = d->ImagesFolderPath();
    savedPage = d->HtmlFilePath();
    show_paths();
    SetControlValue(kExportCapitals, d->capitals ? 1 : 0);
    SetControlValue(kExportShared, d->sharedGifPalette ? 1 : 0);
    // The largest number of rollover states on any slice decides what is offered. At 0 there is
    // nothing to roll over, so the setting is switched off and its item disabled.
    for (int16_t i = 1; i <= d->NbSlices(); ++i) maxStates = std::max<int32_t>(maxStates, d->GetSlice(i)->rolloverStates);
    if (d->rollovers && maxStates == 0) d->rollovers = false;
    SetControlValue(kExportRollovers, d->rollovers ? 1 : 0);
    maxStates == 0 ? Disable(kExportRollovers) : Enable(kExportRollovers);
    // Keeps the state within what the slices have: a stored 2 becomes 1 when no slice has more
    // than one rollover state.
    d->exportCurrentState = std::clamp<int16_t>(d->exportCurrentState, 0, int16_t(maxStates));
    SetControlValue(short(kExportNormal + d->exportCurrentState), 1);
    enable_states();
    // The page's, the images' and the slices' settings each in a titled box, drawn again with
    // every update.
    for (short i = 0; i < 3; ++i)
        RegisterFrame(short(kExportFrames + i), entry(kExportStrings, short(kExportFrameTitles + i)).c_str());
    // Draws the three boxes for the first time, right after they are registered.
    OnUpdateEvent();
}

void DlgExport::OnUpdateEvent() {
    for (short i = 0; i < 3; ++i) FrameTitledBox(short(kExportFrames + i), false);
}

void DlgExport::show_paths() {
    // The items show at most 255 bytes of a path; the instance keeps the full one.
    unsigned char p[256];
    pascal(gInstanceData->HtmlFilePath(), p);
    SetText(kExportPage, p);
    pascal(gInstanceData->ImagesFolderPath(), p);
    SetText(kExportFolder, p);
}

// States beyond maxStates are hidden, while the others stay visible and are only disabled when
// rollovers are off. With maxStates 1, items 9 and 10 show and 11 is hidden.
void DlgExport::enable_states() {
    const bool on = gInstanceData->rollovers && maxStates != 0;
    for (short i = 0; i < 3; ++i) {
        const short item = short(kExportNormal + i);
        if (i > maxStates && i > 0) {
            Hide(item);
            continue;
        }
        on ? Enable(item) : Disable(item);
    }
}

// Writes each change straight into the shared instance, so OnCancel has to know every setting
// changed here.
short DlgExport::OnEvent(short item, EventRecord*) {
    InstanceData* d = gInstanceData;
    if (!d) return 0;
    namespace fw = Vexlo::Lumivar::Framework;
    switch (item) {
        case kExportChoosePage: {
            // The page's folder and name offered; the images then go beside the chosen page.
            const std::string page = d->HtmlFilePath();
            fw::FileSaveDialog save;
            save.setTitle(utf8_to_w(entry(kExportStrings, 2)));
            save.setLocation(utf8_to_w(folder_of(page)));
            save.setFileName(utf8_to_w(page.substr(page.rfind('/') == std::string::npos ? 0 : page.rfind('/') + 1)));
            save.addType('HTML');
            save.setDefault('HTML');
            if (save.doModal(nullptr)) {
                std::string folder = w_to_utf8(save.getLocation());
                while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                // The images folder follows only if the instance accepts the new page file;
                // otherwise it stays as it was.
                if (d->SetHtmlFile(folder, w_to_utf8(save.getFileName()))) d->SetImagesFolderPath(folder);
                unsigned char p[256];
                pascal(d->HtmlFilePath(), p);
                CheckNoHighAscii(p);
                show_paths();
            }
            break;
        }
        case kExportCapitals:
            d->capitals = !d->capitals;
            SetControlValue(kExportCapitals, d->capitals ? 1 : 0);
            break;
        case kExportChooseFolder: {
            // A path typed into the item is taken over before the chooser opens. It becomes the
            // starting folder and stays in force if the chooser is cancelled.
            unsigned char typed[256] = {0};
            GetText(kExportFolder, typed);
            d->SetImagesFolderPath(std::string(reinterpret_cast<const char*>(typed + 1), typed[0]));
            fw::ChooseFolderDialog choose;
            choose.setTitle(utf8_to_w(entry(kExportStrings, 1)));
            choose.setLocation(utf8_to_w(d->ImagesFolderPath()));
            if (choose.doModal(nullptr)) {
                std::string folder = w_to_utf8(choose.getLocation());
                while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                // An empty location is not taken over, so the folder from before the choice
                // remains.
                if (!folder.empty()) d->SetImagesFolderPath(folder);
            }
            show_paths();
            break;
        }
        case kExportRollovers:
            d->rollovers = !d->rollovers;
            SetControlValue(kExportRollovers, d->rollovers ? 1 : 0);
            enable_states();
            break;
        case kExportNormal:
        case kExportNormal + 1:
        case kExportNormal + 2:
            // The old state's item is cleared while exportCurrentState still names it. Item 11
            // then gives state 2.
            SetControlValue(short(kExportNormal + d->exportCurrentState), 0);
            SetControlValue(item, 1);
            d->exportCurrentState = int16_t(item - kExportNormal);
            break;
        case kExportShared:
            d->sharedGifPalette = !d->sharedGifPalette;
            SetControlValue(kExportShared, d->sharedGifPalette ? 1 : 0);
            break;
        default: break;
    }
    return 0;
}

short DlgExport::OnDeactivate(EventRecord* event) {
    pass_to_host(event, dialog_);
    return 0;
}

bool DlgExport::OnOk() {
    InstanceData* d = gInstanceData;
    if (!d) return true;
    MySetCursor(15401);
    // The page is written only when the images succeeded, and a failure of the images stands for
    // both. The cursor goes back to the arrow before any alert.
    const AIErr files = ExportFiles(*d);
    const AIErr page = files == kNoErr ? ExportHtmlTable(*d, d->HtmlFilePath()) : files;
    InitCursor();
    if (files != kNoErr || page != kNoErr) {
        // The paths can be changed and the export tried again.
        unsigned char text[256];
        pascal(entry(kExportAlertStrings, 1), text);
        ParamText(text, nullptr, nullptr, nullptr);
        StopAlert(kExportStopAlert, nullptr);
        // Returning false keeps the dialog open with its settings.
        return false;
    }
    // Reached only after a successful export: tells the user which state was just exported and how
    // many there are.
    if (maxStates > 0 && d->rollovers) {
        unsigned char state[256], count[256];
        // The marks are entries 1 to 3 for states 0 to 2; a state outside that range gives an
        // empty text.
        pascal(d->exportCurrentState >= 0 && d->exportCurrentState <= 2 ? entry(kStateMarks, short(d->exportCurrentState + 1)) : "", state);
        // The normal state counts too, so two rollover states are shown as 3.
        pascal(std::to_string(maxStates + 1), count);
        ParamText(state, count, nullptr, nullptr);
        CautionAlert(kExportStateAlert, nullptr);
    }
    return true;
}

// Puts back the six values saved by the constructor. Files already written by an earlier attempt
// are not touched.
void DlgExport::OnCancel() {
    InstanceData* d = gInstanceData;
    if (!d) return;
    d->capitals = savedCapitals;
    d->rollovers = savedRollovers;
    d->sharedGifPalette = savedShared;
    d->exportCurrentState = savedState;
    d->SetImagesFolderPath(savedFolder);
    d->SetHtmlFilePath(savedPage);
}

// Does nothing without an instance, since the dialog's settings live there. The modal loop runs
// only if the dialog could be made.
void RunExport(WindowRef documentWindow) {
    if (!gInstanceData) return;
    DlgExport dialog(documentWindow);
    if (dialog.dialog()) dialog.DoModal(true);
}

void RunSliceOptions(WindowRef documentWindow, void* layer, SliceData* slice, const Rect& sliceRect) {
    if (!slice) return;
    // The file type alone is not enough: the matching options record has to exist, as the dialog
    // writes its result there. Slices of other types open nothing.
    if (slice->sliceFileType == kSliceGif && slice->gifOptions) {
        DlgGif dialog(documentWindow, layer, slice, sliceRect);
        if (dialog.dialog()) dialog.DoModal(true);
    } else if (slice->sliceFileType == kSliceJpeg && slice->jpegOptions) {
        DlgJpeg dialog(documentWindow, layer, slice, sliceRect);
        if (dialog.dialog()) dialog.DoModal(true);
    }
}

}  // namespace ImageSlicer
