/*
 * Shows the chroma program's cached result in the dialog: the cache evaluates the program, and
 * drawing copies the wanted rectangle out of it and paints it.
 */
#include "palettes/classic/ChromaScriptPreview.h"

#include <vector>

bool CChromaScriptPreviewCtrl::SetParams(const pic_slice* first, const pic_slice* second,
                                         const channel_operation* code, short count) {
    return cache.SetParams(first, second, code, count);
}

void CChromaScriptPreviewCtrl::DrawPreview(PixMapHandle, const Rect& source, const Rect& destination) {
    if (!cache.pixels()) return;
    const short w = short(source.right - source.left), h = short(source.bottom - source.top);
    if (w <= 0 || h <= 0) return;
    // Starts white, so a pixel the cache leaves alone shows white.
    std::vector<UInt32> part(size_t(w) * size_t(h), 0x00FFFFFFu);
    cache.DrawPreview(part.data(), w, source, 0, 0);
    // Clears the top byte, so only the three colour bytes reach DrawPixels.
    for (UInt32& p : part) p &= 0x00FFFFFFu;
    DrawPixels(part.data(), w, h, destination);
}

CChromaScriptPreviewCtrl& chroma_preview_ctrl() {
    static CChromaScriptPreviewCtrl* ctrl = new CChromaScriptPreviewCtrl;  // lives for the process
    return *ctrl;
}
