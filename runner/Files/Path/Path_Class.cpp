#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Runner/Runner_Form.h"

namespace {

constexpr float kPi = 3.1415927f;

// Grows an array to exactly `capacity` entries, keeping the first `count`.
template <typename T>
T* Regrow(T* items, int32_t count, int32_t capacity) {
    T* grown = new T[static_cast<size_t>(capacity)];
    if (count > 0) std::memcpy(grown, items, sizeof(T) * static_cast<size_t>(count));
    delete[] items;
    return grown;
}

} // namespace

CPathAsset::~CPathAsset() {
    delete[] points;
    delete[] derived;
}

// ---- The derived list ----

void CPathAsset::AddDerived(float x, float y, float speed) {
    if (derivedCount >= m_limit) {
        m_overflow = true;
        return;
    }
    if (derivedCount >= derivedCapacity) {
        // Doubling keeps a long smooth path from being copied once per ten points.
        int32_t capacity = std::max(derivedCount + 10, derivedCapacity * 2);
        derived = Regrow(derived, derivedCount, capacity);
        derivedCapacity = capacity;
    }
    derived[derivedCount++] = {x, y, speed, 0};
}

// The curve points of the quadratic piece (a, b, c), each given as {x, y, speed}.
void CPathAsset::AddCurve(const float* a, const float* b, const float* c, int32_t depth) {
    if (depth <= 0 || m_overflow) return;
    float m[3];
    for (int k = 0; k < 3; ++k) m[k] = (a[k] + 2 * b[k] + c[k]) * 0.25f;
    float abx = b[0] - a[0], aby = b[1] - a[1];
    if (abx * abx + aby * aby > 16) {
        float ab[3];
        for (int k = 0; k < 3; ++k) ab[k] = (a[k] + b[k]) / 2;
        AddCurve(a, ab, m, depth - 1);
    }
    AddDerived(m[0], m[1], m[2]);
    float bcx = c[0] - b[0], bcy = c[1] - b[1];
    if (bcx * bcx + bcy * bcy > 16) {
        float bc[3];
        for (int k = 0; k < 3; ++k) bc[k] = (b[k] + c[k]) / 2;
        AddCurve(m, bc, c, depth - 1);
    }
}

bool CPathAsset::Recompute(int64_t limit) {
    derivedCount = 0;
    m_limit = limit;
    m_overflow = false;
    int32_t n = pointCount;
    if (kind == 1) {
        if (n > 0) {
            if (!closed) AddDerived(points[0].x, points[0].y, points[0].speed);
            int32_t last = closed ? n - 1 : n - 3;
            for (int32_t i = 0; i <= last && !m_overflow; ++i) {
                const PathPoint& p0 = points[i % n];
                const PathPoint& p1 = points[(i + 1) % n];
                const PathPoint& p2 = points[(i + 2) % n];
                float a[3] = {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.speed + p1.speed) / 2};
                float b[3] = {p1.x, p1.y, p1.speed};
                float c[3] = {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.speed + p2.speed) / 2};
                AddCurve(a, b, c, std::min(precision, kMaxCurveDepth));
            }
            if (closed) {
                if (derivedCount > 0) {
                    PathDerivedPoint first = derived[0];
                    AddDerived(first.x, first.y, first.speed);
                }
            } else {
                AddDerived(points[n - 1].x, points[n - 1].y, points[n - 1].speed);
            }
        }
    } else if (n > 0) {
        for (int32_t i = 0; i < n; ++i) AddDerived(points[i].x, points[i].y, points[i].speed);
        if (closed) AddDerived(points[0].x, points[0].y, points[0].speed);
    }
    length = 0;
    if (derivedCount > 0) {
        derived[0].l = 0;
        for (int32_t i = 1; i < derivedCount; ++i) {
            float dx = derived[i].x - derived[i - 1].x, dy = derived[i].y - derived[i - 1].y;
            derived[i].l = derived[i - 1].l + std::sqrt(dx * dx + dy * dy);
        }
        length = derived[derivedCount - 1].l;
    }
    m_limit = INT64_MAX;
    return !m_overflow;
}

// ---- Loading and editing ----

bool CPathAsset::LoadFromChunk(uint32_t record) {
    uint32_t w[5];
    for (uint32_t k = 0; k < 5; ++k)
        if (!Image_ReadU32(record + 4 * k, &w[k])) return false;
    int32_t n = static_cast<int32_t>(w[4]);
    if (n < 0 || !Image_InRange(static_cast<uint64_t>(record) + 20, static_cast<uint64_t>(n) * 12)) return false;
    Clear();
    kind = static_cast<int32_t>(w[1]);
    closed = w[2] != 0;
    precision = static_cast<int32_t>(w[3]);
    if (n > 0) {
        points = new PathPoint[static_cast<size_t>(n)];
        pointCapacity = n;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t at = record + 20 + 12 * static_cast<uint32_t>(i);
            PathPoint& p = points[i];
            Image_ReadF32(at, &p.x), Image_ReadF32(at + 4, &p.y), Image_ReadF32(at + 8, &p.speed);
        }
        pointCount = n;
    }
    return Recompute(kMaxLoadedDerivedPoints);
}

void CPathAsset::ReservePoints(int32_t count) {
    if (count <= pointCapacity) return;
    points = Regrow(points, pointCount, count);
    pointCapacity = count;
}

int32_t CPathAsset::AddPoint(float x, float y, float speed) {
    InsertPoint(pointCount, x, y, speed);
    return pointCount - 1;
}

void CPathAsset::InsertPoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index > pointCount) return;
    if (pointCount >= pointCapacity) ReservePoints(pointCount + 6);
    std::memmove(points + index + 1, points + index, sizeof(PathPoint) * static_cast<size_t>(pointCount - index));
    points[index] = {x, y, speed};
    ++pointCount;
    Recompute();
}

void CPathAsset::ChangePoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= pointCount) return;
    points[index] = {x, y, speed};
    Recompute();
}

void CPathAsset::DeletePoint(int32_t index) {
    if (index < 0 || index >= pointCount) return;
    std::memmove(points + index, points + index + 1, sizeof(PathPoint) * static_cast<size_t>(pointCount - index - 1));
    --pointCount;
    Recompute();
}

void CPathAsset::Clear() {
    delete[] points;
    delete[] derived;
    points = nullptr;
    derived = nullptr;
    pointCount = pointCapacity = derivedCount = derivedCapacity = 0;
    length = 0;
}

void CPathAsset::Append(const CPathAsset* other) {
    if (!other || other->pointCount == 0) return;
    // A copy first: appending a path to itself grows the array being read.
    std::vector<PathPoint> add(other->points, other->points + other->pointCount);
    ReservePoints(pointCount + static_cast<int32_t>(add.size()));
    std::memcpy(points + pointCount, add.data(), sizeof(PathPoint) * add.size());
    pointCount += static_cast<int32_t>(add.size());
    Recompute();
}

void CPathAsset::Assign(const CPathAsset* source) {
    if (!source || source == this) return;
    Clear();
    kind = source->kind;
    closed = source->closed;
    precision = source->precision;
    if (source->pointCount > 0) {
        points = new PathPoint[static_cast<size_t>(source->pointCount)];
        std::memcpy(points, source->points, sizeof(PathPoint) * static_cast<size_t>(source->pointCount));
        pointCount = pointCapacity = source->pointCount;
    }
    Recompute();
}

void CPathAsset::SetPoints(const PathPoint* source, int32_t count) {
    delete[] points;
    points = nullptr;
    pointCount = pointCapacity = 0;
    if (count > 0) {
        points = new PathPoint[static_cast<size_t>(count)];
        std::memcpy(points, source, sizeof(PathPoint) * static_cast<size_t>(count));
        pointCount = pointCapacity = count;
    }
    Recompute();
}

void CPathAsset::SetKind(int32_t k) {
    kind = k == 1 ? 1 : 0;
    Recompute();
}

void CPathAsset::SetClosed(bool c) {
    closed = c;
    Recompute();
}

void CPathAsset::SetPrecision(int32_t p) {
    precision = std::clamp(p, 0, 8);
    Recompute();
}

void CPathAsset::Shift(float dx, float dy) {
    for (int32_t i = 0; i < pointCount; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    Recompute();
}

void CPathAsset::Centre(float* cx, float* cy) const {
    *cx = *cy = 0;
    if (pointCount == 0) return;
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int32_t i = 1; i < pointCount; ++i) {
        minX = std::min(minX, points[i].x), maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y), maxY = std::max(maxY, points[i].y);
    }
    *cx = (maxX + minX) / 2;
    *cy = (maxY + minY) / 2;
}

void CPathAsset::Flip() {
    float cx, cy;
    Centre(&cx, &cy);
    for (int32_t i = 0; i < pointCount; ++i) points[i].y = 2 * cy - points[i].y;
    Recompute();
}

void CPathAsset::Mirror() {
    float cx, cy;
    Centre(&cx, &cy);
    for (int32_t i = 0; i < pointCount; ++i) points[i].x = 2 * cx - points[i].x;
    Recompute();
}

void CPathAsset::Rotate(float angle) {
    float cx, cy;
    Centre(&cx, &cy);
    float r = angle * kPi / 180;
    float c = std::cos(r), s = std::sin(r);
    for (int32_t i = 0; i < pointCount; ++i) {
        float u = points[i].x - cx, v = points[i].y - cy;
        points[i].x = cx + c * u + s * v;
        points[i].y = cy + c * v - s * u;
    }
    Recompute();
}

void CPathAsset::Rescale(float xs, float ys) {
    float cx, cy;
    Centre(&cx, &cy);
    for (int32_t i = 0; i < pointCount; ++i) {
        points[i].x = cx + xs * (points[i].x - cx);
        points[i].y = cy + ys * (points[i].y - cy);
    }
    Recompute();
}

void CPathAsset::Reverse() {
    if (pointCount < 2) return;
    std::reverse(points, points + pointCount);
    Recompute();
}

const PathPoint& CPathAsset::GetPoint(int32_t index) const {
    static const PathPoint kDefault{0, 0, 1};
    if (index < 0 || index >= pointCount) return kDefault;
    return points[index];
}

// ---- Queries ----

void CPathAsset::GetPosition(float t, float* x, float* y, float* speed) const {
    *x = 0, *y = 0, *speed = 100;
    int32_t d = derivedCount;
    if (d < 1) return;
    const PathDerivedPoint* p = derived;
    if (d == 1 || length == 0 || t <= 0 || std::isnan(t)) {
        *x = p[0].x, *y = p[0].y, *speed = p[0].speed;
        return;
    }
    if (t >= 1) {
        *x = p[d - 1].x, *y = p[d - 1].y, *speed = p[d - 1].speed;
        return;
    }
    float s = length * t;
    // The first i in 0..d-3 with s < l(i + 1), else d - 2; the lengths never fall, so the
    // first such i is found by bisection.
    const PathDerivedPoint* found =
        std::upper_bound(p + 1, p + d - 1, s, [](float v, const PathDerivedPoint& q) { return v < q.l; });
    int32_t b = static_cast<int32_t>(found - p) - 1;
    const PathDerivedPoint& a = p[b];
    const PathDerivedPoint& c = p[b + 1];
    float span = c.l - a.l;
    if (span == 0) {
        *x = a.x, *y = a.y, *speed = a.speed;
        return;
    }
    float f = (s - a.l) / span;
    *x = a.x + (c.x - a.x) * f;
    *y = a.y + (c.y - a.y) * f;
    *speed = a.speed + (c.speed - a.speed) * f;
}

float CPathAsset::GetX(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

float CPathAsset::GetY(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

float CPathAsset::GetSpeed(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}

// ---- Drawing ----

void CPathAsset::Draw(float x, float y, bool absolute) const {
    if (!absolute) {
        x -= GetX(0);
        y -= GetY(0);
    }
    // Counted in 64 bits: a long path must not wrap the vertex count.
    int64_t n = static_cast<int64_t>(std::nearbyint(static_cast<double>(length * 0.25f)));
    if (n <= 0) return;
    int64_t v = closed ? n + 1 : n;
    if (v > kMaxDrawVertices) return;
    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    auto* out = static_cast<Vertex*>(GR_Batch_Reserve(PrimType_LineStrip, nullptr, 16, static_cast<int32_t>(v)));
    if (!out) return;
    uint32_t colour = GR_GetDrawColour();
    float step = 1.0f / static_cast<float>(v);
    float t = 0;
    for (int64_t k = 0; k < v; ++k) {
        float px, py, ps;
        GetPosition(t, &px, &py, &ps);
        out[k] = {px + x, py + y, g_GR_Depth, colour};
        t += step;
    }
}
