#pragma once
// A file stream that never holds the operating-system file open: opening reads the whole file
// into a grow buffer, reads and writes work on that buffer, and closing writes it back into the
// save area when the mode writes. Nothing reaches the disk before Close; an object that is never
// closed writes nothing. Main thread only.
#include <cstdint>
#include <string>

#include "Files/Buffer/IBuffer.h"

class LoadSaveFile {
public:
    // Only the letters 't', 'r', 'w', 'a' and '+' of the mode matter, anywhere in it. Reading
    // modes ('r', 'a') look in the bundle first, then in the save area; a text mode skips a
    // leading UTF-8 byte-order mark. Null when a reading-only mode finds no file, or when the
    // file is too large for a 32-bit size (so that a writing mode never truncates it).
    static LoadSaveFile* Open(const char* path, const char* mode);
    // A reading-only text object over a copy of the bytes (no mark skipped, never written).
    static LoadSaveFile* FromMemory(const void* data, int32_t size);

    // Writes the bytes back when the mode writes (the result of that write; false otherwise)
    // and frees the object: it must not be used afterwards.
    bool Close();

    // The unsigned byte at the position, or -1 at or past the end (the position still moves on).
    int GetChar();
    // Writes the text with each LF that does not follow a CR of the text as CR LF; the bytes
    // written.
    int PutString(const char* text);
    int32_t Read(void* destination, int32_t size, int32_t count);
    int32_t Write(const void* source, int32_t size, int32_t count);
    // Skips white space, then reads a number as standard number conversion does, never past the
    // used size; the number's character count (0, out 0 and the position kept when there is
    // none).
    int ReadNumber(double* out);
    // Base 0 start, 1 position, 2 end (the offset counts back, kept within the data); another
    // base leaves the position. The position.
    int32_t Seek(int32_t offset, int32_t base);
    int32_t Tell() const { return m_Buffer.m_Position; }
    bool AtEnd() const { return m_Buffer.m_Position >= m_Buffer.m_UsedSize; }
    bool AtEndOfLine() const;
    bool IsText() const { return m_Text; }
    int32_t Size() const { return m_Buffer.m_UsedSize; }

private:
    LoadSaveFile() = default;
    ~LoadSaveFile() = default;

    Buffer_Standard m_Buffer; // position = file position, used size = file length
    bool m_Text = false;
    std::string m_Name;       // where Close writes; empty for reading-only modes
    int32_t m_Write = 0;
};
