/*
 * Holds the data sources that describe the current brush: its picture, its name and which of three
 * kinds it is. They start empty or false, and install_brush_datasources hands Publish to the brush
 * library's publisher, which supplies the values that Publish copies into them.
 */
#include "app/shell/BrushDataSources.h"

#include "brushes/library/CurrentBrush.h"

using Vexlo::Lumivar::Framework::DataSource;

namespace Names = Vexlo::Lumivar::Framework::DataSourceNames;

DataSource<std::vector<UInt32>> g_CurrentVariantPicture(Names::kCurrentVariantPicture, {}, false);
DataSource<std::wstring> g_CurrentBrushToolTooltip(Names::kCurrentVariantName, L"", false);
DataSource<bool> g_GrainBrush(Names::kCurrentGrainBrush, false, false);
DataSource<bool> g_NozzleBrush(Names::kCurrentNozzleBrush, false, false);
DataSource<bool> g_PatternBrush(Names::kCurrentPatternBrush, false, false);

namespace {

// At most one kind is true afterwards; the one that becomes true is set first.
void Publish(const BrushDataSourceValues& v) {
    g_CurrentVariantPicture = v.variant_picture;
    g_CurrentBrushToolTooltip = v.variant_name;
    // The order of the tests settles overlaps: nozzle beats grain and grain beats pattern, so
    // values with both nozzle and grain set publish nozzle alone.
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
