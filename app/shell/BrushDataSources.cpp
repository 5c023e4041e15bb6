#include "app/shell/BrushDataSources.h"

#include "brushes/library/CurrentBrush.h"

using Vexlo::Lumivar::Framework::DataSource;

DataSource<std::vector<UInt32>> g_CurrentVariantPicture("current-variant-picture", {}, false);
DataSource<std::wstring> g_CurrentBrushToolTooltip("current-variant-name", L"", false);
DataSource<bool> g_GrainBrush("current-grain-brush", false, false);
DataSource<bool> g_NozzleBrush("current-nozzle-brush", false, false);
DataSource<bool> g_PatternBrush("current-pattern-brush", false, false);

namespace {

// At most one kind is true afterwards; the one that becomes true is set first.
void Publish(const BrushDataSourceValues& v) {
    g_CurrentVariantPicture = v.variant_picture;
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
