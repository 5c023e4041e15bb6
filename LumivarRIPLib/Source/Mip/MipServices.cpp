/*
 * Keeps the installed picture access by pointer and the resampling procedures by copy, so the
 * access object must outlive its use while the procedure table need not.
 */
#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "LumivarRIPLib/Source/Mip/PictureAccess.h"

namespace {
IPictureAccess* gAccess = nullptr;
MipResampling gResampling{nullptr, nullptr, nullptr};
}  // namespace

void RIP_SetPictureAccess(IPictureAccess* access) { gAccess = access; }
IPictureAccess* RIP_GetPictureAccess() { return gAccess; }

void RIP_SetMipResampling(const MipResampling& procs) { gResampling = procs; }
const MipResampling& RIP_GetMipResampling() { return gResampling; }
