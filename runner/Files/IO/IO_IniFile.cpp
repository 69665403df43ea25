#include "Files/IO/IO_IniFile.h"

namespace {
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

IniFile::IniFile(const char* text, size_t length) {
    std::string section;
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\n') ++end;
        std::string line = Trim(std::string(text + pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        m_sections[section][Trim(line.substr(0, eq))] = value;
    }
}

const char* IniFile::GetValue(const char* section, const char* key) const {
    auto s = m_sections.find(section ? section : "");
    if (s == m_sections.end()) return nullptr;
    auto k = s->second.find(key ? key : "");
    return k == s->second.end() ? nullptr : k->second.c_str();
}
