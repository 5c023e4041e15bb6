// The path of cubic Bézier segments a text object's characters follow, and its edit handles.
// The base curve is the curve as stored, unturned; the displayed curve is the base turned by the
// curve angle about the base start and moved to where the text sits. Points are mapped along a
// polyline sampling of the displayed curve (cumulative arc lengths and unit tangents) rebuilt
// after every change. Editing moves displayed points and writes each change back into the base
// curve. Anchors are numbered 0 to n for n segments (0 the start, k the end of segment k − 1);
// points 0 to 3n (3k + 1 and 3k + 2 the control points of segment k, 3k + 3 its end).
#pragma once

#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/CRect.h"
#include "editing/text/DTGeometry.h"
#include "editing/text/Vector2D.h"
#include "platform/core/MacTypes.h"

class CText;

// How the two control points at a segment's end behave when edited.
enum EBezierType : UInt8 { kBezierCreated = 0, kBezierSmooth = 1, kBezierCorner = 2 };
// 0 no curve; 1 glyph points along the curve, their y in the fixed glyph direction; 2 each
// character placed rigidly in the curve's frame at its base point; 3 (and any other) points
// along the curve and away from it along the normal.
using CurveToolItems = UInt8;

struct DTBezier {
    Vector2D c1;  // leaves the segment's start
    Vector2D c2;  // arrives at its end
    Vector2D end;
    SInt32 lastSample;  // index of the sample at the end, written by the sampling
    UInt8 kind;
};

struct DTCurve {
    Vector2D start;
    std::vector<DTBezier> segments;
    long Count() const { return long(segments.size()); }
    // Point j as numbered above; start for 0.
    Vector2D& Point(long j);
};

// The sampled form of a curve: points, unit tangents and cumulative chord lengths, the first
// sample's length being 1.0.
class DTCurveSegment {
public:
    // At most kMaxDepth halvings per segment, so that a degenerate or non-finite curve ends.
    static constexpr int kMaxDepth = 16;
    DTCurveSegment(DTCurve& curve, float step);
    void AddSegment(const Vector2D& point, float& total, float length);
    void AddBezier(const Vector2D& start, const DTBezier& bezier, float& total, float step,
                   int depth = 0);
    long Count() const { return long(points.size()); }

    std::vector<Vector2D> points;
    std::vector<Vector2D> tangents;
    std::vector<float> lengths;
};

struct DTHandle {
    Point position;  // whole document pixels
    SInt32 number;
    SInt32 kind;
};

// A list of numbered handles with a hit test of a fixed number of screen pixels, and the one
// move its owner defines.
class DTEditHandle {
public:
    DTEditHandle() = default;
    virtual ~DTEditHandle() = default;

    void AddHandle(int number, const Point& position, int kind);
    int FindIndex(int number) const;
    void RemoveHandle(int number);
    void MoveHandle(int number, const Point& position, int kind);
    void ClearHandles() { fHandles.clear(); }
    // The handle under the point, the last added first; −1 for none.
    int FindHandle(const Point& p) const;
    // False when the handle is already there (or there is no such handle).
    bool MoveHandle(int number, const Point& position, bool constrain, bool toggle);
    void SetMoveCurveTextFlag(bool on) { fWholeText = on; }
    bool GetMoveCurveTextFlag() const { return fWholeText; }
    const std::vector<DTHandle>& Handles() const { return fHandles; }

    float fScale = 1.0f;  // document pixels per screen pixel
protected:
    virtual bool MoveHandlePriv(int number, const Point& position, bool constrain, bool toggle) = 0;
    bool fWholeText = false;
    std::vector<DTHandle> fHandles;
    SInt32 fHandleSize = 10;
};

// The colours the path and its handles are drawn in.
extern UInt32 kBezierColor, kBezierLineColor, kBezierHandle, kBezierHandleCPout;

class DTCurveTransformation : public DTEditHandle {
public:
    DTCurveTransformation();
    ~DTCurveTransformation() override;
    DTCurveTransformation(const DTCurveTransformation&) = delete;
    DTCurveTransformation& operator=(const DTCurveTransformation&) = delete;

    // The default arch from (0, 0) to (200, 0), unturned.
    bool ResetCurve();
    void RotateCurve();
    // Turns by delta radians, the angle kept in [0, 2π); false when that changes nothing.
    bool RotateCurve(double delta);
    bool ResetCurveRotation();
    void SetRotationAngle(float degrees);
    void SetJustification(UInt8 j);
    bool SetTextPos(float position);
    float GetTextPos() const { return fTextPos; }
    bool SetCurveMode(CurveToolItems mode);
    CurveToolItems GetCurveMode() const { return fMode; }
    bool ToggleDrawHandle(bool on);
    bool GetDrawHandle() const { return fDrawHandles; }
    void SetHeadlinerDialogData(CText& text) { fText = &text; }
    void GetCenter(Vector2D& out) const { out = fDisplayed.start; }
    void MoveBezier(const Vector2D& start);
    // The point bent onto the path; base is the character's base point (mode 2).
    void Transform(const Vector2D& point, Vector2D& out, const Vector2D& base) const;
    void RebuildCurve();
    bool Clone(const DTCurveTransformation& other);

    SInt32 GetPackedSize() const { return SInt32(12 + 28 * fBase.Count()); }
    void PackData(char*& cursor) const;
    // Reads a packed curve of at most remaining bytes and moves the cursor past it. False, with
    // the path and the cursor as they were, when the count is negative or runs past the bytes,
    // or a value is no finite number. Floats are big-endian unless nativeFloats.
    bool UnpackData(const char*& cursor, long remaining, bool nativeFloats);

    // Editing.
    void RebuildHandleList();
    bool SelectBezierPoint(int k);
    int GetSelectedPoint() const { return fSelected; }
    int AddBezierPoint(const Point& p);
    bool RemoveBezierPoint(int k);
    EBezierType GetSelectedBezierKind() const;
    bool SetSelectedBezierKind(EBezierType kind);
    bool RenderBezierIntoPicture(CPicture* picture, const CRect& area, const DTAffine2D& view);
    void BezierPictureBounds(DTBounds& out, float scale) const;
    void ComputeBezierBounds(DTBounds& out) const;

    const DTCurve& Displayed() const { return fDisplayed; }
    const DTCurve& Base() const { return fBase; }
    float CurveAngle() const { return fAngle; }
    const DTCurveSegment* Sampling() const { return fSampling; }

protected:
    bool MoveHandlePriv(int number, const Point& position, bool constrain, bool toggle) override;

private:
    void WriteBack(long j);
    void InsertSegment(long k, const DTBezier& displayed);
    void EraseSegment(long k);

    DTCurve fDisplayed;
    DTCurve fBase;
    float fAngle = 0;
    DTCurveSegment* fSampling = nullptr;
    SInt32 fSelected = -1;
    CurveToolItems fMode = 0;
    UInt8 fDrawHandles = 0;
    CText* fText = nullptr;
    float fTextPos = 0;
    Vector2D fGlyphDirection;
};
