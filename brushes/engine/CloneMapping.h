// The clone map: how a destination position finds its clone-source position. The clone tool
// owns the control points (in the application's globals); the engine recomputes the map from
// them whenever they, the clone type or the source change.
#pragma once

// Recomputes the map from the control points; the identity while points are missing.
void refigure_clone_mapping();

// The map of the current point count that leaves every point where it is.
void set_identity_mapping();
