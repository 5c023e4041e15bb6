/*
 * Lends shared pictures by key. The keeper's map owns them and counts the loans, while a promise
 * caches its pointer, so it counts as one holder however often it is asked. Promises keep a plain
 * pointer to their keeper, which must still exist when they give a picture back.
 */
#include "framework/mac/NativePicturePromise.h"

#include "framework/FrameworkServices.h"

namespace Vexlo::Lumivar::Framework {

EmptyNativePicturePromiseKeeper EmptyNativePicturePromiseKeeper::mgFaultyKeeper;

NativePicturePromiseKeeper::~NativePicturePromiseKeeper() { cleanUp(); }

NativePicture* NativePicturePromiseKeeper::retrievePicture(const std::wstring& key) {
    // Adds an entry even if creation then fails; it stays empty with count 0, and the next request
    // tries again.
    CountedPicture& entry = mPictures[key];
    if (!entry.picture) entry.picture = createPicture(key);
    if (entry.picture) ++entry.count;
    return entry.picture;
}

void NativePicturePromiseKeeper::returnPicture(const std::wstring& key, NativePicture* picture) {
    if (!picture) return;
    auto found = mPictures.find(key);
    // A return after cleanUp() finds no entry and is ignored, so the picture is not deleted twice.
    if (found == mPictures.end() || found->second.picture != picture) return;
    if (found->second.count > 0) --found->second.count;
    if (found->second.count == 0) {
        free_picture(found->second.picture);
        mPictures.erase(found);
    }
}

void NativePicturePromiseKeeper::cleanUp() {
    for (auto& [key, entry] : mPictures) free_picture(entry.picture);
    mPictures.clear();
}

int NativePicturePromiseKeeper::holders(const std::wstring& key) const {
    auto found = mPictures.find(key);
    return found == mPictures.end() ? 0 : found->second.count;
}

NativePicturePromise::NativePicturePromise()
    : mKey(L"N/A"), mKeeper(&EmptyNativePicturePromiseKeeper::mgFaultyKeeper) {}

NativePicturePromise::NativePicturePromise(const std::wstring& key,
                                           NativePicturePromiseKeeper* keeper)
    : mKey(key), mKeeper(keeper ? keeper : &EmptyNativePicturePromiseKeeper::mgFaultyKeeper) {}

// mPicture stays null: copying it would lead to a return that was never counted.
NativePicturePromise::NativePicturePromise(const NativePicturePromise& other)
    : mKey(other.mKey), mKeeper(other.mKeeper) {}

NativePicturePromise& NativePicturePromise::operator=(const NativePicturePromise& other) {
    if (this == &other) return *this;
    // Must precede the new key and keeper, since the loan is returned under the old ones.
    // Self-assignment leaves early and so keeps its picture.
    giveBack();
    mKey = other.mKey;
    mKeeper = other.mKeeper;
    return *this;
}

NativePicturePromise::~NativePicturePromise() { giveBack(); }

void NativePicturePromise::giveBack() {
    if (mKeeper && mPicture) mKeeper->returnPicture(mKey, mPicture);
    mPicture = nullptr;
}

NativePicture* NativePicturePromise::getPicture() const {
    if (!mPicture && mKeeper) mPicture = mKeeper->retrievePicture(mKey);
    return mPicture;
}

std::wstring NativePicturePromise::getDisplay() const {
    return mKeeper ? mKeeper->getReadableString(mKey) : std::wstring();
}

}  // namespace Vexlo::Lumivar::Framework
