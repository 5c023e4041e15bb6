/*
 * Passes the refresh request on to the single underpainting manager.
 */
#include "painting-aids/underpainting/UnderpaintingControls.h"

#include "painting-aids/underpainting/UnderpaintingMgr.h"

void UpdateUnderpaintingControls() { underpainting::CUnderpaintingMgr::Instance().UpdateControls(); }
