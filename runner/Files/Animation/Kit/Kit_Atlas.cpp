// The atlas text. One keyword per line; blank lines and lines starting with "#" are skipped,
// spaces around a line are ignored, numbers are decimal integers:
//
//   page <image file name>           starts a page; the name is relative to the atlas's folder
//   size <width> <height>            the page's size in pixels (1 to 16384 each), required
//   pma <0|1>                        premultiplied alpha (default 0)
//   region <name>                    starts a region of the last page
//   bounds <x> <y> <width> <height>  the region's rectangle on its page, inside it, required
//   offsets <x> <y> <origWidth> <origHeight>
//                                    where the rectangle sits in the untrimmed image (default
//                                    0 0 width height); the rectangle must fit in it
//
// A page name may not be absolute or climb out of the folder (".."). Anything else - an unknown
// keyword, a missing or extra number, a region before any page - makes the whole text invalid.
#include <cstdlib>
#include <cstring>

#include "Files/Animation/Kit/Kit.h"

namespace kit {

namespace {

PageHooks g_hooks;

constexpr int32_t kMaxPageSide = 16384;

struct Line {
    std::string keyword, rest;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const char* begin, const char* end) {
    while (begin < end && IsSpace(*begin)) ++begin;
    while (end > begin && IsSpace(end[-1])) --end;
    return std::string(begin, end);
}

// Exactly `count` integers in the text, each within [lo, hi].
bool ReadInts(const std::string& text, int32_t* out, int count, long lo, long hi) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        while (IsSpace(*p)) ++p;
        if (!*p) return false;
        char* end = nullptr;
        long value = std::strtol(p, &end, 10);
        if (end == p || (*end && !IsSpace(*end)) || value < lo || value > hi) return false;
        out[i] = static_cast<int32_t>(value);
        p = end;
    }
    while (IsSpace(*p)) ++p;
    return *p == 0;
}

bool SafePageName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool Fail(std::string* error, int lineNumber, const char* what) {
    if (error) *error = "atlas line " + std::to_string(lineNumber) + ": " + what;
    return false;
}

bool Parse(const char* text, size_t length, Atlas* atlas, std::string* error) {
    const char* p = text;
    const char* end = text + length;
    int lineNumber = 0;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool pageSized = false, regionBounded = false, regionOffsets = false;
    int32_t offsets[4] = {};

    // Closes the open region: its default offsets and the fit checks.
    auto endRegion = [&]() {
        if (!region) return true;
        if (!regionBounded) return Fail(error, lineNumber, "region without bounds");
        if (!regionOffsets) {
            offsets[0] = offsets[1] = 0;
            offsets[2] = region->width;
            offsets[3] = region->height;
        }
        if (int64_t(offsets[0]) + region->width > offsets[2] || int64_t(offsets[1]) + region->height > offsets[3])
            return Fail(error, lineNumber, "region does not fit its original size");
        region->offsetX = float(offsets[0]);
        region->offsetY = float(offsets[1]);
        region->originalWidth = offsets[2];
        region->originalHeight = offsets[3];
        region = nullptr;
        return true;
    };
    auto endPage = [&]() {
        if (!endRegion()) return false;
        if (page && !pageSized) return Fail(error, lineNumber, "page without size");
        return true;
    };

    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd) lineEnd = end;
        ++lineNumber;
        std::string line = Trim(p, lineEnd);
        p = lineEnd < end ? lineEnd + 1 : end;
        if (line.empty() || line[0] == '#') continue;
        if (line.find('\0') != std::string::npos) return Fail(error, lineNumber, "zero byte");
        size_t space = line.find_first_of(" \t");
        std::string keyword = line.substr(0, space);
        std::string rest = space == std::string::npos ? std::string() : Trim(line.c_str() + space, line.c_str() + line.size());

        if (keyword == "page") {
            if (!endPage()) return false;
            if (!SafePageName(rest)) return Fail(error, lineNumber, "bad page name");
            atlas->pages.push_back(std::make_unique<AtlasPage>());
            page = atlas->pages.back().get();
            page->atlas = atlas;
            page->name = rest;
            pageSized = false;
        } else if (keyword == "size") {
            int32_t v[2];
            if (!page || region || pageSized || !ReadInts(rest, v, 2, 1, kMaxPageSide))
                return Fail(error, lineNumber, "bad page size");
            page->width = v[0];
            page->height = v[1];
            pageSized = true;
        } else if (keyword == "pma") {
            int32_t v;
            if (!page || region || !ReadInts(rest, &v, 1, 0, 1)) return Fail(error, lineNumber, "bad pma");
            page->premultiplied = v != 0;
        } else if (keyword == "region") {
            if (!page || !pageSized) return Fail(error, lineNumber, "region outside a sized page");
            if (!endRegion()) return false;
            if (rest.empty()) return Fail(error, lineNumber, "region without name");
            atlas->regions.push_back(std::make_unique<AtlasRegion>());
            region = atlas->regions.back().get();
            region->name = rest;
            region->page = page;
            regionBounded = regionOffsets = false;
        } else if (keyword == "bounds") {
            int32_t v[4];
            if (!region || regionBounded || !ReadInts(rest, v, 4, 0, kMaxPageSide))
                return Fail(error, lineNumber, "bad region bounds");
            if (v[2] < 1 || v[3] < 1 || v[0] + v[2] > page->width || v[1] + v[3] > page->height)
                return Fail(error, lineNumber, "region outside its page");
            region->x = v[0];
            region->y = v[1];
            region->width = v[2];
            region->height = v[3];
            region->u = float(v[0]) / float(page->width);
            region->v = float(v[1]) / float(page->height);
            region->u2 = float(v[0] + v[2]) / float(page->width);
            region->v2 = float(v[1] + v[3]) / float(page->height);
            regionBounded = true;
        } else if (keyword == "offsets") {
            if (!region || regionOffsets || !ReadInts(rest, offsets, 4, 0, kMaxPageSide * 4))
                return Fail(error, lineNumber, "bad region offsets");
            regionOffsets = true;
        } else {
            return Fail(error, lineNumber, "unknown keyword");
        }
    }
    return endPage();
}

} // namespace

void SetPageHooks(const PageHooks& hooks) { g_hooks = hooks; }

AtlasRegion* Atlas::FindRegion(const std::string& name) const {
    for (const auto& region : regions)
        if (region->name == name) return region.get();
    return nullptr;
}

Atlas* Atlas_Create(const char* text, size_t length, const char* folder, void* rendererObject, std::string* error) {
    if (!text) {
        if (error) *error = "no atlas text";
        return nullptr;
    }
    auto atlas = std::make_unique<Atlas>();
    atlas->rendererObject = rendererObject;
    if (!Parse(text, length, atlas.get(), error)) return nullptr;
    if (g_hooks.create) {
        std::string base = folder ? folder : "";
        for (auto& page : atlas->pages) g_hooks.create(page.get(), (base + page->name).c_str());
    }
    return atlas.release();
}

Atlas* Atlas_CreateEmpty() { return new Atlas(); }

void Atlas_Dispose(Atlas* atlas) {
    if (!atlas) return;
    if (g_hooks.dispose)
        for (auto& page : atlas->pages) g_hooks.dispose(page.get());
    delete atlas;
}

} // namespace kit
