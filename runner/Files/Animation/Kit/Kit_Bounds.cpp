// Bounding polygons of a posed skeleton with their point and segment tests, and the clipper.
#include <algorithm>

#include "Files/Animation/Kit/Kit.h"

namespace kit {

// ---- Bounds -----------------------------------------------------------------------------------

void SkeletonBounds::Update(const Skeleton& skeleton, bool updateBox) {
    size_t count = 0;
    for (const Slot& slot : skeleton.slots) {
        if (!slot.attachment || slot.attachment->type != AttachmentType::BoundingBox) continue;
        auto* box = static_cast<BoundingBoxAttachment*>(slot.attachment);
        if (count == polygons.size()) polygons.emplace_back();
        if (count == boundingBoxes.size()) boundingBoxes.emplace_back();
        std::vector<float>& polygon = polygons[count];
        polygon.resize(size_t(box->worldVerticesLength));
        box->ComputeWorldVertices(slot, 0, box->worldVerticesLength, polygon.data(), 0, 2);
        boundingBoxes[count] = box;
        ++count;
    }
    polygons.resize(count);
    boundingBoxes.resize(count);
    if (updateBox) ComputeBox();
}

void SkeletonBounds::ComputeBox() {
    bool first = true;
    minX = minY = maxX = maxY = 0;
    for (const std::vector<float>& polygon : polygons)
        for (size_t k = 0; k + 1 < polygon.size(); k += 2) {
            float x = polygon[k], y = polygon[k + 1];
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
                continue;
            }
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
}

bool SkeletonBounds::PolygonContainsPoint(const std::vector<float>& polygon, float x, float y) {
    // Crossings of a ray to the left; either winding works.
    size_t n = polygon.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        float xi = polygon[2 * i], yi = polygon[2 * i + 1];
        float xj = polygon[2 * j], yj = polygon[2 * j + 1];
        if ((yi < y && yj >= y) || (yj < y && yi >= y))
            if (xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
    }
    return inside;
}

bool SkeletonBounds::PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2,
                                              float y2) {
    size_t n = polygon.size() / 2;
    float dx = x2 - x1, dy = y2 - y1;
    for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        float x3 = polygon[2 * j], y3 = polygon[2 * j + 1];
        float x4 = polygon[2 * i], y4 = polygon[2 * i + 1];
        float ex = x4 - x3, ey = y4 - y3;
        float d = dx * ey - dy * ex;
        if (d == 0) continue;  // parallel
        float t = ((x3 - x1) * ey - (y3 - y1) * ex) / d;
        float u = ((x3 - x1) * dy - (y3 - y1) * dx) / d;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
    }
    return false;
}

BoundingBoxAttachment* SkeletonBounds::ContainsPoint(float x, float y) const {
    for (size_t k = 0; k < polygons.size(); ++k)
        if (PolygonContainsPoint(polygons[k], x, y)) return boundingBoxes[k];
    return nullptr;
}

BoundingBoxAttachment* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t k = 0; k < polygons.size(); ++k)
        if (PolygonIntersectsSegment(polygons[k], x1, y1, x2, y2)) return boundingBoxes[k];
    return nullptr;
}

// ---- Clipper ----------------------------------------------------------------------------------

int32_t SkeletonClipping::ClipStart(const Slot& slot, const ClippingAttachment* clip) {
    if (m_clip || !clip || clip->worldVerticesLength < 6) return 0;
    m_polygon.resize(size_t(clip->worldVerticesLength));
    clip->ComputeWorldVertices(slot, 0, clip->worldVerticesLength, m_polygon.data(), 0, 2);
    // Counter-clockwise (positive area) so that "inside" is the left of every edge.
    float area = 0;
    size_t n = m_polygon.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        area += m_polygon[2 * j] * m_polygon[2 * i + 1] - m_polygon[2 * i] * m_polygon[2 * j + 1];
    if (area < 0)
        for (size_t i = 0; i < n / 2; ++i) {
            std::swap(m_polygon[2 * i], m_polygon[2 * (n - 1 - i)]);
            std::swap(m_polygon[2 * i + 1], m_polygon[2 * (n - 1 - i) + 1]);
        }
    m_clip = clip;
    return int32_t(n);
}

void SkeletonClipping::ClipEnd(const Slot& slot) {
    if (m_clip && m_clip->endSlot == slot.data) ClipEnd();
}

void SkeletonClipping::ClipEnd() {
    m_clip = nullptr;
    m_polygon.clear();
    clippedVertices.clear();
    clippedUVs.clear();
    clippedTriangles.clear();
}

void SkeletonClipping::ClipTriangles(const float* vertices, const uint16_t* triangles, int32_t triangleCount,
                                     const float* uvs) {
    clippedVertices.clear();
    clippedUVs.clear();
    clippedTriangles.clear();
    if (!m_clip) return;
    struct V {
        float x, y, u, v;
    };
    std::vector<V> input, output;
    size_t n = m_polygon.size() / 2;
    for (int32_t t = 0; t < triangleCount; ++t) {
        input.clear();
        for (int k = 0; k < 3; ++k) {
            size_t i = triangles[3 * t + k];
            input.push_back({vertices[2 * i], vertices[2 * i + 1], uvs[2 * i], uvs[2 * i + 1]});
        }
        // Sutherland-Hodgman against each edge of the convex polygon.
        for (size_t e = 0; e < n && !input.empty(); ++e) {
            float ax = m_polygon[2 * e], ay = m_polygon[2 * e + 1];
            float bx = m_polygon[2 * ((e + 1) % n)], by = m_polygon[2 * ((e + 1) % n) + 1];
            auto side = [&](const V& p) { return (bx - ax) * (p.y - ay) - (by - ay) * (p.x - ax); };
            output.clear();
            for (size_t k = 0; k < input.size(); ++k) {
                const V& p = input[k];
                const V& q = input[(k + 1) % input.size()];
                float sp = side(p), sq = side(q);
                if (sp >= 0) output.push_back(p);
                if ((sp >= 0) != (sq >= 0)) {
                    float f = sp / (sp - sq);
                    output.push_back({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.u + (q.u - p.u) * f,
                                      p.v + (q.v - p.v) * f});
                }
            }
            std::swap(input, output);
        }
        if (input.size() < 3) continue;
        size_t base = clippedVertices.size() / 2;
        if (base + input.size() > 65535) return;  // indices are 16-bit
        for (const V& p : input) {
            clippedVertices.push_back(p.x);
            clippedVertices.push_back(p.y);
            clippedUVs.push_back(p.u);
            clippedUVs.push_back(p.v);
        }
        for (size_t k = 1; k + 1 < input.size(); ++k) {
            clippedTriangles.push_back(uint16_t(base));
            clippedTriangles.push_back(uint16_t(base + k));
            clippedTriangles.push_back(uint16_t(base + k + 1));
        }
    }
}

} // namespace kit
