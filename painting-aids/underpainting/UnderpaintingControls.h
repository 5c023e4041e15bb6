// The underpainting palette's controls follow the document and the modal state: refreshing
// them also commits a preview whose document or layer is no longer the current one.
#pragma once

void UpdateUnderpaintingControls();
