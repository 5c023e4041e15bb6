// The tools that drag the composition grids over the document: tool 23 the golden-ratio grid,
// tool 24 the layout grid. Each drags only while its grid is shown; its reset gives the front
// document's grid its defaults.
#pragma once

namespace Vexlo::Lumivar::Tools {

constexpr short kGoldenTool = 23, kProportionalGridTool = 24;
void register_composition_grid_tools();

}  // namespace Vexlo::Lumivar::Tools
