// The user's Boolean defaults: the settings file "Lumivar/UserDefaults" in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), one "key=true" or "key=false" a line.
#pragma once

#include <string>

// True only when the file sets the key to true (the last line naming it counts); a missing
// file, key or value reads false.
bool GetUserDefaultBool(const std::string& key);
// Stores the key's value in the file, keeping its other lines; the file is replaced whole, so a
// failed write leaves the old one. False when the key is not one word of letters, digits and
// ".-_" (a key must not reach into another line) or the file cannot be written.
bool SetUserDefaultBool(const std::string& key, bool value);
// The settings file's path; empty when the configuration folder cannot be named.
std::string UserDefaultsPath();
