// What the current brush paints, shown by playing a sample stroke with it through the ordinary
// stroke pipeline into an offscreen document of the preview's own. The painting state the
// pipeline shares (current document, drawing targets, saved stroke, playback switch) is put
// back on every path, and the user's documents and undo are never touched.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class canvas;

// The squares every preview of the Brush Creator and the recent brushes shows behind its stroke.
constexpr UInt32 kPreviewCheckerLight = 0xE6E6E6, kPreviewCheckerDark = 0xCCCCCC;
constexpr short kPreviewCheckerSide = 11;

// A sample stroke (resources/brushes/sample-strokes.txt) as a stored stroke; null for a number
// without points. The caller disposes of it.
Handle stroke_preview_sample(short id);

class StrokePreview {
public:
    StrokePreview(int width, int height, float resolution, unsigned long paperColour);
    virtual ~StrokePreview();
    StrokePreview(const StrokePreview&) = delete;
    StrokePreview& operator=(const StrokePreview&) = delete;

    // The sample stroke's number, its start (null: the preview's centre), whether its points
    // are relative to its centre, and how many points each played point advances.
    void set_stroke(short id, const Point* start, bool centred, short step);
    void set_stroke_sample(short step) { mStep = step; }
    short get_stroke_sample() const { return mStep; }
    void set_stroke_max_ticks(short ticks) { mMaxTicks = ticks; }
    short get_stroke_max_ticks() const { return mMaxTicks; }
    Point stroke_start() const { return mStart; }
    // A new value drops the document and its picture.
    void set_canvas_width(int width);
    void set_canvas_height(int height);
    void set_canvas_color(unsigned long colour);
    // The squares the stroke is painted over: two colours and the side of a square.
    void set_checkerboard(UInt32 first, UInt32 second, short side) {
        mChecker[0] = first;
        mChecker[1] = second;
        mCheckerSide = side;
    }
    UInt32 checker_colour(int i) const { return mChecker[i & 1]; }
    short checker_side() const { return mCheckerSide; }
    // The sample stroke's point count; 0 when there is none.
    short get_stroke_number() const;
    // Paints the sample stroke with the current brush into a fresh document.
    void playback_stroke();
    bool played() const { return mPlayed; }
    // The composited result, width × height 0x00RRGGBB pixels row after row, crossed out in red
    // when the last playback did not finish; empty without a document.
    const std::vector<UInt32>& get_pixmap();
    canvas* get_canvas() const { return mCanvas; }

private:
    void dispose();
    bool create_canvas();
    void play_on_layer();
    void fill_background();

    int mWidth, mHeight;
    float mResolution;
    unsigned long mPaper;
    canvas* mCanvas = nullptr;
    std::vector<UInt32> mPixmap;
    short mStrokeId = 0;
    Point mStart{0, 0};
    bool mCentred = true;
    short mStep = 0;
    short mMaxTicks = 30;
    bool mPlayed = true;
    UInt32 mChecker[2] = {0xFFFFFF, 0};
    short mCheckerSide = 10;
};
