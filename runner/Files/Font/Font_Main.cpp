// The font table and the FONT chunk reader.
#include "Files/Font/Font_Main.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Slots grow by this many when a run-time font needs one.
constexpr size_t kGrowth = 5;

struct FontTable {
    std::vector<CFontKW*> current;
    std::vector<CFontKW*> originals; // one per slot the FONT chunk made
    std::vector<std::string> names;
    std::vector<bool> named;
};
FontTable g_Fonts;

FT_Library g_FreeType = nullptr;
int32_t g_FreeTypeSpread = 8;

// Paths are built in a buffer of this size; a longer one counts as not found.
constexpr size_t kPathLimit = 2048;

std::vector<std::string> SystemFontFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home) folders.push_back(std::string(home) + "/fonts/");
    else if (const char* user = std::getenv("HOME"); user && *user) folders.push_back(std::string(user) + "/.local/share/fonts/");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(list.substr(start, end - start) + "/fonts/");
        start = end + 1;
    }
    return folders;
}

// The first existing file for a plain name, empty when none.
std::string SystemFontPath(const char* name) {
    if (!name || !*name || std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..")) return {};
    for (const std::string& folder : SystemFontFolders()) {
        for (const char* suffix : {"", ".ttf"}) {
            std::string path = folder + name + suffix;
            if (path.size() >= kPathLimit) continue;
            if (FileExistsUTF8(path.c_str())) return path;
        }
    }
    return {};
}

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

// Puts a run-time font into the next slot and names it; an invalid font is destroyed instead.
int32_t AddFont(CFontKW* font) {
    if (!font->valid) {
        delete font;
        return -1;
    }
    if (g_Fonts.current.size() == g_Fonts.current.capacity()) {
        g_Fonts.current.reserve(g_Fonts.current.size() + kGrowth);
        g_Fonts.names.reserve(g_Fonts.names.size() + kGrowth);
    }
    size_t slot = g_Fonts.current.size();
    g_Fonts.current.push_back(font);
    g_Fonts.names.push_back("__newfont" + std::to_string(slot));
    g_Fonts.named.push_back(true);
    return static_cast<int32_t>(slot);
}

bool ReplaceFont(int32_t index, CFontKW* font) {
    if (!font->valid) {
        delete font;
        return false;
    }
    size_t slot = static_cast<size_t>(index);
    DropCurrent(slot);
    g_Fonts.current[slot] = font;
    return true;
}

// The characters first, first + 1, ... one per frame of the sprite.
std::string SpriteCharacters(int32_t sprite, int32_t first) {
    std::string text;
    const CSprite* s = Sprite_GetByIndex(sprite);
    int32_t frames = s ? std::min(s->frameCount, 65535) : 0;
    for (int32_t i = 0; i < frames; ++i) {
        char buffer[4];
        text.append(buffer, static_cast<size_t>(Utf8EncodeChar(buffer, static_cast<uint32_t>(first + i))));
    }
    return text;
}

void DestroyAll() {
    for (size_t i = 0; i < g_Fonts.current.size(); ++i) DropCurrent(i);
    for (CFontKW* font : g_Fonts.originals) delete font;
    g_Fonts = FontTable();
}

} // namespace

bool g_FontAddEnableAA = true;

int32_t Font_FreeTypeSpread() { return g_FreeTypeSpread; }
void Font_SetFreeTypeSpread(int32_t spread) { g_FreeTypeSpread = spread; }
FT_LibraryRec_* Font_FreeTypeLibrary() { return g_FreeType; }

bool Font_SystemFontExists(const char* name) { return !SystemFontPath(name).empty(); }

uint8_t* Font_LoadSystemFontFile(const char* name, uint32_t* size) {
    std::string path = SystemFontPath(name);
    return path.empty() ? nullptr : ReadWholeFile(path.c_str(), size);
}

int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last) {
    auto font = std::make_unique<CFontKW>(file, size, bold, italic, first, last);
    // Raised here rather than in the constructor so that a thrown error leaves nothing behind; with
    // errors suppressed the font is kept without a usable cache.
    if (font->valid && font->CacheMissing()) RaiseRuntimeError("Couldn't initialise glyph cache due to missing texture");
    return AddFont(font.release());
}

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

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    return Font_AddSpriteExt(sprite, SpriteCharacters(sprite, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    return AddFont(new CFontKW(sprite, characters, proportional, separation));
}

bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    if (!InTable(font)) return false;
    return Font_ReplaceSpriteExt(font, sprite, SpriteCharacters(sprite, first).c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    if (!InTable(font)) return false;
    return ReplaceFont(font, new CFontKW(sprite, characters, proportional, separation));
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
        if (font) font->FreeTexture();
    };
    for (CFontKW* font : g_Fonts.current) release(font);
    for (CFontKW* font : g_Fonts.originals) release(font);
    DestroyAll();
    Text_FreeDefaultFont();
}

namespace {

// The three SDF text shaders by pass mode: plain, effects, blurred shadow.
struct SdfShaderTable {
    Shader* shaders[3] = {nullptr, nullptr, nullptr};
};
SdfShaderTable g_SdfShaders;
int32_t g_SdfPassMode = -1;

} // namespace

void Font_InitSDFShaders() {
    // The shader chunk's records are looked up here by name ("__vx_sdf_shader",
    // "__vx_sdf_effect_shader", "__vx_sdf_blur_shader") once shaders can be found by name; until
    // then every mode is missing and SDF text draws with the pipeline in place.
    g_SdfShaders = SdfShaderTable();
    g_SdfPassMode = -1;
}

bool Font_NeedsShadowPass(const CFontKW* font, const FontEffectParams* params) {
    if (!font) return false;
    const FontEffectParams& p = params ? *params : font->effectParams;
    return !g_CurrentShader && font->sdfEnabled && p.effectsEnabled && p.dropShadowEnable;
}

void Font_BeginSDFShader(CFontKW* font, bool shadowPass, const FontEffectParams* params) {
    if (!font) return;
    int32_t texture = font->pageItem ? font->pageItem->texture : font->textureId;
    const GR_Texture* record = texture >= 0 ? GR_Texture_Get(texture, false, false, false, true) : nullptr;
    if (!record || record->width == 0 || record->height == 0) return;
    if (font->IsFreeType() && font->sdfSpread != g_FreeTypeSpread && g_FreeType) {
        FT_UInt spread = static_cast<FT_UInt>(font->sdfSpread);
        if (FT_Property_Set(g_FreeType, "bsdf", "spread", &spread))
            g_DebugConsole.Output("Could not set spread value of %d for SDF rendering of font %s\n", font->sdfSpread,
                                  font->name.empty() ? "unknown" : font->name.c_str());
        else g_FreeTypeSpread = font->sdfSpread;
    }
    const FontEffectParams& p = params ? *params : font->effectParams;
    if (g_CurrentShader) return; // the game's own shader draws the text unchanged
    int32_t mode = !p.effectsEnabled ? 0 : shadowPass && p.dropShadowEnable ? 2 : 1;
    if (!g_SdfShaders.shaders[mode] || g_SdfPassMode != -1) return;
    g_SdfPassMode = mode;
}

void Font_EndSDFShader() { g_SdfPassMode = -1; }

int32_t Font_SDFPassMode() { return g_SdfPassMode; }
