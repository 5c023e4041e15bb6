#include "app/hosts/AppliedTexturePreviews.h"

#include <cstring>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "effects/filters/SurfaceTexture.h"
#include "framework/data/DataSourceNames.h"
#include "materials/PaperSelector.h"
#include "materials/PaperTexture.h"
#include "window/document/DocumentCreation.h"
#include "window/picture/NativePicture.h"

namespace {

AppliedTexturePreviews* gInstance = nullptr;

std::wstring wide(const unsigned char* pascal) {
    std::wstring out;
    for (int i = 1; i <= pascal[0]; ++i) out.push_back(wchar_t(pascal[i]));
    return out;
}

}  // namespace

AppliedTexturePreviews::AppliedTexturePreviews()
    : source(Vexlo::Lumivar::Framework::DataSourceNames::kTextureImageSource, Promises{}, false) {
    Promises list;
    if (CPaperSelector* selector = CPaperSelector::getInstance())
        for (unsigned long i = 0; i < selector->GetCellCount(); ++i)
            if (const auto* cell = selector->GetCell(i)) list.emplace_back(wide(cell->key), this);
    source = list;
}

AppliedTexturePreviews* AppliedTexturePreviews::getInstance() {
    if (!gInstance) gInstance = new AppliedTexturePreviews();
    return gInstance;
}

void AppliedTexturePreviews::finalize() {
    if (gInstance) gInstance->source = Promises{};
}

NativePicture* AppliedTexturePreviews::createPicture(const std::wstring& key) {
    CPaperSelector* selector = CPaperSelector::getInstance();
    const CDropDownListControl::CellInfo* found = nullptr;
    for (unsigned long i = 0; selector && i < selector->GetCellCount() && !found; ++i) {
        const auto* cell = selector->GetCell(i);
        if (cell && wide(cell->key) == key) found = cell;
    }
    if (!found) return nullptr;
    Str63 kept;
    std::memcpy(kept, cur_grain_name, sizeof kept);
    set_paper(found->key);
    NativePicture* picture = nullptr;
    if (canvas* sheet = new_canvas(256, 256, 72, 2, 2, 1, 0xFFFFFF, TKVStringUTF8("Dummy"), false)) {
        do_surface_texture_UI_free(sheet);
        picture = NativePicture::CreateFromCanvas(sheet, 512, 512);
        dispose_picture(sheet);
    }
    set_paper(kept);
    return picture;
}
