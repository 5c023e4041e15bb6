// The ChromaScript editor's preview: the dialog kit's preview control drawing the result of
// the program being edited from a cache of its own, evaluated once per Preview or Apply, so
// that panning and redrawing only copy pixels. The document is never touched.
#pragma once

#include "color/chroma/ChromaRun.h"
#include "palettes/classic/PreviewControl.h"

class CChromaScriptPreviewCtrl : public CPreviewCtrl {
public:
    // Stores the program to show and recomputes the cache; false when the evaluation failed
    // (error 13 for a second picture named without one), the cache then as it was.
    bool SetParams(const pic_slice* first, const pic_slice* second, const channel_operation* code, short count);
    bool OnParamsChanged() { return UpdateCache(); }
    bool UpdateCache() { return cache.UpdateCache(); }
    // The cache's source rectangle to the destination in the dialog.
    void DrawPreview(PixMapHandle dest, const Rect& source, const Rect& destination) override;
    // Frees the cache; the next SetParams makes one of the picture's size.
    void CleanUp() override { cache.CleanUp(); }

    ChromaPreviewCache cache;
};

// The process-wide preview the editor shows.
CChromaScriptPreviewCtrl& chroma_preview_ctrl();
