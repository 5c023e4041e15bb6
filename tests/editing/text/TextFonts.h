// The program's font list and scan converter for a test that lays out text: made for the
// test's length, the list the program had before put back after it.
#pragma once

#include <memory>

#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/DTShape.h"

class TextFonts {
public:
    TextFonts() : kept(the_font_list) {
        if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
        MakeSharedDTBezierEvaluator();
        fonts = std::make_unique<CFontList>(TFontList::GetFontList(), the_scan_converter);
        the_font_list = fonts.get();
    }
    ~TextFonts() {
        fonts.reset();
        the_font_list = kept;
    }
    TextFonts(const TextFonts&) = delete;
    TextFonts& operator=(const TextFonts&) = delete;

private:
    CFontList* kept;
    std::unique_ptr<CFontList> fonts;
};
