#pragma once
// The world's sprites: placeholder pictures for every sprite of the manifest, each frame on the
// texture pages. A plain sprite is filled with a colour of its own (from its name) inside a
// darker frame, its frame number marked in bits along the top; a palette sprite holds a
// different colour ramp in each column; a sprite font's frames are its characters.
#include <cstdint>
#include <string>

namespace datafile {
class Writer;
}

namespace worldgen {

class Atlas;
struct Manifest;
struct Picture;

// The colour a sprite's pictures are built on (opaque, never near black).
uint32_t SpriteColour(const std::string& name);
// Frame `frame` of a plain sprite.
Picture PlainFrame(uint32_t colour, uint32_t width, uint32_t height, uint32_t frame);
// A palette sprite's frame: column x is palette x, row y its colour y.
Picture PaletteFrame(uint32_t colour, uint32_t width, uint32_t height);

// SPRT: every sprite of the manifest, its frames added to the atlas. False, with a message,
// for a row whose numbers do not read or a sprite font whose face cannot be read.
bool WriteSprites(const Manifest& manifest, Atlas& atlas, datafile::Writer& writer, std::string* error);

} // namespace worldgen
