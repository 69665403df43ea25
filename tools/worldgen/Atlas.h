#pragma once
// The texture pages of the world: pictures packed in rows onto "RAW " pages, each picture a
// texture page item that sprites and fonts refer to by its label.
#include <cstdint>
#include <vector>

#include "datafile/DataFileWriter.h"

namespace worldgen {

// Texels 0xAABBGGRR (bytes red, green, blue, alpha in memory), rows top first.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> texels;
};

class Atlas {
public:
    // Pages are this wide (wider for a wider picture) and at most this high.
    static constexpr uint32_t kPageSide = 1024;
    // Pictures stand this far apart, so that filtering never reaches a neighbour.
    static constexpr uint32_t kGap = 1;

    explicit Atlas(datafile::Writer& writer) : m_writer(writer) {}
    // The page item the picture will be drawn from.
    datafile::Label Add(Picture picture);
    // TPAG, then TXTR: the pages in the order they filled.
    void Write();
    size_t PageCount() const { return m_pages.size(); }

private:
    struct Page {
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> texels;
    };
    datafile::Writer& m_writer;
    std::vector<datafile::Writer::PageItemEntry> m_items;
    std::vector<Page> m_pages;
    // The free place on the last page: the current row's left end, its top and its height.
    uint32_t m_x = 0, m_y = 0, m_rowHeight = 0;
};

} // namespace worldgen
