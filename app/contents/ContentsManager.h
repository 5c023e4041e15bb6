// Content folders: the installation folder beside the program ("resources") (the contents that ship
// with it, never written) and the current workspace's folders: its content in
// "$XDG_DATA_HOME/Lumivar/Workspaces/<name>" and its settings and preferences in
// "$XDG_CONFIG_HOME/Lumivar/<name>", the name remembered in "$XDG_CONFIG_HOME/Lumivar/Workspace.name".
// The user folder can be pointed elsewhere, which tests do: it then holds everything.
#pragma once

#include <string>

#include "app/contents/ContentItems.h"
#include "platform/files/Files.h"

enum ContentDomain : short {
    kContentInstallDomain = 0,
    kContentBundleDomain = 1,
    kContentApplicationDomain = 2,
    kContentUserDomain = 3,
    // The folder of every workspace's content folder.
    kContentWorkspacesDomain = 4,
    // The interface layout files, a folder of the installation folder.
    kContentLayoutDomain = 5,
    // The program's own presets, a folder of the installation folder.
    kContentShippedPresetsDomain = 6,
};

enum : short {
    kContentBrushesFolder = 15,
    kContentDefaultBrushLibrary = 16,
    // The templates folder, in the installation folder and in each workspace.
    kContentTemplatesFolder = 21,
    // The brush tracker list file of the user folder.
    kContentTrackerList = 19,
    // The framework's preferences file and the folder of its preset files, in the user folder.
    kContentUserPreferences = 23,
    kContentPresetsFolder = 27,
    // The auto-painting style folders of the installation folder and the user's custom style.
    kContentAutoPaintingStyles = 24,
    kContentSmartStrokeStyles = 25,
    kContentCustomAutoPaintingStyle = 26,
};

// The installation folder a new contents manager starts with.
std::string DefaultInstallFolder();

class ContentsManager {
public:
    static ContentsManager& GetInstance();

    // Start-up: finds the current workspace and makes its folders (and the folders above them)
    // when they are missing; 0 when they are there to be written, else an error code. On the
    // first start with workspaces the flat layout of before (content and settings in one folder
    // each) moves into the default workspace, never over a file there. Reset 1 removes every
    // workspace, 3 the current one, before they are made again empty; 2 removes nothing. Then
    // the workspace's content items are found, made from the program's copies where missing.
    int Initialize(short localizedResourceFile, short resetWorkspace);
    // Closes the content files and finds the folders again (after the current workspace
    // changed), without a reset.
    int Reinitialize();
    // Whether the user workspace is to be reset: 2 (no question asked) unless the Shift key is
    // held, which asks with caution alert 320: its Reset button resets the current workspace (3).
    static short shouldResetUserWorkspace();

    // Full path of a domain's folder, without a trailing separator: domains 0 and 1 are the
    // installation folder, 2, 5 and 6 folders in it (2 and 5 named by entries 2 and 6 of string
    // list 1003, 6 the presets folder), domain 4 the workspaces folder, domain 3 the current
    // workspace's folder; empty for any other domain or a folder without a name.
    std::string GetFolder(short domain) const;
    // The domain's folder as a reference; false when it cannot be named.
    bool GetFSRef(short domain, FSRef* ref) const;
    const std::string& GetUserFolder() const;
    const std::string& GetInstallFolder() const;

    // An empty path goes back to the default folders; a folder given holds the settings too.
    void SetUserFolder(const std::string& path);
    void SetInstallFolder(const std::string& path);

    // The current workspace's folder of settings and preferences.
    const std::string& GetPreferencesFolder() const;
    // The settings resource file, in the preferences folder.
    std::string GetLumivarSettingsPath() const;
    // The presets resource file of the user folder (strokes kept by name).
    std::string GetLumivarPresetsPath() const;

    // The default file name of a kind of content; empty for a kind that has none.
    static std::string GetDefaultFileName(short kind);

    // The workspace's content items, found (and made from the program's copies) by Initialize.
    ContentsFolder& GetTemplatesFolder() { return fTemplatesFolder; }
    ContentsFolder& GetPresetsFolder() { return fPresetsFolder; }
    ResourceFile& GetLumivarPresets() { return fPresets; }
    // The presets file's number: kept open from its first use, opened again only when it was
    // closed or the workspace changed; made empty when there is none. -1 when it cannot be had.
    short GetPresetsFileRefNum();
    // Closes the content files kept open: before the workspace changes and at the end.
    void CloseContentFiles();

private:
    ContentsManager();
    // The default folders of the current workspace, unless the user folder was pointed elsewhere.
    void Locate();
    std::string fUser;
    std::string fPreferences;
    std::string fInstall;
    // The content and configuration folders above the workspaces; empty when the user folder
    // was pointed elsewhere.
    std::string fContentRoot;
    std::string fPreferencesRoot;
    std::string fWorkspaces;
    ContentsFolder fTemplatesFolder;
    ContentsFolder fPresetsFolder;
    ResourceFile fPresets;
    // The content folder the presets file was opened in.
    std::string fPresetsOpenedIn;
    int OpenContentItems();
};

// Start-up: hands the brush code the content folders and the JPEG pictures.
void install_contents_services();
