// Palettes authored as text, compiled by the build's resource compiler into 'L3PA' resources
// through the palette compiler and writer (add_palette ... add_object, then the packing the
// reader reads back). A file holds one palette:
//
//   PALETTE number "name" {
//       size WIDTH HEIGHT   [collapsed HEIGHT]   [shows STATE]
//       group CATEGORY { [base ID] [count N] [value V] [flags F] [command "name"]
//                        [double_click "name"] }
//       object CLASS ID { rect T L B R  [name "text"]  [flags F]  [highlight N]
//                         [tip|command|update|carried|format "text"]  [picture ID]  [second_picture ID]
//                         [range MIN MAX STEP]  [readout KIND]  [count N]  [highlights H FIRST]
//                         [box T L B R]  [bounds T L B R]
//                         [pictures ID0 ID1 ID2 ID3 ID4 ID5]  [set on|disabled|hidden]  [value N] }
//       state NUMBER "name" { size WIDTH HEIGHT  [collapsed HEIGHT]  group ...  object ... }
//   }
//
// An object's flags are anchored to the top and left (0xA00), and take clicks (0x8000000) for
// the classes the user clicks, unless given. CLASS is a built
// class's name (vertical_rail, horizontal_rail, vertical_divider, horizontal_divider,
// radio_icon, radio_icon_x, two_state_button, push_button, mini_button, check_box,
// radio_button, slider, narrow_slider, scroll_bar, text, edit_text); range (16.16 numbers) and
// readout go to sliders and fields, count and highlights to narrow sliders, format (one integer
// conversion) to labels; box is the readout box (or arrow button) and bounds what the object
// draws over (the rectangle and box unless given); the text fields, pictures ('L3PC' ids) and settings go only to the buttons and
// icons that have them. Objects are kept in the order written. A mistake names its line.
//
//   PICTURE id "name" { size WIDTH HEIGHT  rows "AARRGGBB..." ... }
//
// is an interface picture ('L3PC'): one string of eight hex digits a pixel for each row, the
// top byte its transparency (00 opaque, FF clear).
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
// The interface picture type: the block stored big-endian (turned on loading, as every
// stored picture is).
std::vector<UInt8> compile_picture_source(SInt16 id, const std::string& name,
                                          const std::vector<ResourceTextItem>& body,
                                          const std::string& path);
ResourceTypeExtension picture_resource_type();
