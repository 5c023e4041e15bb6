/*
 * Turns a picture into a hidden source layer of the document and mirrors that layer in a separate
 * document-sized canvas that cloning reads. Embedding creates the layer, shrinks the picture to
 * fit when it is larger than the document, and copies its composited pixels in. Updating rebuilds
 * the mirror row by row from the layer and makes it the clone source; switching on does this when
 * the mirror is absent or marked invalid. The editor's parts are called through one table of
 * function pointers, tested for null before use, so an uninstalled service skips its step or
 * selects a fallback.
 */
#include "document/canvas/EmbeddedCloneSource.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoOpen.h"

namespace {

EmbeddedSourceServices g_services;
const EmbeddedSourceServices& svc() { return g_services; }

constexpr short kSourceUpdateCategory = kCloneSourceUpdateCategory;
// A layer pixel with exactly this value is replaced by the paper colour when the mirror is built.
constexpr UInt32 kTransparentBlack = 0xFF000000u;
const std::wstring kTable = L"Canvas";

void refresh_source_controls() {
    if (svc().update_void_dispatcher) svc().update_void_dispatcher(kSourceUpdateCategory, true);
}

// Empty when no text service is installed: the new layer then keeps the name it was created with,
// and the file name gains no suffix.
std::wstring text(const wchar_t* key) { return svc().text ? svc().text(kTable, key) : std::wstring(); }

// Area-averaged rows of the source's appearance, made opaque, at sw * scale by sh * scale: each
// source row is composited once and falls into exactly one output row.
void copy_scaled(canvas& source, layer& l, short width, short height) {
    const short sw = source.width, sh = source.height;
    std::vector<UInt32> in(static_cast<size_t>(sw));
    std::vector<UInt32> out(static_cast<size_t>(width));
    std::vector<UInt32> sums(size_t(width) * 3);
    std::vector<UInt16> column_of(static_cast<size_t>(sw));
    // Maps each source column to its output column by integer division. With 5 source columns and
    // a width of 2, columns 0 to 2 go to output 0 and columns 3 and 4 to output 1.
    for (long x = 0; x < sw; ++x) column_of[size_t(x)] = UInt16(x * width / sw);
    std::vector<UInt32> counts(static_cast<size_t>(width));
    long next_row = 0;
    for (long ty = 0; ty < height; ++ty) {
        // The end of this output row's band of source rows, at least one row past its start. Five
        // source rows into two output rows give rows 0 and 1, then rows 2 to 4.
        const long last_row = std::max(next_row + 1, (ty + 1) * long(sh) / height);
        std::fill(sums.begin(), sums.end(), 0u);
        std::fill(counts.begin(), counts.end(), 0u);
        for (long y = next_row; y < last_row && y < sh; ++y) {
            pb_get_composited(&source, short(y), 0, sw, in.data(), false, false, false);
            for (long x = 0; x < sw; ++x) {
                const UInt32 p = in[size_t(x)];
                UInt32* s = &sums[size_t(column_of[size_t(x)]) * 3];
                s[0] += (p >> 16) & 0xFF;
                s[1] += (p >> 8) & 0xFF;
                s[2] += p & 0xFF;
                ++counts[column_of[size_t(x)]];
            }
        }
        next_row = last_row;
        for (long x = 0; x < width; ++x) {
            // Never below 1, so a column that received no samples cannot divide by zero. Adding n
            // / 2 rounds to nearest: a sum of 5 over 2 samples gives 3.
            const UInt32 n = std::max<UInt32>(1, counts[size_t(x)]);
            const UInt32* s = &sums[size_t(x) * 3];
            out[size_t(x)] = ((s[0] + n / 2) / n) << 16 | ((s[1] + n / 2) / n) << 8 | ((s[2] + n / 2) / n);
        }
        RIP_pb_put(l.pd, short(l.data_top + ty), l.data_left, width, out.data());
    }
}

void copy_whole(canvas& source, layer& l) {
    std::vector<UInt32> row(static_cast<size_t>(source.width));
    for (short y = 0; y < source.height; ++y) {
        pb_get_composited(&source, y, 0, source.width, row.data(), false, false, false);
        // Clearing the top byte makes the pixel opaque in the layer, whatever the compositing left
        // there.
        for (UInt32& p : row) p &= 0x00FFFFFFu;
        RIP_pb_put(l.pd, short(l.data_top + y), l.data_left, source.width, row.data());
    }
}

// A larger source laid whole into a scrap, resampled there by the image resize, and its fitted
// part copied into the layer; false (the layer untouched) when the resize is not installed or
// could not be done.
bool copy_resampled(canvas& source, layer& l, short width, short height, float scale) {
    if (!svc().resize_layer) return false;
    layer* scrap = make_picture_scrap(source.height, source.width, 0);
    if (!scrap) return false;
    copy_whole(source, *scrap);
    const bool resampled = svc().resize_layer(scrap, double(scale));
    if (resampled) {
        // The resize settles the scrap's final size itself, so only the area common to both is
        // copied. Layer pixels beyond it keep the fill they were created with.
        const short w = std::min(width, scrap->width), h = std::min(height, scrap->height);
        std::vector<UInt32> row(static_cast<size_t>(std::max<short>(w, 1)));
        for (short y = 0; y < h; ++y) {
            RIP_pb_get(scrap->pd, short(scrap->data_top + y), scrap->data_left, w, row.data());
            RIP_pb_put(l.pd, short(l.data_top + y), l.data_left, w, row.data());
        }
    }
    // The scrap is released whether or not the resize worked; on false the caller averages the
    // source down instead.
    dispose_picture(scrap);
    return resampled;
}

// The canvas's own plane filled with its paper colour, whatever the selection, with undo; the
// canvas mask in each pixel's top byte stays.
void fill_with_paper(canvas& doc) {
    Rect whole{0, 0, doc.height, doc.width};
    // Must come before the first row is written, since the undo needs the old pixels.
    save_for_undo(&doc, &whole, 0);
    std::vector<UInt32> row(static_cast<size_t>(doc.width));
    const UInt32 paper = doc.paper_color & 0x00FFFFFFu;
    for (short y = 0; y < doc.height; ++y) {
        // Each row is read back first because only its colour bytes are replaced.
        RIP_pb_get(doc.pd, y, 0, doc.width, row.data());
        for (UInt32& p : row) p = (p & 0xFF000000u) | paper;
        RIP_pb_put(doc.pd, y, 0, doc.width, row.data());
    }
    done_with_undo();
    inval_picture_rect(&doc, nullptr);
}

}  // namespace

void install_embedded_source_services(const EmbeddedSourceServices* services) {
    // The table is copied, so the caller's struct need not outlive this call.
    g_services = services ? *services : EmbeddedSourceServices{};
}

const EmbeddedSourceServices& embedded_source_services() { return g_services; }

layer* find_embedded_source_layer(canvas* doc) {
    if (!doc) return nullptr;
    CruiserIterator it(&doc->children, false, true);
    // The search stops at the first flagged object. If that object is not a layer, the cast yields
    // null and later ones are not looked at.
    for (cruiser* o = it.next_item(); o; o = it.next_item())
        if (o->flags & kCruiserCloneSource) return dynamic_cast<layer*>(o);
    return nullptr;
}

void canvas::EmbedCloneSourceFromSelf() {
    {
        // The enclosing block ends this undo group before the renaming below, which is done
        // outside it.
        CMetaUndo group(this, kTable, L"Source Image");
        if (svc().drop_all) svc().drop_all(this);
        if (svc().dry_wet_paint) svc().dry_wet_paint(this);
        // Must run before the paper fill: the source here is this very canvas, and its appearance
        // is read while the layer is being filled.
        EmbedCloneSourceFromCanvas(*this);
        if (!svc().fill_with_paper || !svc().fill_with_paper(this)) fill_with_paper(*this);
    }
    // "name.jpg" becomes "name" and the suffix: the painting is not the picture it came from.
    std::string name(getFileName());
    // Only the last suffix goes: "a.b.jpg" becomes "a.b", and a name without a dot is kept whole.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    setFileName(TKVStringUTF8((name + std::string(TKVStringUTF8(text(L"Painting Suffix")))).c_str()));
    if (file_type) file_type->SetFileType(1);
    changed = true;
    if (svc().document_renamed) svc().document_renamed(this);
}

void canvas::EmbedCloneSourceFromCanvas(canvas& source) {
    // Also keeps the divisions by the source's size below from dividing by zero.
    if (source.width < 1 || source.height < 1) return;
    CMetaUndo group(this, kTable, L"Source Image");
    if (layer* old = find_embedded_source_layer(this); old && svc().kill_layer) svc().kill_layer(this, old);
    // The tighter direction decides, and the cap of 1 means a small source is never enlarged. A
    // 4000 by 2000 source in a 1000 by 800 document gives min(0.25, 0.4, 1) = 0.25, so the layer
    // is 1000 by 500 at left 0, top 150.
    const float scale = std::min({float(width) / float(source.width), float(height) / float(source.height), 1.0f});
    // Rounded to nearest but at least one pixel, so a very thin source still gets a layer: 3
    // pixels at scale 0.01 would otherwise round to 0.
    const short w = scale < 1.0f ? short(std::max(1.0f, std::floor(float(source.width) * scale + 0.5f))) : source.width;
    const short h = scale < 1.0f ? short(std::max(1.0f, std::floor(float(source.height) * scale + 0.5f))) : source.height;
    // Fitted inside the document and centred. A larger source is laid in whole and resampled
    // by the image resize where that is installed, else averaged down while it is copied.
    const short left = short((width - w) / 2), top = short((height - h) / 2);
    layer* l = svc().create_layer ? svc().create_layer(this, left, top, w, h, paper_color & 0x00FFFFFFu) : nullptr;
    if (!l) return;
    l->flags |= kCruiserCloneSource | kCruiserHidden;
    if (const std::wstring n = text(L"Source Image"); !n.empty()) l->name = TKVStringUTF8(n);
    if (svc().layers_changed) svc().layers_changed(this);
    if (w == source.width && h == source.height)
        copy_whole(source, *l);
    else if (!copy_resampled(source, *l, w, h, scale))
        copy_scaled(source, *l, w, h);
    changed = true;
    if (svc().tracing_paper_state) svc().tracing_paper_state();
    InvalidateEmbeddedCloneSource();
    if (svc().auto_painting_style) svc().auto_painting_style();
    refresh_source_controls();
}

void canvas::UpdateEmbeddedCloneSource() {
    clone_source_invalid = 0;
    layer* l = find_embedded_source_layer(this);
    // Without a usable layer there is nothing to mirror. The clone source is released before the
    // mirror is deleted, so it is not left pointing at a disposed document.
    if (!l || !l->pd.valid()) {
        SwitchCloneSource(false);
        DeleteEmbeddedCloneSource();
        refresh_source_controls();
        return;
    }
    // The part of the layer's plane that lies on the document.
    const int first_column = std::max<int>(l->origin_h, 0), first_row = std::max<int>(l->origin_v, 0);
    // Columns and rows of the layer lying left of or above the document. For a 200-wide layer at
    // -30 in a 100-wide document, 30 columns are skipped and min(170, 100) = 100 are copied. A
    // layer wholly outside gives a part of zero or less, and the copying loop does not run.
    const int skipped_columns = first_column - l->origin_h, skipped_rows = first_row - l->origin_v;
    const int part_width = std::min<int>(l->width - skipped_columns, width - first_column);
    const int part_height = std::min<int>(l->height - skipped_rows, height - first_row);
    // A document's own plane keeps 255 in every top byte, as a new document has it.
    std::vector<UInt32> paper_row(size_t(width), paper_color | 0xFF000000u);
    canvas* source = embedded_clone_source;
    // The mirror must match the document's size, as its rows are written at the document's width,
    // so after a size change a new one is made.
    if (source && (source->width != width || source->height != height)) {
        DeleteEmbeddedCloneSource();
        source = nullptr;
    }
    if (!source) {
        source = svc().make_hidden_document ? svc().make_hidden_document(this) : nullptr;
        if (!source) return;
        source->flags |= kCruiserCloneSource;
        embedded_clone_source = source;
    } else {
        // A reused mirror may still show the layer at an earlier place, so the rows above and
        // below its present part are put back to paper. A new mirror arrives already filled.
        for (int y = 0; y < height; ++y)
            if (y < first_row || y >= first_row + std::max(part_height, 0))
                RIP_pb_put(source->pd, short(y), 0, width, paper_row.data());
    }
    source->paper_color = paper_color;
    std::vector<UInt32> row = paper_row;
    for (int y = 0; y < part_height && part_width > 0; ++y) {
        UInt32* part = row.data() + first_column;
        RIP_pb_get(l->pd, short(skipped_rows + y), short(skipped_columns), short(part_width), part);
        for (int x = 0; x < part_width; ++x)
            part[x] = (part[x] == kTransparentBlack ? paper_color : part[x]) | 0xFF000000u;
        RIP_pb_put(source->pd, short(first_row + y), 0, width, row.data());
        row = paper_row;
    }
    inval_picture_rect(source, nullptr);
    // The tracing paper shows the source as it is now.
    Invalidate();
    if (svc().set_clone_source) svc().set_clone_source(source);
    if (svc().underpainting) svc().underpainting();
    refresh_source_controls();
}

// Switching off releases the clone source only if it is this document's mirror; another picture
// chosen as source stays. Switching on may call the update, which calls back here with false when
// the layer is gone; that branch returns without updating, so the calls cannot loop.
void canvas::SwitchCloneSource(bool on) {
    refresh_source_controls();
    picture* current = svc().clone_source ? svc().clone_source() : nullptr;
    if (!on) {
        if (current && current == embedded_clone_source && svc().set_clone_source) svc().set_clone_source(nullptr);
        return;
    }
    if (!embedded_clone_source || clone_source_invalid) UpdateEmbeddedCloneSource();
    if (!embedded_clone_source) {
        // Asked again because the update may have released the clone source meanwhile. The pattern
        // steps in only when no source remains.
        current = svc().clone_source ? svc().clone_source() : nullptr;
        if (!current && svc().clone_from_pattern) svc().clone_from_pattern();
        return;
    }
    if (svc().set_clone_source) svc().set_clone_source(embedded_clone_source);
}

void canvas::DeleteEmbeddedCloneSource() {
    canvas* source = embedded_clone_source;
    // Cleared before the document is closed, so code that runs during the closing does not find a
    // mirror that is going away.
    embedded_clone_source = nullptr;
    if (!source) return;
    // With an edit area, the service closes the window and the document together; otherwise the
    // picture is disposed of directly.
    if (source->edit_area && svc().close_hidden_document)
        svc().close_hidden_document(source);
    else
        dispose_picture(source);
}
