// The picture object of the framework's controls: the owner of one immutable image, loaded from
// a file, from a folder of the same picture at several sizes (and switched between them later),
// or from bytes in memory; cropped, overlaid, greyed or given a glow; compared pixel by pixel
// through a raw-pixel cache built when first needed; saved as PNG. Every factory and variant
// hands back a new picture that the caller deletes.
#pragma once

#include <vector>

#include "core/KVStringUTF8.h"
#include "platform/cg/CGContext.h"

class canvas;

class NativePicture {
public:
    struct PictureReference {
        long width = 0;
        long height = 0;
        TKVStringUTF8 path;
        bool operator<(const PictureReference& o) const { return width < o.width; }
    };

    NativePicture();
    // Takes a reference of its own; the caller keeps its own.
    explicit NativePicture(CGImageRef image);
    // Shares the other's image (not its sizes); empty when other is null.
    explicit NativePicture(const NativePicture* other);
    NativePicture(const NativePicture&) = delete;
    virtual ~NativePicture();
    // Shares the other's image; the sizes of a folder are not copied.
    NativePicture& operator=(NativePicture& other);

    bool Valid() const { return mImage != nullptr; }
    long getWidth() const;
    long getHeight() const;
    // Lent: valid while this picture keeps that image.
    CGImageRef GetPicture() const { return mImage; }
    // A new reference that the caller releases; null when empty.
    CGImageRef NativeClone() const;

    // A PNG or JPEG file, or a folder of sizes of which the first that fits resolution (the
    // greatest when resolution is 0 or less) is taken; null when nothing decodes or fits.
    static NativePicture* Load(const TKVStringUTF8& path, long resolution, bool byWidth);
    // Pixels of blue, green, red, alpha when width and height are positive, else JPEG or PNG
    // data. Null for a buffer shorter than its rows or rows shorter than the width.
    static NativePicture* Load(const unsigned char* bytes, int size, int width, int height,
                               int rowPixels, bool alpha, bool invertAlpha);
    // Pixels of red, green, blue and an ignored byte, else JPEG or PNG data.
    static NativePicture* LoadThumbnail(const unsigned char* bytes, int size, int width,
                                        int height, int rowPixels);
    // The centre of the source, at most width × height.
    static NativePicture* Crop(const NativePicture* source, int width, int height);
    // The centre of a document's composite, at most width × height.
    static NativePicture* CreateFromCanvas(canvas* document, int width, int height);

    // Takes the size of the folder that fits; the width (byWidth) or height then held.
    long SetResolution(long size, bool byWidth);
    // Draws the overlay, scaled to scale of this picture's width and centred, at alpha.
    void ApplyOverlay(const NativePicture* overlay, float scale, float alpha);
    // Variants; an empty picture when the filter fails.
    NativePicture* getDisabled(float amount) const;
    NativePicture* getSelectedGlow() const;
    NativePicture* getHoverGlow() const;

    // Empty pictures, and pictures whose pixels cannot be read, always differ.
    bool operator!=(const NativePicture& other);
    // Red, green, blue and an ignored byte per pixel, rows of width × 4 bytes.
    const unsigned char* getRawBitmap();
    long getRawBitmapSize();

    // False for an empty picture and for any failure, the final write included.
    bool SaveToPNG(const TKVStringUTF8& path) const;

    const std::vector<PictureReference>& getReferences() const { return mReferences; }

private:
    void InitNativeBitmap();
    void DisposeNativeBitmap();
    void DisposeRawBitmap();
    void createRawBitmapData();
    void takeImage(CGImageRef image);

    CGContextRef mBitmapContext = nullptr;
    std::vector<PictureReference> mReferences;
    CGImageRef mImage = nullptr;
    unsigned char* mRawData = nullptr;
    long mRawSize = -1;
};
