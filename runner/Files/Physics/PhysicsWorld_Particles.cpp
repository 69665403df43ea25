// Particles of a world: the script-facing side of the particle system (pixels to metres, the
// group table, data into buffers and drawing with a sprite frame).
#include <cmath>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

PhysicsParticleColour ParticleColour(int32_t colour, float alpha) {
    PhysicsParticleColour c;
    c.r = uint8_t(colour & 0xff);
    c.g = uint8_t((colour >> 8) & 0xff);
    c.b = uint8_t((colour >> 16) & 0xff);
    c.a = uint8_t(int32_t(alpha * 255));
    return c;
}

float Degrees(float radians) { return static_cast<float>(radians * 180.0 / M_PI); }
float Radians(float degrees) { return static_cast<float>(degrees * M_PI / 180.0); }

// The batcher's 24-byte textured 2-D vertex.
struct ParticleVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(ParticleVertex) == 24, "the batcher's 2-D vertex");

// The sprite frame particles are drawn with: its page item and texture slot, or false.
bool ParticleFrame(int32_t sprite, int32_t subimage, const CSprite** out, const TexturePageItem** item,
                   GR_Texture** slot) {
    const CSprite* s = Sprite_GetByIndex(sprite);
    if (!s || s->frameCount <= 0 || !s->frames) return false;
    int32_t frame = subimage % s->frameCount;
    if (frame < 0) frame += s->frameCount;
    *item = s->frames[frame];
    if (!*item) return false;
    *slot = GR_Texture_Get((*item)->texture, false, false, false, true);
    if (!*slot || !(*slot)->texture) return false;
    *out = s;
    return true;
}

// Quads of six vertices reserved in chunks the batcher can hold; write(v, particle) fills one.
template <typename Write>
void BatchQuads(const PhysicsParticleSystem& ps, uint32_t typeMask, int32_t category, GR_Texture* slot, Write write) {
    auto drawn = [&](int32_t i) {
        uint32_t f = ps.flags[size_t(i)];
        return (f == 0 || (f & typeMask) != 0) && (category == 0 || ps.userData[size_t(i)] == category);
    };
    int64_t total = 0;
    for (int32_t i = 0; i < ps.Count(); ++i) total += drawn(i);
    int32_t next = 0;
    const int32_t chunk = GR_Batch_MaxVertices() - GR_Batch_MaxVertices() % 6;
    while (total > 0) {
        int32_t quads = int32_t(std::min<int64_t>(total, chunk / 6));
        auto* v = static_cast<ParticleVertex*>(GR_Batch_Reserve(PrimType_TriangleList, slot->texture, 24, quads * 6));
        for (int32_t q = 0; q < quads; ++next) {
            if (!drawn(next)) continue;
            if (v) write(v + q * 6, next);
            ++q;
        }
        total -= quads;
    }
}

void WriteQuad(ParticleVertex* v, const float x[4], const float y[4], float u0, float v0, float u1, float v1,
               const uint32_t c[4]) {
    float z = g_GR_Depth;
    v[0] = {u0, v0, c[0], x[0], y[0], z};
    v[1] = {u1, v0, c[1], x[1], y[1], z};
    v[2] = {u1, v1, c[2], x[2], y[2], z};
    v[3] = v[2];
    v[4] = {u0, v1, c[3], x[3], y[3], z};
    v[5] = v[0];
}

} // namespace

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour,
                                      float alpha, int32_t category) {
    return particles->CreateParticle(flags, b2Vec2(x * scale, y * scale), b2Vec2(vx * scale, vy * scale),
                                     ParticleColour(colour, alpha), category);
}

void CPhysicsWorld::DeleteParticle(int32_t index) {
    bool valid = index >= 0 && index < particles->Count();
    if (!valid) return Physics_KitAssert(false, L"index<m_count && index>=0");
    particles->flags[size_t(index)] |= kParticleZombie;
}

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
    PhysicsParticleShape circle;
    circle.SetCircle(radius * scale);
    particles->DestroyInShape(circle, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0)));
}

void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight) {
    PhysicsParticleShape box;
    box.SetBox(halfWidth * scale, halfHeight * scale);
    particles->DestroyInShape(box, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0)));
}

void CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count) {
    std::vector<b2Vec2> scaled;
    for (int32_t k = 0; k < count && k < int32_t(PhysicsParticleShape::kMaxPoints); ++k)
        scaled.emplace_back(points[2 * k] * scale, points[2 * k + 1] * scale);
    PhysicsParticleShape polygon;
    polygon.SetPolygon(scaled.data(), scaled.size());
    particles->DestroyInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
    if (index >= 0 && index < particles->Count()) particles->flags[size_t(index)] = flags;
}

void CPhysicsWorld::SetCategoryParticleFlags(int32_t category, uint32_t flags) {
    for (int32_t i = 0; i < particles->Count(); ++i)
        if (category == 0 || particles->userData[size_t(i)] == category) particles->flags[size_t(i)] = flags;
}

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                                       float vy, float angularVelocity, int32_t colour, float alpha, float strength,
                                       int32_t category) {
    PhysicsParticleGroupDef& d = particleGroupDef;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position.Set(x * scale, y * scale);
    d.angle = -Radians(angle);
    d.linearVelocity.Set(vx * scale, vy * scale);
    d.angularVelocity = Radians(angularVelocity);
    d.colour = ParticleColour(colour, alpha);
    d.strength = strength;
    d.userData = category;
    d.destroyAutomatically = true;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius) { particleGroupShape.SetCircle(std::fabs(radius * scale)); }

void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight) {
    particleGroupShape.SetBox((halfWidth == 0 ? 1 : halfWidth) * scale, (halfHeight == 0 ? 1 : halfHeight) * scale);
}

void CPhysicsWorld::SetParticleGroupPolygon() { particleGroupShape.SetPolygon(nullptr, 0); }

void CPhysicsWorld::AddParticleGroupPoint(float x, float y) {
    PhysicsParticleShape& s = particleGroupShape;
    if (s.kind == PhysicsParticleShape::Polygon && s.points.size() < PhysicsParticleShape::kMaxPoints)
        s.points.emplace_back(x * scale, y * scale);
}

int32_t CPhysicsWorld::EndParticleGroup() {
    PhysicsParticleGroup* group = particles->CreateGroup(particleGroupDef, particleGroupShape);
    for (size_t k = 0; k < particleGroups.size(); ++k) {
        if (particleGroups[k]) continue;
        particleGroups[k] = group;
        return int32_t(k);
    }
    size_t first = particleGroups.size();
    particleGroups.resize((first * 3 + 3) / 2, nullptr);
    particleGroups[first] = group;
    return int32_t(first);
}

PhysicsParticleGroup* CPhysicsWorld::ParticleGroup(int32_t id) const {
    return id >= 0 && size_t(id) < particleGroups.size() ? particleGroups[size_t(id)] : nullptr;
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) {
    PhysicsParticleGroup* ga = ParticleGroup(a);
    PhysicsParticleGroup* gb = ParticleGroup(b);
    if (!ga || !gb || ga == gb) return;
    particles->JoinGroups(ga, gb);
    particleGroups[size_t(b)] = nullptr;
}

void CPhysicsWorld::DeleteParticleGroup(int32_t id) {
    if (PhysicsParticleGroup* g = ParticleGroup(id)) {
        particles->DestroyGroup(g);
        particleGroups[size_t(id)] = nullptr;
    }
}

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? g->count : 0;
}
uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? g->groupFlags : 0;
}
void CPhysicsWorld::SetParticleGroupFlags(int32_t id, uint32_t flags) {
    if (PhysicsParticleGroup* g = ParticleGroup(id)) g->groupFlags = flags;
}
float CPhysicsWorld::GetParticleGroupMass(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? particles->GroupMass(g) : 0;
}
float CPhysicsWorld::GetParticleGroupInertia(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? particles->GroupInertia(g) : 0;
}
float CPhysicsWorld::GetParticleGroupCentreX(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? particles->GroupCentre(g).x / scale : 0;
}
float CPhysicsWorld::GetParticleGroupCentreY(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? particles->GroupCentre(g).y / scale : 0;
}
float CPhysicsWorld::GetParticleGroupVelocityX(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? particles->GroupVelocity(g).x / scale : 0;
}
float CPhysicsWorld::GetParticleGroupVelocityY(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? particles->GroupVelocity(g).y / scale : 0;
}
float CPhysicsWorld::GetParticleGroupAngularVelocity(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? Degrees(particles->GroupAngularVelocity(g)) : 0;
}
float CPhysicsWorld::GetParticleGroupX(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? g->position.x / scale : 0;
}
float CPhysicsWorld::GetParticleGroupY(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? g->position.y / scale : 0;
}
float CPhysicsWorld::GetParticleGroupAngle(int32_t id) const {
    const PhysicsParticleGroup* g = ParticleGroup(id);
    return g ? Degrees(g->angle) : 0;
}

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t what, int32_t first, int32_t end) const {
    const PhysicsParticleSystem& ps = *particles;
    if (first < 0 || first >= ps.Count() || end < first || end > ps.Count()) return;
    int32_t position = buffer->m_Position;
    for (int32_t i = first; i < end; ++i) {
        size_t k = size_t(i);
        if (what & 1) buffer->WriteNumber(eBuffer_U32, ps.flags[k]);
        if (what & 2) {
            buffer->WriteNumber(eBuffer_F32, ps.positions[k].x / scale);
            buffer->WriteNumber(eBuffer_F32, ps.positions[k].y / scale);
        }
        if (what & 4) {
            buffer->WriteNumber(eBuffer_F32, ps.velocities[k].x / scale);
            buffer->WriteNumber(eBuffer_F32, ps.velocities[k].y / scale);
        }
        if (what & 8) {
            const PhysicsParticleColour& c = ps.colours[k];
            buffer->WriteNumber(eBuffer_U32, double(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
        }
        if (what & 16) buffer->WriteNumber(eBuffer_S32, ps.userData[k]);
    }
    buffer->Seek(0, position);
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t what) const {
    WriteParticleData(buffer, what, 0, particles->Count());
}

void CPhysicsWorld::GetParticleGroupData(int32_t id, IBuffer* buffer, uint32_t what) const {
    if (const PhysicsParticleGroup* g = ParticleGroup(id)) WriteParticleData(buffer, what, g->first, g->first + g->count);
}

void CPhysicsWorld::GetParticleDataOne(int32_t index, IBuffer* buffer, uint32_t what) const {
    WriteParticleData(buffer, what, index, index + 1);
}

void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage) const {
    const CSprite* s = nullptr;
    const TexturePageItem* item = nullptr;
    GR_Texture* slot = nullptr;
    if (!ParticleFrame(sprite, subimage, &s, &item, &slot)) return;
    float u0 = float(item->sourceX) * slot->texelWidth, v0 = float(item->sourceY) * slot->texelHeight;
    float u1 = float(item->sourceX + item->sourceWidth) * slot->texelWidth;
    float v1 = float(item->sourceY + item->sourceHeight) * slot->texelHeight;
    float width = item->targetWidth ? float(item->targetWidth) : 1, height = item->targetHeight ? float(item->targetHeight) : 1;
    const PhysicsParticleSystem& ps = *particles;
    BatchQuads(ps, typeMask, category, slot, [&](ParticleVertex* v, int32_t i) {
        const b2Vec2& p = ps.positions[size_t(i)];
        float left = p.x / scale + float(item->targetX) - float(s->xOrigin);
        float top = p.y / scale + float(item->targetY) - float(s->yOrigin);
        const float x[4] = {left, left + width, left + width, left}, y[4] = {top, top, top + height, top + height};
        const PhysicsParticleColour& c = ps.colours[size_t(i)];
        uint32_t word = uint32_t(c.a) << 24 | uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | c.r;
        uint32_t colours[4] = {word, word, word, word};
        GR_ApplyCornerIds(colours);
        WriteQuad(v, x, y, u0, v0, u1, v1, colours);
    });
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage,
                                     float xscale, float yscale, float angle, int32_t colour, float alpha) const {
    const CSprite* s = nullptr;
    const TexturePageItem* item = nullptr;
    GR_Texture* slot = nullptr;
    if (!ParticleFrame(sprite, subimage, &s, &item, &slot)) return;
    float u0 = float(item->sourceX) * slot->texelWidth, v0 = float(item->sourceY) * slot->texelHeight;
    float u1 = float(item->sourceX + item->sourceWidth) * slot->texelWidth;
    float v1 = float(item->sourceY + item->sourceHeight) * slot->texelHeight;
    float width = item->targetWidth ? float(item->targetWidth) : 1, height = item->targetHeight ? float(item->targetHeight) : 1;
    float left = (float(item->targetX) - float(s->xOrigin)) * xscale, right = left + width * xscale;
    float top = (float(item->targetY) - float(s->yOrigin)) * yscale, bottom = top + height * yscale;
    const float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
    bool rotated = std::fabs(angle) >= 0.001f;
    float sn = std::sin(angle), cs = std::cos(angle);
    uint32_t colours[4];
    GR_MakeQuadColours(colour, alpha, colours);
    const PhysicsParticleSystem& ps = *particles;
    BatchQuads(ps, typeMask, category, slot, [&](ParticleVertex* v, int32_t i) {
        float px = ps.positions[size_t(i)].x / scale, py = ps.positions[size_t(i)].y / scale;
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = rotated ? px + cx[k] * cs + cy[k] * sn : px + cx[k];
            y[k] = rotated ? py - cx[k] * sn + cy[k] * cs : py + cy[k];
        }
        WriteQuad(v, x, y, u0, v0, u1, v1, colours);
    });
}
