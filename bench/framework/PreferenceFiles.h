// Preference files for the benchmarks: n data sources under "preferences", each with a number,
// written to a private temporary folder; and the direct TinyXML walk that finds one by name.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <tinyxml.h>

#if LUMIVAR_HAVE_LIBXML2
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "bench/BenchTiming.h"

// The peer's answer to an expression: the text of the first node it selects, else empty.
inline std::string libxml2_first_text(xmlXPathContextPtr context, const std::string& expression) {
    std::string text;
    xmlXPathObjectPtr o =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
    if (o && o->nodesetval && o->nodesetval->nodeNr > 0) {
        const xmlNode* t = o->nodesetval->nodeTab[0];
        if (t->content) text = reinterpret_cast<const char*>(t->content);
    }
    xmlXPathFreeObject(o);
    return text;
}
#endif

inline std::string entry_name(int i) { return "pref-entry-" + std::to_string(i); }

inline std::string write_preferences(int n) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivar-xpath-XXXXXX").string();
    const char* folder = mkdtemp(pattern.data());
    const std::string path = std::string(folder ? folder : "/tmp") + "/UserPrefs.xml";
    std::string text = "<?xml version=\"1.0\" ?>\n<preferences>\n";
    for (int i = 0; i < n; ++i)
        text += "    <datasource name=\"" + entry_name(i) + "\">" + std::to_string(i * 7 % 1000) +
                "</datasource>\n";
    text += "</preferences>\n";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

inline std::string read_path(const std::string& name) {
    return "/preferences/datasource[@name='" + name + "']/text()";
}

inline std::string walk(const TiXmlElement* root, const std::string& name) {
    for (const TiXmlElement* e = root->FirstChildElement("datasource"); e;
         e = e->NextSiblingElement("datasource")) {
        const char* a = e->Attribute("name");
        if (a && name == a) {
            const char* t = e->GetText();
            return t ? t : "";
        }
    }
    return {};
}

