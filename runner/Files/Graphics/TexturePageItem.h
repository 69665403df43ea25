#pragma once
// A rectangle of a texture page: the 22-byte record of the data file's TPAG chunk, also made at
// run time for images that are not on a page (backgrounds from bitmaps). Packed because items
// sit at any byte offset of the data image; read fields by value, never through their address.
#include <cstdint>

struct __attribute__((packed)) TexturePageItem {
    uint16_t sourceX, sourceY, sourceWidth, sourceHeight;  // on the page, in page pixels
    int16_t targetX, targetY;                              // the trimmed image inside its frame
    int16_t targetWidth, targetHeight;                     // the trimmed image's size
    uint16_t boundingWidth, boundingHeight;                // the untrimmed frame
    int16_t texture;                                       // texture id (a TXTR entry index in the file)
};
static_assert(sizeof(TexturePageItem) == 22, "the data file's item layout");

// Only values the runner knows as page items are read as such: the TPAG items of the data
// image and items it made itself. Script values that are neither are no item.
bool TexturePageItem_IsKnown(const TexturePageItem* item);
void TexturePageItem_AddDataItems(TexturePageItem* const* items, uint32_t count);
void TexturePageItem_ForgetDataItems();
TexturePageItem* TexturePageItem_Make();
void TexturePageItem_Free(TexturePageItem* item);
