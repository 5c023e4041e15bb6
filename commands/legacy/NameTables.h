// The names of the older interface: a classic palette control, a legacy menu item, a function
// key or a custom-palette menu command names its item in plain English ("Set Brush Size").
#pragma once

// The legacy command number of an item name; -1 for a name the table does not have.
short NameToCommand(const char* name);
// What a double click on a radio button of the named group does: 0 the toolbox's tool
// procedure, 1 the mixer pad's, -1 nothing.
short NameToRadioButtonDoubleClick(const char* name);
// The palette update category of a classic control's element name, 0 to 488; -1 for none.
short NameToCategory(const char* name);

struct LegacyName {
    const char* name;
    short number;
};
extern const LegacyName kNameToCommand[];
extern const unsigned kNameToCommandCount;
extern const LegacyName kNameToCategory[];
extern const unsigned kNameToCategoryCount;
