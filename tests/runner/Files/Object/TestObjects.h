#pragma once
// Objects for tests, made the way the game makes them: an OBJT chunk written with the data
// file writer and read by the object loader, whose handlers are compiled functions bound by
// name. Each handler here is a small compiled function that reports
// "event <type> <number> <instance id>" through the run trace and then calls the test's code.
// Every definition reloads the whole table, so define objects before making instances.
// Timelines are made the same way (a TMLN chunk): each moment is a compiled function that
// reports "moment <timeline> <step> <instance id>" and then calls the test's code.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "datafile/DataFileWriter.h"

using TestEventCode = std::function<void(CInstance* self, CInstance* other)>;

struct TestHandler {
    int32_t type, number;
    TestEventCode code;
};

struct TestMoment {
    int32_t step;
    TestEventCode code;
};

struct TestObject {
    std::string name;
    std::vector<TestHandler> handlers;
    bool persistent = false;
    int32_t parent = -1;
    int32_t sprite = -1;
    int32_t mask = -1;
    int32_t depth = 0;
    bool solid = false;
    bool visible = true;
    bool managed = false;
    // Runtime flags (0x08 collision events, 0x20 in the trees) set after the load.
    int32_t extraFlags = 0;

    // An object whose behaviour flags come as an object flags word.
    static TestObject WithFlags(const char* name, uint32_t flags, int32_t parent, int32_t sprite) {
        TestObject o;
        o.name = name;
        o.solid = flags & OBJECT_SOLID;
        o.visible = flags & OBJECT_VISIBLE;
        o.persistent = flags & OBJECT_PERSISTENT;
        o.managed = flags & OBJECT_MANAGED;
        o.extraFlags = static_cast<int32_t>(flags) & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES);
        o.parent = parent;
        o.sprite = sprite;
        return o;
    }
};

namespace test_objects {

constexpr size_t kSlots = 512;

struct Slot {
    bool moment = false; // type is then the timeline index and number the step
    int32_t type = 0, number = 0;
    TestEventCode code;
    std::string name;
};

inline std::vector<TestObject>& Definitions() {
    static std::vector<TestObject> d;
    return d;
}
struct TestTimeline {
    std::string name;
    std::vector<TestMoment> moments;
};
inline std::vector<TestTimeline>& TimelineDefinitions() {
    static std::vector<TestTimeline> d;
    return d;
}
inline std::array<Slot, kSlots>& Slots() {
    static std::array<Slot, kSlots> s;
    return s;
}
inline std::array<CompiledFunctionEntry, kSlots>& Table() {
    static std::array<CompiledFunctionEntry, kSlots> t{};
    return t;
}
inline std::vector<uint8_t>& Image() {
    static std::vector<uint8_t> image;
    return image;
}

template <size_t N>
void Handler(CInstance* self, CInstance* other) {
    Slot& slot = Slots()[N];
    RunTrace("%s %d %d %d", slot.moment ? "moment" : "event", slot.type, slot.number, self ? static_cast<int>(self->id) : -1);
    if (slot.code) slot.code(self, other);
}

template <size_t... N>
void FillTable(std::index_sequence<N...>) {
    // An array initialiser, not a fold: the number of handlers exceeds some compilers' fold depth.
    static constexpr CompiledEventFunction handlers[] = {&Handler<N>...};
    for (size_t k = 0; k < sizeof...(N); ++k) Table()[k].event = handlers[k];
}

// Loads the OBJT and TMLN chunks from a whole file image the way the loader does (offsets
// from the file start), with the header's format version.
inline bool LoadObjects(std::vector<uint8_t>& image, uint8_t version) {
    uint8_t* before = g_GameData;
    uint32_t beforeSize = g_GameDataSize;
    uint8_t beforeVersion = g_FormatVersion;
    GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
    g_FormatVersion = version;
    Object_InitTable();
    TimeLine_ResetTable();
    bool ok = false;
    for (size_t at = 8; at + 8 <= image.size();) {
        uint32_t length = 0;
        std::memcpy(&length, &image[at + 4], 4);
        if (std::memcmp(&image[at], "OBJT", 4) == 0) ok = Object_LoadChunk(&image[at + 8], length, image.data());
        if (std::memcmp(&image[at], "TMLN", 4) == 0)
            ok = ok && TimeLine_LoadChunk(&image[at + 8], length, image.data());
        at += 8 + length;
    }
    GameData_SetImage(before, beforeSize);
    g_FormatVersion = beforeVersion;
    return ok;
}

inline void Reload() {
    auto& defs = Definitions();
    FillTable(std::make_index_sequence<kSlots>());
    size_t used = 0;
    std::vector<datafile::Writer::ObjectEntry> entries;
    for (const TestObject& d : defs) {
        datafile::Writer::ObjectEntry e;
        e.name = d.name;
        e.persistent = d.persistent;
        e.parent = d.parent;
        e.sprite = d.sprite;
        e.mask = d.mask;
        e.depth = d.depth;
        e.solid = d.solid;
        e.visible = d.visible;
        e.managed = d.managed;
        for (const TestHandler& h : d.handlers) {
            Slot& slot = Slots()[used];
            slot.moment = false;
            slot.type = h.type;
            slot.number = h.number;
            slot.code = h.code;
            slot.name = "kwl_Object_" + d.name + "_" + std::to_string(h.type) + "_" + std::to_string(h.number);
            Table()[used].name = slot.name.c_str();
            e.events.push_back({h.type, h.number, static_cast<int32_t>(used), true});
            ++used;
        }
        entries.push_back(std::move(e));
    }
    std::vector<datafile::Writer::TimelineEntry> timelines;
    for (size_t t = 0; t < TimelineDefinitions().size(); ++t) {
        const TestTimeline& d = TimelineDefinitions()[t];
        datafile::Writer::TimelineEntry e;
        e.name = d.name;
        for (const TestMoment& m : d.moments) {
            Slot& slot = Slots()[used];
            slot.moment = true;
            slot.type = static_cast<int32_t>(t);
            slot.number = m.step;
            slot.code = m.code;
            slot.name = "kwl_Timeline_" + d.name + "_" + std::to_string(m.step);
            Table()[used].name = slot.name.c_str();
            e.moments.push_back({m.step, static_cast<int32_t>(used), true});
            ++used;
        }
        timelines.push_back(std::move(e));
    }
    Code_RegisterCompiledFunctions(Table().data(), static_cast<int32_t>(used));
    datafile::Writer w;
    w.Objects(entries);
    if (!timelines.empty()) w.Timelines(timelines);
    Image() = w.Build();
    LoadObjects(Image(), w.header.version);
    for (size_t i = 0; i < defs.size(); ++i)
        if (CObjectDef* o = Object_FindByIndex(static_cast<int32_t>(i))) o->flags |= defs[i].extraFlags;
}

// Replaces the test code of a handler already loaded (the compiled function stays bound).
inline void SetCode(int32_t object, int32_t type, int32_t number, TestEventCode code) {
    std::string name = "kwl_Object_" + Definitions()[static_cast<size_t>(object)].name + "_" + std::to_string(type) + "_" +
                       std::to_string(number);
    for (Slot& s : Slots())
        if (s.name == name) s.code = code;
}

// Forgets the definitions (and frees the table).
inline void Reset() {
    Definitions().clear();
    TimelineDefinitions().clear();
    TimeLine_FreeAll();
    Object_FreeAll();
    for (Slot& s : Slots()) s = Slot{};
}

} // namespace test_objects

// Adds an object to the test table and reloads it; the new object's index.
inline int32_t Object_Define(TestObject object) {
    test_objects::Definitions().push_back(std::move(object));
    test_objects::Reload();
    return static_cast<int32_t>(test_objects::Definitions().size()) - 1;
}
inline int32_t Object_Define(const char* name, std::vector<TestHandler> handlers, bool persistent = false) {
    TestObject o;
    o.name = name;
    o.handlers = std::move(handlers);
    o.persistent = persistent;
    return Object_Define(std::move(o));
}

// Adds a timeline (moments in the order given, as the file lists them) and reloads; its index.
inline int32_t Timeline_Define(const char* name, std::vector<TestMoment> moments) {
    test_objects::TimelineDefinitions().push_back({name, std::move(moments)});
    test_objects::Reload();
    return static_cast<int32_t>(test_objects::TimelineDefinitions().size()) - 1;
}
