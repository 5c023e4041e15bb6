// Feeding an open file to an XML parser block by block (parseXML in framework/xml reads whole
// files this way), and finding the program's resource files.
#pragma once

struct XML_ParserStruct;
class TKVFile;

// Reads up to length bytes from position into buffer, or into the parser's own buffer when
// buffer is null, advances position and sets read_length. Nothing happens (read_length 0) once
// position has reached size.
void get_XML_buffer(XML_ParserStruct* parser, TKVFile* file, void* buffer, unsigned long length,
                    unsigned long& position, unsigned long& read_length, unsigned long size);

class TKVStringUTF8;

// The file-system path of a resource file of the program, looked up among its localised
// resources first, then its plain ones. The shell installs the lookup at start-up.
using LocalizedResourceLookup = bool (*)(const TKVStringUTF8& name, TKVStringUTF8& path);
void install_localized_resource_lookup(LocalizedResourceLookup lookup);
bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path);
