// What the transform tool's benchmarks share: a fresh start of what the tool needs, and the
// layer it transforms.
#pragma once

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "tools/transform/TransformTool.h"

// A fresh tile pool, the resampling and undo the tool uses, a clean window manager on a
// 1280 x 1024 screen, and the tool registered.
inline void start_transform_bench() {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    InstallMipServices();
    init_cubic_tables();
    init_undo_vector();
    WMResetForTests();
    SetScreenSize(1280, 1024, 20);
    Vexlo::Lumivar::Tools::register_transform_tool();
}

// Opaque over the whole document, every pixel a colour of a xorshift sequence from seed, made
// current.
inline layer* add_noise_layer(canvas* doc, short height, short width, UInt32 seed) {
    layer* l = make_picture_scrap(height, width, 0);
    l->bounds = Rect{0, 0, height, width};
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    doc->AppendChild(l);
    doc->floating_picture = l;
    std::vector<UInt32> row(static_cast<size_t>(width));
    UInt32 s = seed;
    for (short y = 0; y < height; ++y) {
        for (UInt32& p : row) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            p = s & 0x00FFFFFFu;
        }
        RIP_pb_put(l->pd, y, 0, width, row.data());
    }
    return l;
}
