// Content folders: the installation folder beside the program ("resources") (the contents that ship
// with it, never written) and the user's folder (everything the user keeps). Both can be pointed
// elsewhere, which tests do.
#pragma once

#include <string>

#include "platform/files/Files.h"

enum ContentDomain : short {
    kContentInstallDomain = 0,
    kContentBundleDomain = 1,
    kContentApplicationDomain = 2,
    kContentUserDomain = 3,
    // The interface layout files, a folder of the installation folder.
    kContentLayoutDomain = 5,
};

enum : short {
    kContentBrushesFolder = 15,
    kContentDefaultBrushLibrary = 16,
    // The brush tracker list file of the user folder.
    kContentTrackerList = 19,
    // The framework's preferences file and the folder of its preset files, in the user folder.
    kContentUserPreferences = 23,
    kContentPresetsFolder = 27,
};

class ContentsManager {
public:
    static ContentsManager& GetInstance();

    // Start-up: makes the user folder (and the folders above it) when it is missing; 0 when it
    // is there to be written, else an error code. The localised resource file and the answer to
    // resetting the user workspace are taken for the content folders still to come.
    int Initialize(short localizedResourceFile, short resetWorkspace);
    // Whether the user workspace is to be reset: 2 (no question asked) unless the Shift key is
    // held, which asks with caution alert 320 and gives its answer.
    static short shouldResetUserWorkspace();

    // Full path of a domain's folder, without a trailing separator: domain 0 is the
    // installation folder, domain 5 the layout folder in it (named by entry 6 of string list
    // 1003), every other domain the user folder.
    std::string GetFolder(short domain) const;
    // The domain's folder as a reference; false when it cannot be named.
    bool GetFSRef(short domain, FSRef* ref) const;
    const std::string& GetUserFolder() const;
    const std::string& GetInstallFolder() const;

    // An empty path goes back to the default folders; a folder given holds the settings too.
    void SetUserFolder(const std::string& path);
    void SetInstallFolder(const std::string& path);

    // The settings resource file: in the user's configuration folder, "$XDG_CONFIG_HOME/Lumivar".
    std::string GetLumivarSettingsPath() const;
    // The presets resource file of the user folder (strokes kept by name).
    std::string GetLumivarPresetsPath() const;

    // The default file name of a kind of content; empty for a kind that has none.
    static std::string GetDefaultFileName(short kind);

private:
    ContentsManager();
    std::string fUser;
    std::string fPreferences;
    std::string fInstall;
};

// Start-up: hands the brush code the content folders and the JPEG pictures.
void install_contents_services();
