#pragma once
// A data file holding one UILR chunk, built with the writer and kept for the test; the chunk is
// handed to its reader the way the dispatcher does.
#include <cstring>
#include <vector>

#include "Files/UI/UILayer/UILayer_Main.h"
#include "datafile/DataFileWriter.h"
#include "datafile/UILayerWriter.h"

struct UILayerFile {
    std::vector<uint8_t> bytes;
    const uint8_t* body = nullptr;
    uint32_t length = 0;

    explicit UILayerFile(const std::vector<datafile::UINode>& layers) {
        datafile::Writer w;
        datafile::WriteUILayers(w, layers);
        bytes = w.Build();
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t size;
            std::memcpy(&size, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], "UILR", 4) == 0) {
                body = &bytes[at + 8];
                length = size;
                break;
            }
            at += 8 + size;
        }
    }
    bool Load() { return body && UILayer_LoadChunk(body, length, bytes.data()); }
};

namespace uinodes {
inline datafile::UINode Layer(const char* name, int32_t kind, std::vector<datafile::UINode> children) {
    datafile::UINode n;
    n.kind = 0;
    n.name = name;
    n.layerKind = kind;
    n.children = std::move(children);
    return n;
}
inline datafile::UINode Panel(const char* name, std::vector<datafile::UINode> children) {
    datafile::UINode n;
    n.kind = 1;
    n.name = name;
    n.children = std::move(children);
    return n;
}
inline datafile::UINode Sprite(int32_t sprite) {
    datafile::UINode n;
    n.kind = 5;
    n.index = sprite;
    return n;
}
} // namespace uinodes
