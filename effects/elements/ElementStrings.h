// The texts of the element effects (Auto Clone, Place Elements, Create Drop Shadow): their own
// string list of the program's resources.
#pragma once

enum : short {
    kElementStrings = 16283,
    kShadowLayerName = 1,
    kShadowGroupName = 2,  // "%s" is the layer's name
    kShadowNotRecorded = 3,
    kShadowOpacityAlert = 4,
    kShadowRadiusAlert = 5,
    kShadowThinnessAlert = 6,
    kCloneNeedsWatercolour = 7,
    kCloneNotOnWatercolour = 8,
    kPlacingTitle = 9,
    kElementsNoMemory = 10,
};
