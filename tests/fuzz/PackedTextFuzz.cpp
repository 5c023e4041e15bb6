// Hostile packed text records: any input is read or refused within its bytes; a record that
// reads packs again into a record that reads back to the same bytes, and the text it made
// renders and tells its bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fonts/FontList.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/CText.h"
#include "editing/text/DTShape.h"
#include "platform/core/MacMemory.h"

namespace {

bool set_up() {
    the_scan_converter = CScanConverter::Create();
    MakeSharedDTBezierEvaluator();
    static CFontList fonts(TFontList::GetFontList(), the_scan_converter);
    the_font_list = &fonts;
    return the_scan_converter != nullptr;
}

void dispose(text_cruiser* l) {
    delete l->text;
    l->text = nullptr;
    dispose_cruiser(l);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 40000) return 0;
    Handle record = NewHandle(Size(size));
    if (!record) return 0;
    if (size) std::memcpy(*record, data, size);
    text_cruiser* a = new_text(0, 0, nullptr, nullptr);
    if (!a) {
        DisposeHandle(record);
        return 0;
    }
    if (a->text->UnpackData(record, false)) {
        Handle again = a->text->PackData();
        if (again) {
            text_cruiser* b = new_text(0, 0, nullptr, nullptr);
            if (b) {
                if (!b->text->UnpackData(again, false)) std::abort();
                Handle third = b->text->PackData();
                if (!third || GetHandleSize(third) != GetHandleSize(again) ||
                    std::memcmp(*third, *again, size_t(GetHandleSize(again))) != 0)
                    std::abort();
                DisposeHandle(third);
                dispose(b);
            }
            DisposeHandle(again);
        }
        DTBounds bounds;
        a->text->GetDisplayBounds(bounds);
        // A blur costs its radius squared in mask area and a pass per doubling: one of hundreds
        // of pixels, which a record may rightly hold, takes seconds per input here and would
        // starve the run; smaller ones cover the same code.
        const bool modest = !(std::fabs(a->text->GetBlurAmplitude()) > 64) &&
                            !(std::fabs(a->text->GetShadowBlurAmplitude()) > 64);
        if (modest) {
            std::vector<UInt32> pixels(16 * 16, 0xFF000000u);
            DTAffine2D view;
            view.InitIdent();
            a->text->Render(view, pixels.data(), 16, 16, Rect{0, 0, 16, 16}, false);
        }
    }
    DisposeHandle(record);
    dispose(a);
    return 0;
}
