// The thumbnail sizes of the layer list and the channel list: four modes (0 none, 1 small,
// 2 medium, 3 large) kept in the settings file and chosen from the Layers menu.
#pragma once

#include "platform/core/MacTypes.h"

class CThumbListSettings {
public:
    virtual ~CThumbListSettings() = default;
    static CThumbListSettings* GetThumbListSettings() { return &m_ThumbList; }
    // A stored mode as it is read back: a missing one, or one outside 0 to 3, is small.
    static SInt8 ModeFromStored(const void* data, long size);

    SInt8 layer_mode = 1;
    SInt8 mask_mode = 1;

private:
    static CThumbListSettings m_ThumbList;
};

// The resource type and numbers of the two stored modes (4 bytes each, host order).
constexpr OSType kThumbSizeType = FOUR_CHAR_CODE("ThSz");
constexpr short kLayerModeResource = 1;
constexpr short kMaskModeResource = 2;

// 14, 32, 64 or 96 pixels; 14 for any other mode.
short thumbnail_size_of_mode(short mode);
short GetFloaterThumbnailSize();
short GetMaskThumbnailSize();
short GetFloaterMenuMode();
short GetMaskMenuMode();
// A mode below 4 that differs from the current one is stored and the list redrawn.
void FloatersThumbnailModeChange(short mode);
void MasksThumbnailModeChange(short mode);

// The command handlers' names for the mode changes.
void install_thumb_list_operations();
