// Toolbox result codes the layer reports.
#pragma once

#include "platform/core/MacTypes.h"

// The memory calls give this for a negative size, or for a null source with bytes to copy.
constexpr OSErr paramErr = -50;
constexpr OSErr unimpErr = -4;
constexpr OSErr ioErr = -36;
constexpr OSErr eofErr = -39;
constexpr OSErr posErr = -40;
constexpr OSErr tmfoErr = -42;
constexpr OSErr fnfErr = -43;
constexpr OSErr wPrErr = -44;
constexpr OSErr fLckdErr = -45;
constexpr OSErr vLckdErr = -46;
constexpr OSErr fBsyErr = -47;
constexpr OSErr dupFNErr = -48;
constexpr OSErr opWrErr = -49;
constexpr OSErr rfNumErr = -51;
constexpr OSErr permErr = -54;
constexpr OSErr fsDataTooBigErr = -26;
constexpr OSErr nsvErr = -35;
constexpr OSErr dskFulErr = -34;
constexpr OSErr dirFulErr = -33;
constexpr OSErr bdNamErr = -37;
constexpr OSErr fnOpnErr = -38;
constexpr OSErr wrPermErr = -61;
constexpr OSErr dirNFErr = -120;
// Also the result when a pointer or a locked handle would have to move to grow.
constexpr OSErr memFullErr = -108;
// Given for a null handle; HandToHand gives it for a handle that is not live as well.
constexpr OSErr nilHandleErr = -109;
constexpr OSErr memAdrErr = -110;
// Given for a pointer or non-null handle whose magic number does not match.
constexpr OSErr memWZErr = -111;
constexpr OSErr memPurErr = -112;
// Given by EmptyHandle and ReallocateHandle, which refuse to free a locked handle's block.
constexpr OSErr memLockedErr = -117;
constexpr OSErr resNotFound = -192;
constexpr OSErr resFNotFound = -193;
constexpr OSErr addResFailed = -194;
constexpr OSErr rmvResFailed = -196;
constexpr OSErr resAttrErr = -198;
constexpr OSErr mapReadErr = -199;
constexpr OSErr userCanceledErr = -128;
constexpr OSErr gestaltUnknownErr = -5550;
constexpr OSErr gestaltUndefSelectorErr = -5551;
