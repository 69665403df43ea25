#include "Files/Base/IniFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A name or value taken from the text ends at its first zero byte.
std::string Span(const char* start, size_t length) { return std::string(start, strnlen(start, length)); }

} // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* name, bool preload, bool bundleOnly) {
    if (name) {
        m_name = name;
        m_hasName = true;
    }
    if (!preload || !name) return;
    uint32_t size = 0;
    uint8_t* data = !bundleOnly && FileExistsInSaveArea(name) ? ReadSaveFile(name, &size) : ReadBundleFile(name, &size);
    if (data) {
        m_text.assign(reinterpret_cast<const char*>(data), size);
        m_hasText = true;
        MemoryManager_Free(data);
    }
    Parse();
}

IniFile::~IniFile() = default;

void IniFile::InitEmpty() {
    m_sections.clear();
    m_name.clear();
    m_hasName = false;
    m_text.clear();
    m_hasText = false;
    m_nextId = 0;
    changed = false;
}

void IniFile::CreateFromText(const char* text, size_t length) {
    m_text.assign(text ? text : "", text ? length : 0);
    m_hasText = true;
    Parse();
}

void IniFile::CreateFromText(const char* text) { CreateFromText(text, text ? std::strlen(text) : 0); }

bool IniFile::Parse() {
    if (!m_hasText) {
        if (!m_hasName) return false;
        uint32_t size = 0;
        const char* name = m_name.c_str();
        uint8_t* data = FileExistsInSaveArea(name) ? ReadSaveFile(name, &size) : ReadBundleFile(name, &size);
        if (!data) return false;
        m_text.assign(reinterpret_cast<const char*>(data), size);
        MemoryManager_Free(data);
        m_hasText = true;
    }
    ParseText();
    // The text lives only while it is parsed.
    std::string().swap(m_text);
    m_hasText = false;
    return true;
}

// ---- Parsing ----------------------------------------------------------------------------------

bool IniFile::IsSkippable() const {
    if (m_pos >= m_size) return false;
    char c = m_bytes[m_pos];
    return IsBlank(c) || c == '#' || c == ';';
}

void IniFile::SkipBlanksAndComments() {
    while (IsSkippable()) {
        char c = m_bytes[m_pos];
        if (c == '#' || c == ';') {
            while (m_pos < m_size && m_bytes[m_pos] != '\r' && m_bytes[m_pos] != '\n') ++m_pos;
            ++m_line;
            continue;
        }
        if (c == '\n') ++m_line;
        ++m_pos;
    }
}

bool IniFile::ReadSectionHeader(std::string* name) {
    SkipBlanksAndComments();
    const void* open = m_pos < m_size ? std::memchr(m_bytes + m_pos, '[', m_size - m_pos) : nullptr;
    if (!open) {
        m_pos = m_size;
        return false;
    }
    size_t start = static_cast<size_t>(static_cast<const char*>(open) - m_bytes) + 1;
    const void* close = start < m_size ? std::memchr(m_bytes + start, ']', m_size - start) : nullptr;
    if (!close) {
        m_pos = m_size;
        return false;
    }
    size_t end = static_cast<size_t>(static_cast<const char*>(close) - m_bytes);
    *name = Span(m_bytes + start, end - start);
    m_pos = end + 1;
    return true;
}

IniFile::Read IniFile::ReadKeyValue(std::string* key, std::string* value) {
    SkipBlanksAndComments();
    if (m_pos >= m_size || m_bytes[m_pos] == '[') return Read::None;
    // The key runs to the next '=', across line ends.
    const void* equals = std::memchr(m_bytes + m_pos, '=', m_size - m_pos);
    if (!equals) {
        m_pos = m_size;
        return Read::End;
    }
    size_t eq = static_cast<size_t>(static_cast<const char*>(equals) - m_bytes);
    // A zero byte ends the key before its trailing blanks are trimmed.
    size_t keyEnd = m_pos + strnlen(m_bytes + m_pos, eq - m_pos);
    while (keyEnd > m_pos && (IsBlank(m_bytes[keyEnd - 1]) || m_bytes[keyEnd - 1] == '#' || m_bytes[keyEnd - 1] == ';'))
        --keyEnd;
    *key = Span(m_bytes + m_pos, keyEnd - m_pos);
    m_pos = eq + 1;
    int32_t lineBefore = m_line;
    SkipBlanksAndComments();
    // Nothing but blanks and a comment after the '=' on its line: no entry at all.
    if (m_line != lineBefore) return Read::None;
    if (m_pos >= m_size) {
        value->clear();
        return Read::Entry;
    }
    char c = m_bytes[m_pos];
    if (c == '"' || c == '\'') {
        size_t start = ++m_pos;
        while (m_pos < m_size && m_bytes[m_pos] != c && m_bytes[m_pos] != '\r' && m_bytes[m_pos] != '\n') ++m_pos;
        *value = Span(m_bytes + start, m_pos - start);
        if (m_pos < m_size && m_bytes[m_pos] == c)
            while (m_pos < m_size && m_bytes[m_pos] != '\r' && m_bytes[m_pos] != '\n') ++m_pos;
        return Read::Entry;
    }
    size_t start = m_pos;
    while (m_pos < m_size && m_bytes[m_pos] != '\r' && m_bytes[m_pos] != '\n' && m_bytes[m_pos] != '#' &&
           m_bytes[m_pos] != ';')
        ++m_pos;
    size_t end = start + strnlen(m_bytes + start, m_pos - start);
    while (end > start && (m_bytes[end - 1] == ' ' || m_bytes[end - 1] == '\t')) --end;
    *value = Span(m_bytes + start, end - start);
    return Read::Entry;
}

IniSection& IniFile::CreateSection(const std::string& name) {
    IniSection& section = m_sections[name];
    section.name = name;
    section.id = m_nextId++;
    return section;
}

void IniFile::ParseText() {
    m_bytes = m_text.data();
    m_size = m_text.size();
    m_pos = m_size >= 3 && std::memcmp(m_bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    m_line = 0;
    std::string name, key, value;
    // Keys under a repeated header are read and dropped with it.
    IniSection discarded;
    IniSection* current = nullptr;
    auto openSection = [&](const std::string& header) {
        if (m_sections.count(header)) {
            ++m_nextId;
            discarded = IniSection{};
            current = &discarded;
        } else {
            current = &CreateSection(header);
        }
    };
    if (ReadSectionHeader(&name)) {
        openSection(name);
        while (m_pos < m_size) {
            Read read = ReadKeyValue(&key, &value);
            if (read == Read::End) break;
            if (read == Read::None) {
                if (m_pos < m_size && m_bytes[m_pos] == '[') {
                    if (!ReadSectionHeader(&name)) break;
                    openSection(name);
                }
                continue;
            }
            int32_t index = current->keyCounter++;
            if (!current->keys.count(key)) current->keys.emplace(key, IniEntry{key, value, index});
        }
    }
    m_bytes = nullptr;
    m_size = m_pos = 0;
}

// ---- Queries and changes ------------------------------------------------------------------------

const char* IniFile::GetValue(const char* section, const char* key) const {
    if (!section || !key) return nullptr;
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    auto k = s->second.keys.find(key);
    return k == s->second.keys.end() ? nullptr : k->second.value.c_str();
}

IniSection* IniFile::FindSection(const char* section) {
    if (!section) return nullptr;
    auto s = m_sections.find(section);
    return s == m_sections.end() ? nullptr : &s->second;
}

bool IniFile::SetValue(const char* section, const char* key, const char* value) {
    changed = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            MemoryManager_Free(Save());
        return true;
    }
    if (!section || !key) return false;
    IniSection* s = FindSection(section);
    if (!s) s = &CreateSection(section);
    auto k = s->keys.find(key);
    if (k == s->keys.end()) k = s->keys.emplace(key, IniEntry{key, std::string(), s->keyCounter++}).first;
    k->second.value = value ? value : "";
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key || !s->keys.erase(key)) return false;
    changed = true;
    return true;
}

bool IniFile::DeleteSection(const char* section) {
    if (!section || !m_sections.erase(section)) return false;
    changed = true;
    return true;
}

char* IniFile::Save(size_t* outLength) {
    std::vector<const IniSection*> sections;
    size_t length = 0;
    for (const auto& [name, section] : m_sections) {
        sections.push_back(&section);
        length += section.name.size() + 4;
        for (const auto& [key, entry] : section.keys) length += entry.key.size() + entry.value.size() + 5;
    }
    std::sort(sections.begin(), sections.end(), [](const IniSection* a, const IniSection* b) { return a->id < b->id; });
    char* text = static_cast<char*>(MemoryManager_Alloc(length + 1, __FILE__, __LINE__, false));
    char* out = text;
    auto put = [&out](const std::string& s) {
        std::memcpy(out, s.data(), s.size());
        out += s.size();
    };
    std::vector<const IniEntry*> entries;
    for (const IniSection* section : sections) {
        *out++ = '[';
        put(section->name);
        *out++ = ']';
        *out++ = '\r';
        *out++ = '\n';
        entries.clear();
        for (const auto& [key, entry] : section->keys) entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](const IniEntry* a, const IniEntry* b) { return a->index < b->index; });
        for (const IniEntry* entry : entries) {
            put(entry->key);
            *out++ = '=';
            *out++ = '"';
            put(entry->value);
            *out++ = '"';
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    *out = '\0';
    if (outLength) *outLength = length;
    if (changed && m_hasName) {
        if (WriteSaveFile(m_name.c_str(), text, length)) changed = false;
        else g_DebugConsole.Output("Error! failed to write ini file '%s'.\n", m_name.c_str());
    }
    return text;
}
