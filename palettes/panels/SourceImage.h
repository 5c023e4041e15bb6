// The source image palette: the picture of the document's embedded source image, the buttons
// that choose one (a picture file, or the document itself) and the tracing paper's switch and
// opacity: section 47 of the section palettes.
#pragma once

struct masked_24_bit_object;

// Draws the embedded source image centred on white into the picture object's pixels,
// rebuilding the hidden source first when it is out of date; false when it draws nothing
// (no object, no embedded source or no document). Shows the choosing buttons only while the
// clone source is not an embedded one.
bool SourceImageRedraw(masked_24_bit_object* object);
// The tracing paper's opacity item shows the kept opacity: item trunc(9.5 - 10 x opacity).
void UpdateTracingOpacity();
short tracing_opacity_item(float opacity);

// The picture's drawing procedure, by name.
void install_source_image_section();
