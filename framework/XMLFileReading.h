// Feeding an open file to an XML parser block by block.
#pragma once

struct XML_ParserStruct;
class TKVFile;

// Reads up to length bytes from position into buffer, or into the parser's own buffer when
// buffer is null, advances position and sets read_length. Nothing happens (read_length 0) once
// position has reached size.
void get_XML_buffer(XML_ParserStruct* parser, TKVFile* file, void* buffer, unsigned long length,
                    unsigned long& position, unsigned long& read_length, unsigned long size);
