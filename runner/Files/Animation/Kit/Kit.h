#pragma once
// The skeletal-animation kit: skeleton data (bones, slots, skins, events, animations), atlases,
// the posed skeleton with world transforms, the animation state with tracks and mixing, the
// bounding polygons and the clipper. It knows nothing of the runner: atlas pages get their
// textures through two host hooks, and animation events reach a listener. Include it only in
// the skeleton units; other headers forward-declare what they hold.
//
// Coordinates: data is authored y-up (rotation counter-clockwise in degrees). With y-down mode
// on (the runner's), the skeleton's world y axis is flipped, so world points are room-relative
// with y growing downwards.
//
// Nothing here is thread-safe; one skeleton data may be shared by many skeletons and states,
// and is read-only after loading.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kit {

struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
};

// ---- Atlas ------------------------------------------------------------------------------------

struct Atlas;

struct AtlasPage {
    Atlas* atlas = nullptr;
    std::string name;            // the image file name, relative to the atlas's folder
    int32_t width = 0, height = 0;
    bool premultiplied = false;
    void* rendererObject = nullptr;  // the host's texture record
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;  // on the page, in pixels
    float u = 0, v = 0, u2 = 0, v2 = 0;
    // Whitespace trimmed off the original image: where the packed rectangle sits in it.
    float offsetX = 0, offsetY = 0;
    int32_t originalWidth = 0, originalHeight = 0;
};

struct Atlas {
    std::vector<std::unique_ptr<AtlasPage>> pages;
    std::vector<std::unique_ptr<AtlasRegion>> regions;
    void* rendererObject = nullptr;  // the host's load context, seen by the page hook
    AtlasRegion* FindRegion(const std::string& name) const;
};

// The host hooks: called once per page, in page order, while an atlas is read (path = folder +
// page name), and once per page while it is disposed. Either may be null.
struct PageHooks {
    void (*create)(AtlasPage* page, const char* path) = nullptr;
    void (*dispose)(AtlasPage* page) = nullptr;
};
void SetPageHooks(const PageHooks& hooks);

// Reads the atlas text (format in Kit_Atlas.cpp). Null with the reason in `error` when the
// text is malformed; pages are handed to the create hook only once the whole text is valid.
Atlas* Atlas_Create(const char* text, size_t length, const char* folder, void* rendererObject, std::string* error);
// Atlas_Create without hooks and without texts: one page and regions built by the caller.
Atlas* Atlas_CreateEmpty();
void Atlas_Dispose(Atlas* atlas);

// ---- Attachments ------------------------------------------------------------------------------

enum class AttachmentType { Region, Mesh, BoundingBox, Clipping, Path, Point };

struct SlotData;
struct Slot;

struct Attachment {
    AttachmentType type;
    std::string name;
    explicit Attachment(AttachmentType t, std::string n) : type(t), name(std::move(n)) {}
    virtual ~Attachment() = default;
};

struct RegionAttachment : Attachment {
    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Colour colour;
    AtlasRegion* region = nullptr;
    float offset[8] = {};  // local corners: bottom-left, top-left, top-right, bottom-right
    float uvs[8] = {};
    explicit RegionAttachment(std::string n) : Attachment(AttachmentType::Region, std::move(n)) {}
    // Recomputes the local corners and texture coordinates from the fields and the region.
    void UpdateOffset();
    // The 4 world corners of the attachment on the bone (8 floats at out + offset, stride 2).
    void ComputeWorldVertices(const Slot& slot, float* out, int32_t offset, int32_t stride) const;
};

// Vertices either plain (x, y pairs on the slot's bone) or weighted: per vertex a bone count n,
// then n groups of (bone index, x, y, weight), all as floats.
struct VertexAttachment : Attachment {
    std::vector<int32_t> bones;    // weighted form: the counts and bone indices
    std::vector<float> vertices;   // plain: x, y pairs; weighted: x, y, weight triples
    int32_t worldVerticesLength = 0;  // 2 x vertex count
    using Attachment::Attachment;
    void ComputeWorldVertices(const Slot& slot, int32_t start, int32_t count, float* out, int32_t offset,
                              int32_t stride) const;
};

struct MeshAttachment : VertexAttachment {
    std::string path;
    std::vector<float> regionUVs;  // per vertex, 0..1 in the region
    std::vector<float> uvs;        // per vertex, on the page
    std::vector<uint16_t> triangles;
    int32_t hullLength = 0;
    Colour colour;
    AtlasRegion* region = nullptr;
    float width = 0, height = 0;
    explicit MeshAttachment(std::string n) : VertexAttachment(AttachmentType::Mesh, std::move(n)) {}
    void UpdateUVs();
};

struct BoundingBoxAttachment : VertexAttachment {
    Colour colour;
    explicit BoundingBoxAttachment(std::string n) : VertexAttachment(AttachmentType::BoundingBox, std::move(n)) {}
};

struct ClippingAttachment : VertexAttachment {
    SlotData* endSlot = nullptr;  // clipping ends after this slot (null: at the skeleton's end)
    explicit ClippingAttachment(std::string n) : VertexAttachment(AttachmentType::Clipping, std::move(n)) {}
};

struct PathAttachment : VertexAttachment {
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
    explicit PathAttachment(std::string n) : VertexAttachment(AttachmentType::Path, std::move(n)) {}
};

struct PointAttachment : Attachment {
    float x = 0, y = 0, rotation = 0;
    explicit PointAttachment(std::string n) : Attachment(AttachmentType::Point, std::move(n)) {}
};

// Makes the attachments the JSON reader asks for; region and mesh attachments get their atlas
// region. Null with the reason in `error` refuses the attachment (the read then fails).
class AttachmentLoader {
public:
    virtual ~AttachmentLoader() = default;
    virtual std::shared_ptr<Attachment> NewAttachment(AttachmentType type, const std::string& name,
                                                      const std::string& path, std::string* error) = 0;
};

// Finds regions by path in one atlas.
class AtlasAttachmentLoader : public AttachmentLoader {
public:
    explicit AtlasAttachmentLoader(Atlas* atlas) : m_atlas(atlas) {}
    std::shared_ptr<Attachment> NewAttachment(AttachmentType type, const std::string& name, const std::string& path,
                                              std::string* error) override;

private:
    Atlas* m_atlas;
};

// ---- Skeleton data ----------------------------------------------------------------------------

struct BoneData {
    int32_t index = 0;
    std::string name;
    BoneData* parent = nullptr;  // always an earlier bone
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

enum class BlendMode { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

struct SlotData {
    int32_t index = 0;
    std::string name;
    BoneData* bone = nullptr;
    Colour colour;
    bool hasDark = false;
    Colour dark{0, 0, 0, 1};
    std::string attachmentName;  // setup attachment, "" for none
    BlendMode blendMode = BlendMode::Normal;
};

// Attachments by (slot index, name). A skin shares its attachments with the skins built from it.
struct Skin {
    struct Entry {
        int32_t slotIndex;
        std::string name;
        std::shared_ptr<Attachment> attachment;
    };
    std::string name;
    std::vector<Entry> entries;  // in the order they were added

    explicit Skin(std::string n) : name(std::move(n)) {}
    Attachment* GetAttachment(int32_t slotIndex, const std::string& name) const;
    // Replaces an entry of the same slot and name.
    void SetAttachment(int32_t slotIndex, const std::string& name, std::shared_ptr<Attachment> attachment);
    // Adds every entry of the other skin.
    void AddSkin(const Skin& other);

private:
    std::map<std::pair<int32_t, std::string>, size_t> m_index;
};

struct EventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;  // the key gave its own string
};

class Skeleton;

enum class TimelineType { Rotate, Translate, Scale, Colour, TwoColour, Attachment, DrawOrder, Event };

// How a timeline meets the pose already there: Setup starts from the setup pose (the first
// track), Current from the pose the tracks below left.
enum class MixBlend { Setup, Current };

struct Timeline {
    TimelineType type;
    int32_t index = 0;  // the bone or slot it drives (unused for draw order and events)
    std::vector<float> times;
    explicit Timeline(TimelineType t) : type(t) {}
    virtual ~Timeline() = default;
    // Poses the skeleton at `time`, blended by alpha.
    virtual void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const = 0;
    // Sets what it drives back to the setup pose.
    virtual void Reset(Skeleton& skeleton) const = 0;
};

// Values per key (rotation: angle; translate: x, y; scale: x, y; colour: r, g, b, a; two-colour:
// r, g, b, a, dark r, g, b), linear between keys unless the key is stepped.
struct CurveTimeline : Timeline {
    int32_t stride = 1;
    std::vector<float> values;
    std::vector<uint8_t> stepped;
    using Timeline::Timeline;
    // Values at `time` into out (stride floats); false before the first key.
    bool Sample(float time, float* out) const;
    void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void Reset(Skeleton& skeleton) const override;
};

struct AttachmentTimeline : Timeline {
    std::vector<std::string> names;  // "" clears the slot
    AttachmentTimeline() : Timeline(TimelineType::Attachment) {}
    void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void Reset(Skeleton& skeleton) const override;
};

struct DrawOrderTimeline : Timeline {
    std::vector<std::vector<int32_t>> orders;  // slot indices, back to front; empty = setup order
    DrawOrderTimeline() : Timeline(TimelineType::DrawOrder) {}
    void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const override;
    void Reset(Skeleton& skeleton) const override;
};

struct EventTimeline : Timeline {
    std::vector<Event> events;  // one per key
    EventTimeline() : Timeline(TimelineType::Event) {}
    void Apply(Skeleton&, float, float, MixBlend) const override {}
    void Reset(Skeleton&) const override {}
    // The events with lastTime < key time <= time, in key order.
    void Collect(float lastTime, float time, std::vector<const Event*>* out) const;
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<std::unique_ptr<Timeline>> timelines;
    void Apply(Skeleton& skeleton, float time, bool loop, float alpha, MixBlend blend) const;
    void Reset(Skeleton& skeleton) const;
    const EventTimeline* FirstEventTimeline() const;
};

struct SkeletonData {
    std::string name;
    std::vector<std::unique_ptr<BoneData>> bones;
    std::vector<std::unique_ptr<SlotData>> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;  // the skin named "default", when there is one
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    float width = 0, height = 0;

    BoneData* FindBone(const std::string& name) const;
    SlotData* FindSlot(const std::string& name) const;
    Skin* FindSkin(const std::string& name) const;
    EventData* FindEvent(const std::string& name) const;
    Animation* FindAnimation(const std::string& name) const;
};

// Reads skeleton JSON (format in Kit_Json.cpp) through an attachment loader.
class SkeletonJson {
public:
    explicit SkeletonJson(Atlas* atlas);
    explicit SkeletonJson(AttachmentLoader* loader) : m_loader(loader) {}
    ~SkeletonJson();
    SkeletonJson(const SkeletonJson&) = delete;
    SkeletonJson& operator=(const SkeletonJson&) = delete;
    // Null on failure, with the reason in Error().
    SkeletonData* ReadSkeletonData(const char* json, size_t length);
    const std::string& Error() const { return m_error; }

private:
    AttachmentLoader* m_loader = nullptr;
    bool m_ownsLoader = false;
    std::string m_error;
};

// ---- Posed skeleton ---------------------------------------------------------------------------

struct Bone {
    const BoneData* data = nullptr;
    Bone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform: [a b; c d] and the origin.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    void SetToSetupPose();
    // Converts a world point into this bone's own coordinate frame.
    void WorldToLocal(float wx, float wy, float* lx, float* ly) const;
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
};

struct Slot {
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Skeleton* skeleton = nullptr;
    Colour colour;
    Colour dark{0, 0, 0, 1};
    bool hasDark = false;
    Attachment* attachment = nullptr;
    void SetToSetupPose();
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData* data);
    const SkeletonData* data;
    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::vector<Slot*> drawOrder;
    Skin* skin = nullptr;
    Colour colour;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    Bone* FindBone(const std::string& name);
    Slot* FindSlot(const std::string& name);
    // Null clears the skin; a change attaches, on every empty slot, its setup attachment from
    // the new skin.
    void SetSkin(Skin* newSkin);
    // False when the data has no such skin.
    bool SetSkinByName(const std::string& name);
    // The skin's attachment, else the default skin's.
    Attachment* GetAttachment(int32_t slotIndex, const std::string& name) const;
};

// Whether the world y axis points down (the runner sets it before every build and pose).
void SetYDown(bool yDown);
bool YDown();

// ---- Animation state --------------------------------------------------------------------------

struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = false;
    int32_t trackIndex = 0;
    float trackTime = 0;       // seconds
    float timeScale = 1;
    float mixTime = 0, mixDuration = 0;
    TrackEntry* mixingFrom = nullptr;  // owned
    float eventLast = -1;      // track time up to which events were delivered
    ~TrackEntry();
};

class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData* data) : skeletonData(data) {}
    const SkeletonData* skeletonData;
    float defaultMix = 0;
    // False when either animation is unknown.
    bool SetMix(const std::string& from, const std::string& to, float duration);
    void SetMix(const Animation* from, const Animation* to, float duration);
    float GetMix(const Animation* from, const Animation* to) const;
    const std::map<std::pair<const Animation*, const Animation*>, float>& Mixes() const { return m_mixes; }

private:
    std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};

class AnimationState;
// Event kinds of the listener; this kit reports Event (5) only.
enum EventKind { kEventStart = 0, kEventInterrupt = 1, kEventEnd = 2, kEventComplete = 3, kEventDispose = 4, kEventEvent = 5 };
using StateListener = void (*)(AnimationState* state, int32_t type, TrackEntry* entry, const Event* event);

class AnimationState {
public:
    explicit AnimationState(AnimationStateData* data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    AnimationStateData* data;
    void* owner = nullptr;
    StateListener listener = nullptr;
    std::vector<TrackEntry*> tracks;  // null: no entry on that track

    // Advances every track by delta seconds (scaled per entry) and finishes mixes.
    void Update(float delta);
    // Poses the skeleton from every track, bottom first; key events between the last delivered
    // time and now reach the listener.
    void Apply(Skeleton& skeleton);
    TrackEntry* SetAnimation(int32_t track, const Animation* animation, bool loop);
    // The empty animation: mixes the track out to the setup pose over mixDuration seconds.
    TrackEntry* SetEmptyAnimation(int32_t track, float mixDuration);
    void ClearTrack(int32_t track);
    void ClearTracks();
    TrackEntry* GetCurrent(int32_t track) const;
    static const Animation* EmptyAnimation();

private:
    void ApplyEntry(Skeleton& skeleton, TrackEntry* entry, float alpha, MixBlend blend, bool events);
    void UpdateEntry(TrackEntry* entry, float delta);
    // Puts `entry` on the track in place of `current`: mixed from it over the entry's mix
    // duration, or at once (its animations' keyed values returning to setup).
    TrackEntry* Replace(int32_t track, TrackEntry* current, TrackEntry* entry);
    std::vector<const Animation*> m_resets;  // animations whose keyed values return to setup
};

// ---- Bounds -----------------------------------------------------------------------------------

class SkeletonBounds {
public:
    std::vector<BoundingBoxAttachment*> boundingBoxes;
    std::vector<std::vector<float>> polygons;  // x, y pairs
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    // The world polygons of the bounding-box attachments the slots show, in slot order.
    void Update(const Skeleton& skeleton, bool updateBox);
    void ComputeBox();
    // The first polygon containing the point / crossed by the segment; null when none.
    BoundingBoxAttachment* ContainsPoint(float x, float y) const;
    BoundingBoxAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;
    static bool PolygonContainsPoint(const std::vector<float>& polygon, float x, float y);
    static bool PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);
};

// ---- Clipper ----------------------------------------------------------------------------------

// Clips triangles against the polygon of a clipping attachment, from its slot to its end slot.
// The polygon is taken as convex, in either winding.
class SkeletonClipping {
public:
    // Starts clipping (nothing when already clipping); returns the polygon's vertex count.
    int32_t ClipStart(const Slot& slot, const ClippingAttachment* clip);
    // Ends clipping when the slot is the clip's end slot.
    void ClipEnd(const Slot& slot);
    // Ends any clipping.
    void ClipEnd();
    bool IsClipping() const { return m_clip != nullptr; }
    // Clips the triangles (vertices and uvs are x, y pairs); the results replace the outputs.
    void ClipTriangles(const float* vertices, const uint16_t* triangles, int32_t triangleCount, const float* uvs);
    std::vector<float> clippedVertices, clippedUVs;
    std::vector<uint16_t> clippedTriangles;

private:
    const ClippingAttachment* m_clip = nullptr;
    std::vector<float> m_polygon;  // world points, counter-clockwise
};

} // namespace kit
