// One kind of content: the program's own copy in its installation folder (never written) and
// the user's copy in the current workspace, made from the program's copy the first time it is
// asked for. Each kind then readies itself its own way: a folder is there, a data file is there
// and usable, a resource file is open and its number held for every later use.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

enum : int {
    kContentNotFound = -43,
    kContentPermission = -54,
    kContentNoUserFolder = -120,
};

class LumivarContents {
public:
    virtual ~LumivarContents() = default;

    // The folder of the program's copy and the folder of the user's copies (the manager's, read
    // at each open: it follows the current workspace).
    void Initialize(const std::string& applicationFolder, const std::string* userFolder);
    // Domain 0 finds the program's copy, read only; domain 3 the user's, copied from the
    // program's when missing (a folder is made empty, nothing copied into it). With a creation
    // type, a resource file found in neither place is made empty. Then readied for use: 0, else
    // kContentNotFound, kContentPermission, kContentNoUserFolder or the system's error.
    int Open(const std::string& name, short domain, OSType creationType = 0, bool folder = false);
    // Lets go of what readying held; nothing for most kinds.
    virtual void Close() {}

    const std::string& GetApplicationFolder() const { return fApplication; }
    // Where the last open found the item; empty before.
    const std::string& GetLocatedFolder() const { return fLocated; }
    // A name's full path in the located folder; empty when nothing is there.
    std::string GetPath(const std::string& name) const;

protected:
    // The user's folder, the item made there when missing; 0 or an error.
    virtual int GetUserFolderInfo(const std::string& name, std::string& folder);
    virtual int PrepareForUse(const std::string& name, const std::string& folder,
                              bool write) = 0;
    std::string UserFolder() const { return fUser ? *fUser : std::string(); }
    bool fFolder = false;

private:
    std::string fApplication;
    std::string fLocated;
    const std::string* fUser = nullptr;
};

// A folder of content: made empty in the workspace when missing.
class ContentsFolder : public LumivarContents {
protected:
    int GetUserFolderInfo(const std::string& name, std::string& folder) override;
    int PrepareForUse(const std::string& name, const std::string& folder, bool write) override;
};

// A file read and written by its own code: it must be there as a plain file that can be opened
// the way it is to be used.
class DataFile : public LumivarContents {
protected:
    int PrepareForUse(const std::string& name, const std::string& folder, bool write) override;
};

// A resource file, kept open from its open on: its number is what its users read and write
// through, so it is never opened again per use.
class ResourceFile : public LumivarContents {
public:
    // The open file's number, or -1.
    short GetFRefNum() const { return fRefNum; }
    // Whether the number held is still the file this item opened (another part of the program
    // may have closed it, and the number may have gone to another file since).
    bool IsStillOpen() const;
    // Holds another number; with closePrevious the held file (a different one) is closed.
    void SetFRefNum(short refNum, bool closePrevious);
    void Close() override { SetFRefNum(-1, true); }

protected:
    int PrepareForUse(const std::string& name, const std::string& folder, bool write) override;

private:
    short fRefNum = -1;
    std::string fOpenedPath;
};

// What readying cannot do is said to the user with the file's name; installed at start-up,
// nothing is said while none is.
void install_content_file_alert(void (*alert)(const std::string& name));
// A user's copy that can be read but not written is read as it is, and its folder is said once
// in the run (that what changes there cannot be kept) through this; installed at start-up.
void install_content_not_kept_alert(void (*alert)(const std::string& folder));
// While a user's copy is made from the program's, its name is shown as start-up's progress
// (called with the name), and a copy found in place clears that line (called with nothing).
void install_content_copy_notice(void (*notice)(const std::string& name));
