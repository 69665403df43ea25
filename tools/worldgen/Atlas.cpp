#include "Atlas.h"

#include <algorithm>

#include "datafile/ImageEncoders.h"

namespace worldgen {

datafile::Label Atlas::Add(Picture picture) {
    const uint32_t w = picture.width, h = picture.height;
    if (m_pages.empty() || m_x + w > m_pages.back().width) { // next row
        m_x = 0;
        m_y += m_rowHeight + (m_rowHeight ? kGap : 0);
        m_rowHeight = 0;
    }
    if (m_pages.empty() || w > m_pages.back().width || m_y + h > std::max(kPageSide, h)) { // next page
        m_pages.push_back({std::max(kPageSide, w), 0, {}});
        m_x = m_y = m_rowHeight = 0;
    }
    Page& page = m_pages.back();
    if (m_y + h > page.height) {
        page.height = m_y + h;
        page.texels.resize(static_cast<size_t>(page.width) * page.height, 0);
    }
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(picture.texels.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                    page.texels.begin() + static_cast<std::ptrdiff_t>(m_y + y) * page.width + m_x);
    datafile::Writer::PageItemEntry item;
    item.sourceX = static_cast<uint16_t>(m_x);
    item.sourceY = static_cast<uint16_t>(m_y);
    item.sourceWidth = item.boundingWidth = static_cast<uint16_t>(w);
    item.sourceHeight = item.boundingHeight = static_cast<uint16_t>(h);
    item.targetWidth = static_cast<int16_t>(w);
    item.targetHeight = static_cast<int16_t>(h);
    item.texture = static_cast<int16_t>(m_pages.size() - 1);
    item.label = m_writer.NewLabel();
    m_items.push_back(item);
    m_x += w + kGap;
    m_rowHeight = std::max(m_rowHeight, h);
    return item.label;
}

void Atlas::Write() {
    m_writer.PageItems(m_items);
    std::vector<datafile::Writer::TextureEntry> textures;
    for (const Page& page : m_pages) {
        datafile::Writer::TextureEntry t;
        t.width = static_cast<int32_t>(page.width);
        t.height = static_cast<int32_t>(page.height);
        t.image = datafile::EncodeRawImage(page.texels.data(), page.width, page.height, false);
        textures.push_back(std::move(t));
    }
    m_writer.Textures(textures);
}

} // namespace worldgen
