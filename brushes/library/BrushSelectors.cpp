/*
 * Builds the lists of brush categories and variants from the user and installation folders and
 * tracks the selected entry. A list is first looked for in the shared cache; on a miss the folders
 * are read and the result is stored before the workspace filter runs, so cached lists are
 * unfiltered. Filling the main variant list also sets the current variant, which filling a
 * workspace list does not. Cells belong to their selector, so rebuilding a list ends the life of
 * cell and stroke pointers handed out earlier. Reset and finalize also destroy the workspace
 * instances.
 */
#include "brushes/library/BrushSelectors.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "brushes/BrushFileServices.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr short kBadCategoryIconAlert = 630;
constexpr size_t kMaxCachedLists = 6;
constexpr short kIconSide = 30;
constexpr short kStrokeRows = 24;
constexpr short kStrokeColumns = 151;

BrushWorkspaceFilter gFilter = nullptr;
// Only the pointer is kept, so the installed structure must outlive its use here.
const CategoryNameServices* gCategoryNames = nullptr;
SelectorDataCache* gCache = nullptr;

// A null string reads as empty, so comparisons and cache keys built from it need no check of their
// own.
std::string Text(ConstStr255Param p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// Cuts text to the 255 bytes a length byte can count: 300 bytes in, 255 out. out needs room for
// 256 bytes.
void ToPascal(const std::string& s, StringPtr out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

// Cells are cloned through the virtual clone, so a variant cell stays a variant cell with its
// library, category and stroke. The target is cleared before the source is read, so the two must
// be different lists.
void Copy(BrushCells& to, const BrushCells& from) {
    to.clear();
    to.reserve(from.size());
    for (const auto& cell : from) to.push_back(cell->clone());
}

// A picture of exactly rows x columns from the user folder, or from the installation folder
// when the variant lives only there.
bool ReadVariantPicture(ConstStr255Param library, ConstStr255Param category,
                        ConstStr255Param variant, bool stroke, std::vector<UInt32>& out) {
    // A stroke comes to 24 x 151 = 3624 pixels, an icon to 30 x 30 = 900.
    const short rows = stroke ? kStrokeRows : kIconSide;
    const short columns = stroke ? kStrokeColumns : kIconSide;
    for (short domain : {short(3), short(0)}) {
        // When the user folder holds the variant's base file, the installed picture is not used in
        // place of a missing user one: the variant stays without a picture.
        if (domain == 0 && GetBrushDomain(library, category, variant, false) != 0) break;
        TKVStringUTF8 path;
        if (stroke)
            compute_library_variant_stroke_path(library, category, variant, path, domain);
        else
            compute_library_variant_nib_path(library, category, variant, path, domain);
        short height = 0, width = 0;
        std::vector<UInt32> pixels;
        if (!file_exists(path) ||
            open_JPEG_icon_to_memory(height, width, pixels, path, false, rows, columns))
            continue;
        // The size is checked again after a successful read, because the lists rely on exact
        // dimensions. Surplus pixels are cut off; a picture of another size counts as none, and
        // out is left untouched.
        if (height == rows && width == columns && pixels.size() >= size_t(rows) * columns) {
            pixels.resize(size_t(rows) * columns);
            out = std::move(pixels);
            return true;
        }
    }
    return false;
}

}  // namespace

CBrushCellInfo::CBrushCellInfo() {
    key[0] = 0;
    display_name[0] = 0;
}

void CBrushCellInfo::SetDisplayName(ConstStr255Param name) {
    // The length byte is copied along with the text, hence the + 1.
    std::memcpy(display_name, name, size_t(name[0]) + 1);
}

std::unique_ptr<CBrushCellInfo> CBrushCellInfo::clone() const {
    return std::make_unique<CBrushCellInfo>(*this);
}

CVariantCellInfo::CVariantCellInfo() {
    library[0] = 0;
    category[0] = 0;
}

std::unique_ptr<CBrushCellInfo> CVariantCellInfo::clone() const {
    return std::make_unique<CVariantCellInfo>(*this);
}

void install_brush_workspace_filter(BrushWorkspaceFilter filter) { gFilter = filter; }

void install_category_name_services(const CategoryNameServices* services) {
    gCategoryNames = services;
}

const CategoryNameServices* installed_category_name_services() { return gCategoryNames; }

// Every index outside the list, including the -1 of an empty selection, gives null; the getters
// below rely on this instead of checking ranges themselves.
const CBrushCellInfo* CBrushListControl::GetCell(short index) const {
    return index >= 0 && index < GetCount() ? fCells[size_t(index)].get() : nullptr;
}

std::vector<UInt32> CBrushListControl::GetPreviewPictureCopy(short index) const {
    const CBrushCellInfo* cell = GetCell(index);
    if (!cell) return std::vector<UInt32>();
    return cell->preview_icon.empty() ? cell->icon : cell->preview_icon;
}

bool CBrushListControl::GetKey(short index, StringPtr out) const {
    const CBrushCellInfo* cell = GetCell(index);
    if (!cell) return false;
    std::memcpy(out, cell->key, size_t(cell->key[0]) + 1);
    return true;
}

bool CBrushListControl::GetDisplayName(short index, StringPtr out) const {
    const CBrushCellInfo* cell = GetCell(index);
    if (!cell) return false;
    ConstStringPtr name = cell->display_name[0] ? cell->display_name : cell->key;
    std::memcpy(out, name, size_t(name[0]) + 1);
    return true;
}

// The first match wins, so for a category listed from both folders the user's entry is selected.
// OnSelectionChanged is not called; a caller that wants the brush to follow must do so.
bool CBrushListControl::SelectByKey(ConstStr255Param key) {
    for (short i = 0; i < GetCount(); ++i)
        if (Text(fCells[size_t(i)]->key) == Text(key)) {
            fSelected = i;
            return true;
        }
    return false;
}

void CBrushListControl::SelectByIndex(short index) {
    // -1 is accepted and clears the selection; other indexes outside the list are ignored.
    if (index >= -1 && index < GetCount()) fSelected = index;
}

// The filter changes the cells in place while the selection stays a plain index, so after hiding
// or reordering it may point at another cell. Code that must keep the same entry saves its key
// first and selects it again afterwards, as VariantSetChanged does.
void CBrushListControl::ApplyFilter() {
    if (gFilter) gFilter(fCells, GetWorkspaceClassName(), GetWorkspaceItemKey());
    if (fSelected >= GetCount()) fSelected = 0;
}

// Made on first use and again after finalize, which leaves earlier references dangling; ask for
// the instance each time instead of keeping it.
SelectorDataCache& SelectorDataCache::getInstance() {
    if (!gCache) gCache = new SelectorDataCache;
    return *gCache;
}

// On a miss the caller's list is left as it was.
bool SelectorDataCache::checkCache(const std::string& key, BrushCells& cells) {
    auto it = fLists.find(key);
    if (it == fLists.end()) return false;
    Copy(cells, it->second);
    return true;
}

void SelectorDataCache::addToCache(const std::string& key, const BrushCells& cells) {
    // Replacing a list that is already cached evicts nothing. With six lists held, a seventh key
    // removes the first in map order; the main category list, under the empty key, sorts before
    // all others and so goes first.
    if (fLists.size() >= kMaxCachedLists && !fLists.count(key)) fLists.erase(fLists.begin());
    Copy(fLists[key], cells);
}

void SelectorDataCache::finalize() {
    delete gCache;
    gCache = nullptr;
}

const char* const CVariantWorkspacePath::m_separator = "{5C3E9A71-2B84-4F0D-9E16-A7D04B6C2F93}";

std::string CVariantWorkspacePath::Make(const std::string& library, const std::string& category) {
    return library + m_separator + category;
}

// Cuts at the first separator. Without one the whole text is taken as the category, the library is
// empty and the result is false, which getWorkspaceInstance answers by using the open library.
bool CVariantWorkspacePath::Split(const std::string& path, std::string& library,
                                  std::string& category) {
    const size_t at = path.find(m_separator);
    if (at == std::string::npos) {
        library.clear();
        category = path;
        return false;
    }
    library = path.substr(0, at);
    category = path.substr(at + std::strlen(m_separator));
    return true;
}

// ---- Categories

std::unique_ptr<CBrushCategorySelector> CBrushCategorySelector::s_brushCategorySelector;
std::map<std::string, std::unique_ptr<CBrushCategorySelector>>
    CBrushCategorySelector::s_workspaceInstances;

CBrushCategorySelector::CBrushCategorySelector(const std::string* library) { ResetData(library); }

CBrushCategorySelector* CBrushCategorySelector::getInstance() {
    return valid() ? s_brushCategorySelector.get() : nullptr;
}

// More than a test: the first call reads the folders and restores the last category. The instance
// is stored before the filter and load_MRUB run, so code they reach finds it instead of making a
// second one. An exception discards it, and the next call tries again.
bool CBrushCategorySelector::valid() {
    if (s_brushCategorySelector) return true;
    try {
        s_brushCategorySelector = std::make_unique<CBrushCategorySelector>(nullptr);
        s_brushCategorySelector->ApplyFilter();
        load_MRUB();
    } catch (...) {
        s_brushCategorySelector.reset();
        return false;
    }
    return s_brushCategorySelector != nullptr;
}

CBrushCategorySelector* CBrushCategorySelector::getWorkspaceInstance(const std::string& library) {
    // If construction throws, the slot stays null and the next call for this library tries again.
    auto& slot = s_workspaceInstances[library];
    if (!slot) slot = std::make_unique<CBrushCategorySelector>(&library);
    return slot.get();
}

void CBrushCategorySelector::Reset() {
    // The lists are read again from the folders: the cache holds them as they were.
    SelectorDataCache::finalize();
    if (s_brushCategorySelector) {
        s_brushCategorySelector->ResetData();
        s_brushCategorySelector->ApplyFilter();
        InstallMRUB();
    }
    // Pointers from getWorkspaceInstance are invalid from here on; the instances are made anew on
    // request.
    s_workspaceInstances.clear();
    // The rebuild above has put the main list back into the cache; this drops it too.
    SelectorDataCache::finalize();
}

void CBrushCategorySelector::finalize() {
    s_brushCategorySelector.reset();
    s_workspaceInstances.clear();
    SelectorDataCache::finalize();
}

// Never makes the main instance. Without one, or with nothing selected, the current category is
// left alone.
void CBrushCategorySelector::InstallMRUB() {
    load_MRUB();
    if (!s_brushCategorySelector) return;
    Str255 key, name;
    if (s_brushCategorySelector->GetSelectedKey(key) &&
        s_brushCategorySelector->GetSelectedDisplayName(name))
        CurrentBrushSelection::setCategory(key, name);
}

std::string CBrushCategorySelector::GetWorkspaceItemKey() const { return Text(brush_library_name); }

void CBrushCategorySelector::Collect(const std::string& library, short domain) {
    Str255 name;
    ToPascal(library, name);
    TKVStringUTF8 folder;
    compute_library_path(name, folder, domain);
    std::error_code ec;
    // The error code forms keep a missing or unreadable folder from throwing: the loop ends and
    // the list keeps what was found so far. The order of directory entries is unspecified, so
    // cells are not sorted by name.
    for (fs::directory_iterator it(std::string(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Kept apart from ec, which the loop condition tests, so that one file whose type can't be
        // read is skipped without ending the scan.
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string file = it->path().filename().string();
        // The match is case sensitive, and a file named just ".jpg" is skipped since its key would
        // be empty. "Inks.jpg" has 8 characters and gives the key "Inks".
        if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".jpg") != 0) continue;
        const std::string key = file.substr(0, file.size() - 4);
        // Skipped rather than cut by ToPascal, because a shortened key would no longer name its
        // file.
        if (key.size() > 255) continue;
        short height = 0, width = 0;
        std::vector<UInt32> pixels;
        // A larger picture is no icon: refused unread, and reported as any other wrong size.
        const short read = open_JPEG_icon_to_memory(height, width, pixels,
                                                    TKVStringUTF8(it->path().string()), false,
                                                    kIconSide, kIconSide);
        // Files that fail to read for another reason are passed over without an alert.
        if (read != 0 && read != kPictureTooLarge) continue;
        if (height != kIconSide || width != kIconSide ||
            pixels.size() < size_t(kIconSide) * kIconSide) {
            if (auto alert = brush_file_services().stop_alrt) alert(kBadCategoryIconAlert);
            continue;
        }
        auto cell = std::make_unique<CBrushCellInfo>();
        pixels.resize(size_t(kIconSide) * kIconSide);
        cell->icon = std::move(pixels);
        ToPascal(key, cell->key);
        fCells.push_back(std::move(cell));
    }
}

void CBrushCategorySelector::ResetData(const std::string* library) {
    fCells.clear();
    const std::string name = library ? *library : Text(brush_library_name);
    // The main list is cached under an empty key that does not name the open library. After
    // brush_library_name changes, the cache must be dropped before the list is filled again, as
    // Reset does, or the former library's categories come back.
    const std::string cacheKey = library ? *library : std::string();
    if (!SelectorDataCache::getInstance().checkCache(cacheKey, fCells)) {
        // The user's categories first; one in both folders is listed twice.
        Collect(name, 3);
        Collect(name, 0);
        // The names come from the lookup file beside the installed library.
        if (gCategoryNames && gCategoryNames->load && gCategoryNames->name) {
            Str255 libraryName;
            ToPascal(name, libraryName);
            TKVStringUTF8 folder;
            compute_library_path(libraryName, folder, 0);
            gCategoryNames->load(std::string(folder));
            for (const auto& cell : fCells) {
                Str255 shown;
                if (gCategoryNames->name(cell->key, shown)) cell->SetDisplayName(shown);
            }
        }
        // Stored with the display names already set, so a hit needs neither the folders nor the
        // name lookup.
        SelectorDataCache::getInstance().addToCache(cacheKey, fCells);
    }
    // The selection is kept by position, not by key, as long as it is in range. An empty list
    // leaves it unchanged, and GetCell then finds nothing.
    if (!fCells.empty() && (fSelected < 0 || fSelected >= GetCount())) fSelected = 0;
}

void CBrushCategorySelector::OnSelectionChanged() {
    Str255 key;
    if (GetSelectedKey(key)) goto_brush_by_key(key, nullptr);
}

// ---- Variants

// The list of instances outlives the main instance, whose destructor leaves it.
std::vector<CVariantSelector*> CVariantSelector::s_allVariantSelectors;
std::unique_ptr<CVariantSelector> CVariantSelector::s_variantSelector;
std::map<std::string, std::unique_ptr<CVariantSelector>> CVariantSelector::s_workspaceInstances;

CVariantSelector::CVariantSelector(bool workspaceInstance) : fWorkspaceInstance(workspaceInstance) {
    fCategory[0] = 0;
    // Only instances that are not for the workspace are registered, so VariantSetChanged never
    // reaches the workspace ones.
    if (!fWorkspaceInstance) s_allVariantSelectors.push_back(this);
}

CVariantSelector::~CVariantSelector() {
    auto& all = s_allVariantSelectors;
    // Does nothing for a workspace instance, which was never in the list.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

CVariantSelector* CVariantSelector::getInstance() {
    if (!s_variantSelector) {
        // Must be stored before ResetData, which compares this with s_variantSelector to decide
        // whether to set the current variant.
        s_variantSelector = std::make_unique<CVariantSelector>(false);
        s_variantSelector->ResetData(brush_library_name, CurrentBrushSelection::getCategoryKey());
        s_variantSelector->ApplyFilter();
    }
    return s_variantSelector.get();
}

CVariantSelector* CVariantSelector::getWorkspaceInstance(const std::string& path) {
    auto& slot = s_workspaceInstances[path];
    if (!slot) {
        slot = std::make_unique<CVariantSelector>(true);
        std::string library, category;
        if (!CVariantWorkspacePath::Split(path, library, category))
            library = Text(brush_library_name);
        Str255 l, c;
        ToPascal(library, l);
        ToPascal(category, c);
        slot->ResetData(l, c);
    }
    return slot.get();
}

void CVariantSelector::VariantSetChanged(ConstStr255Param category) {
    // Iterates over a copy, since refreshing the main instance runs OnSelectionChanged and the
    // registered list could change during the loop.
    const std::vector<CVariantSelector*> all = s_allVariantSelectors;
    for (CVariantSelector* selector : all) {
        if (Text(selector->fCategory) != Text(category)) continue;
        Str255 key = {0};
        const bool had = selector->GetSelectedKey(key);
        selector->ResetData(brush_library_name, category);
        selector->ApplyFilter();
        // Selected by key and after the filter, because the entry's position may have moved. If
        // the key is gone, the selection left by ResetData and the filter stands.
        if (had) selector->SelectByKey(key);
    }
}

void CVariantSelector::Reset() {
    SelectorDataCache::finalize();
    if (s_variantSelector) {
        s_variantSelector->ResetData();
        s_variantSelector->ApplyFilter();
    }
    s_workspaceInstances.clear();
    SelectorDataCache::finalize();
}

void CVariantSelector::finalize() {
    s_variantSelector.reset();
    s_workspaceInstances.clear();
    SelectorDataCache::finalize();
}

void CVariantSelector::ResetData() {
    ResetData(brush_library_name, CurrentBrushSelection::getCategoryKey());
    // The fill above selects the category's remembered variant; this moves the selection to the
    // current one if it is listed.
    SelectByKey(CurrentBrushSelection::getVariantKey());
}

void CVariantSelector::ResetData(ConstStr255Param library, ConstStr255Param category) {
    // Without a category the old list and selection stay as they are.
    if (!category) return;
    // Recorded before the list is read, so even a selector whose category turns out empty is
    // matched by VariantSetChanged later.
    std::memcpy(fCategory, category, size_t(category[0]) + 1);
    const std::string cacheKey = CVariantWorkspacePath::Make(Text(library), Text(category));
    fCells.clear();
    if (!SelectorDataCache::getInstance().checkCache(cacheKey, fCells)) {
        fSelected = 0;
        VariantList variants;
        get_variants(library, category, variants);
        if (variants.empty()) {
            fSelected = -1;
            // An empty list is not cached, so the next call reads the category again.
            // variant_index and the current variant are not touched.
            return;
        }
        for (const VariantListItemData& item : variants) {
            auto cell = std::make_unique<CVariantCellInfo>();
            ToPascal(item.name, cell->key);
            // -1 in either number means there is no substitute name; display_name stays empty and
            // the key is shown.
            if (item.substitution_table != -1 && item.substitution_index != -1) {
                Str255 name;
                if (brush_display_name(item.substitution_table, item.substitution_index, cell->key,
                                       name))
                    cell->SetDisplayName(name);
            }
            // A cell without its pictures is kept; the list shows it by name.
            ReadVariantPicture(library, category, cell->key, false, cell->icon);
            if (library) std::memcpy(cell->library, library, size_t(library[0]) + 1);
            std::memcpy(cell->category, category, size_t(category[0]) + 1);
            fCells.push_back(std::move(cell));
        }
        // Strokes have not been read yet, so cached cells carry none; those read later stay in the
        // selector's own copies.
        SelectorDataCache::getInstance().addToCache(cacheKey, fCells);
    }
    Str255 remembered;
    if (open_category_data_file(CurrentBrushSelection::getCategoryKey(), remembered)) {
        SelectByKey(remembered);
    } else {
        fSelected = 0;
    }
    // A remembered key that is not listed leaves the former index, which may not fit this list: 12
    // with 8 variants becomes 0, as does -1.
    if (fSelected < 0 || fSelected >= GetCount()) fSelected = 0;
    if (this == s_variantSelector.get()) {
        // variant_index counts from 1 while fSelected counts from 0, so the first variant is 1
        // here. It is set before OnSelectionChanged passes the zero-based index on.
        variant_index = SInt16(fSelected + 1);
        OnSelectionChanged();
    }
}

const std::vector<UInt32>* CVariantSelector::GetStroke(short index) const {
    // Gives null both for an index outside the list and for a cell that is not a variant cell.
    auto* cell = dynamic_cast<const CVariantCellInfo*>(GetCell(index));
    if (!cell) return nullptr;
    if (!cell->stroke_read) {
        // Set before reading, so a missing or badly sized stroke is not looked for on disk at
        // every call. The returned pointer lasts only as long as the cell.
        cell->stroke_read = true;
        ReadVariantPicture(cell->library, cell->category, cell->key, true, cell->stroke);
    }
    return !cell->stroke.empty() ? &cell->stroke : nullptr;
}

void CVariantSelector::OnSelectionChanged() { set_brush_variant(fSelected); }

// Has the same form as the cache keys, but names the open library and current category, not
// fCategory.
std::string CVariantSelector::GetWorkspaceItemKey() const {
    return CVariantWorkspacePath::Make(Text(brush_library_name),
                                       Text(CurrentBrushSelection::getCategoryKey()));
}
