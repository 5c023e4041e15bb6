// The underpainting panel's controls follow the document and the modal state; the panel joins
// later, until then there is nothing to refresh.
#pragma once

void UpdateUnderpaintingControls();
