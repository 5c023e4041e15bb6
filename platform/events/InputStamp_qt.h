// One clock for all input, for the Qt files of the layer (never a public header). Each input
// event of the window system is stamped from the Event Manager's clock once, as the pump takes
// it, and every record made of it (the Event Manager's raw event, the tablet's captured point,
// a proximity change) carries that stamp: a press record and the points captured with it then
// compare exactly. The window system's own event times count from elsewhere and are not used.
#pragma once

class QEvent;

// Whether the event is input that is stamped: mouse, wheel, key, pen and proximity events.
bool IsStampedInput(const QEvent& e);
// Stamps the event now. The application-wide input filter calls it as an event reaches its
// window (proximity: the application), before anything else of ours looks at it.
void StampInputEvent(const QEvent& e);
// The event's stamp in milliseconds on the Event Manager's clock. The copy of a window's event
// that Qt hands on to a widget (same kind, time and global position) has the window's stamp;
// an event the filter never saw is stamped now.
double InputStampMs(const QEvent& e);
