// The font table and the FONT chunk reader.
#include "Files/Font/Font_Main.h"

#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Runner/Runner_Form.h"

namespace {

struct FontTable {
    std::vector<CFontKW*> current;
    std::vector<CFontKW*> originals; // one per slot the FONT chunk made
    std::vector<std::string> names;
    std::vector<bool> named;
};
FontTable g_Fonts;

FT_Library g_FreeType = nullptr;
int32_t g_FreeTypeSpread = 8;

bool InTable(int32_t font) { return font >= 0 && static_cast<size_t>(font) < g_Fonts.current.size(); }

bool IsOriginal(size_t slot, const CFontKW* font) {
    return slot < g_Fonts.originals.size() && g_Fonts.originals[slot] == font;
}

// A slot's object is destroyed unless it is the slot's original, kept to be put back.
void DropCurrent(size_t slot) {
    CFontKW* font = g_Fonts.current[slot];
    if (font && !IsOriginal(slot, font)) delete font;
    g_Fonts.current[slot] = nullptr;
}

void DestroyAll() {
    for (size_t i = 0; i < g_Fonts.current.size(); ++i) DropCurrent(i);
    for (CFontKW* font : g_Fonts.originals) delete font;
    g_Fonts = FontTable();
}

} // namespace

int32_t Font_FreeTypeSpread() { return g_FreeTypeSpread; }

void Font_InitFreeType() {
    if (!g_FreeType) {
        FT_Error error = FT_Init_FreeType(&g_FreeType);
        if (error) {
            g_DebugConsole.Output("Error while initialising FreeType %d\n", error);
            g_FreeType = nullptr;
        }
    }
    if (g_FreeType) {
        FT_UInt spread = 0;
        FT_Error error = FT_Property_Get(g_FreeType, "bsdf", "spread", &spread);
        if (error) g_DebugConsole.Output("Couldn't get SDF spread value from FreeType %d\n", error);
        else g_FreeTypeSpread = static_cast<int32_t>(spread);
    }
    DestroyAll();
}

bool Font_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    DestroyAll();
    int32_t count = Chunk_RecordCount(payload, length);
    if (count < 0) {
        g_DebugConsole.Output("FONT: the font offsets lie outside the chunk\n");
        return false;
    }
    size_t n = static_cast<size_t>(count);
    g_Fonts.current.assign(n, nullptr);
    g_Fonts.originals.assign(n, nullptr);
    g_Fonts.names.assign(n, std::string());
    g_Fonts.named.assign(n, false);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = Chunk_RecordOffset(payload, i);
        if (entry == 0) continue;
        size_t slot = static_cast<size_t>(i);
        auto* font = new CFontKW();
        g_Fonts.current[slot] = g_Fonts.originals[slot] = font;
        const char* name = nullptr;
        if (!Image_ReadRecordName(entry, &name)) {
            g_DebugConsole.Output("FONT: font %d: name lies outside the file\n", i);
            return false;
        }
        g_Fonts.names[slot] = name ? name : "";
        g_Fonts.named[slot] = true;
        if (!font->LoadFromChunk(entry, static_cast<uint32_t>(i))) return false;
    }
    return true;
}

bool Font_CheckSheets() {
    for (size_t i = 0; i < g_Fonts.originals.size(); ++i) {
        const CFontKW* font = g_Fonts.originals[i];
        if (font && font->pageItem && !TexturePageItem_IsKnown(font->pageItem)) {
            g_DebugConsole.Output("FONT: font %zu: the glyph sheet is not a texture page item\n", i);
            return false;
        }
    }
    return true;
}

CFontKW* Font_GetObject(int32_t font) { return InTable(font) ? g_Fonts.current[static_cast<size_t>(font)] : nullptr; }

bool Font_Exists(int32_t font) { return Font_GetObject(font) != nullptr; }

int32_t Font_Count() { return static_cast<int32_t>(g_Fonts.current.size()); }

int32_t Font_CountExisting() {
    int32_t n = 0;
    for (const CFontKW* font : g_Fonts.current) n += font != nullptr;
    return n;
}

int32_t Font_OriginalCount() { return static_cast<int32_t>(g_Fonts.originals.size()); }

int32_t Font_FindByName(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_Fonts.current.size(); ++i)
        if (g_Fonts.current[i] && g_Fonts.named[i] && g_Fonts.names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Font_GetName(int32_t font) {
    return Font_Exists(font) && g_Fonts.named[static_cast<size_t>(font)] ? g_Fonts.names[static_cast<size_t>(font)].c_str()
                                                                         : "<undefined>";
}

void Font_CollectIds(std::vector<int32_t>* ids) {
    for (size_t i = 0; i < g_Fonts.current.size(); ++i)
        if (g_Fonts.current[i]) ids->push_back(static_cast<int32_t>(i));
}

bool Font_Delete(int32_t font) {
    if (!Font_Exists(font)) return false;
    size_t slot = static_cast<size_t>(font);
    DropCurrent(slot);
    g_Fonts.names[slot].clear();
    g_Fonts.named[slot] = false;
    return true;
}

void Font_RestoreOriginal(int32_t font) {
    if (font < 0 || font >= Font_OriginalCount()) return;
    size_t slot = static_cast<size_t>(font);
    if (g_Fonts.current[slot] != g_Fonts.originals[slot]) {
        DropCurrent(slot);
        g_Fonts.current[slot] = g_Fonts.originals[slot];
    }
}

void Font_FreeAll() {
    auto release = [](CFontKW* font) {
        if (font && font->textureId >= 0) {
            GR_Texture_Free(font->textureId);
            font->textureId = -1;
        }
    };
    for (CFontKW* font : g_Fonts.current) release(font);
    for (CFontKW* font : g_Fonts.originals) release(font);
    DestroyAll();
}
