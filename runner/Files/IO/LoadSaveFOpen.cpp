#include "Files/IO/LoadSaveFOpen.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Every character that can belong to a number text, hexadecimal, "infinity" and "nan(...)"
// forms included: the conversion runs over a terminated copy of this run only.
bool IsNumberChar(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-' || c == '_' || c == '(' || c == ')';
}

} // namespace

LoadSaveFile* LoadSaveFile::Open(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool reads = std::strchr(mode, 'r') != nullptr || append;
    const bool writes = std::strchr(mode, 'w') != nullptr || append || std::strchr(mode, '+') != nullptr;

    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (reads) {
        data = ReadBundleFile(path, &length);
        if (!data) data = ReadSaveFile(path, &length);
        if (data && length > static_cast<uint32_t>(INT32_MAX)) {
            MemoryManager_Free(data);
            return nullptr;
        }
    }
    if (!data && !writes) return nullptr;

    LoadSaveFile* file = new LoadSaveFile();
    file->m_Text = text;
    IBuffer& b = file->m_Buffer;
    if (data) {
        // The block read is the buffer's data: exactly the file's size, no copy.
        b.InitFromMemory(data, static_cast<int32_t>(length), eBuffer_Grow, 1, true);
        b.m_UsedSize = static_cast<int32_t>(length);
        if (text && length > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) b.m_Position = 3;
    }
    if (writes) {
        if (append) b.m_Position = b.m_UsedSize;
        if (b.m_UsedSize < b.m_Position) b.m_UsedSize = b.m_Position;
        file->m_Name = path;
        file->m_Write = 1;
    }
    return file;
}

LoadSaveFile* LoadSaveFile::FromMemory(const void* data, int32_t size) {
    if (size < 0 || (size > 0 && !data)) return nullptr;
    LoadSaveFile* file = new LoadSaveFile();
    file->m_Text = true;
    if (size > 0 && file->m_Buffer.WriteData(data, 1, size) != size) {
        delete file;
        return nullptr;
    }
    file->m_Buffer.m_Position = 0;
    return file;
}

bool LoadSaveFile::Close() {
    bool saved = false;
    if (m_Write == 1 && !m_Name.empty()) saved = m_Buffer.Save(m_Name.c_str(), 0, m_Buffer.m_UsedSize);
    delete this;
    return saved;
}

int LoadSaveFile::GetChar() {
    IBuffer& b = m_Buffer;
    if (b.m_Position >= b.m_UsedSize) {
        if (b.m_Position < INT32_MAX) ++b.m_Position;
        return -1;
    }
    return b.m_pData[b.m_Position++];
}

int LoadSaveFile::PutString(const char* text) {
    if (!text) return 0;
    int written = 0;
    const char* run = text;
    for (const char* p = text;; ++p) {
        // Lone LFs split the text; each run goes in as it stands, then CR LF for the LF.
        if (*p == '\0' || (*p == '\n' && (p == text || p[-1] != '\r'))) {
            written += m_Buffer.WriteData(run, 1, static_cast<int32_t>(p - run));
            if (*p == '\0') break;
            written += m_Buffer.WriteData("\r\n", 1, 2);
            run = p + 1;
        }
    }
    return written;
}

int32_t LoadSaveFile::Read(void* destination, int32_t size, int32_t count) {
    return m_Buffer.ReadData(destination, size, count);
}

int32_t LoadSaveFile::Write(const void* source, int32_t size, int32_t count) {
    return m_Buffer.WriteData(source, size, count);
}

int LoadSaveFile::ReadNumber(double* out) {
    IBuffer& b = m_Buffer;
    *out = 0;
    const int32_t end = b.m_UsedSize;
    int32_t at = std::max(b.m_Position, 0);
    while (at < end && IsSpace(b.m_pData[at])) ++at;
    int32_t runEnd = at;
    while (runEnd < end && IsNumberChar(b.m_pData[runEnd])) ++runEnd;
    if (runEnd == at) return 0;
    // The buffer has no terminator after the data: convert a terminated copy of the run.
    std::string run(reinterpret_cast<const char*>(b.m_pData + at), static_cast<size_t>(runEnd - at));
    char* stop = nullptr;
    double value = std::strtod(run.c_str(), &stop);
    int used = static_cast<int>(stop - run.c_str());
    if (used == 0) return 0;
    *out = value;
    b.m_Position = at + used;
    return used;
}

int32_t LoadSaveFile::Seek(int32_t offset, int32_t base) {
    if (base < 0 || base > 2) return m_Buffer.m_Position;
    return m_Buffer.Seek(base, offset);
}

bool LoadSaveFile::AtEndOfLine() const {
    if (AtEnd()) return true;
    uint8_t c = m_Buffer.m_pData[m_Buffer.m_Position];
    return c == '\r' || c == '\n';
}
