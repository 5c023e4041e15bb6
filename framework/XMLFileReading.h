// Feeding an open file to an XML parser block by block.
#pragma once

struct XML_ParserStruct;
class TKVFile;

// Reads up to length bytes from position into buffer, or into the parser's own buffer when
// buffer is null, advances position and sets read_length. Nothing happens (read_length 0) once
// position has reached size.
void get_XML_buffer(XML_ParserStruct* parser, TKVFile* file, void* buffer, unsigned long length,
                    unsigned long& position, unsigned long& read_length, unsigned long size);

class TKVStringUTF8;

// Opens the file read-only and feeds it to the parser in blocks of at most 8192 bytes, the
// block that reaches the end marked final. False when the file cannot be opened or does not
// parse (an empty file does not); what the callbacks did before an error stays done.
bool read_XML_file(XML_ParserStruct* parser, const TKVStringUTF8& path);

// The file-system path of a resource file of the program, looked up among its localised
// resources first, then its plain ones. The shell installs the lookup at start-up.
using LocalizedResourceLookup = bool (*)(const TKVStringUTF8& name, TKVStringUTF8& path);
void install_localized_resource_lookup(LocalizedResourceLookup lookup);
bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path);
