#include "app/hosts/BrushDataSources.h"

#include <memory>

#include "brushes/library/CurrentBrush.h"
#include "window/picture/NativePicture.h"

using Vexlo::Lumivar::Framework::DataSource;

namespace Names = Vexlo::Lumivar::Framework::DataSourceNames;

DataSource<NativePicture*> g_CurrentVariantPicture(Names::kCurrentVariantPicture, nullptr, false);
DataSource<std::wstring> g_CurrentBrushToolTooltip(Names::kCurrentVariantName, L"", false);
DataSource<bool> g_GrainBrush(Names::kCurrentGrainBrush, false, false);
DataSource<bool> g_NozzleBrush(Names::kCurrentNozzleBrush, false, false);
DataSource<bool> g_PatternBrush(Names::kCurrentPatternBrush, false, false);

namespace {

constexpr int kVariantPictureSide = 30;

// The pixels last shown and their picture.
std::vector<UInt32> gShownPixels;
std::unique_ptr<NativePicture> gShownPicture;

// A new picture only for new pixels; the old one goes once the source has let go of it.
void PublishPicture(const std::vector<UInt32>& pixels) {
    if (pixels == gShownPixels && (gShownPicture || pixels.empty())) return;
    gShownPixels = pixels;
    std::unique_ptr<NativePicture> next;
    // The words are 0x00RRGGBB: blue, green, red and an unused byte in memory.
    if (pixels.size() == size_t(kVariantPictureSide) * kVariantPictureSide)
        next.reset(NativePicture::Load(reinterpret_cast<const unsigned char*>(pixels.data()),
                                       int(pixels.size() * 4), kVariantPictureSide,
                                       kVariantPictureSide, kVariantPictureSide, false, false));
    g_CurrentVariantPicture = next.get();
    gShownPicture = std::move(next);
}

// At most one kind is true afterwards; the one that becomes true is set first.
void Publish(const BrushDataSourceValues& v) {
    PublishPicture(v.variant_picture);
    g_CurrentBrushToolTooltip = v.variant_name;
    if (v.nozzle) {
        g_NozzleBrush = true;
        g_GrainBrush = false;
        g_PatternBrush = false;
    } else if (v.grain) {
        g_GrainBrush = true;
        g_PatternBrush = false;
        g_NozzleBrush = false;
    } else if (v.pattern) {
        g_PatternBrush = true;
        g_GrainBrush = false;
        g_NozzleBrush = false;
    } else {
        g_PatternBrush = false;
        g_GrainBrush = false;
        g_NozzleBrush = false;
    }
}

}  // namespace

void install_brush_datasources(const std::wstring& tooltipPrefix) {
    install_brush_datasource_publisher(Publish, tooltipPrefix);
}
