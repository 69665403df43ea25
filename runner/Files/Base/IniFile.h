#pragma once
// INI texts: ordered sections of ordered keys, read from the save area or the bundle and
// written back to the save area in the one form the runner writes:
//   [section]\r\n key="value"\r\n ...
// in creation order. Lookups are exact and case-sensitive. Names and values end at their
// first zero byte (lookups take terminated texts). Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct IniEntry {
    std::string key;
    std::string value;
    int32_t index; // creation order within the section
};

struct IniSection {
    std::string name;
    int32_t keyCounter = 0;
    uint32_t id = 0; // creation order within the file
    std::map<std::string, IniEntry> keys;
};

class IniFile {
public:
    // name: a file name as a script gives it (resolved when read or written). With preload the
    // text is read and parsed at once: from the save area when it is there and bundleOnly is
    // false, else from the bundle.
    IniFile(const char* name, bool preload, bool bundleOnly);
    // An object without a name, for InitEmpty/CreateFromText.
    IniFile();
    // Does not save: callers call Save first.
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    void InitEmpty();
    // Copies the bytes and parses them.
    void CreateFromText(const char* text, size_t length);
    void CreateFromText(const char* text);
    // Parses the held text, or first reads the file by name (save area, else bundle); false
    // when there is neither text nor file (the object then has no sections).
    bool Parse();

    // The value text, or null.
    const char* GetValue(const char* section, const char* key) const;
    IniSection* FindSection(const char* section);
    // Marks the object changed; section "SYSTEM_COMMAND" with key "INI_FILE_FLUSH" and value
    // "NOW" saves at once and stores nothing. False without a section or key name.
    bool SetValue(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole text, terminated, in a block from the memory manager that the caller frees;
    // *length (when given) receives its length. Writes it to the save area when changed and
    // named. A failed write prints one error line and keeps the object changed, so that a
    // later save tries again.
    char* Save(size_t* length = nullptr);

    const char* Name() const { return m_hasName ? m_name.c_str() : nullptr; }
    const std::map<std::string, IniSection>& Sections() const { return m_sections; }
    bool changed = false;

private:
    std::string m_name;
    bool m_hasName = false;
    std::string m_text; // held only until parsed
    bool m_hasText = false;
    const char* m_bytes = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    int32_t m_line = 0;
    uint32_t m_nextId = 0;
    std::map<std::string, IniSection> m_sections;

    enum class Read { Entry, None, End };
    bool IsSkippable() const;
    void SkipBlanksAndComments();
    bool ReadSectionHeader(std::string* name);
    Read ReadKeyValue(std::string* key, std::string* value);
    void ParseText();
    IniSection& CreateSection(const std::string& name);
};
