// Writes the runner's image table as a C++ source fragment: i32 count, count pairs of i32 size
// and i32 offset (from the table's start), then the image blocks. Entries 0 to 14 are 64 x 64
// "RAW " images (16-byte header, then RGBA pixels), 15 a 256 x 128 "RAW " image, 16 a 64 x 64
// PNG. Entries 1 to 14 are the particle shapes 0 to 13: white, the shape in alpha, centred.
//   particleimages <output file>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Coverage in 0..1 at a point measured from the image centre, in pixels.
using Shape = std::function<double(double x, double y)>;

constexpr double kPi = 3.14159265358979323846;

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// 1 inside the edge, 0 outside, with a one-pixel ramp.
double Inside(double distanceOutside) { return Clamp01(0.5 - distanceOutside); }

// Smooth value noise from an integer hash: the same numbers on every machine.
double Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double Noise(double x, double y, uint32_t seed) {
    const int32_t ix = static_cast<int32_t>(std::floor(x)), iy = static_cast<int32_t>(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed),
                 d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
double Fractal(double x, double y, uint32_t seed) {
    double sum = 0, amplitude = 0.5, frequency = 1;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * Noise(x * frequency, y * frequency, seed + static_cast<uint32_t>(octave));
        amplitude *= 0.5;
        frequency *= 2;
    }
    return sum / 0.9375;
}

double Star(double x, double y) {
    // Five points of radius 28, inner corners at 11, the top point upwards.
    const double r = std::hypot(x, y);
    double a = std::atan2(-y, x) - kPi / 2;
    const double sector = 2 * kPi / 5;
    a = std::fmod(std::fmod(a, sector) + sector, sector);
    const double t = std::fabs(a - sector / 2) / (sector / 2); // 1 at a point, 0 between
    const double edge = 11 + (28 - 11) * std::pow(t, 2.2);
    return Inside(r - edge);
}

double Spark(double x, double y) {
    const double r = std::hypot(x, y);
    double v = std::exp(-r * r / 18.0);
    v += 0.6 * std::exp(-(y * y) / 1.5) * std::exp(-std::fabs(x) / 7.0);
    v += 0.6 * std::exp(-(x * x) / 1.5) * std::exp(-std::fabs(y) / 7.0);
    // Scattered specks on a coarse grid, kept inside the image.
    const int32_t gx = static_cast<int32_t>(std::floor((x + 32) / 6)), gy = static_cast<int32_t>(std::floor((y + 32) / 6));
    if (Hash(gx, gy, 7) > 0.82 && r < 27) {
        const double cx = gx * 6 - 32 + 3, cy = gy * 6 - 32 + 3;
        v += std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 1.2);
    }
    return Clamp01(v);
}

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        [](double x, double y) { return Inside(std::fmax(std::fabs(x), std::fabs(y)) - 2.5); }, // pixel
        [](double x, double y) { return Inside(std::hypot(x, y) - 28); },                       // disk
        [](double x, double y) { return Inside(std::fmax(std::fabs(x), std::fabs(y)) - 29); },  // square 3..60
        [](double x, double y) { return std::fmin(Inside(std::fabs(x) - 28), Inside(std::fabs(y) - 5.5)); }, // line
        Star,
        [](double x, double y) { return Inside(std::fabs(std::hypot(x, y) - 27) - 1.2); }, // circle
        [](double x, double y) {                                                           // ring
            const double r = std::hypot(x, y);
            return Inside(r - 28) * Clamp01((r - 6) / 22.0) * Clamp01((r - 6) / 22.0);
        },
        [](double x, double y) { return Clamp01(1 - std::hypot(x, y) / 28.0); }, // sphere
        [](double x, double y) {                                                 // flare
            const double r = std::hypot(x, y) / 32.0;
            return Clamp01(std::exp(-r * r * 6) * 0.75 + std::exp(-r * r * 60) * 0.6) * Clamp01((1.0 - r) * 6);
        },
        Spark,
        [](double x, double y) { // explosion
            const double r = std::hypot(x, y) / 28.0;
            const double n = Fractal((x + 32) / 9.0, (y + 32) / 9.0, 11);
            return Clamp01((1.15 - r - 0.55 * (1 - n)) * 2.2);
        },
        [](double x, double y) { // cloud
            const double r = std::hypot(x, y) / 30.0;
            const double n = Fractal((x + 32) / 12.0, (y + 32) / 7.0, 23);
            return Clamp01((n - 0.45) * 1.6) * Clamp01(1 - r * r) * 0.6;
        },
        [](double x, double y) { // smoke
            const double r = std::hypot(x, y) / 28.0;
            const double n = Fractal((x + 32) / 10.0, (y + 32) / 10.0, 37);
            return Clamp01((1 - r) * 1.4) * (0.35 + 0.65 * n) * 0.85;
        },
        [](double x, double y) { // snow: six lobes round a small core
            const double r = std::hypot(x, y), a = std::atan2(y, x);
            const double lobes = 10 + 17 * std::pow(std::fabs(std::cos(3 * a)), 3);
            return std::fmax(Inside(r - lobes), Inside(r - 8));
        },
    };
    return shapes;
}

// White pixels with the shape's coverage (4 x 4 samples per pixel) in alpha.
Bytes Draw(int32_t w, int32_t h, const Shape& shape) {
    Bytes rgba(static_cast<size_t>(w) * h * 4);
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += shape(px + (sx + 0.5) / 4 - w / 2.0, py + (sy + 0.5) / 4 - h / 2.0);
            uint8_t* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(Clamp01(sum / 16) * 255));
        }
    return rgba;
}

void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Raw(int32_t w, int32_t h, const Bytes& rgba) {
    Bytes out = {'R', 'A', 'W', ' '};
    PutU32(out, static_cast<uint32_t>(w));
    PutU32(out, static_cast<uint32_t>(h));
    PutU32(out, 0);
    out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

Bytes Png(int32_t w, int32_t h, const Bytes& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: particleimages <output file>\n");
        return 2;
    }
    std::vector<Bytes> images;
    images.push_back(Raw(64, 64, Draw(64, 64, [](double, double) { return 0.0; })));
    for (const Shape& s : Shapes()) images.push_back(Raw(64, 64, Draw(64, 64, s)));
    // A soft-edged panel for the debug overlay.
    images.push_back(Raw(256, 128, Draw(256, 128, [](double x, double y) {
        return Inside(std::fmax(std::fabs(x) - 120, std::fabs(y) - 56));
    })));
    const Bytes png = Png(64, 64, Draw(64, 64, Shapes()[1]));
    if (png.empty()) {
        std::fprintf(stderr, "particleimages: PNG encoding failed\n");
        return 1;
    }
    images.push_back(png);

    Bytes table;
    PutU32(table, static_cast<uint32_t>(images.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(images.size());
    for (const Bytes& b : images) {
        PutU32(table, static_cast<uint32_t>(b.size()));
        PutU32(table, offset);
        offset += static_cast<uint32_t>(b.size());
    }
    for (const Bytes& b : images) table.insert(table.end(), b.begin(), b.end());

    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::fprintf(stderr, "particleimages: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made by tools/particleimages; do not edit.\n");
    for (size_t i = 0; i < table.size(); ++i) std::fprintf(f, "%u,%s", table[i], (i % 32 == 31) ? "\n" : "");
    std::fprintf(f, "\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
