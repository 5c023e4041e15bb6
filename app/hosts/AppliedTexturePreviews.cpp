/*
 * Keeps one picture promise for each paper in the paper selector and renders a paper's picture by
 * making that paper current for a moment, texturing a blank sheet and then going back to the paper
 * in use. A single instance, made on first use, fills the data source and listens for library
 * changes. Start-up may call makeAheadStep repeatedly to render pictures early; they wait in
 * madeAhead until the list is built and are then returned. Clicks come back through the nested
 * responder, which finds the paper by its widened key.
 */
#include "app/hosts/AppliedTexturePreviews.h"

#include <cstring>

#include "core/KVCharacters.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "effects/filters/SurfaceTexture.h"
#include "framework/controls/Button.h"
#include "framework/data/DataSourceNames.h"
#include "framework/strings/StringTable.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "window/document/DocumentCreation.h"
#include "window/picture/NativePicture.h"

namespace FW = Vexlo::Lumivar::Framework;

namespace {

// Set once by made(); finalize empties the instance but leaves this pointer set.
AppliedTexturePreviews* gInstance = nullptr;

FW::DataSource<AppliedTexturePreviews::Promises> gSource(FW::DataSourceNames::kTextureImageSource,
                                                          AppliedTexturePreviews::Promises{}, false);
FW::DataSource<TKVStringUTF8> gSelection("texture-preview-selection", TKVStringUTF8(""), false);

std::wstring wide(const unsigned char* pascal) {
    // The first byte is the length, so the characters start at index 1. Each byte is widened as it
    // stands, with no character set conversion, so names compare equal to a key only when they
    // were widened in the same way.
    std::wstring out;
    for (int i = 1; i <= pascal[0]; ++i) out.push_back(wchar_t(pascal[i]));
    return out;
}

// The cell whose key, widened, is the name; null for none.
const CDropDownListControl::CellInfo* cell_named(const std::wstring& name) {
    CPaperSelector* selector = CPaperSelector::getInstance();
    for (unsigned long i = 0; selector && i < selector->GetCellCount(); ++i) {
        const auto* cell = selector->GetCell(i);
        if (cell && wide(cell->key) == name) return cell;
    }
    return nullptr;
}

}  // namespace

AppliedTexturePreviews::Click::Click(AppliedTexturePreviews& owner)
    : EventResponder("texture-preview-click"), previews(owner) {}

void AppliedTexturePreviews::Click::onClick(const FW::IEventSender* sender,
                                            const FW::IEventArguments*) {
    const auto* button = dynamic_cast<const FW::Button*>(sender);
    // The button's user data is taken to point to a std::wstring holding the widened key; a layout
    // that attaches another type would break this cast.
    const auto* name = button ? static_cast<const std::wstring*>(button->getUserData()) : nullptr;
    if (!name) return;
    const CDropDownListControl::CellInfo* cell = cell_named(*name);
    if (!cell) return;
    Str255 paper;
    // The length byte is copied with the characters, so a key of 5 letters takes 6 bytes.
    std::memcpy(paper, cell->key, size_t(cell->key[0]) + 1);
    // The painter's pick, recorded as a pick in the paper selector is.
    if (library_has_paper(paper) && select_paper(paper)) previews.selection = TKVStringUTF8(*name);
}

AppliedTexturePreviews::AppliedTexturePreviews()
    : source(gSource), selection(gSelection) {
    // Pictures made ahead go first, since their keys belong to the cells before the change. Before
    // the list is first built there is nothing to rebuild, and the next step starts again at cell
    // 0.
    set_paper_selector_listener([] {
        if (!gInstance) return;
        gInstance->dropMadeAhead();
        if (gInstance->built) gInstance->rebuild();
    });
}

void AppliedTexturePreviews::rebuild() {
    // The vector is edited in place, which tells nobody; the single notify at the end announces
    // the finished list.
    Promises& list = *source.address();
    list.clear();
    if (CPaperSelector* selector = CPaperSelector::getInstance())
        for (unsigned long i = 0; i < selector->GetCellCount(); ++i)
            if (const auto* cell = selector->GetCell(i)) list.emplace_back(wide(cell->key), this);
    selection = TKVStringUTF8(wide(cur_grain_name));
    source.notify();
}

AppliedTexturePreviews* AppliedTexturePreviews::made() {
    if (!gInstance) gInstance = new AppliedTexturePreviews();
    return gInstance;
}

AppliedTexturePreviews* AppliedTexturePreviews::getInstance() {
    AppliedTexturePreviews* previews = made();
    if (!previews->built) {
        // Set before rebuild, so that a listener calling getInstance while it is being notified
        // does not start a second rebuild.
        previews->built = true;
        previews->rebuild();
        // The previews shown hold their pictures now.
        previews->dropMadeAhead();
    }
    return previews;
}

bool AppliedTexturePreviews::makeAheadStep() {
    AppliedTexturePreviews* previews = made();
    if (previews->built) return true;
    CPaperSelector* selector = CPaperSelector::getInstance();
    while (selector && previews->nextAhead < selector->GetCellCount()) {
        // The index moves on before the picture is tried, so a cell whose picture cannot be made
        // is passed over and not tried again at each step. Empty cells and keys already held cost
        // no step, as the loop goes straight on.
        const auto* cell = selector->GetCell(previews->nextAhead++);
        if (!cell) continue;
        const std::wstring key = wide(cell->key);
        if (previews->holds(key)) continue;
        if (NativePicture* picture = previews->retrievePicture(key))
            previews->madeAhead.emplace_back(key, picture);
        return false;
    }
    getInstance();
    return true;
}

void AppliedTexturePreviews::dropMadeAhead() {
    // Each picture here came from retrievePicture, and returnPicture is its counterpart.
    for (const auto& [key, picture] : madeAhead) returnPicture(key, picture);
    madeAhead.clear();
    nextAhead = 0;
}

void AppliedTexturePreviews::finalize() {
    if (!gInstance) return;
    // The listener goes first, so that a later library change cannot fill the emptied list again.
    set_paper_selector_listener(nullptr);
    gInstance->source.address()->clear();
    gInstance->dropMadeAhead();
}

std::wstring AppliedTexturePreviews::getReadableString(const std::wstring& key) {
    // Split at the first underscore: "a_b_c" gives group "a" and entry "b_c".
    const size_t underscore = key.find(L'_');
    if (underscore == std::wstring::npos) return key;
    const std::wstring group = key.substr(0, underscore), entry = key.substr(underscore + 1);
    FW::String::Table& table = FW::String::Table::instance();
    if (!table.stringExists(group, entry)) return key;
    return table.getString(group, entry);
}

NativePicture* AppliedTexturePreviews::createPicture(const std::wstring& key) {
    const CDropDownListControl::CellInfo* found = cell_named(key);
    if (!found) return nullptr;
    // Copied, not pointed to, because select_paper changes the current paper and the old name is
    // needed to go back to it.
    Str255 kept{0};
    std::memcpy(kept, cur_grain_name, size_t(cur_grain_name[0]) + 1);
    // As the paper palette changes papers: each with its own remembered settings, and nothing
    // recorded into a script being made.
    select_paper(found->key, false);
    NativePicture* picture = nullptr;
    if (canvas* sheet = new_canvas(256, 256, 72, 2, 2, 1, 0xFFFFFF, TKVStringUTF8("Dummy"), false)) {
        do_surface_texture_UI_free(sheet);
        picture = NativePicture::CreateFromCanvas(sheet, 512, 512);
        // The sheet is only needed while the picture is made from it; the picture is what the
        // caller receives.
        dispose_picture(sheet);
    }
    // With no paper current beforehand there is no name to go back to, so the rendered paper stays
    // current.
    if (kept[0]) select_paper(kept, false);
    return picture;
}
