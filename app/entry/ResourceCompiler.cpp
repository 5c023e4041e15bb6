// The build's resource compiler: the program's resources kept as text, with the classic
// palettes and their pictures compiled through the palette module's own compiler and writer.
//
//   lumivar_resource_compiler <output file> <text file>...
#include "palettes/classic/PaletteSource.h"
#include "platform/resources/compiler/ResourceText.h"

int main(int argc, char** argv) { return resource_compiler_main(argc, argv, {palette_resource_type(), picture_resource_type()}); }
