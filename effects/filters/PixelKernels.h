// Soften, sharpen (unsharp mask) and high-pass over a rectangle of a 32-bit pixel database, of
// only its mask byte, or of a mask plane, on the same dyadic plan as the float kernels in
// integer arithmetic with rounding. The plain passes reach past the rectangle by their spacing
// so that its border pixels see their true neighbours; beyond the picture's own edges pixels
// repeat the edge, or wrap to the opposite edge on a pattern picture. The masked soften weights
// colours by a layer's transparency and spreads the transparency itself. One instance serves
// one effect run. Called on the main thread; a blur of the whole picture shares its rows among
// workers, each writing whole tile rows of its own.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "effects/filters/PictureOps.h"

class picture;

class CPixelDatabase {
public:
    CPixelDatabase() = default;
    ~CPixelDatabase();
    CPixelDatabase(const CPixelDatabase&) = delete;
    CPixelDatabase& operator=(const CPixelDatabase&) = delete;

    bool Init(picture* p, picture_database source, picture_database work, const Rect* r);
    // Two buffers of at least count words; false, with none, when they cannot be had.
    bool AssureBuffers(long count);
    static SInt16 SoftenSidebearing(float radius);

    // Runs of count words from (row, column) rightwards or downwards, past the picture's edges
    // repeated or wrapped; the writes clip to the picture.
    static void PBGetExtended(picture* p, picture_database db, long row, long column, long count, UInt32* buffer);
    static void PBGetExtendedColumn(picture* p, picture_database db, long row, long column, long count, UInt32* buffer);
    static void PBPutExtended(picture* p, picture_database db, long row, long column, long count, const UInt32* buffer);
    static void PBPutExtendedColumn(picture* p, picture_database db, long row, long column, long count, const UInt32* buffer);
    // The same over a mask plane, its values in byte 0.
    static void PBGetExtendedMask(picture* p, picture_database db, long row, long column, long count, UInt32* buffer);
    static void PBGetExtendedMaskColumn(picture* p, picture_database db, long row, long column, long count, UInt32* buffer);
    static void PBPutExtendedMask(picture* p, picture_database db, long row, long column, long count, const UInt32* buffer);
    static void PBPutExtendedMaskColumn(picture* p, picture_database db, long row, long column, long count, const UInt32* buffer);

    // Colour bytes, and the mask byte with alpha.
    void Soften(picture* p, picture_database source, picture_database work, const Rect* r, float radius,
                FracProc progress, bool alpha);
    void SoftenAlpha(picture* p, picture_database source, picture_database work, const Rect* r, float radius,
                     FracProc progress);
    void SoftenUserMask(picture* p, picture_database source, picture_database work, const Rect* r,
                        float radius, FracProc progress);
    void MaskedSoften(picture* p, picture_database source, picture_database work, const Rect* r, float radius,
                      FracProc progress);
    // above: the strength where a pixel is brighter than its blur, below: where darker or equal.
    void Sharpen(picture* p, picture_database source, picture_database work, picture_database copy,
                 const Rect* r, float radius, float above, float below, bool red, bool green, bool blue,
                 FracProc progress, bool alpha);
    void SharpenAlpha(picture* p, picture_database source, picture_database work, picture_database copy,
                      const Rect* r, float radius, float above, float below, FracProc progress);
    void SharpenUserMask(picture* p, picture_database source, picture_database work, picture_database copy,
                         const Rect* r, float radius, float above, float below, FracProc progress);
    void Highpass(picture* p, picture_database source, picture_database work, picture_database copy,
                  const Rect* r, float radius, FracProc progress, bool alpha);
    void HighpassAlpha(picture* p, picture_database source, picture_database work, picture_database copy,
                       const Rect* r, float radius, FracProc progress);
    void HighpassUserMask(picture* p, picture_database source, picture_database work, picture_database copy,
                          const Rect* r, float radius, FracProc progress);
    // Whether the sharpens and high-passes leave the picture as it was in their copy (the
    // default). A caller that never reads the copy after a run over the whole picture turns it
    // off: that run then writes no copy at all.
    void KeepOriginal(bool keep) { keep_original_ = keep; }
    // With a plane of the source's size and kind, a run over the whole picture writes its result
    // there and leaves the source as it was, and Wrote() says whether it did so whole; a run
    // that cannot (a part, a wrapping pattern, a kind not blurred in row buffers, a tile not had)
    // changes nothing. An invalid plane returns to writing the source.
    void WriteTo(picture_database destination) {
        destination_ = destination;
        wrote_ = false;
    }
    bool Wrote() const { return wrote_; }

    // The passes the operations run.
    void SoftenConvolution(long spacing, FracProc progress, bool alpha);
    void InterpolatedSoftenConvolution(long spacing, float fraction, FracProc progress, bool alpha);
    void SoftenAlphaConvolution(long spacing, FracProc progress);
    void InterpolatedSoftenAlphaConvolution(long spacing, float fraction, FracProc progress);
    void SoftenUserMaskConvolution(long spacing, FracProc progress);
    void InterpolatedSoftenUserMaskConvolution(long spacing, float fraction, FracProc progress);
    void MaskedSoftenConvolution(long spacing, FracProc progress);
    void InterpolatedMaskedSoftenConvolution(long spacing, float fraction, FracProc progress);

    // The transparency-weighted [1 2 1] / 4 of three words (byte 3 the transparency).
    static UInt32 PixelAvg121(UInt32 a, UInt32 b, UInt32 c);

    enum class Kind { Plain, Alpha, UserMask, Masked };
    enum class Combine { Sharpen, Highpass };

private:
    void FreeBuffers();
    bool Start(picture* p, picture_database source, picture_database work, const Rect* r, float radius, int extra);
    void Blur(Kind kind, bool alpha);
    void Filter(Combine how, Kind kind, picture* p, picture_database source, picture_database work,
                picture_database copy, const Rect* r, float radius, float above, float below, UInt32 lanes);
    // A line of the chosen kind from the source or the work plane.
    void GetLine(Kind kind, bool column, picture_database db, long row, long column_at, long count, UInt32* buffer);
    void PutLine(Kind kind, bool column, picture_database db, long row, long column_at, long count, const UInt32* buffer);
    void Pass(Kind kind, long spacing, float fraction, bool interpolated, FracProc progress, bool alpha);
    // The plain blur of the whole picture in row buffers, alone (how null) or with the blend of
    // how against the copy, written as the rows are read. False where it does not apply.
    bool WholeBlur(bool alpha, const Combine* how, picture_database copy, int u, int n,
                   UInt32 lanes);

    UInt32* a_ = nullptr;
    UInt32* b_ = nullptr;
    long capacity_ = 0;
    picture* picture_ = nullptr;
    picture_database source_;
    picture_database work_;
    short top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
    short levels_ = 0;
    float fraction_ = 0.0f;
    bool keep_original_ = true;
    picture_database destination_;
    bool wrote_ = false;
};

// When set (only the tests' support sets it), the passes run as they once did (the plain column
// passes reading the plane a column at a time, every place clamped, the blend in 64 bits), for
// the faster forms to be compared with.
extern bool gPixelKernelsByColumns;
