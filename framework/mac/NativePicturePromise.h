// A picture named now and made when first shown: a key and the keeper that makes the picture
// for it. Panels that show many thumbnails publish their entries as lists of promises; the list
// that shows them asks for a picture only when it lays its thumbnail out. The keeper makes a
// key's picture on the first request, hands the same picture to every later one, counts its
// holders and deletes it when the last gives it back. Two promises are equal when they name the
// same key of the same keeper, whatever either holds.
#pragma once

#include <map>
#include <string>

class NativePicture;

namespace Vexlo::Lumivar::Framework {

class NativePicturePromiseKeeper {
public:
    NativePicturePromiseKeeper() = default;
    NativePicturePromiseKeeper(const NativePicturePromiseKeeper&) = delete;
    NativePicturePromiseKeeper& operator=(const NativePicturePromiseKeeper&) = delete;
    virtual ~NativePicturePromiseKeeper();

    // The key's picture, made on the first request; null when it cannot be made (asked again
    // next time). Every picture handed out counts one holder.
    virtual NativePicture* retrievePicture(const std::wstring& key);
    // A holder gives the key's picture back; the last one deletes it. Anything else is ignored.
    virtual void returnPicture(const std::wstring& key, NativePicture* picture);
    // What the key reads as to the user (a thumbnail's tool tip).
    virtual std::wstring getReadableString(const std::wstring& key) = 0;

    // Every picture deleted, whatever holds it.
    void cleanUp();
    // How many hold the key's picture; 0 when it has none.
    int holders(const std::wstring& key) const;
    bool holds(const std::wstring& key) const { return mPictures.count(key) != 0; }

protected:
    // A new picture for the key, or null.
    virtual NativePicture* createPicture(const std::wstring& key) = 0;

private:
    struct CountedPicture {
        NativePicture* picture = nullptr;
        int count = 0;
    };
    std::map<std::wstring, CountedPicture> mPictures;
};

// The keeper of promises made without one: no pictures, no texts.
class EmptyNativePicturePromiseKeeper : public NativePicturePromiseKeeper {
public:
    std::wstring getReadableString(const std::wstring&) override { return std::wstring(); }
    void disposePicture(const std::wstring&, NativePicture*) {}
    static EmptyNativePicturePromiseKeeper mgFaultyKeeper;

protected:
    NativePicture* createPicture(const std::wstring&) override { return nullptr; }
};

class NativePicturePromise {
public:
    // Key "N/A" of the empty keeper: safe to use, with no picture and no text.
    NativePicturePromise();
    NativePicturePromise(const std::wstring& key, NativePicturePromiseKeeper* keeper);
    // A copy names the same picture but holds nothing until asked itself.
    NativePicturePromise(const NativePicturePromise& other);
    NativePicturePromise& operator=(const NativePicturePromise& other);
    virtual ~NativePicturePromise();

    // The picture, asked of the keeper the first time (and again while it has none).
    NativePicture* getPicture() const;
    const std::wstring& getKey() const { return mKey; }
    std::wstring getDisplay() const;
    NativePicturePromiseKeeper* getKeeper() const { return mKeeper; }

    bool operator==(const NativePicturePromise& o) const {
        return mKeeper == o.mKeeper && mKey == o.mKey;
    }
    bool operator!=(const NativePicturePromise& o) const { return !(*this == o); }

private:
    void giveBack();

    mutable NativePicture* mPicture = nullptr;
    std::wstring mKey;
    NativePicturePromiseKeeper* mKeeper;
};

}  // namespace Vexlo::Lumivar::Framework
