#pragma once
// A text split into lines: the text decoded to code points in one array, each line a
// zero-terminated run inside it (breaks and trimmed spaces are overwritten in place), and the
// lines in order with the placing that text element layout gives them.
#include <cstdint>
#include <vector>

struct TextLayoutLine {
    uint32_t* text;          // first code point, inside the list's array
    float x = 0, y = 0;      // offset inside the frame (element layout)
    float justifyGap = 0;    // extra advance after every space (justified lines)
    float width = 0;
    bool lastOfParagraph = false;
    int32_t wordCount = 0;   // words placed by wrapping
};

struct TextLineList {
    std::vector<uint32_t> codes;
    std::vector<TextLayoutLine> lines;

    void Clear() {
        codes.clear();
        lines.clear();
    }
    int32_t Count() const { return static_cast<int32_t>(lines.size()); }
};

// Code points before the terminating 0.
int32_t WideString_Length(const uint32_t* text);
