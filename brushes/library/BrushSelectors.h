// The brush category and variant selectors: their cell lists read from disk, the shared cache
// of built lists, the main instances and the workspace instances. Drawing, the list window and
// mouse handling belong to the palette kit's drop-down list, which shows these lists.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// One cell: a 30 x 30 icon (32-bit pixels, empty when none), the key and the display name
// (empty: the key is shown).
class CBrushCellInfo {
public:
    CBrushCellInfo();
    virtual ~CBrushCellInfo() = default;
    virtual void SetDisplayName(ConstStr255Param name);
    virtual std::unique_ptr<CBrushCellInfo> clone() const;

    std::vector<UInt32> icon;
    Str255 key;
    std::vector<UInt32> preview_icon;
    Str255 display_name;
};

// A variant cell also holds its 151 x 24 sample stroke, read from the library and category it
// was listed from when it is first asked for: a list is filled at every category change, and the
// stroke is shown far less often than the list.
class CVariantCellInfo : public CBrushCellInfo {
public:
    CVariantCellInfo();
    std::unique_ptr<CBrushCellInfo> clone() const override;
    Str255 library, category;
    mutable std::vector<UInt32> stroke;
    mutable bool stroke_read = false;
};

using BrushCells = std::vector<std::unique_ptr<CBrushCellInfo>>;

// The workspace's settings for a list (hidden or reordered cells), installed by the workspace
// code; lists are shown whole while none is.
using BrushWorkspaceFilter = void (*)(BrushCells& cells, const std::string& className,
                                      const std::string& itemKey);
void install_brush_workspace_filter(BrushWorkspaceFilter filter);

// Display names of categories, installed by the workspace code: the names of a library folder's
// lookup file are loaded, then asked per key (false: the key is shown). Keys are shown while
// none is installed.
struct CategoryNameServices {
    void (*load)(const std::string& libraryFolder);
    bool (*name)(ConstStr255Param key, StringPtr name);
    // The key whose loaded name is that name (false when none has it).
    bool (*key)(ConstStr255Param name, StringPtr key) = nullptr;
};
void install_category_name_services(const CategoryNameServices* services);
const CategoryNameServices* installed_category_name_services();

// The list model the selectors share: cells and the selected index (-1 none).
class CBrushListControl {
public:
    virtual ~CBrushListControl() = default;

    short GetCount() const { return short(fCells.size()); }
    short GetSelectedIndex() const { return fSelected; }
    const CBrushCellInfo* GetCell(short index) const;
    bool GetKey(short index, StringPtr out) const;
    bool GetDisplayName(short index, StringPtr out) const;
    bool GetSelectedKey(StringPtr out) const { return GetKey(fSelected, out); }
    bool GetSelectedDisplayName(StringPtr out) const { return GetDisplayName(fSelected, out); }
    // A copy of an entry's preview picture (its icon when it has no preview of its own), the
    // caller's own and empty without either, and of the selected entry's.
    std::vector<UInt32> GetPreviewPictureCopy(short index) const;
    std::vector<UInt32> GetSelectedPreviewPictureCopy() const { return GetPreviewPictureCopy(fSelected); }
    // Moves the selection only; false (selection kept) for an unknown key.
    bool SelectByKey(ConstStr255Param key);
    void SelectByIndex(short index);

    virtual void OnSelectionChanged() {}
    // The workspace's settings; a selection past the end becomes 0.
    void ApplyFilter();
    virtual std::string GetWorkspaceClassName() const = 0;
    virtual std::string GetWorkspaceItemKey() const = 0;

protected:
    BrushCells fCells;
    short fSelected = -1;
};

// Built cell lists by key: "" the main category list, a library name a workspace category
// list, a CVariantWorkspacePath a variant list. At most six; the smallest key goes first.
class SelectorDataCache {
public:
    static SelectorDataCache& getInstance();
    // On a hit, cells becomes a copy of the cached list.
    bool checkCache(const std::string& key, BrushCells& cells);
    void addToCache(const std::string& key, const BrushCells& cells);
    static void finalize();
    size_t size() const { return fLists.size(); }

private:
    std::map<std::string, BrushCells> fLists;
};

struct CVariantWorkspacePath {
    static const char* const m_separator;
    static std::string Make(const std::string& library, const std::string& category);
    static bool Split(const std::string& path, std::string& library, std::string& category);
};

class CBrushCategorySelector : public CBrushListControl {
public:
    // Off-window; a null library means the open one.
    explicit CBrushCategorySelector(const std::string* library);

    static CBrushCategorySelector* getInstance();
    // The main instance when it has been made, else null (nothing is made or restored).
    static CBrushCategorySelector* getExisting() { return s_brushCategorySelector.get(); }
    // Makes the main instance when there is none (and restores the last category).
    static bool valid();
    static CBrushCategorySelector* getWorkspaceInstance(const std::string& library);
    static void Reset();
    static void finalize();
    static void InstallMRUB();

    void ResetData() { ResetData(nullptr); }
    void ResetData(const std::string* library);
    void OnSelectionChanged() override;
    std::string GetWorkspaceClassName() const override { return "brushlibrary"; }
    std::string GetWorkspaceItemKey() const override;

private:
    void Collect(const std::string& library, short domain);
    static std::unique_ptr<CBrushCategorySelector> s_brushCategorySelector;
    static std::map<std::string, std::unique_ptr<CBrushCategorySelector>> s_workspaceInstances;
};

class CVariantSelector : public CBrushListControl {
public:
    explicit CVariantSelector(bool workspaceInstance);
    ~CVariantSelector() override;

    static CVariantSelector* getInstance();
    // The main instance when it has been made, else null.
    static CVariantSelector* getExisting() { return s_variantSelector.get(); }
    static CVariantSelector* getWorkspaceInstance(const std::string& path);
    static void VariantSetChanged(ConstStr255Param category);
    static void Reset();
    static void finalize();

    // The open library and the current category, then the current variant selected.
    void ResetData();
    void ResetData(ConstStr255Param library, ConstStr255Param category);
    const std::vector<UInt32>* GetStroke(short index) const;
    void OnSelectionChanged() override;
    std::string GetWorkspaceClassName() const override { return "brushcategory"; }
    std::string GetWorkspaceItemKey() const override;
    ConstStringPtr category() const { return fCategory; }

private:
    Str255 fCategory;
    bool fWorkspaceInstance;
    static std::unique_ptr<CVariantSelector> s_variantSelector;
    static std::vector<CVariantSelector*> s_allVariantSelectors;
    static std::map<std::string, std::unique_ptr<CVariantSelector>> s_workspaceInstances;
};
