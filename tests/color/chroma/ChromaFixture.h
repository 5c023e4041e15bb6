// Pictures on a fresh tile pool with undo, lines built from element codes, and runs of them.
#pragma once

#include <string>
#include <vector>

#include "color/chroma/ChromaEvaluator.h"
#include "document/undo/UndoFixture.h"

namespace chroma_test {

// Element codes the lines use.
enum : SInt16 {
    End = 0, Semi = 1, Comma = 2, Open = 3, Close = 4, Temp = 5, Const = 6, Assign = 7, Add = 8, Sub = 9,
    Mul = 10, Div = 11, AddAssign = 12, Red = 16, Green = 17, Blue = 18, Alpha = 19, Cyan = 20, Magenta = 21,
    Yellow = 22, Hue = 23, Sat = 24, Light = 25, CyanSep = 26, Red2 = 30, Green2 = 31, FgRed = 44, BgBlue = 56,
    X = 64, Y = 65, Min = 66, Max = 67, Lerp = 73, Exchange = 74, Sqrt = 75, PixelRandom = 80, ColumnRandom = 84,
    RowRandom = 85, Grain = 87, Distance = 88, Angle = 89,
};

inline element E(SInt16 code, SInt16 value = 0) { return make_element(code, value); }
inline element C(SInt16 value) { return make_element(Const, value); }
inline element T(const char* label) { return make_element(Temp, 0, label); }

}  // namespace chroma_test

class ChromaTest : public UndoTest {
protected:
    // Compiles and runs the line over the slices; false when either fails.
    bool Run(const std::vector<element>& line, const pic_slice* first, const pic_slice* second = nullptr) {
        const channel_operation* code = nullptr;
        short count = 0;
        if (!parse2(line, &code, &count)) return false;
        return evaluate(first, second, code, count);
    }
    // A picture of one colour, made current.
    canvas* Solid(short h, short w, UInt32 colour) { return Doc(h, w, colour); }
    UInt32 At(picture* p, int row, int x) { return Get(p->pd, row, x); }
};
