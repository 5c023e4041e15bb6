// The framework's file dialogs: the accepted file types with a default one, the title, the file
// name and the folder (a path ending with the separator), run as the system's open and save
// dialogs.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar::Framework {

class IFrameworkObject;

class CommonFileDialog {
public:
    CommonFileDialog() = default;
    virtual ~CommonFileDialog() = default;
    CommonFileDialog(const CommonFileDialog&) = delete;
    CommonFileDialog& operator=(const CommonFileDialog&) = delete;
    // True when the user chose; the file name and the location then say what.
    virtual bool doModal(const IFrameworkObject* parent) = 0;

    void addType(UInt32 type) { mTypes.push_back(type); }
    void setDefault(UInt32 type) { mDefault = type; }
    UInt32 getDefault() const { return mDefault; }
    void setTitle(const std::wstring& title) { mTitle = title; }
    void setFileName(const std::wstring& name) { mFileName = name; }
    const std::wstring& getFileName() const { return mFileName; }
    void setLocation(const std::wstring& folder) { mLocation = folder; }
    const std::wstring& getLocation() const { return mLocation; }

protected:
    std::vector<UInt32> mTypes;
    UInt32 mDefault = 0;
    std::wstring mTitle, mFileName, mLocation;
};

// Files of the accepted types (folders to go through); the first file chosen.
class FileOpenDialog : public CommonFileDialog {
public:
    bool doModal(const IFrameworkObject* parent) override;
};

// A name in a folder; the default type is what the file is saved as. A typed name that would
// leave the folder is refused.
class FileSaveDialog : public CommonFileDialog {
public:
    bool doModal(const IFrameworkObject* parent) override;
};

}  // namespace Vexlo::Lumivar::Framework
