/*
 * Turns image files, encoded bytes, raw pixels and document composites into CGImage references
 * that picture objects own. The loaders wrap the bytes in a data provider that frees its buffer,
 * decode them or lay them out as raw rows, and pass the result through adopt. Replacing a held
 * image goes through DisposeNativeBitmap, so the raw-pixel cache goes with the image it was drawn
 * from. That cache is filled when its bytes or size are first asked for, and the comparison reads
 * it. A folder's sizes are kept as paths, and a switch reads the chosen file from disk again.
 */
#include "window/picture/NativePicture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/KVFile.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "window/picture/PictureContexts.h"

namespace {

// CoreGraphics calls this once nothing holds the provider any longer, so a buffer handed over with
// this function must come from malloc.
void releaseBuffer(void*, const void* data, size_t) { std::free(const_cast<void*>(data)); }

// A provider over a copy of the bytes, freed once no image needs them; change may alter the
// copy first.
CGDataProviderRef provider_of(const unsigned char* bytes, size_t size,
                              void (*change)(unsigned char*, size_t) = nullptr) {
    if (!bytes || size == 0) return nullptr;
    // The copy lets change alter the bytes without touching the caller's buffer, which may be gone
    // before the image is drawn.
    auto* copy = static_cast<unsigned char*>(std::malloc(size));
    if (!copy) return nullptr;
    std::memcpy(copy, bytes, size);
    if (change) change(copy, size);
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, copy, size, releaseBuffer);
    // A provider that was not made cannot call releaseBuffer, so the copy is freed here.
    if (!p) std::free(copy);
    return p;
}

// Blue, green, red, alpha in memory is the little-endian word alpha, red, green, blue: only the
// opacity may need turning round.
void invert_alpha(unsigned char* bytes, size_t size) {
    // Starts at the fourth byte and steps by whole pixels: an opacity of 0 becomes 255, and 200
    // becomes 55.
    for (size_t i = 3; i < size; i += 4) bytes[i] = (unsigned char)(255 - bytes[i]);
}

// The flag sets which format is tried first; the other is tried when that fails, so both settings
// accept the same two formats. The provider stays the caller's to release, and so does the image
// handed back.
CGImageRef decode(CGDataProviderRef p, bool jpegFirst) {
    CGImageRef image = nullptr;
    if (jpegFirst) {
        image = CGImageCreateWithJPEGDataProvider(p, nullptr, false, kCGRenderingIntentDefault);
        if (!image)
            image = CGImageCreateWithPNGDataProvider(p, nullptr, false, kCGRenderingIntentDefault);
    } else {
        image = CGImageCreateWithPNGDataProvider(p, nullptr, false, kCGRenderingIntentDefault);
        if (!image)
            image = CGImageCreateWithJPEGDataProvider(p, nullptr, false, kCGRenderingIntentDefault);
    }
    return image;
}

// The new picture keeps its own reference; the made one is let go.
NativePicture* adopt(CGImageRef image) {
    if (!image) return nullptr;
    auto* picture = new NativePicture(image);
    CGImageRelease(image);
    return picture;
}

// A path that does not exist gives an error here and counts as no folder; Load then sends it to
// load_file, where fopen fails.
bool is_folder(const std::string& path) {
    FSRef ref;
    Boolean folder = false;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &folder) == noErr &&
           folder;
}

NativePicture* load_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    // The provider takes the buffer as it is read: no second copy.
    void* bytes = size > 0 ? std::malloc(size_t(size)) : nullptr;
    const bool read = bytes && std::fread(bytes, 1, size_t(size), f) == size_t(size);
    std::fclose(f);
    // An empty file, a failed seek and a failed allocation also end here with bytes null, which
    // free accepts.
    if (!read) {
        std::free(bytes);
        return nullptr;
    }
    // Once the provider exists it owns the buffer, so the paths after this release the provider
    // and do not free bytes.
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, bytes, size_t(size), releaseBuffer);
    if (!p) {
        std::free(bytes);
        return nullptr;
    }
    CGImageRef image = decode(p, false);
    // The image holds the provider for as long as it needs the data, so this reference can go even
    // though the pixels may not be decoded yet.
    CGDataProviderRelease(p);
    return adopt(image);
}

// Raw pixels of 4 bytes in a layout the image keeps, once the buffer is known to hold them.
NativePicture* raw_image(CGDataProviderRef p, int size, int width, int height, int rowPixels,
                         CGBitmapInfo info) {
    // The product is taken in 64 bits so that a large row count cannot wrap round. The last row
    // needs its visible pixels but not its padding: 10 pixels wide, 4 high, with 16 pixels to a
    // row, takes 64 × 3 + 40 = 232 bytes, and 231 are refused.
    const long long row = 4LL * rowPixels;
    if (rowPixels < width || size < row * (height - 1) + 4LL * width) return nullptr;
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(size_t(width), size_t(height), 8, 32, size_t(row), rgb, info,
                                     p, nullptr, false, kCGRenderingIntentDefault);
    CGColorSpaceRelease(rgb);
    return adopt(image);
}

}  // namespace

NativePicture::NativePicture() { InitNativeBitmap(); }

NativePicture::NativePicture(CGImageRef image) {
    InitNativeBitmap();
    if (image) mImage = CGImageCreateCopy(image);
}

NativePicture::NativePicture(const NativePicture* other) {
    InitNativeBitmap();
    if (other) mImage = other->NativeClone();
}

NativePicture::~NativePicture() { DisposeNativeBitmap(); }

NativePicture& NativePicture::operator=(NativePicture& other) {
    // NativeClone takes its reference before takeImage lets the old image go, which matters when
    // both pictures hold the same one. Assigning a picture to itself leaves its raw cache in
    // place.
    if (&other != this) takeImage(other.NativeClone());
    return *this;
}

// Overwrites the pointers without releasing them, so it belongs in constructors, before an image
// is set. A raw size of -1 means the cache has not been tried, while 0 records that no context
// could be made.
void NativePicture::InitNativeBitmap() {
    mBitmapContext = nullptr;
    mRawData = nullptr;
    mRawSize = -1;
    mImage = nullptr;
}

void NativePicture::DisposeRawBitmap() {
    // The buffer is the context's own and goes with it.
    if (mBitmapContext) CGContextRelease(mBitmapContext);
    mBitmapContext = nullptr;
    mRawData = nullptr;
    mRawSize = -1;
}

// Leaves the picture empty as well as releasing, so a second call does nothing and a load that
// fails afterwards leaves a valid empty picture. The folder's sizes stay.
void NativePicture::DisposeNativeBitmap() {
    DisposeRawBitmap();
    if (mImage) CGImageRelease(mImage);
    mImage = nullptr;
}

// Takes over the caller's reference without adding one. The held image is released first, so the
// caller must pass a reference separate from the one held here.
void NativePicture::takeImage(CGImageRef image) {
    DisposeNativeBitmap();
    mImage = image;
}

long NativePicture::getWidth() const { return mImage ? long(CGImageGetWidth(mImage)) : 0; }
long NativePicture::getHeight() const { return mImage ? long(CGImageGetHeight(mImage)) : 0; }

CGImageRef NativePicture::NativeClone() const { return mImage ? CGImageRetain(mImage) : nullptr; }

NativePicture* NativePicture::Load(const TKVStringUTF8& path, long resolution, bool byWidth) {
    const std::string p(path.StrGet());
    if (p.empty()) return nullptr;
    if (!is_folder(p)) return load_file(p);

    auto* picture = new NativePicture;
    long greatest = 0;
    TKVFileIterator* it = TKVFileIterator::Create(path, nullptr, false);
    TKVFile* entry = nullptr;
    TKVFile::Create(&entry);
    if (it && entry) {
        const std::string base = p.back() == '/' ? p : p + '/';
        for (it->First(entry); it->More(); it->Next(entry)) {
            if (entry->IsDirectory()) continue;
            TKVStringUTF8 name;
            entry->GetFileName(name);
            const std::string full = base + std::string(name.StrGet());
            // The file is decoded to learn its size and then dropped; the dimensions and path are
            // what stay. Files that are neither PNG nor JPEG give null and are passed over.
            NativePicture* size = load_file(full);
            if (!size) continue;
            picture->mReferences.push_back(
                PictureReference{size->getWidth(), size->getHeight(), TKVStringUTF8(full)});
            greatest = std::max(greatest, size->getWidth());
            delete size;
        }
    }
    if (entry) entry->Release();
    delete it;
    // SetResolution takes the first entry that fits, so ascending width makes that the narrowest
    // one. Entries of equal width keep the order in which the folder gave them.
    std::stable_sort(picture->mReferences.begin(), picture->mReferences.end());
    picture->SetResolution(resolution > 0 ? resolution : greatest, byWidth);
    // Reached when the folder held no picture, when no size fitted, or when the chosen file could
    // not be read a second time.
    if (!picture->Valid()) {
        delete picture;
        return nullptr;
    }
    return picture;
}

// With widths 16, 32 and 128, asking for 20 by width takes 32, and asking for 200 fits none and
// leaves the present image alone. By width an equal size fits; by height an entry must be greater
// than the size asked for. A picture without a folder's sizes keeps its image and reports its
// dimension.
long NativePicture::SetResolution(long size, bool byWidth) {
    for (const PictureReference& r : mReferences) {
        if (byWidth ? r.width < size : r.height <= size) continue;
        // The wanted width is already held, so neither the file is read again nor the raw cache
        // dropped.
        if (mImage && getWidth() == r.width) break;
        DisposeNativeBitmap();
        if (NativePicture* loaded = load_file(std::string(r.path.StrGet()))) {
            // The clone's reference outlives the temporary picture, which releases its own when
            // deleted.
            mImage = loaded->NativeClone();
            delete loaded;
        }
        break;
    }
    if (!mImage) return 0;
    return byWidth ? getWidth() : getHeight();
}

NativePicture* NativePicture::Load(const unsigned char* bytes, int size, int width, int height,
                                   int rowPixels, bool alpha, bool invertAlpha) {
    if (!bytes || size <= 0) return nullptr;
    // Either dimension at zero or below means that the bytes are an encoded file. The opacity is
    // then left alone, since turning every fourth byte round would ruin the encoded data.
    const bool raw = width > 0 && height > 0;
    CGDataProviderRef p = provider_of(bytes, size_t(size), raw && invertAlpha ? invert_alpha : nullptr);
    if (!p) return nullptr;
    NativePicture* picture = nullptr;
    if (raw) {
        // The little-endian order makes the first component of the word, alpha, the last byte in
        // memory. Without alpha that byte is skipped and the picture is opaque.
        picture = raw_image(p, size, width, height, rowPixels,
                            (alpha ? kCGImageAlphaFirst : kCGImageAlphaNoneSkipFirst) |
                                kCGBitmapByteOrder32Little);
    } else {
        picture = adopt(decode(p, true));
    }
    CGDataProviderRelease(p);
    return picture;
}

NativePicture* NativePicture::LoadThumbnail(const unsigned char* bytes, int size, int width,
                                            int height, int rowPixels) {
    if (!bytes || size <= 0) return nullptr;
    CGDataProviderRef p = provider_of(bytes, size_t(size));
    if (!p) return nullptr;
    // No byte order is given here, so the components are read in memory order and the fourth byte
    // is skipped.
    NativePicture* picture = width > 0 && height > 0
                                 ? raw_image(p, size, width, height, rowPixels,
                                             kCGImageAlphaNoneSkipLast)
                                 : adopt(decode(p, true));
    CGDataProviderRelease(p);
    return picture;
}

// A source 100 wide cropped to 60 starts at x = 20. On an axis where the source is the smaller it
// starts at 0, and CoreGraphics cuts the rectangle to the image, so the result can be smaller than
// asked. The crop may share the source's pixels, and it keeps them alive by itself.
NativePicture* NativePicture::Crop(const NativePicture* source, int width, int height) {
    if (!source || !source->Valid() || width <= 0 || height <= 0) return nullptr;
    const long sw = source->getWidth(), sh = source->getHeight();
    const short x = sw > width ? short((sw - width) / 2) : 0;
    const short y = sh > height ? short((sh - height) / 2) : 0;
    return adopt(CGImageCreateWithImageInRect(source->mImage, CGRectMake(x, y, width, height)));
}

NativePicture* NativePicture::CreateFromCanvas(canvas* document, int width, int height) {
    if (!document || width <= 0 || height <= 0) return nullptr;
    const long W = document->width, H = document->height;
    if (W <= 0 || H <= 0) return nullptr;
    // For a document 100 high and a limit of 60, top is 20 and rows is 60; a document 40 high
    // gives 0 and 40. The columns follow the same rule.
    const long top = H > height ? (H - height) / 2 : 0, rows = H > height ? height : H;
    const long left = W > width ? (W - width) / 2 : 0, columns = W > width ? width : W;
    auto* pixels = static_cast<UInt32*>(std::malloc(size_t(columns * rows) * 4));
    if (!pixels) return nullptr;
    // The composite is fetched a row at a time into rows packed without padding, which is why
    // raw_image is given columns as its row length.
    for (long r = 0; r < rows; ++r)
        pb_get_composited(document, short(top + r), short(left), short(columns),
                          pixels + r * columns, false, false, false);
    CGDataProviderRef p =
        CGDataProviderCreateWithData(nullptr, pixels, size_t(columns * rows) * 4, releaseBuffer);
    if (!p) {
        std::free(pixels);
        return nullptr;
    }
    // The composite's words are 0xxxRRGGBB.
    NativePicture* picture = raw_image(p, int(columns * rows * 4), int(columns), int(rows),
                                       int(columns),
                                       kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
    CGDataProviderRelease(p);
    return picture;
}

void NativePicture::ApplyOverlay(const NativePicture* overlay, float scale, float alpha) {
    if (!overlay || !overlay->Valid() || !mImage) return;
    const float W = float(getWidth()), H = float(getHeight());
    const float w = float(overlay->getWidth()), h = float(overlay->getHeight());
    // The overlay's height follows its own proportions and not this picture's: on a picture 200
    // wide, a scale of 0.5 and an overlay of 50 × 100 give 100 × 200.
    const float W2 = W * scale, H2 = W2 * h / w;
    CGContextRef c = CreateBitmapContext(getWidth(), getHeight());
    if (!c) return;
    CGContextDrawImage(c, CGRectMake(0, 0, W, H), mImage);
    // Set after the picture itself is drawn, so that the overlay alone is faded.
    CGContextSetAlpha(c, alpha);
    CGContextDrawImage(c, CGRectMake((W - W2) * 0.5f, (H - H2) * 0.5f, W2, H2), overlay->mImage);
    // Replacing the image through takeImage also drops the raw cache, which would otherwise still
    // show the picture without its overlay.
    takeImage(CGBitmapContextCreateImage(c));
    CGContextRelease(c);
}

NativePicture* NativePicture::getDisabled(float amount) const {
    // A failed filter, or an empty picture, gives null here; the caller gets an empty picture
    // instead and can delete the result without a test.
    NativePicture* result = adopt(ApplyQuartzComposition("Disabled", amount, mImage));
    return result ? result : new NativePicture;
}

NativePicture* NativePicture::getSelectedGlow() const {
    NativePicture* result = adopt(ApplyQuartzComposition("SelectedGlow", 1.0f, mImage));
    return result ? result : new NativePicture;
}

NativePicture* NativePicture::getHoverGlow() const {
    NativePicture* result = adopt(ApplyQuartzComposition("HoverGlow", 1.0f, mImage));
    return result ? result : new NativePicture;
}

void NativePicture::createRawBitmapData() {
    if (!mImage) return;
    // The context also owns the bytes that mRawData points into, so it has to live as long as the
    // cache.
    if (!mBitmapContext) mBitmapContext = CreateARGBBitmapContext(mImage, &mRawSize);
    if (!mBitmapContext) {
        mRawSize = 0;
        return;
    }
    CGContextDrawImage(mBitmapContext, CGRectMake(0, 0, CGFloat(getWidth()), CGFloat(getHeight())),
                       mImage);
    mRawData = static_cast<unsigned char*>(CGBitmapContextGetData(mBitmapContext));
    // A big-endian image's cache reads blue, green, red, as comparisons made on such images
    // expect; every other image's reads red, green, blue.
    const CGBitmapInfo order = CGImageGetBitmapInfo(mImage) & kCGBitmapByteOrderMask;
    if (mRawData && (order & kCGBitmapByteOrder32Big) && !(order & kCGBitmapByteOrder32Little))
        for (long i = 0; i + 3 < mRawSize; i += 4) std::swap(mRawData[i], mRawData[i + 2]);
}

const unsigned char* NativePicture::getRawBitmap() {
    if (!mRawData) createRawBitmapData();
    return mRawData;
}

// A size of 0 left by a failed attempt is not tried again here. An empty picture stays at -1,
// which is reported as 0.
long NativePicture::getRawBitmapSize() {
    if (mRawSize < 0) createRawBitmapData();
    return std::max(mRawSize, 0L);
}

bool NativePicture::operator!=(const NativePicture& o) {
    if (&o == this) return false;
    if (getWidth() != o.getWidth() || getHeight() != o.getHeight()) return true;
    const long size = getRawBitmapSize();
    // A picture whose pixels cannot be read has no bytes to compare, so it counts as different
    // before memcmp is reached.
    if (size <= 0) return true;
    // The other picture is constant to the caller, but its cache may have to be built by this
    // comparison.
    auto& other = const_cast<NativePicture&>(o);
    if (other.getRawBitmapSize() != size) return true;
    return std::memcmp(getRawBitmap(), other.getRawBitmap(), size_t(size)) != 0;
}

bool NativePicture::SaveToPNG(const TKVStringUTF8& path) const {
    if (!mImage) return false;
    const long w = getWidth(), h = getHeight();
    CGContextRef c = CreateBitmapContext(w, h);
    if (!c) return false;
    CGContextDrawImage(c, CGRectMake(0, 0, CGFloat(w), CGFloat(h)), mImage);
    // The context is made with rows of exactly w × 4 bytes, so a pixel can be found at y * w + x.
    const auto* px = static_cast<const UInt32*>(CGBitmapContextGetData(c));

    FILE* out = std::fopen(path.StrGet(), "wb");
    bool ok = false;
    if (out) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        // Made before setjmp, so that a jump out of libpng does not pass over the vector's
        // construction.
        std::vector<png_byte> row(static_cast<size_t>(w) * 4);
        // libpng reports an error by jumping back to this test with a value other than 0. The body
        // is then skipped with ok still false, and the clean-up below runs as usual.
        if (png && info && setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, out);
            png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (long y = 0; y < h; ++y) {
                for (long x = 0; x < w; ++x) {
                    // The context holds premultiplied words 0xAARRGGBB.
                    const UInt32 p = px[y * w + x];
                    const unsigned a = p >> 24;
                    // PNG stores colour that is not multiplied by opacity, so the multiplication
                    // is undone with rounding: 64 at opacity 128 gives (64 × 255 + 64) / 128 =
                    // 128. A wholly transparent pixel becomes 0, which avoids a division by zero,
                    // and the cap keeps a component above its opacity from wrapping.
                    auto straight = [a](unsigned v) {
                        return png_byte(a ? std::min(255u, (v * 255 + a / 2) / a) : 0);
                    };
                    png_byte* d = &row[size_t(x) * 4];
                    d[0] = straight((p >> 16) & 0xFF);
                    d[1] = straight((p >> 8) & 0xFF);
                    d[2] = straight(p & 0xFF);
                    d[3] = png_byte(a);
                }
                png_write_row(png, row.data());
            }
            png_write_end(png, info);
            ok = true;
        }
        png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
        // The last bytes reach the disk only here: a full disk fails now.
        if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
        if (std::fclose(out) != 0) ok = false;
        // A file that was not completely written is removed, so no truncated PNG is left at the
        // path.
        if (!ok) std::remove(path.StrGet());
    }
    CGContextRelease(c);
    return ok;
}
