// The collision query built-ins: the target argument (a number, a reference or an array of
// targets) is resolved here; instance targets go to the command layer's query workers and
// tilemap references to the tilemap routines. The _list forms gather every hit in a temporary
// list and copy it into the caller's ds_list, optionally ordered by distance.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Internal.h"
#include "Files/Function/Function_Game_Tilemap.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

constexpr const char* kCollisionTest = "Collision test being called with handle that isn't a tilemap, instance or object %d\n";

bool IsInstance(const CInstance* i) { return Game_IsInstance(i); }
int32_t CallerSpace(const CInstance* self) { return IsInstance(self) ? Collision_TreeIndexFor(self) : 0; }

// Which -1 (self) and -2 (other) values become ids before the walk.
enum class Replace { None, PlainNumber, Every };

struct Walk {
    CInstance* self;
    CInstance* other;
    const char* message; // raised with the tag of a reference of any other kind
    Replace replace;
    CDS_List* list; // null: the walk stops at the first hit
};

int32_t Replaced(int32_t n, const Walk& w) {
    if (n == SELECTOR_SELF && IsInstance(w.self)) return w.self->id;
    if (n == SELECTOR_OTHER && IsInstance(w.other)) return w.other->id;
    return n;
}

bool IsTilemapRef(const RValue& v) { return RValue_Kind(&v) == VALUE_REF && Ref_Tag(v.v64) == REFTAG_TILEMAP; }

// The first hit as a reference payload (instance or tilemap), or -1; with a list every target
// is walked and the hits are appended to it. `instances`(target, list) returns the first
// instance met; `tilemap`(element id, list) answers hit or not.
template <class Instances, class Tilemap>
int64_t WalkTarget(const RValue& target, const Walk& w, Instances instances, Tilemap tilemap) {
    auto number = [&](int32_t n, bool replace) -> int64_t {
        CInstance* hit = instances(replace ? Replaced(n, w) : n, w.list);
        return hit ? Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(hit->id)) : -1;
    };
    auto tile = [&](int64_t payload) -> int64_t { return tilemap(Ref_Index(payload), w.list) ? payload : -1; };
    switch (RValue_Kind(&target)) {
    case VALUE_ARRAY: {
        RValueArray* array = target.arr;
        for (int32_t k = 0; array && k < RValueArray_GetLength(array); ++k) {
            const RValue& e = *RValueArray_GetItem(array, k);
            int64_t hit = IsTilemapRef(e) ? tile(e.v64) : number(RValue_ToInt32(&e), w.replace == Replace::Every);
            if (hit >= 0 && !w.list) return hit;
        }
        return -1;
    }
    case VALUE_REF: {
        int32_t tag = Ref_Tag(target.v64);
        if (tag == REFTAG_TILEMAP) return tile(target.v64);
        if (tag != REFTAG_OBJECT && tag != REFTAG_INSTANCE) RaiseRuntimeError(w.message, tag);
        return number(Ref_Index(target.v64), w.replace == Replace::Every);
    }
    default:
        return number(RValue_ToInt32(&target), w.replace != Replace::None);
    }
}

void SetPayload(RValue& result, int64_t payload) {
    RValue_Release(&result);
    result.flags = 0;
    result.v64 = payload;
    result.kind = VALUE_REF;
}
void SetNoOne(RValue& result) { SetPayload(result, Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(SELECTOR_NOONE))); }

int64_t PlaceWalk(CInstance* self, CInstance* other, float x, float y, const RValue& target, const char* message,
                  Replace replace, CDS_List* list) {
    if (!IsInstance(self)) {
        RaiseRuntimeError("current self is not an instance");
        return -1;
    }
    Walk w{self, other, message, replace, list};
    return WalkTarget(
        target, w, [&](int32_t n, CDS_List* l) { return self->InstancePlace(x, y, n, l); },
        [&](int32_t id, CDS_List* l) { return Tilemap_InstancePlace(self, x, y, id, l, true); });
}

// ---- The shapes: one query each, shared by the single and the list forms ----

struct Shape {
    float a, b, c, d; // point: (a, b); boxes and segments: (a, b) to (c, d)
    bool prec = false, notMe = false;
};

template <int Kind>
int64_t Query(CInstance* self, CInstance* other, const Shape& s, const RValue& target, const char* message,
              CDS_List* list) {
    Walk w{self, other, message, Replace::None, list};
    auto instances = [&](int32_t n, CDS_List* l) -> CInstance* {
        if constexpr (Kind == 0) return Command_CollisionPoint(self, s.a, s.b, n, s.prec, s.notMe, l);
        if constexpr (Kind == 1) return Command_CollisionRectangle(self, s.a, s.b, s.c, s.d, n, s.prec, s.notMe, l);
        if constexpr (Kind == 2) return Command_CollisionEllipse(self, s.a, s.b, s.c, s.d, n, s.prec, s.notMe, l);
        if constexpr (Kind == 3) return Command_CollisionLine(self, s.a, s.b, s.c, s.d, n, s.prec, s.notMe, l);
        if constexpr (Kind == 4) return Command_InstancePosition(s.a, s.b, n, CallerSpace(self), l);
        return nullptr;
    };
    auto tilemap = [&](int32_t id, CDS_List* l) -> bool {
        if constexpr (Kind == 0 || Kind == 4) return Tilemap_PointPlace(s.a, s.b, id, l);
        if constexpr (Kind == 1) return Tilemap_CollisionRect(s.a, s.b, s.c, s.d, id, l, s.prec);
        if constexpr (Kind == 2) return Tilemap_CollisionEllipse(s.a, s.b, s.c, s.d, id, l, s.prec);
        if constexpr (Kind == 3) return Tilemap_CollisionLine(s.a, s.b, s.c, s.d, id, l, s.prec);
        return false;
    };
    return WalkTarget(target, w, instances, tilemap);
}
constexpr int kPoint = 0, kRectangle = 1, kEllipse = 2, kLine = 3, kPosition = 4;

// Reads the shape's flags at `at` (prec, then notme); notme only counts for an instance self.
Shape ReadShape(CInstance* self, RValue* args, int32_t coordinates, int32_t at) {
    Shape s{};
    float* fields[] = {&s.a, &s.b, &s.c, &s.d};
    for (int32_t k = 0; k < coordinates; ++k) *fields[k] = Arg_GetFloat(args, k);
    s.prec = Arg_GetBool(args, at);
    s.notMe = Arg_GetBool(args, at + 1) && IsInstance(self);
    return s;
}
Shape Circle(CInstance* self, RValue* args) {
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), r = Arg_GetFloat(args, 2);
    Shape s{x - r, y - r, x + r, y + r};
    s.prec = Arg_GetBool(args, 4);
    s.notMe = Arg_GetBool(args, 5) && IsInstance(self);
    return s;
}

template <int Kind>
void Single(RValue& result, CInstance* self, CInstance* other, const Shape& s, const RValue& target, const char* message) {
    SetNoOne(result);
    int64_t hit = Query<Kind>(self, other, s, target, message, nullptr);
    if (hit >= 0) SetPayload(result, hit);
}

// The list forms: the destination first (a missing one leaves the result undefined), then
// every hit into a temporary list, copied over in order or by distance from (px, py).
template <class Gather>
void ListForm(RValue& result, RValue* args, int32_t listArg, float px, float py, Gather gather) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitUndefined(&result);
    CDS_List* destination = GetDsList(Arg_GetInt32(args, listArg));
    if (!destination) return;
    bool ordered = Arg_GetBool(args, listArg + 1);
    CDS_List temporary;
    SetNoOne(result);
    gather(&temporary);
    int32_t count = temporary.Size();
    CollisionList_ToDsList(&temporary, destination, px, py, ordered);
    Game_SetReal(result, count);
}

} // namespace

// ---- Single-answer forms ----

GAME_BUILTIN(collision_point) {
    Single<kPoint>(result, self, other, ReadShape(self, args, 2, 3), args[2],
                   "collision_point being called with handle that isn't a tilemap, instance or object %d\n");
}
GAME_BUILTIN(collision_rectangle) {
    Single<kRectangle>(result, self, other, ReadShape(self, args, 4, 5), args[4],
                       "collision_rectangle being called with handle that isn't a tilemap, instance or object %d\n");
}
GAME_BUILTIN(collision_circle) { Single<kEllipse>(result, self, other, Circle(self, args), args[3], kCollisionTest); }
GAME_BUILTIN(collision_ellipse) {
    Single<kEllipse>(result, self, other, ReadShape(self, args, 4, 5), args[4], kCollisionTest);
}
GAME_BUILTIN(collision_line) {
    Single<kLine>(result, self, other, ReadShape(self, args, 4, 5), args[4],
                  "collision_line being called with handle that isn't a tilemap, instance or object %d\n");
}
GAME_BUILTIN(instance_position) {
    Shape s{Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), 0, 0};
    Single<kPosition>(result, self, other, s, args[2],
                      "instance_position being called with handle that isn't a tilemap, instance or object %d\n");
}
GAME_BUILTIN(instance_place) {
    SetNoOne(result);
    int64_t hit = PlaceWalk(self, other, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), args[2], kCollisionTest,
                            Replace::None, nullptr);
    if (hit >= 0) SetPayload(result, hit);
}

// ---- Truth forms ----

GAME_BUILTIN(place_meeting) {
    Game_SetReal(result, 0);
    int64_t hit = PlaceWalk(self, other, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), args[2], kCollisionTest,
                            Replace::PlainNumber, nullptr);
    Game_SetReal(result, hit >= 0 ? 1 : 0);
}
GAME_BUILTIN(place_empty) {
    Game_SetReal(result, 0);
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    if (argc > 2) {
        int64_t hit = PlaceWalk(self, other, x, y, args[2], kCollisionTest, Replace::None, nullptr);
        Game_SetReal(result, hit < 0 ? 1 : 0);
        return;
    }
    if (!IsInstance(self)) {
        RaiseRuntimeError("current self is not an instance");
        return;
    }
    Game_SetReal(result, self->PlaceEmpty(x, y, SELECTOR_ALL) ? 1 : 0);
}
GAME_BUILTIN(place_free) {
    Game_SetReal(result, 0);
    if (!IsInstance(self)) {
        RaiseRuntimeError("current self is not an instance");
        return;
    }
    Game_SetReal(result, self->PlaceFree(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)) ? 1 : 0);
}
GAME_BUILTIN(position_meeting) {
    Game_SetReal(result, 0);
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    Walk w{self, other, "position_meeting being called with handle that isn't a tilemap, instance or object %d\n",
           Replace::Every, nullptr};
    int64_t hit = WalkTarget(
        args[2], w, [&](int32_t n, CDS_List* l) { return Command_CollisionPoint(self, x, y, n, true, false, l); },
        [&](int32_t id, CDS_List* l) { return Tilemap_PointPlace(x, y, id, l); });
    Game_SetReal(result, hit >= 0 ? 1 : 0);
}
GAME_BUILTIN(position_empty) {
    Game_SetReal(result, 0);
    Game_SetReal(result, Position_IsOccupied(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), CallerSpace(self)) ? 0 : 1);
}

// ---- List forms ----

GAME_BUILTIN(collision_point_list) {
    ListForm(result, args, 5, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), [&](CDS_List* l) {
        Query<kPoint>(self, other, ReadShape(self, args, 2, 3), args[2],
                      "collision_point_list being called with handle that isn't a tilemap, instance or object %d\n", l);
    });
}
GAME_BUILTIN(collision_rectangle_list) {
    float cx = (Arg_GetFloat(args, 0) + Arg_GetFloat(args, 2)) / 2, cy = (Arg_GetFloat(args, 1) + Arg_GetFloat(args, 3)) / 2;
    ListForm(result, args, 7, cx, cy, [&](CDS_List* l) {
        Query<kRectangle>(self, other, ReadShape(self, args, 4, 5), args[4],
                          "collision_rectangle_list being called with handle that isn't a tilemap, instance or object %d\n",
                          l);
    });
}
GAME_BUILTIN(collision_circle_list) {
    ListForm(result, args, 6, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), [&](CDS_List* l) {
        Query<kEllipse>(self, other, Circle(self, args), args[3], kCollisionTest, l);
    });
}
GAME_BUILTIN(collision_ellipse_list) {
    float cx = (Arg_GetFloat(args, 0) + Arg_GetFloat(args, 2)) / 2, cy = (Arg_GetFloat(args, 1) + Arg_GetFloat(args, 3)) / 2;
    ListForm(result, args, 7, cx, cy, [&](CDS_List* l) {
        Query<kEllipse>(self, other, ReadShape(self, args, 4, 5), args[4], kCollisionTest, l);
    });
}
GAME_BUILTIN(collision_line_list) {
    ListForm(result, args, 7, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), [&](CDS_List* l) {
        Query<kLine>(self, other, ReadShape(self, args, 4, 5), args[4],
                     "collision_line_list being called with handle that isn't a tilemap, instance or object %d\n", l);
    });
}
GAME_BUILTIN(instance_place_list) {
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    ListForm(result, args, 3, x, y, [&](CDS_List* l) {
        PlaceWalk(self, other, x, y, args[2],
                  "instance_place_list being called with handle that isn't a tilemap, instance or object %d\n",
                  Replace::None, l);
    });
}
GAME_BUILTIN(instance_position_list) {
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    ListForm(result, args, 3, x, y, [&](CDS_List* l) {
        Query<kPosition>(self, other, Shape{x, y, 0, 0}, args[2],
                         "instance_position_list being called with handle that isn't a tilemap, instance or object %d\n",
                         l);
    });
}

namespace {

// The squared distance of a hit from (px, py): an instance's position, a tilemap's x and y
// (without its layer's offset) when it is found with a layer and cells, else 0.
float SquaredDistance(const RValue& entry, float px, float py) {
    const CInstance* instance = nullptr;
    if (RValue_Kind(&entry) == VALUE_PTR) {
        instance = static_cast<const CInstance*>(entry.ptr);
    } else if (RValue_Kind(&entry) == VALUE_REF && Ref_Tag(entry.v64) == REFTAG_INSTANCE) {
        instance = Instance_FindById(Ref_Index(entry.v64));
    } else if (IsTilemapRef(entry)) {
        CRoomLayer* layer = nullptr;
        LayerElement* e = Layer_FindElement(Layer_GetTargetRoom(), Ref_Index(entry.v64), &layer);
        if (!e || e->Kind() != LAYER_ELEMENT_TILEMAP || !layer || !static_cast<TilemapElement*>(e)->cells) return 0;
        auto* map = static_cast<TilemapElement*>(e);
        return (map->y - py) * (map->y - py) + (map->x - px) * (map->x - px);
    }
    if (!instance) return 0;
    return (instance->y - py) * (instance->y - py) + (instance->x - px) * (instance->x - px);
}

// An instance pointer becomes its reference (null: the reference -1); references stay.
RValue AsReference(const RValue& entry) {
    RValue v = entry;
    if (RValue_Kind(&entry) == VALUE_PTR) {
        const auto* instance = static_cast<const CInstance*>(entry.ptr);
        v.flags = 0;
        v.v64 = Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(instance ? instance->id : -1));
        v.kind = VALUE_REF;
    }
    return v;
}

} // namespace

int64_t Collision_InstancePlaceTarget(CInstance* self, CInstance* other, float x, float y, const RValue* target) {
    return PlaceWalk(self, other, x, y, *target, kCollisionTest, Replace::None, nullptr);
}

void CollisionList_ToDsList(const CDS_List* temporary, CDS_List* destination, float px, float py, bool ordered) {
    if (temporary->IsEmpty()) return;
    if (!ordered) {
        for (int32_t k = 0; k < temporary->Size(); ++k) {
            RValue v = AsReference(*temporary->GetItem(k));
            destination->Add(&v);
        }
        return;
    }
    struct Pair {
        RValue reference;
        float distance;
    };
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<size_t>(temporary->Size()));
    for (int32_t k = 0; k < temporary->Size(); ++k) {
        const RValue& entry = *temporary->GetItem(k);
        float d = SquaredDistance(entry, px, py);
        // A position that is not a number sorts last rather than breaking the ordering.
        pairs.push_back({AsReference(entry), std::isnan(d) ? std::numeric_limits<float>::infinity() : d});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    for (Pair& p : pairs) destination->Add(&p.reference);
}
