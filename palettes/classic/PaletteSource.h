// Palettes authored as text, compiled by the build's resource compiler into 'L3PA' resources
// through the palette compiler and writer (add_palette ... add_object, then the packing the
// reader reads back). A file holds one palette:
//
//   PALETTE number "name" {
//       size WIDTH HEIGHT   [collapsed HEIGHT]   [shows STATE]
//       group CATEGORY { [base ID] [count N] [value V] [flags F] [command "name"]
//                        [double_click "name"] }
//       object CLASS ID { rect T L B R  [name "text"]  [flags F]  [highlight N] }
//       state NUMBER "name" { size WIDTH HEIGHT  [collapsed HEIGHT]  group ...  object ... }
//   }
//
// An object's flags are anchored to the top and left (0xA00) unless given. CLASS is a built
// class's name (vertical_rail, horizontal_rail, vertical_divider,
// horizontal_divider); objects are kept in the order written. A mistake names its line.
#pragma once

#include <string>
#include <vector>

#include "platform/resources/compiler/ResourceText.h"

// The 'L3PA' bytes of the palette the body describes; throws ResourceTextError.
std::vector<UInt8> compile_palette_source(SInt16 number, const std::string& name,
                                          const std::vector<ResourceTextItem>& body,
                                          const std::string& path);
// The resource compiler's palette type.
ResourceTypeExtension palette_resource_type();
