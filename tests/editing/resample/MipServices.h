// The document model's picture access and the mip-map fetches, taken away again after a test
// that installed them with InstallMipServices.
#pragma once

#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "document/layers/Cruiser.h"
#include "editing/resample/DocumentPictureAccess.h"

inline void RemoveMipServices() {
    RIP_SetPictureAccess(nullptr);
    RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
    picture::destroy_mip = nullptr;
}
