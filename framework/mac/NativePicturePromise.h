// A picture of a picture keeper, named now and made when first drawn. Two promises are equal
// when they name the same picture of the same keeper.
#pragma once

#include <string>

namespace Vexlo::Lumivar::Framework {

struct NativePicturePromise {
    NativePicturePromise() = default;
    NativePicturePromise(const void* pictureKeeper, std::wstring pictureName)
        : keeper(pictureKeeper), name(std::move(pictureName)) {}

    bool operator==(const NativePicturePromise& o) const {
        return keeper == o.keeper && name == o.name;
    }

    const void* keeper = nullptr;
    std::wstring name;
};

}  // namespace Vexlo::Lumivar::Framework
