#pragma once
// INI text: "[section]" lines, "key=value" lines, ";" or "#" comments. Keys and sections
// compare exactly; the last of duplicate keys wins. Blanks around keys and values are trimmed,
// and a value in double quotes loses them.
#include <cstddef>
#include <map>
#include <string>

class IniFile {
public:
    IniFile(const char* text, size_t length);
    // Null when the section or key is absent.
    const char* GetValue(const char* section, const char* key) const;

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};
