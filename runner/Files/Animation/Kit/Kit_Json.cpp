// The skeleton JSON. One object; every member is optional unless marked required; numbers are
// JSON numbers (finite), colours hex texts "rrggbbaa" (dark colours "rrggbb"); names are unique
// within their list; references by name must name something defined earlier in the file or,
// for slots named by skins and animations, anywhere in "slots".
//
// {
//   "skeleton": {"name": "hero", "width": 120, "height": 200},
//   "bones": [{"name": "root" (required), "parent": "<an earlier bone>", "length": 0,
//              "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1}],
//   "slots": [{"name": (required), "bone": (required), "colour": "ffffffff",
//              "dark": "rrggbb" (optional), "attachment": "<setup attachment name>",
//              "blend": "normal" | "additive" | "multiply" | "screen"}],
//   "skins": [{"name": (required; "default" is the default skin),
//              "attachments": [{"slot": (required), "name": (required),
//                               "type": "region" (default) | "mesh" | "boundingbox" |
//                                       "clipping" | "path" | "point", ...}]}],
//   "events": [{"name": (required), "int": 0, "float": 0, "string": ""}],
//   "animations": [{"name": (required),
//      "bones": [{"bone": (required), "rotate": [{"time", "angle"}],
//                 "translate": [{"time", "x", "y"}], "scale": [{"time", "x", "y"}]}],
//      "slots": [{"slot": (required), "colour": [{"time", "colour"}],
//                 "twoColour": [{"time", "light", "dark"}], "attachment": [{"time", "name"}]}],
//      "drawOrder": [{"time", "order": ["<every slot once, back to front>"] (absent: setup)}],
//      "events": [{"time", "name" (required), "int", "float", "string"}]}]
// }
//
// Keys ("time" >= 0, in non-decreasing order) interpolate linearly to the next key unless they
// carry "stepped": true. Rotation keys are degrees added to the setup rotation, translations
// are added to the setup position, scales multiply the setup scale; an attachment key with
// "name": null (or absent) clears the slot. Event keys take the event's values unless they give
// their own. An animation lasts until its last key.
//
// Attachment fields by type:
//   region:      "path" (default: the name), "x", "y", "rotation", "scaleX", "scaleY",
//                "width", "height", "colour"
//   mesh:        "path", "colour", "width", "height", "hull", "uvs" (x, y per vertex, 0..1 in
//                the region), "triangles" (vertex indices, three per triangle), "vertices"
//   boundingbox: "vertexCount", "vertices", "colour"
//   clipping:    "vertexCount", "vertices", "end" (the slot after which clipping ends)
//   path:        "vertexCount", "vertices", "closed", "constantSpeed", "lengths"
//   point:       "x", "y", "rotation"
// "vertices" holds x, y per vertex, or, weighted, per vertex a bone count n and n groups of
// (bone index, x, y, weight).
#include <cmath>
#include <cstring>
#include <set>

#include <json-c/json.h>

#include "Files/Animation/Kit/Kit.h"

namespace kit {

namespace {

constexpr int32_t kMaxVertices = 65535;  // mesh indices are 16-bit

struct Reader {
    SkeletonData* data;
    AttachmentLoader* loader;
    std::string error;

    bool Fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }

    // Member of an object; null when absent.
    static json_object* Member(json_object* obj, const char* key) {
        json_object* out = nullptr;
        return json_object_object_get_ex(obj, key, &out) ? out : nullptr;
    }

    bool Number(json_object* obj, const char* key, float fallback, float* out) {
        json_object* v = Member(obj, key);
        if (!v || json_object_is_type(v, json_type_null)) {
            *out = fallback;
            return true;
        }
        if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
            return Fail(std::string("\"") + key + "\" is not a number");
        double d = json_object_get_double(v);
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return Fail(std::string("\"") + key + "\" is out of range");
        *out = float(d);
        return true;
    }

    bool Integer(json_object* obj, const char* key, int32_t fallback, int32_t* out) {
        float f;
        if (!Number(obj, key, float(fallback), &f)) return false;
        if (f != std::floor(f) || f < -2147483648.0f || f > 2147483520.0f)
            return Fail(std::string("\"") + key + "\" is not an integer");
        *out = int32_t(f);
        return true;
    }

    bool Bool(json_object* obj, const char* key, bool fallback, bool* out) {
        json_object* v = Member(obj, key);
        if (!v) {
            *out = fallback;
            return true;
        }
        if (!json_object_is_type(v, json_type_boolean)) return Fail(std::string("\"") + key + "\" is not a boolean");
        *out = json_object_get_boolean(v) != 0;
        return true;
    }

    // A text member; `present` tells whether it was there (absent and null are the same).
    bool Text(json_object* obj, const char* key, std::string* out, bool* present = nullptr) {
        json_object* v = Member(obj, key);
        if (present) *present = v && !json_object_is_type(v, json_type_null);
        if (!v || json_object_is_type(v, json_type_null)) return true;
        if (!json_object_is_type(v, json_type_string)) return Fail(std::string("\"") + key + "\" is not a text");
        *out = std::string(json_object_get_string(v), size_t(json_object_get_string_len(v)));
        return true;
    }

    bool RequiredText(json_object* obj, const char* key, const char* where, std::string* out) {
        bool present = false;
        if (!Text(obj, key, out, &present)) return false;
        if (!present || out->empty()) return Fail(std::string(where) + " without \"" + key + "\"");
        return true;
    }

    // An array member (absent: empty); each element must be an object unless `any`.
    bool Array(json_object* obj, const char* key, std::vector<json_object*>* out, bool objects = true) {
        out->clear();
        json_object* v = Member(obj, key);
        if (!v) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(std::string("\"") + key + "\" is not an array");
        size_t n = json_object_array_length(v);
        for (size_t i = 0; i < n; ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            if (objects && !json_object_is_type(e, json_type_object))
                return Fail(std::string("\"") + key + "\" holds a non-object");
            out->push_back(e);
        }
        return true;
    }

    bool Numbers(json_object* obj, const char* key, std::vector<float>* out) {
        std::vector<json_object*> items;
        if (!Array(obj, key, &items, false)) return false;
        out->clear();
        for (json_object* e : items) {
            if (!json_object_is_type(e, json_type_double) && !json_object_is_type(e, json_type_int))
                return Fail(std::string("\"") + key + "\" holds a non-number");
            double d = json_object_get_double(e);
            if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return Fail(std::string("\"") + key + "\" holds a bad number");
            out->push_back(float(d));
        }
        return true;
    }

    bool Hex(const std::string& text, size_t digits, float* out) {
        if (text.size() != digits) return false;
        for (size_t k = 0; k < digits; k += 2) {
            int value = 0;
            for (size_t j = k; j < k + 2; ++j) {
                char c = text[j];
                int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (d < 0) return false;
                value = value * 16 + d;
            }
            out[k / 2] = float(value) / 255.0f;
        }
        return true;
    }

    bool ColourMember(json_object* obj, const char* key, Colour* out, bool* present = nullptr) {
        std::string text;
        bool has = false;
        if (!Text(obj, key, &text, &has)) return false;
        if (present) *present = has;
        if (!has) return true;
        float v[4];
        if (!Hex(text, 8, v)) return Fail(std::string("\"") + key + "\" is not an rrggbbaa colour");
        *out = {v[0], v[1], v[2], v[3]};
        return true;
    }

    bool DarkMember(json_object* obj, const char* key, Colour* out, bool* present) {
        std::string text;
        if (!Text(obj, key, &text, present)) return false;
        if (!*present) return true;
        float v[3];
        if (!Hex(text, 6, v)) return Fail(std::string("\"") + key + "\" is not an rrggbb colour");
        *out = {v[0], v[1], v[2], 1};
        return true;
    }

    // ---- Parts ----

    bool Bones(json_object* root) {
        std::vector<json_object*> items;
        if (!Array(root, "bones", &items)) return false;
        for (json_object* b : items) {
            auto bone = std::make_unique<BoneData>();
            bone->index = int32_t(data->bones.size());
            std::string parent;
            bool hasParent = false;
            if (!RequiredText(b, "name", "bone", &bone->name) || !Text(b, "parent", &parent, &hasParent)) return false;
            if (data->FindBone(bone->name)) return Fail("duplicate bone: " + bone->name);
            if (hasParent) {
                // Only earlier bones can be found, so no cycle can form.
                bone->parent = data->FindBone(parent);
                if (!bone->parent) return Fail("bone " + bone->name + ": parent not found (parents come first): " + parent);
            }
            if (!Number(b, "length", 0, &bone->length) || !Number(b, "x", 0, &bone->x) || !Number(b, "y", 0, &bone->y) ||
                !Number(b, "rotation", 0, &bone->rotation) || !Number(b, "scaleX", 1, &bone->scaleX) ||
                !Number(b, "scaleY", 1, &bone->scaleY))
                return false;
            data->bones.push_back(std::move(bone));
        }
        return true;
    }

    bool Slots(json_object* root) {
        std::vector<json_object*> items;
        if (!Array(root, "slots", &items)) return false;
        for (json_object* s : items) {
            auto slot = std::make_unique<SlotData>();
            slot->index = int32_t(data->slots.size());
            std::string bone, blend;
            bool hasBlend = false;
            if (!RequiredText(s, "name", "slot", &slot->name) || !RequiredText(s, "bone", "slot", &bone)) return false;
            if (data->FindSlot(slot->name)) return Fail("duplicate slot: " + slot->name);
            slot->bone = data->FindBone(bone);
            if (!slot->bone) return Fail("slot " + slot->name + ": bone not found: " + bone);
            if (!ColourMember(s, "colour", &slot->colour) || !DarkMember(s, "dark", &slot->dark, &slot->hasDark) ||
                !Text(s, "attachment", &slot->attachmentName) || !Text(s, "blend", &blend, &hasBlend))
                return false;
            if (!hasBlend || blend == "normal") slot->blendMode = BlendMode::Normal;
            else if (blend == "additive") slot->blendMode = BlendMode::Additive;
            else if (blend == "multiply") slot->blendMode = BlendMode::Multiply;
            else if (blend == "screen") slot->blendMode = BlendMode::Screen;
            else return Fail("slot " + slot->name + ": unknown blend mode: " + blend);
            data->slots.push_back(std::move(slot));
        }
        return true;
    }

    // "vertices" for vertexCount vertices, plain or weighted.
    bool Vertices(json_object* a, int32_t vertexCount, VertexAttachment* out) {
        if (vertexCount < 0 || vertexCount > kMaxVertices) return Fail(out->name + ": bad vertex count");
        std::vector<float> v;
        if (!Numbers(a, "vertices", &v)) return false;
        out->worldVerticesLength = vertexCount * 2;
        if (v.size() == size_t(vertexCount) * 2) {
            out->vertices = std::move(v);
            return true;
        }
        size_t i = 0;
        int32_t boneCount = int32_t(data->bones.size());
        for (int32_t k = 0; k < vertexCount; ++k) {
            if (i >= v.size()) return Fail(out->name + ": too few vertices");
            float n = v[i++];
            if (n < 1 || n > float(boneCount) || n != std::floor(n) || v.size() - i < size_t(n) * 4)
                return Fail(out->name + ": bad weighted vertex");
            out->bones.push_back(int32_t(n));
            for (int32_t w = 0; w < int32_t(n); ++w) {
                float bone = v[i++];
                if (bone < 0 || bone >= float(boneCount) || bone != std::floor(bone))
                    return Fail(out->name + ": weighted vertex names no bone");
                out->bones.push_back(int32_t(bone));
                out->vertices.push_back(v[i++]);
                out->vertices.push_back(v[i++]);
                out->vertices.push_back(v[i++]);
            }
        }
        if (i != v.size()) return Fail(out->name + ": too many vertices");
        return true;
    }

    std::shared_ptr<Attachment> ReadAttachment(json_object* a, const std::string& name, const std::string& skinName) {
        std::string type = "region", path;
        bool hasPath = false;
        if (!Text(a, "type", &type) || !Text(a, "path", &path, &hasPath)) return nullptr;
        if (!hasPath) path = name;
        AttachmentType kind;
        if (type == "region") kind = AttachmentType::Region;
        else if (type == "mesh") kind = AttachmentType::Mesh;
        else if (type == "boundingbox") kind = AttachmentType::BoundingBox;
        else if (type == "clipping") kind = AttachmentType::Clipping;
        else if (type == "path") kind = AttachmentType::Path;
        else if (type == "point") kind = AttachmentType::Point;
        else {
            Fail("attachment " + name + ": unknown type: " + type);
            return nullptr;
        }
        std::string reason;
        std::shared_ptr<Attachment> made = loader ? loader->NewAttachment(kind, name, path, &reason) : nullptr;
        if (!made) {
            Fail(reason.empty() ? "attachment " + name + " of skin " + skinName + " could not be made" : reason);
            return nullptr;
        }
        if (made->type != kind) {
            Fail("attachment " + name + ": the loader made another type");
            return nullptr;
        }
        bool ok = true;
        switch (kind) {
        case AttachmentType::Region: {
            auto* r = static_cast<RegionAttachment*>(made.get());
            ok = Number(a, "x", 0, &r->x) && Number(a, "y", 0, &r->y) && Number(a, "rotation", 0, &r->rotation) &&
                 Number(a, "scaleX", 1, &r->scaleX) && Number(a, "scaleY", 1, &r->scaleY) &&
                 Number(a, "width", 32, &r->width) && Number(a, "height", 32, &r->height) &&
                 ColourMember(a, "colour", &r->colour);
            if (ok) r->UpdateOffset();
            break;
        }
        case AttachmentType::Mesh: {
            auto* m = static_cast<MeshAttachment*>(made.get());
            std::vector<float> triangles;
            ok = ColourMember(a, "colour", &m->colour) && Number(a, "width", 0, &m->width) &&
                 Number(a, "height", 0, &m->height) && Integer(a, "hull", 0, &m->hullLength) &&
                 Numbers(a, "uvs", &m->regionUVs) && Numbers(a, "triangles", &triangles);
            if (!ok) break;
            if (m->regionUVs.size() % 2) return Fail(name + ": odd uv count"), nullptr;
            int32_t count = int32_t(m->regionUVs.size() / 2);
            if (triangles.size() % 3) return Fail(name + ": triangle indices not in threes"), nullptr;
            if (m->hullLength < 0 || m->hullLength > count) return Fail(name + ": bad hull"), nullptr;
            for (float t : triangles) {
                if (t < 0 || t >= float(count) || t != std::floor(t)) return Fail(name + ": triangle index outside the mesh"), nullptr;
                m->triangles.push_back(uint16_t(t));
            }
            ok = Vertices(a, count, m);
            if (ok) m->UpdateUVs();
            break;
        }
        case AttachmentType::BoundingBox:
        case AttachmentType::Clipping:
        case AttachmentType::Path: {
            auto* v = static_cast<VertexAttachment*>(made.get());
            int32_t count = 0;
            ok = Integer(a, "vertexCount", 0, &count) && Vertices(a, count, v);
            if (!ok) break;
            if (kind == AttachmentType::BoundingBox) {
                ok = ColourMember(a, "colour", &static_cast<BoundingBoxAttachment*>(v)->colour);
            } else if (kind == AttachmentType::Clipping) {
                std::string end;
                bool hasEnd = false;
                ok = Text(a, "end", &end, &hasEnd);
                if (ok && hasEnd) {
                    static_cast<ClippingAttachment*>(v)->endSlot = data->FindSlot(end);
                    if (!static_cast<ClippingAttachment*>(v)->endSlot) return Fail(name + ": end slot not found: " + end), nullptr;
                }
            } else {
                auto* p = static_cast<PathAttachment*>(v);
                ok = Bool(a, "closed", false, &p->closed) && Bool(a, "constantSpeed", true, &p->constantSpeed) &&
                     Numbers(a, "lengths", &p->lengths);
            }
            break;
        }
        case AttachmentType::Point: {
            auto* p = static_cast<PointAttachment*>(made.get());
            ok = Number(a, "x", 0, &p->x) && Number(a, "y", 0, &p->y) && Number(a, "rotation", 0, &p->rotation);
            break;
        }
        }
        return ok ? made : nullptr;
    }

    bool Skins(json_object* root) {
        std::vector<json_object*> items, attachments;
        if (!Array(root, "skins", &items)) return false;
        for (json_object* s : items) {
            std::string name;
            if (!RequiredText(s, "name", "skin", &name)) return false;
            if (data->FindSkin(name)) return Fail("duplicate skin: " + name);
            auto skin = std::make_unique<Skin>(name);
            if (!Array(s, "attachments", &attachments)) return false;
            for (json_object* a : attachments) {
                std::string slotName, attachmentName;
                if (!RequiredText(a, "slot", "skin attachment", &slotName) ||
                    !RequiredText(a, "name", "skin attachment", &attachmentName))
                    return false;
                SlotData* slot = data->FindSlot(slotName);
                if (!slot) return Fail("skin " + name + ": slot not found: " + slotName);
                if (skin->GetAttachment(slot->index, attachmentName))
                    return Fail("skin " + name + ": duplicate attachment: " + attachmentName);
                std::shared_ptr<Attachment> made = ReadAttachment(a, attachmentName, name);
                if (!made) return false;
                skin->SetAttachment(slot->index, attachmentName, std::move(made));
            }
            if (name == "default") data->defaultSkin = skin.get();
            data->skins.push_back(std::move(skin));
        }
        return true;
    }

    bool Events(json_object* root) {
        std::vector<json_object*> items;
        if (!Array(root, "events", &items)) return false;
        for (json_object* e : items) {
            auto event = std::make_unique<EventData>();
            if (!RequiredText(e, "name", "event", &event->name) || !Integer(e, "int", 0, &event->intValue) ||
                !Number(e, "float", 0, &event->floatValue) || !Text(e, "string", &event->stringValue))
                return false;
            if (data->FindEvent(event->name)) return Fail("duplicate event: " + event->name);
            data->events.push_back(std::move(event));
        }
        return true;
    }

    // The key times of a timeline, checked and added to `duration`.
    bool KeyTime(json_object* key, std::vector<float>* times, float* duration) {
        float t;
        if (!Number(key, "time", 0, &t)) return false;
        if (t < 0 || (!times->empty() && t < times->back())) return Fail("key times must be non-negative and in order");
        times->push_back(t);
        *duration = std::max(*duration, t);
        return true;
    }

    // A curve timeline of `stride` values per key read by `values`.
    template <typename Values>
    bool Curve(json_object* owner, const char* key, TimelineType type, int32_t index, int32_t stride, Animation* animation,
               Values values) {
        std::vector<json_object*> keys;
        if (!Array(owner, key, &keys)) return false;
        if (keys.empty()) return true;
        auto timeline = std::make_unique<CurveTimeline>(type);
        timeline->index = index;
        timeline->stride = stride;
        for (json_object* k : keys) {
            float v[7] = {};
            bool stepped = false;
            if (!KeyTime(k, &timeline->times, &animation->duration) || !Bool(k, "stepped", false, &stepped) ||
                !values(k, v))
                return false;
            timeline->values.insert(timeline->values.end(), v, v + stride);
            timeline->stepped.push_back(stepped ? 1 : 0);
        }
        animation->timelines.push_back(std::move(timeline));
        return true;
    }

    bool AnimationBones(json_object* a, Animation* animation) {
        std::vector<json_object*> items;
        if (!Array(a, "bones", &items)) return false;
        for (json_object* b : items) {
            std::string name;
            if (!RequiredText(b, "bone", "bone timeline", &name)) return false;
            BoneData* bone = data->FindBone(name);
            if (!bone) return Fail("animation " + animation->name + ": bone not found: " + name);
            if (!Curve(b, "rotate", TimelineType::Rotate, bone->index, 1, animation,
                       [&](json_object* k, float* v) { return Number(k, "angle", 0, &v[0]); }) ||
                !Curve(b, "translate", TimelineType::Translate, bone->index, 2, animation,
                       [&](json_object* k, float* v) { return Number(k, "x", 0, &v[0]) && Number(k, "y", 0, &v[1]); }) ||
                !Curve(b, "scale", TimelineType::Scale, bone->index, 2, animation,
                       [&](json_object* k, float* v) { return Number(k, "x", 1, &v[0]) && Number(k, "y", 1, &v[1]); }))
                return false;
        }
        return true;
    }

    bool AnimationSlots(json_object* a, Animation* animation) {
        std::vector<json_object*> items, keys;
        if (!Array(a, "slots", &items)) return false;
        for (json_object* s : items) {
            std::string name;
            if (!RequiredText(s, "slot", "slot timeline", &name)) return false;
            SlotData* slot = data->FindSlot(name);
            if (!slot) return Fail("animation " + animation->name + ": slot not found: " + name);
            auto colour = [&](json_object* k, float* v) {
                Colour c;
                if (!ColourMember(k, "colour", &c)) return false;
                v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
                return true;
            };
            auto two = [&](json_object* k, float* v) {
                Colour light, dark{0, 0, 0, 1};
                bool hasDark = false;
                if (!ColourMember(k, "light", &light) || !DarkMember(k, "dark", &dark, &hasDark)) return false;
                v[0] = light.r, v[1] = light.g, v[2] = light.b, v[3] = light.a, v[4] = dark.r, v[5] = dark.g, v[6] = dark.b;
                return true;
            };
            if (!Curve(s, "colour", TimelineType::Colour, slot->index, 4, animation, colour) ||
                !Curve(s, "twoColour", TimelineType::TwoColour, slot->index, 7, animation, two) ||
                !Array(s, "attachment", &keys))
                return false;
            if (keys.empty()) continue;
            auto timeline = std::make_unique<AttachmentTimeline>();
            timeline->index = slot->index;
            for (json_object* k : keys) {
                std::string attachment;
                if (!KeyTime(k, &timeline->times, &animation->duration) || !Text(k, "name", &attachment)) return false;
                timeline->names.push_back(attachment);
            }
            animation->timelines.push_back(std::move(timeline));
        }
        return true;
    }

    bool AnimationDrawOrder(json_object* a, Animation* animation) {
        std::vector<json_object*> keys, order;
        if (!Array(a, "drawOrder", &keys)) return false;
        if (keys.empty()) return true;
        auto timeline = std::make_unique<DrawOrderTimeline>();
        for (json_object* k : keys) {
            if (!KeyTime(k, &timeline->times, &animation->duration) || !Array(k, "order", &order, false)) return false;
            std::vector<int32_t> indices;
            std::vector<bool> seen(data->slots.size(), false);
            for (json_object* o : order) {
                if (!json_object_is_type(o, json_type_string)) return Fail("draw order holds a non-text");
                SlotData* slot = data->FindSlot(json_object_get_string(o));
                if (!slot || seen[size_t(slot->index)]) return Fail("draw order: unknown or repeated slot");
                seen[size_t(slot->index)] = true;
                indices.push_back(slot->index);
            }
            if (!indices.empty() && indices.size() != data->slots.size())
                return Fail("draw order must list every slot");
            timeline->orders.push_back(std::move(indices));
        }
        animation->timelines.push_back(std::move(timeline));
        return true;
    }

    bool AnimationEvents(json_object* a, Animation* animation) {
        std::vector<json_object*> keys;
        if (!Array(a, "events", &keys)) return false;
        if (keys.empty()) return true;
        auto timeline = std::make_unique<EventTimeline>();
        for (json_object* k : keys) {
            std::string name;
            if (!KeyTime(k, &timeline->times, &animation->duration) || !RequiredText(k, "name", "event key", &name))
                return false;
            const EventData* eventData = data->FindEvent(name);
            if (!eventData) return Fail("animation " + animation->name + ": event not found: " + name);
            Event event;
            event.data = eventData;
            event.time = timeline->times.back();
            if (!Integer(k, "int", eventData->intValue, &event.intValue) ||
                !Number(k, "float", eventData->floatValue, &event.floatValue) ||
                !Text(k, "string", &event.stringValue, &event.hasString))
                return false;
            timeline->events.push_back(std::move(event));
        }
        animation->timelines.push_back(std::move(timeline));
        return true;
    }

    bool Animations(json_object* root) {
        std::vector<json_object*> items;
        if (!Array(root, "animations", &items)) return false;
        for (json_object* a : items) {
            auto animation = std::make_unique<Animation>();
            if (!RequiredText(a, "name", "animation", &animation->name)) return false;
            if (data->FindAnimation(animation->name)) return Fail("duplicate animation: " + animation->name);
            if (!AnimationBones(a, animation.get()) || !AnimationSlots(a, animation.get()) ||
                !AnimationDrawOrder(a, animation.get()) || !AnimationEvents(a, animation.get()))
                return false;
            data->animations.push_back(std::move(animation));
        }
        return true;
    }

    bool Read(json_object* root) {
        if (!json_object_is_type(root, json_type_object)) return Fail("the skeleton is not a JSON object");
        if (json_object* s = Member(root, "skeleton")) {
            if (!json_object_is_type(s, json_type_object)) return Fail("\"skeleton\" is not an object");
            if (!Text(s, "name", &data->name) || !Number(s, "width", 0, &data->width) ||
                !Number(s, "height", 0, &data->height))
                return false;
        }
        return Bones(root) && Slots(root) && Skins(root) && Events(root) && Animations(root);
    }
};

} // namespace

SkeletonJson::SkeletonJson(Atlas* atlas) : m_loader(new AtlasAttachmentLoader(atlas)), m_ownsLoader(true) {}

SkeletonJson::~SkeletonJson() {
    if (m_ownsLoader) delete m_loader;
}

SkeletonData* SkeletonJson::ReadSkeletonData(const char* json, size_t length) {
    m_error.clear();
    if (!json || length == 0 || length > size_t(INT32_MAX)) {
        m_error = "no skeleton text";
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new();
    if (!tokener) {
        m_error = "out of memory";
        return nullptr;
    }
    json_object* root = json_tokener_parse_ex(tokener, json, int(length));
    enum json_tokener_error status = json_tokener_get_error(tokener);
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    // Only white space may follow the object.
    bool trailing = false;
    for (size_t k = end; k < length && !trailing; ++k)
        trailing = !(json[k] == ' ' || json[k] == '\n' || json[k] == '\r' || json[k] == '\t');
    if (!root || status != json_tokener_success || trailing) {
        if (root) json_object_put(root);
        m_error = std::string("the skeleton JSON does not parse: ") +
                  (status != json_tokener_success ? json_tokener_error_desc(status) : "text after the object");
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    Reader reader{data.get(), m_loader, {}};
    bool ok = reader.Read(root);
    json_object_put(root);
    if (!ok) {
        m_error = reader.error.empty() ? "the skeleton is not valid" : reader.error;
        return nullptr;
    }
    return data.release();
}

} // namespace kit
