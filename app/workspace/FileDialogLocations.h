// Where a file dialog starts and what it remembers: the folder chosen last, else a default
// folder of its own.
#pragma once

#include <string>

class IFileDialogLocations {
public:
    virtual ~IFileDialogLocations() = default;
    // A folder path.
    virtual std::wstring get() = 0;
    virtual void set(const std::wstring& path) = 0;
};

// The folder chosen last while it is still there, else the default one.
class RememberingFileDialogLocation : public IFileDialogLocations {
public:
    std::wstring get() override;
    void set(const std::wstring& path) override { mChosen = path; }

protected:
    virtual std::string defaultFolder() const = 0;

private:
    std::wstring mChosen;
};

// Starts in the user's documents folder ("Documents" in the home folder, else the home folder).
class FileDialogLocation_DefaultsToDocumentFolder : public RememberingFileDialogLocation {
protected:
    std::string defaultFolder() const override;
};

// Starts in the user's content folder.
class FileDialogLocation_SupportFolder : public RememberingFileDialogLocation {
protected:
    std::string defaultFolder() const override;
};
