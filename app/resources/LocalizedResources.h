// Where the program's own resource files are: the "resources" folder beside it, with a folder
// per language ("resources/fr/MenuStrings.xml") looked at before the plain files.
#pragma once

class TKVStringUTF8;

bool shell_localized_resource(const TKVStringUTF8& name, TKVStringUTF8& path);
// Installs the lookup for everything that reads the program's resource files.
void install_localized_resources();
// Starts reading and tokenising the large resource files start-up reads, on a thread of their
// own, for their readers to take (framework/xml's read-ahead).
void read_start_up_resources_meanwhile();
