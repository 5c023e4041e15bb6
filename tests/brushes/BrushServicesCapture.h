// Captures the brush file alerts while a test runs (other services stay as installed): the string
// lists answer "L<list>#<index>" (the place format "%s:%d:%d"), so each alert tells its list and
// code.
#pragma once

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/BrushFileServices.h"
#include "core/files/KVFile.h"
#include "platform/core/PascalStrings.h"

struct CapturedAlert {
    short alert;
    std::string place;
    std::string message;
};

class BrushAlertCapture {
public:
    BrushAlertCapture() {
        current() = this;
        BrushFileServices services{get_index_string, param_text, stop_alrt,
                                   brush_file_services().get_XML_buffer};
        install_brush_file_services(&services);
    }
    ~BrushAlertCapture() {
        BrushFileServices services{};
        services.get_XML_buffer = brush_file_services().get_XML_buffer;
        install_brush_file_services(&services);
        current() = nullptr;
    }
    BrushAlertCapture(const BrushAlertCapture&) = delete;
    BrushAlertCapture& operator=(const BrushAlertCapture&) = delete;

    // The codes of list 502 (or the given list) in the order shown; parser errors as 0.
    std::vector<int> codes(int list = kBrushDefinitionErrorList) const {
        std::vector<int> out;
        for (const CapturedAlert& a : alerts) {
            int l = 0, i = 0;
            if (std::sscanf(a.message.c_str(), "L%d#%d", &l, &i) == 2)
                out.push_back(l == list ? i : (l == kXMLParserErrorList ? 0 : -1));
        }
        return out;
    }

    std::vector<CapturedAlert> alerts;

private:
    static BrushAlertCapture*& current() {
        static BrushAlertCapture* c = nullptr;
        return c;
    }
    static void get_index_string(unsigned char* out, short list, short index) {
        char text[64];
        if (index == 1 && list != kXMLParserErrorList)
            std::snprintf(text, sizeof text, "%%s:%%d:%%d");
        else
            std::snprintf(text, sizeof text, "L%d#%d", list, index);
        CopyCStringToPascal(text, out);
    }
    static void param_text(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param,
                           ConstStr255Param) {
        pending_place() = std::string(reinterpret_cast<const char*>(p0 + 1), p0[0]);
        pending_message() = std::string(reinterpret_cast<const char*>(p1 + 1), p1[0]);
    }
    static short stop_alrt(short alert) {
        if (current()) current()->alerts.push_back({alert, pending_place(), pending_message()});
        return 1;
    }
    static std::string& pending_place() {
        static std::string s;
        return s;
    }
    static std::string& pending_message() {
        static std::string s;
        return s;
    }
};

// Reads the file sequentially, as the framework's routine does, so that the readers can be
// tested without the layers above them.
inline void read_xml_sequentially(XML_ParserStruct* parser, TKVFile* file, void* buffer,
                                  unsigned long length, unsigned long& position,
                                  unsigned long& read_length, unsigned long size) {
    read_length = 0;
    if (position >= size) return;
    if (size - position < length) length = size - position;
    void* into = buffer ? buffer : XML_GetBuffer(parser, int(length));
    file->Seek((long long)position, IKVFile::kSeekFromStart);
    file->Read(into, length, &read_length);
    position += read_length;
}
