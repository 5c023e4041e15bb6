// The older form of a brush variant: the fixed 452-byte record of old brush library resource
// files and of the "variant_body" script token, and its conversion into a current
// BrushDefinition, one revision step after the other. The record is read in host order (its
// resource type's byte-order flipper has already swapped it); its 32-bit values stand at even,
// not 4-aligned, offsets.
#pragma once

#include <cstddef>

#include "brushes/BrushDefinition.h"
#include "platform/core/MacTypes.h"

constexpr size_t kLegacyVariantRecordSize = 452;

// The float whose bit pattern the 32-bit value is.
float loadunalignedfloat(UInt32 bits);

// The field mapping of the record, without revision updates. The record holds at least
// kLegacyVariantRecordSize bytes.
void convert_unaligned_to_aligned(const UInt8* record, BrushDefinition& definition);
// Brings a converted record of revision 0 to 9 up to date in place, filling what older
// revisions did not have with its default and repairing impasto and expression values.
void update_old_revision_brush(BrushDefinition& definition);

// Fills the definition (a freshly constructed one) from the record and names it; false, with
// the definition unchanged, when the record is shorter than the legacy record.
bool open_legacy_record(BrushDefinition& definition, const UInt8* record, size_t size,
                        ConstStr255Param name);
