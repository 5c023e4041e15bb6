// Converting every colour a document holds from its profile to another: the pixels of its
// background and raster layers tile by tile, a shape's fill and stroke, a text's fill and shadow.
// One undo step brings back the pixels and colours (and the layers a flatten merged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class canvas;
class CMDocument;
class ICMProfile;
class ICMTransform;
class cruiser;

// Converts doc from its current profile to target with the module and ICC intent given, merging
// every layer into the background first when flatten is set. The document takes the target as
// its profile only when the target has a file path, or else when the target's bytes are given.
// False, with the document untouched and unmarked, when no transform can be built from its
// profile to the target.
bool convert_document_to_profile(canvas* doc, const ICMProfile& target, uint32_t cmm, int intent,
                                 bool flatten, const unsigned char* bytes = nullptr,
                                 size_t length = 0);
// As convert_document_to_profile for a document no one can undo in yet (a preview, an image
// being placed): nothing is recorded, wet paint is left as it is and nothing is merged; the
// document is not marked changed.
bool convert_unrecorded(canvas* doc, const ICMProfile& target, uint32_t cmm, int intent);
// An image read to be placed into the current document takes the profile the opening decision
// gives it when placing, asking when its profile is named apart from the document's, and is
// converted into the document's profile unless both are the same file. False when the
// question was cancelled (the image is not placed).
bool take_placed_image_profile(canvas* image, const std::wstring& file);
// The current document converted into a placed image's profile, which it takes (its bytes):
// the conversion start-up installs for the opening decision.
bool convert_current_document_into(CMDocument& record, const ICMProfile& to,
                                   const unsigned char* data, size_t length);
// A preview made of source takes its profile and, when source embeds it, is converted into the
// default RGB profile (or the target given) with the engine and intent of the settings.
void convert_preview_to_default(const canvas* source, canvas* preview);
void convert_preview_to(const canvas* source, canvas* preview, const ICMProfile& target);
// One layer object converted with the transform: a group has no colours of its own, a shape
// and a text convert their two colours, anything else its pixels (a layer without a colour plane
// is passed over). Undo records go into the records the caller opened.
void convert_layer_colours(canvas* doc, cruiser* item, const ICMTransform& transform);
