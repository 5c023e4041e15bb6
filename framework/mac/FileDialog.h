// The framework's file dialogs: the accepted file types with a default one, the title, the file
// name and the folder (a path ending with the separator), run as the system's open, save and
// choose-folder dialogs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar::Framework {

class IFrameworkObject;

class CommonFileDialog {
public:
    CommonFileDialog() = default;
    virtual ~CommonFileDialog() = default;
    CommonFileDialog(const CommonFileDialog&) = delete;
    CommonFileDialog& operator=(const CommonFileDialog&) = delete;
    // True when the caller may read a result; the file name and the location then say what.
    virtual bool doModal(const IFrameworkObject* parent) = 0;

    void addType(UInt32 type) { mTypes.push_back(type); }
    const std::vector<UInt32>& getTypes() const { return mTypes; }
    void setDefault(UInt32 type) { mDefault = type; }
    UInt32 getDefault() const { return mDefault; }
    void setTitle(const std::wstring& title) { mTitle = title; }
    // The title from the string table: a group and a key joined by "|".
    void setTitleFromXml(const std::string& reference);
    void setFileName(const std::wstring& name) { mFileName = name; }
    const std::wstring& getFileName() const { return mFileName; }
    void setLocation(const std::wstring& folder) { mLocation = folder; }
    const std::wstring& getLocation() const { return mLocation; }
    // The source a chosen folder is written into as well.
    void setLocationDataSource(DataSource<std::wstring>* source) { mLocationSource = source; }

protected:
    std::vector<UInt32> mTypes;
    UInt32 mDefault = 0;
    std::wstring mTitle, mFileName, mLocation;
    DataSource<std::wstring>* mLocationSource = nullptr;
};

// Folders, and files whose type or whose extension's type is one of the accepted types; the
// first file chosen.
class FileOpenDialog : public CommonFileDialog {
public:
    bool doModal(const IFrameworkObject* parent) override;
    // Whether the dialog lists a file of that Finder type and name (folders it always lists).
    static bool shows(const std::vector<UInt32>& types, UInt32 finderType,
                      const std::string& name);
};

// A name in a folder, with the accepted types in its type pop-up named from the string tables;
// picking another type rewrites the typed name's extension, and the type picked becomes the
// default. A typed name that would leave the folder is refused. Custom control groups below the
// browser take picks only while their type is the one picked.
class FileSaveDialog : public CommonFileDialog {
public:
    // The kinds of custom control group; a group of any other kind gets no controls.
    enum eControls : UInt8 { kPopupMenu = 200 };

    // One control of a group: the dialog's custom item (0 until the run makes it), its box and
    // its place in the custom area.
    struct OneMacControl {
        SInt16 control = 0;
        ::Rect bounds{0, 0, 0, 0};
        SInt16 hOffset = 0, vOffset = 0;
    };
    // A group's controls while the dialog runs, the width they span and the source a pop-up's
    // choice goes into.
    struct MacCustomControl {
        std::vector<OneMacControl> controls;
        SInt32 totalWidth = 0;
        DataSource<short>* source = nullptr;
        // What centres the controls in the area: half the room they leave, 0 when none.
        SInt32 offsetToCenter(const ::Rect& area) const;
    };
    struct CustomControl {
        eControls kind = kPopupMenu;
        const std::map<std::string, std::string>* attributes = nullptr;
        UInt32 fileType = 0;
        std::unique_ptr<MacCustomControl> controls;
    };

    bool doModal(const IFrameworkObject* parent) override;

    // A group shown while the type pop-up has `fileType`. A pop-up group's attributes (kept,
    // not copied: they must outlive the run) are "item_0", "item_1" and so on, string-table
    // references ("group|key") of its entries up to the first missing or empty one, and
    // "data-source", the name of a registered short source that holds the entry chosen (from 0):
    // the dialog shows it and, when the save is made with the group's type, writes the choice.
    bool addCustomControl(eControls kind, const std::map<std::string, std::string>& attributes,
                          UInt32 fileType);

    // The name with the old type's extension taken off its end (when it ends so) and the new
    // one's put on.
    static std::wstring rewriteExtension(const std::wstring& name, const std::wstring& oldExtension,
                                         const std::wstring& newExtension);
    // What the pop-up offers: one name and one extension (".tif") per type.
    const std::vector<std::wstring>& getTypeNames() const { return mTypeNames; }
    const std::vector<std::wstring>& getTypeExtensions() const { return mTypeExtensions; }
    size_t getSelectedType() const { return mSelectedType; }
    // The pop-up's entry picked while the dialog runs: the typed name follows it.
    void typePicked(void* dialog, size_t entry);

private:
    struct Events;
    friend struct Events;

    std::vector<std::wstring> mTypeNames, mTypeExtensions;
    size_t mSelectedType = 0;
    std::vector<CustomControl> mCustomControls;
    // The groups' choices at the accept, written once the save is made.
    std::vector<std::pair<DataSource<short>*, short>> mAccepted;
};

// A folder, written into the location (and the location source when there is one).
class ChooseFolderDialog : public CommonFileDialog {
public:
    // True only when a folder was chosen: a cancel is no result.
    bool doModal(const IFrameworkObject* parent) override;
};

}  // namespace Vexlo::Lumivar::Framework
