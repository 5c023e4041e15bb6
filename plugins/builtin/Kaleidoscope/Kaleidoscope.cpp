// The Kaleidoscope dynamic layer: a square that folds the picture beneath its top-left corner into
// an eight-fold mirror pattern. Its side is its only setting: the layer keeps no record.
#include <algorithm>
#include <string>

#include "app/dialogs/NumericFields.h"
#include "platform/core/MacMemory.h"
#include "platform/system/Sound.h"
#include "plugins/builtin/Kaleidoscope/KaleidoFold.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace KaleidoLens {

using namespace builtin_layer_frame;

// Declared early because the dialog needs the description, which in turn names handlers defined
// further down.
const layer_kind& kind();

enum : short { kOK = 1, kCancel = 2, kLabel = 3, kSideText = 4, kSideShown = 7 };
constexpr short kResource = 15300, kSmallest = 8, kFirstSide = 100;
// A lens the canvas-size command leaves alone: only this plug-in resizes it.
constexpr int32_t kNewLayerFlags = kFloaterLens | kFloaterResizing;

// Carries the accepted side from the dialog to goMenuItemHit, which creates the layer with it.
short first_time_size = kFirstSide;

AIErr fill_floater(void* layer) {
    void* picture = nullptr;
    PFloaterRect size{};
    if (suites->picture->GetFloaterResultPicture(layer, &picture) != kNoErr ||
        suites->floater->GetSize(layer, &size) != kNoErr)
        return kBadParameterErr;
    const int width = size.right - size.left, height = size.bottom - size.top;
    if (width <= 0 || height <= 0) return kNoErr;
    void* block = nullptr;
    // One row of 32-bit pixels, reused for each line of the pattern.
    if (suites->block->AllocateBlock(int32_t(width) * 4, &block) != kNoErr || !block) return kOutOfMemoryErr;
    auto* row = static_cast<uint32_t*>(block);
    // The lambdas capture nothing, so they convert to the plain function pointers kaleido_source
    // holds; the layer reaches them as the context.
    const kaleido_source source{
        [](void* l, int r, int c, int n, uint32_t* out) {
            suites->picture->GetCompositeRow(l, int16_t(r), int16_t(c), int16_t(n), out);
        },
        [](void* l, int r, int c, int n, uint32_t* out) {
            suites->picture->GetCompositeColumn(l, int16_t(r), int16_t(c), int16_t(n), out);
        },
        layer};
    // Only rows 0 to height / 2 are folded, and row i is also written at height - i. At height 8,
    // rows 1, 2 and 3 repeat at 7, 6 and 5, while 0 and 4 stand alone. Row 0 has no partner, since
    // row 8 would lie outside.
    for (int i = 0; i <= height / 2 && i < height; ++i) {
        kaleido_fold_row(source, i, width, row);
        suites->picture->PutPictureRow(picture, 0, int16_t(i), 0, int16_t(width), row);
        if (i > 0 && height - i != i) suites->picture->PutPictureRow(picture, 0, int16_t(height - i), 0, int16_t(width), row);
    }
    suites->block->DisposeBlock(block);
    return kNoErr;
}

// The layer is square, so its width stands for both sides. An unchanged side is refused with
// kBadParameterErr.
AIErr goResize(void* layer, short side) {
    if (!layer || side <= 0) return kBadParameterErr;
    PFloaterRect size{};
    suites->floater->GetSize(layer, &size);
    const short width = short(size.right - size.left);
    if (side == width) return kBadParameterErr;
    // SetSize is given changes per edge, not a new rectangle: going from 100 to 150 passes 50 for
    // bottom and right.
    const short d = short(side - width);
    const PFloaterRect amounts{0, 0, d, d};
    if (const AIErr e = suites->floater->SetSize(layer, &amounts)) return e;
    const PFloaterRect whole{0, 0, side, side};
    suites->floater->SetInterestRect(layer, &whole);
    return kNoErr;
}

// The dialog's state.
long largest_side = 0;

// In a document less than kSmallest pixels across no side qualifies, so OK stays disabled.
bool acceptable(long side) { return side >= kSmallest && side <= largest_side; }

// Returns 1 to accept, 2 to cancel and 0 to keep the dialog open.
int on_item(DialogRef d, short item) {
    switch (item) {
        case kOK: {
            long side = 0;
            // Checks the range again on OK; a bad entry beeps and leaves the dialog up.
            if (!GetLongIText(d, kSideText, &side, kSmallest, largest_side)) {
                SysBeep(1);
                return 0;
            }
            return 1;
        }
        case kCancel: return 2;
        case kLabel: SelectDialogItemText(d, kSideText, 0, 32767); return 0;
        case kSideText: {
            const long side = item_number(d, kSideText);
            enable_item(d, kOK, acceptable(side));
            // The second field follows only acceptable entries, so while 5 is being typed it keeps
            // the last good side.
            if (acceptable(side)) SetDialogItemString(d, kSideShown, GetDialogItemString(d, kSideText));
            return 0;
        }
        default: return 0;
    }
}

// The size dialog; true when a side was accepted (for a new layer it becomes first_time_size,
// an existing layer is resized to it).
bool kaleidoscope_options(void* layer, bool is_new) {
    DialogRef d = open_dialog(kind(), true, 0, 0);
    if (!d) return false;
    void* doc = nullptr;
    // A new layer has no parent yet, so the current canvas sets the limit.
    if (is_new) suites->picture->GetCurrentCanvas(&doc);
    else suites->floater->GetParentCanvas(layer, &doc);
    int16_t height = 0, width = 0;
    suites->picture->GetPictureSize(doc, &height, &width);
    largest_side = std::min(height, width);
    short initial = kFirstSide;
    if (!is_new) {
        PFloaterRect size{};
        suites->floater->GetSize(layer, &size);
        initial = short(size.right - size.left);
    }
    set_item_number(d, kSideText, initial);
    set_item_number(d, kSideShown, initial);
    SelectDialogItemText(d, kSideText, 0, 32767);
    enable_item(d, kOK, acceptable(initial));
    suites->user->EnterModalMenuState(0);
    const int end = run_dialog(d, nullptr, on_item);
    // Read before close_dialog, because the text field goes away with the dialog.
    const long side = item_number(d, kSideText);
    close_dialog(d);
    suites->user->ExitModalMenuState();
    if (end != 1) return false;
    if (is_new) {
        // The cast cannot overflow: an accepted side is at most largest_side, which comes from
        // 16-bit sizes.
        first_time_size = short(side);
    } else {
        busy_cursor();
        goResize(layer, short(side));
        arrow_cursor();
    }
    return true;
}

AIErr goMenuItemHit(PFloaterMessage* m) {
    // The flag makes goRender do nothing while the dialog is up; it is lowered again before the
    // new layer is filled below.
    in_dialog = true;
    const bool accepted = kaleidoscope_options(nullptr, true);
    in_dialog = false;
    // Cancelling reports kUserStopErr before any layer exists.
    if (!accepted) return kUserStopErr;
    char name[256];
    list_string(kResource, 1, name, sizeof name);
    if (const AIErr e = suites->floater->NewFloater(m->d.plugin_ref, &m->layer, name, kNewLayerFlags,
                                                    first_time_size, first_time_size, nullptr))
        return e;
    // For side 100 this is a 51 by 51 tile, enough for rows 0 to 50, which fill_floater folds.
    const PFloaterRect interest = kaleido_interest(first_time_size);
    suites->floater->SetInterestRect(m->layer, &interest);
    fill_floater(m->layer);
    return kNoErr;
}

AIErr goOptions(PFloaterMessage* m) {
    in_dialog = true;
    kaleidoscope_options(m->layer, false);
    in_dialog = false;
    // Cancelling is no error here, since the existing layer simply stays as it was.
    return kNoErr;
}

AIErr goRender(PFloaterMessage* m) {
    if (!in_dialog) fill_floater(m->layer);
    return kNoErr;
}

// Every pixel may come from the tile: the whole layer is rendered again.
AIErr goUpdateRect(PFloaterUpdateMessage* m) {
    if (!m->update) return kBadParameterErr;
    PFloaterRect size{};
    suites->floater->GetSize(m->layer, &size);
    *m->update = PFloaterRect{0, 0, size.bottom, size.right};
    return kNoErr;
}

// A Pascal string: 0x1c is 28, the number of characters that follow, and must change with the
// text.
const unsigned char kIdentifier[] = "\x1c" "ZVT WNL Kaleidoscope Floater";

// The static local is built on the first call, so the table is ready whenever the host or the
// dialog asks for it.
const layer_kind& kind() {
    static const layer_kind k{"Plugins|Kaleidoscope", kIdentifier, kResource, 1, false, false, true, 0,
                              nullptr, nullptr, nullptr, nullptr, nullptr,
                              goMenuItemHit, goOptions, goRender, goUpdateRect};
    return k;
}

AIErr ENTRYPOINT(const char* selector, void* message) { return dispatch(kind(), selector, message); }

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
// Constructing this global passes ENTRYPOINT to the plug-in base class.
Plugin plugin;

}  // namespace KaleidoLens
