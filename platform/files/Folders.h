// Folder Manager: the standard folders of the user and of the machine, by the desktop's rules
// (XDG base directories and the temporary folder).
#pragma once

#include "platform/files/Files.h"

enum : FSVolumeRefNum {
    kOnSystemDisk = -32768,
    kOnAppropriateDisk = -32767,
    kSystemDomain = -32766,
    kLocalDomain = -32765,
    kNetworkDomain = -32764,
    kUserDomain = -32763,
};

constexpr OSType kPreferencesFolderType = FOUR_CHAR_CODE("pref");
constexpr OSType kTemporaryFolderType = FOUR_CHAR_CODE("temp");
constexpr OSType kChewableItemsFolderType = FOUR_CHAR_CODE("flnt");
constexpr OSType kTrashFolderType = FOUR_CHAR_CODE("trsh");
constexpr OSType kApplicationSupportFolderType = FOUR_CHAR_CODE("asup");
constexpr OSType kLogsFolderType = FOUR_CHAR_CODE("logs");
constexpr OSType kCachedDataFolderType = FOUR_CHAR_CODE("cach");

constexpr Boolean kCreateFolder = true;
constexpr Boolean kDontCreateFolder = false;

// Preferences: the user's $XDG_CONFIG_HOME (else ~/.config), the machine's first
// $XDG_CONFIG_DIRS entry (else /etc/xdg). Application support: $XDG_DATA_HOME (else
// ~/.local/share) or the first $XDG_DATA_DIRS entry (else /usr/local/share). Temporary items:
// $TMPDIR (else /tmp). Trash: the user's data folder's "Trash". Logs: the user's $XDG_STATE_HOME
// (else ~/.local/state). Cached data: $XDG_CACHE_HOME (else ~/.cache). fnfErr when the folder does not
// exist and is not to be (or cannot be) created.
OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder,
                   FSRef* foundRef);

// The running program's own executable file.
OSErr FSGetExecutableRef(FSRef* ref);
