// The Plugin and User suites: progress and cancel, 16.16 numbers to and from text, and what
// keeps the program alive while a plug-in's own modal dialog is in front (window updates, menu
// choices and keys, activation, suspend and resume, tablet proximity, clicks in the program's
// windows), all on the program's own event pump; the modal menu state with the undo limits.
#pragma once

#include <cstdint>

#include "platform/events/Events.h"
#include "plugins/host/PluginInterface.h"

const AIPluginSuite* zvtPluginInit();
const AIMacPluginSuite* zvtMacPluginInit();
const AIUserSuite* zvtUserInit();
const AIMacUserSuite* zvtMacUserInit();
const ZVTUserSuite* zvtZVTUserInit();

AIErr zvtUpdateProgress(int32_t current, int32_t maximum);
AIErr zvtCloseProgress();
uint8_t zvtCancel();
AIErr zvtFixedToString(int32_t value, int16_t digits, unsigned char* out);
AIErr zvtStringToFixed(const unsigned char* text, int32_t* out);
AIErr zvtIUFixedToString(int32_t value, int16_t precision, unsigned char* out);
AIErr zvtIUStringToFixed(const unsigned char* text, int32_t* out);
AIErr zvtIUFixedToStringUnits(int32_t value, unsigned char* out);
AIErr zvtIUStringUnitsToFixed(const unsigned char* text, int32_t* out);
AIErr zvtGetUnitsString(int16_t units, unsigned char* out);

uint8_t zvtModalFilterProc(void* dialog, void* event, int16_t* item);
uint8_t zvtProcessModalEvent(void* event, void* dialog, int16_t* menu_item, int32_t* changed);
uint8_t zvtProcessAppUpdate(void* event);
AIErr zvtEnterModalMenuState(uint8_t with_limits);
AIErr zvtExitModalMenuState();

// The last progress step shown, in 65535ths (tests).
uint16_t user_progress_step();
