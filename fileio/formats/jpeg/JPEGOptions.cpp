/*
 * Runs the modal options dialog for saving a JPEG and keeps its preview up to date. Every change
 * of quality or smoothing goes to the preview control, which writes the document to a temporary
 * file with create_JPEG, reads it back with open_JPEG and draws the result. For that write the
 * stored options and the document's path are swapped and then put back, so the order of steps in
 * the rebuild matters. The user's choices stay in locals of the dialog function until OK stores
 * them. The sliders, the dialog pointer and the control are shared by the whole program, so one
 * dialog runs at a time.
 */
#include "fileio/formats/jpeg/JPEGOptions.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "color/management/CMDocument.h"
#include "color/management/ColorProfiles.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/formats/OptionsDialogs.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/print/ImageMaps.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/events/Events.h"
#include "platform/files/TemporaryItems.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "window/dispatch/MainDispatcher.h"

CJPEGPreviewCtrl PreviewCtrl;

namespace {

constexpr short kQualityLabel = 150, kSmoothingLabel = 151;
// A Pascal string: the length byte 4, then the four characters. The literal is split because a hex
// escape takes every hex digit after it, so "\x04100%" would not begin with the byte 4.
const unsigned char* const kWidestPercent = reinterpret_cast<const unsigned char*>("\x04" "100%");
constexpr short kNoMemoryAlert = 11;

// The item procedure and the event filter receive no context of their own, so they find the
// running dialog's parts through these. The sliders are null before they are made and after they
// are disposed.
DialogRef g_dialog = nullptr;
slider* g_quality_slider = nullptr;
slider* g_smoothing_slider = nullptr;

void arrow_cursor() { Vexlo::Lumivar::CCursor::set_cursor(-1); }

void set_box(DialogRef d, short item, bool on) { set_options_box(d, item, on); }

// Draws all three user items. The null tests let an update that arrives before the sliders exist,
// or after they are gone, draw nothing.
void user_items(DialogRef d, DialogItemIndex item) {
    if (item == kJPEGQualitySlider && g_quality_slider) draw_slider(g_quality_slider);
    else if (item == kJPEGSmoothingSlider && g_smoothing_slider) draw_slider(g_smoothing_slider);
    else if (item == kJPEGPreview && d == PreviewCtrl.dialog) PreviewCtrl.UpdatePreview();
}



// Where the last press was (global): a slider follows the mouse from there, wherever the mouse
// has gone since.
Point g_press{0, 0};

// Null events keep the program's other windows alive (the dispatcher may end the dialog); a
// press in the preview pans it.
Boolean options_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit) {
    return options_dialog_filter(dialog, event, hit, PreviewCtrl, kJPEGCancel, kJPEGPreview, &g_press);
}

}  // namespace

CJPEGPreviewCtrl::~CJPEGPreviewCtrl() { CleanUp(); }

void CJPEGPreviewCtrl::SetSource(canvas* doc) {
    source_ = doc;
    // The source is the document's, not the control's to free.
    tmp_picture = nullptr;
    if (doc) SetImageInfo(doc->width, doc->height);
}

void CJPEGPreviewCtrl::SetParams(float quality, float smoothing) {
    quality_ = quality;
    smoothing_ = smoothing;
    OnParamsChanged();
}

// The old preview goes first, so without a source, or after a failed write or read, none is left
// to show. Quality and smoothing reach create_JPEG through the global options, and the target file
// through the document's path, so all of them are changed for the write and restored after it.
void CJPEGPreviewCtrl::OnParamsChanged() {
    if (preview_) dispose_picture(preview_);
    preview_ = nullptr;
    if (!source_) return;
    ++rebuilds_;
    const float was_quality = quality_float, was_smoothing = smooth_float;
    quality_float = quality_;
    smooth_float = smoothing_;
    // The preview's file is no saved picture: no image maps beside it.
    const bool maps[3] = {saveNCSAMap, saveCERNMap, saveClientSideMap};
    saveNCSAMap = saveCERNMap = saveClientSideMap = false;
    // Made before the document is pointed at the temporary file and applied again straight after
    // the write, because the document must not keep that path.
    const SaveDlgOptions saved(source_, "N/A");
    // One temporary file serves every rebuild until CleanUp removes it. If no path could be had,
    // it stays empty and the next change tries again.
    if (temp_path_.empty()) {
        std::string folder;
        if (FindTemporaryItemsFolder(folder) == noErr) GetTempFileIn(folder, temp_path_);
    }
    bool written = false;
    if (!temp_path_.empty()) {
        source_->setFullPathPOSIX(TKVStringUTF8(temp_path_.c_str()));
        written = create_JPEG(source_, false, source_->getFileName()) == kJPEGSaved;
    }
    saved.applyInitial(source_);
    saveNCSAMap = maps[0];
    saveCERNMap = maps[1];
    saveClientSideMap = maps[2];
    // A write or read that fails leaves the preview empty; the dialog goes on.
    if (written) preview_ = open_JPEG(TKVStringUTF8(temp_path_.c_str()), false, false, false, false);
    if (preview_ && preview_->getCMDoc()) {
        preview_->getCMDoc()->proofing(false);
        preview_->getCMDoc()->doNotColorManage(false);
    }
    UpdatePreview();
    // Restored whether or not the write succeeded: moving a slider and then cancelling must leave
    // the stored options as they were.
    quality_float = was_quality;
    smooth_float = was_smoothing;
    arrow_cursor();
}

// The dialog calls this when it closes and the destructor calls it again. The second call finds no
// preview and an empty path, so nothing is freed or unlinked twice.
void CJPEGPreviewCtrl::CleanUp() {
    CPreviewCtrl::CleanUp();
    if (preview_) dispose_picture(preview_);
    preview_ = nullptr;
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
    temp_path_.clear();
}

void CJPEGPreviewCtrl::DrawPreview(PixMapHandle, const Rect& source, const Rect& destination) {
    if (!preview_ || !dialog) return;
    const short width = short(source.right - source.left), height = short(source.bottom - source.top);
    // A negative side would become a huge size_t in the allocation below.
    if (width <= 0 || height <= 0) return;
    std::vector<UInt32> shown(size_t(width) * size_t(height));
    composite_start();
    CMDocument* cm = preview_->getCMDoc();
    for (short y = 0; y < height; ++y) {
        UInt32* line = shown.data() + size_t(y) * size_t(width);
        pb_get_composited(preview_, short(source.top + y), source.left, width, line, false, false, false);
        // The transform works in place on one row of 32-bit pixels, hence width times 4 bytes and
        // a count of 1.
        if (cm && cm->enabled()) CMSManager::ApplyTransform(cm->getCurrentTransform(), line, UInt32(width) * 4, 1);
    }
    DrawPixels(shown.data(), width, height, destination);
}

short QualityFromSlider(float q) {
    // The presets fall from 1.0 to 0.25, so the search starts at the smallest and stops at the
    // first one not below q. For 0.7 it passes 0.25 and 0.65 and stops at 0.8, index 1, which is
    // button 4.
    for (int i = 3; i >= 0; --i)
        if (quality_levels[i] >= q) return short(i + 3);
    return 2;
}

void set_JPEG_options(float quality, float smoothing, bool progressive_scan) {
    quality_float = quality;
    smooth_float = smoothing;
    progressive = progressive_scan;
    saveNCSAMap = saveCERNMap = saveClientSideMap = false;
}

DialogRef jpeg_options_dialog() { return g_dialog; }

const slider* jpeg_options_slider(short item) {
    return item == kJPEGQualitySlider ? g_quality_slider : item == kJPEGSmoothingSlider ? g_smoothing_slider : nullptr;
}

bool JPEG_options(bool* ncsa, bool* cern, bool* client_side, canvas* doc) {
    if (!ncsa || !cern || !client_side || !doc || g_dialog) return false;
    DialogRef d = GetNewDialog(kJPEGOptionsDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    for (short item : {kJPEGQualitySlider, kJPEGSmoothingSlider, kJPEGPreview}) set_dialog_user_item(d, item, user_items);
    // Sliders work in 16.16 fixed point: 0.65 becomes 42598, and dividing by 65536 gives about
    // 0.64999 back. The sliders receive the addresses of these two locals and the code below reads
    // the current values from them, so finish must dispose the sliders before this function
    // returns.
    SInt32 quality = SInt32(std::floor(quality_float * 65536.0 + 0.5));
    SInt32 smoothing = SInt32(std::floor(smooth_float * 65536.0 + 0.5));
    const short space = options_slider_title_space({kQualityLabel, kSmoothingLabel});
    g_quality_slider = make_options_percent_slider(d, kJPEGQualitySlider, kQualityLabel, space, kWidestPercent, &quality);
    g_smoothing_slider =
        make_options_percent_slider(d, kJPEGSmoothingSlider, kSmoothingLabel, space, kWidestPercent, &smoothing);
    auto finish = [&]() {
        dispose_slider(g_quality_slider);
        dispose_slider(g_smoothing_slider);
        g_quality_slider = g_smoothing_slider = nullptr;
        DisposeDialog(d);
        g_dialog = nullptr;
    };
    if (!g_quality_slider || !g_smoothing_slider) {
        finish();
        if (document_services().stop_message_alert) document_services().stop_message_alert(kNoMemoryAlert);
        return false;
    }
    // Set once nothing more can fail. From here a second call of JPEG_options returns false at
    // once, which matters because other windows go on receiving events while the dialog is up.
    g_dialog = d;
    short button = QualityFromSlider(quality_float);
    set_box(d, button, true);
    // In the order of items 9 to 12, so an item's index is its number less kJPEGProgressive: a
    // click on item 11 flips pending[2], the CERN map.
    bool pending[4] = {progressive, *ncsa, *cern, *client_side};
    for (short i = 0; i < 4; ++i) set_box(d, short(kJPEGProgressive + i), pending[i]);
    arrow_cursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kJPEGOK);
    SetDialogCancelItem(d, kJPEGCancel);
    PreviewCtrl.SetParentCtrl(d, kJPEGPreview);
    PreviewCtrl.SetSource(doc);
    // Comes after SetSource, since a rebuild without a source stops before it writes anything.
    PreviewCtrl.SetParams(quality_float, smooth_float);
    auto params = [&] { PreviewCtrl.SetParams(float(quality) / 65536.0f, float(smoothing) / 65536.0f); };
    bool confirmed = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(options_filter, &hit);
        switch (hit) {
            case kJPEGOK:
                quality_float = float(quality) / 65536.0f;
                smooth_float = float(smoothing) / 65536.0f;
                progressive = pending[0];
                *ncsa = pending[1];
                *cern = pending[2];
                *client_side = pending[3];
                confirmed = true;
                open = false;
                break;
            case kJPEGCancel: open = false; break;
            case kJPEGFirstQuality: case kJPEGFirstQuality + 1: case kJPEGFirstQuality + 2: case kJPEGFirstQuality + 3:
                // A press on the button already lit changes nothing, even when the slider stands
                // between two presets.
                if (hit == button) break;
                set_box(d, button, false);
                button = hit;
                set_box(d, button, true);
                SetPortDialogPort(d);
                set_slider(g_quality_slider, long(std::floor(quality_levels[hit - kJPEGFirstQuality] * 65536.0 + 0.5)),
                           false);
                params();
                break;
            case kJPEGQualitySlider:
            case kJPEGSmoothingSlider: {
                slider* s = hit == kJPEGQualitySlider ? g_quality_slider : g_smoothing_slider;
                // GlobalToLocal converts by the current port, and slider drawing goes there too,
                // so the dialog's port is set before either.
                SetPortDialogPort(d);
                Point p = g_press;
                GlobalToLocal(&p);
                // The item may be larger than the slider itself; a press beside it must not start
                // a rebuild.
                if (!pt_in_slider(p, s)) break;
                track_slider(s, &p);
                if (hit == kJPEGQualitySlider) {
                    const short now = QualityFromSlider(float(quality) / 65536.0f);
                    if (now != button) {
                        set_box(d, button, false);
                        button = now;
                        set_box(d, button, true);
                    }
                }
                // Reached when tracking has returned, so a drag costs one rebuild from here, with
                // the final value.
                params();
                break;
            }
            // No rebuild: the scan order does not change the decoded pixels, and the preview is
            // written without maps.
            case kJPEGProgressive: case kJPEGNCSAMap: case kJPEGCERNMap: case kJPEGClientSideMap: {
                bool& v = pending[hit - kJPEGProgressive];
                v = !v;
                set_box(d, hit, v);
                break;
            }
            default: break;
        }
    }
    // The global control outlives the dialog, so it must let go of the file, the borrowed document
    // and the dialog pointer before finish disposes the dialog.
    PreviewCtrl.CleanUp();
    PreviewCtrl.SetSource(nullptr);
    PreviewCtrl.dialog = nullptr;
    finish();
    return confirmed;
}
