#include "Files/Object/Object_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

int32_t g_ObjectCount = 0;
int32_t g_InternalObjectIndex = 0;
bool g_AnyObjectManaged = false;

int32_t g_EventType = 0;
int32_t g_EventNumber = 0;
int32_t g_EventObject = -1;
int32_t g_EventDepth = 0;

namespace {

constexpr int32_t kBuckets = 512;
constexpr const char* kInternalPrefix = "__VXInternalObject__";

struct TableNode {
    TableNode* prev;
    TableNode* next;
    int32_t key;
    CObjectDef* object;
};
struct TableBucket {
    TableNode* head;
    TableNode* tail;
};
TableBucket* g_Table = nullptr;

void Table_Add(CObjectDef* object) {
    TableBucket& b = g_Table[object->index & (kBuckets - 1)];
    auto* node = new TableNode{b.tail, nullptr, object->index, object};
    if (b.tail) b.tail->next = node;
    else b.head = node;
    b.tail = node;
}

void Table_Remove(int32_t index) {
    TableBucket& b = g_Table[index & (kBuckets - 1)];
    for (TableNode* n = b.head; n; n = n->next) {
        if (n->key != index) continue;
        (n->prev ? n->prev->next : b.head) = n->next;
        (n->next ? n->next->prev : b.tail) = n->prev;
        delete n;
        return;
    }
}

// One line naming the object and the field, then the load fails.
bool Damaged(int32_t index, const char* name, const char* field) {
    g_OutputConsole.Output("OBJT: object %d (%s): %s lies outside the file\n", index, name ? name : "<no name>", field);
    return false;
}

float ReadF32(uint32_t offset) {
    float v = 0;
    Image_ReadF32(offset, &v);
    return v;
}

// Instances that outlive the table (collected later) must not reach freed objects.
void ForgetObjectsInInstances() {
    auto forget = [](CInstance* i) {
        i->objectDef = nullptr;
        i->previousObjectDef = nullptr;
    };
    for (InstanceMapNode* bucket : g_InstanceMap.buckets)
        for (InstanceMapNode* n = bucket; n; n = n->next) forget(n->value);
    for (CInstance* i : g_ChangedObjectArray) forget(i);
    for (CInstance* i : g_PendingActivationSet) forget(i);
    Object_ForEachInTable([&](CObjectDef* o) {
        for (InstanceNode* n = o->instancesWithDescendants.head; n; n = n->next) forget(n->instance);
    });
}

} // namespace

// ---- CObjectDef ----

CObjectDef::CObjectDef(int32_t objectIndex) : index(objectIndex) {}

CObjectDef::~CObjectDef() {
    SetName(nullptr);
    delete[] shapePoints;
    instances.Clear();
    instancesWithDescendants.Clear();
    for (int32_t i = 0; i < ownEventCount; ++i) delete ownEvents[i];
    delete[] ownEvents;
}

void CObjectDef::SetName(const char* text) {
    delete[] name;
    name = nullptr;
    if (!text || !*text) return;
    size_t n = std::strlen(text);
    name = new char[n + 1];
    std::memcpy(name, text, n + 1);
}

bool CObjectDef::LoadFromChunk(uint32_t record) {
    uint32_t w[9];
    for (int i = 0; i < 9; ++i)
        if (!Image_ReadU32(record + 4 * static_cast<uint32_t>(i), &w[i])) return Damaged(index, name, "record");
    const char* text = nullptr;
    if (!Image_ReadString(w[0], &text)) return Damaged(index, nullptr, "name");
    SetName(text);
    int32_t sprite = static_cast<int32_t>(w[1]);
    if ((sprite & 0x70000000) == 0) sprite &= 0x7FFFFFFF;
    spriteIndex = sprite;
    flags = OBJECT_MAY_BE_IN_TREES;
    if (w[2]) flags |= OBJECT_VISIBLE;
    if (w[3]) flags |= OBJECT_MANAGED;
    if (w[4]) flags |= OBJECT_SOLID;
    if (w[6]) flags |= OBJECT_PERSISTENT;
    if (w[3]) g_AnyObjectManaged = true;
    depth = static_cast<int32_t>(w[5]);
    parentIndex = static_cast<int32_t>(w[7]);
    maskIndex = static_cast<int32_t>(w[8]);

    usesPhysics = false;
    pointCount = 0;
    uint64_t at = static_cast<uint64_t>(record) + 36;
    if (g_FormatVersion >= 6) {
        uint32_t p[9];
        for (int i = 0; i < 9; ++i)
            if (!Image_ReadU32(record + 36 + 4 * static_cast<uint32_t>(i), &p[i])) return Damaged(index, name, "physics block");
        usesPhysics = p[0] != 0;
        sensor = p[1] != 0;
        shape = static_cast<int32_t>(p[2]);
        density = ReadF32(record + 48);
        restitution = ReadF32(record + 52);
        group = static_cast<int32_t>(p[5]);
        linearDamping = ReadF32(record + 60);
        angularDamping = ReadF32(record + 64);
        uint32_t points = p[8];
        friction = 0.2f;
        awake = true;
        kinematic = false;
        at = static_cast<uint64_t>(record) + 72;
        if (g_FormatVersion >= 9) {
            uint32_t a = 0, k = 0;
            if (!Image_ReadU32(record + 76, &a) || !Image_ReadU32(record + 80, &k)) return Damaged(index, name, "physics block");
            friction = ReadF32(record + 72);
            awake = a != 0;
            kinematic = k != 0;
            at = static_cast<uint64_t>(record) + 84;
        }
        if (!Image_InRange(at, static_cast<uint64_t>(points) * 8)) return Damaged(index, name, "shape points");
        pointCount = static_cast<int32_t>(points);
        if (points) {
            shapePoints = new ShapePoint[points];
            std::memcpy(shapePoints, g_GameData + at, static_cast<size_t>(points) * 8);
        }
        at += static_cast<uint64_t>(points) * 8;
    }

    uint32_t typeCount = 0;
    if (at > 0xFFFFFFFFu || !Image_ReadU32(static_cast<uint32_t>(at), &typeCount) ||
        !Image_InRange(at + 4, static_cast<uint64_t>(typeCount) * 4))
        return Damaged(index, name, "event lists");
    for (uint32_t t = 0; t < typeCount; ++t) {
        uint32_t list = 0, count = 0;
        Image_ReadU32(static_cast<uint32_t>(at + 4 + 4 * t), &list);
        if (list == 0) continue; // read as an empty list
        if (!Image_ReadU32(list, &count) || !Image_InRange(static_cast<uint64_t>(list) + 4, static_cast<uint64_t>(count) * 4))
            return Damaged(index, name, "event list");
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t entry = 0, subtype = 0, action = 0;
            Image_ReadU32(list + 4 + 4 * e, &entry);
            if (!Image_ReadU32(entry, &subtype) || !Image_ReadU32(entry + 8, &action)) return Damaged(index, name, "event entry");
            if (action != 0 && !Image_InRange(static_cast<uint64_t>(action) + 32, 4)) return Damaged(index, name, "action record");
            auto* handler = new CEvent();
            handler->owner = index;
            handler->LoadFromChunk(action);
            auto** grown = new CEvent*[static_cast<size_t>(ownEventCount) + 1];
            if (ownEventCount) std::memcpy(grown, ownEvents, sizeof(CEvent*) * static_cast<size_t>(ownEventCount));
            delete[] ownEvents;
            ownEvents = grown;
            ownEvents[ownEventCount++] = handler;
            events.Insert(Event_Key(static_cast<int32_t>(t), static_cast<int32_t>(subtype)), handler);
        }
    }
    return true;
}

void CObjectDef::InheritEvents() {
    if (parentIndex < 0) return;
    for (CObjectDef* a = Object_FindByIndex(parentIndex); a; a = Object_FindByIndex(a->parentIndex)) {
        a->events.ForEach([this](int64_t key, CEvent* handler) {
            if (!events.Find(key)) events.Insert(key, handler);
        });
    }
}

void CObjectDef::AddCollisionEventForDescendants(CEvent* handler, CObjectDef* target) {
    target->children.ForEach([&](int32_t, CObjectDef* child) {
        int64_t key = Event_Key(4, child->index);
        if (events.Find(key)) return;
        events.Insert(key, handler);
        AddCollisionEventForDescendants(handler, child);
    });
}

void CObjectDef::ExpandCollisionEvents() {
    if (flags & OBJECT_COLLISIONS_WIDENED) return;
    if (parent) parent->ExpandCollisionEvents();
    struct Pair {
        CEvent* handler;
        CObjectDef* target;
    };
    std::vector<Pair> pairs;
    events.ForEach([&](int64_t key, CEvent* handler) {
        if (Event_KeyType(key) != 4) return;
        CObjectDef* target = Object_FindByIndex(Event_KeySubtype(key));
        if (target && target->children.Count() > 0) pairs.push_back({handler, target});
    });
    for (const Pair& p : pairs) AddCollisionEventForDescendants(p.handler, p.target);
    if (parent) {
        parent->events.ForEach([this](int64_t key, CEvent* handler) {
            if (Event_KeyType(key) != 4 || !Object_Exists(Event_KeySubtype(key))) return;
            if (!events.Find(key)) events.Insert(key, handler);
        });
    }
    flags |= OBJECT_COLLISIONS_WIDENED;
}

// ---- The table ----

void Object_InitTable() {
    if (g_Table) Object_FreeAll();
    g_ObjectCount = 0;
    g_AnyObjectManaged = false;
    g_Table = new TableBucket[kBuckets]();
}

void Object_ForEach(void (*visit)(CObjectDef* object, void* context), void* context) {
    if (!g_Table) return;
    for (int32_t b = 0; b < kBuckets; ++b)
        for (TableNode* n = g_Table[b].head; n; n = n->next) visit(n->object, context);
}

CObjectDef* Object_FindByIndex(int32_t index) {
    if (!g_Table) return nullptr;
    for (TableNode* n = g_Table[index & (kBuckets - 1)].head; n; n = n->next)
        if (n->key == index) return n->object;
    return nullptr;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

int32_t Object_Count() { return g_ObjectCount; }

int32_t Object_Find(const char* name) {
    int32_t found = -1;
    if (!name) return -1;
    Object_ForEachInTable([&](CObjectDef* o) {
        if (found < 0 && o->name && std::strcmp(o->name, name) == 0) found = o->index;
    });
    return found;
}

const char* Object_GetName(int32_t index) {
    CObjectDef* o = Object_FindByIndex(index);
    return o ? o->name : "<undefined>";
}

void Object_GetIds(std::vector<int32_t>* ids) {
    Object_ForEachInTable([&](CObjectDef* o) {
        if (o->name && std::strncmp(o->name, kInternalPrefix, 20) != 0) ids->push_back(o->index);
    });
}

bool Object_IsAncestor(const CObjectDef* object, int32_t index) {
    if (!object) return false;
    // Bounded by the object count: the loader refuses looping chains, the bound keeps a
    // walk finite whatever the table holds.
    int32_t steps = 0;
    for (int32_t p = object->parentIndex; p >= 0 && steps <= g_ObjectCount; ++steps) {
        const CObjectDef* a = Object_FindByIndex(p);
        if (!a) return false;
        if (a->index == index) return true;
        p = a->parentIndex;
    }
    return false;
}

bool Object_IsDescendantOf(int32_t object, int32_t ancestor) {
    if (object == ancestor) return true;
    return Object_IsAncestor(Object_FindByIndex(object), ancestor);
}

bool Object_HasEvent(const CObjectDef* object, int32_t type, int32_t subtype) {
    return object && object->GetEvent(type, subtype) != nullptr;
}

namespace {

bool ResolveInheritance() {
    Object_ForEachInTable([](CObjectDef* o) {
        if (o->parentIndex < 0 || o->parentIndex >= 100000) return;
        if (CObjectDef* p = Object_FindByIndex(o->parentIndex)) {
            o->parent = p;
            p->children.Insert(o->index, o);
        }
    });
    // A looping chain would make every walk up the parents endless.
    bool looped = false;
    Object_ForEachInTable([&](CObjectDef* o) {
        if (looped) return;
        int32_t steps = 0;
        for (CObjectDef* a = Object_FindByIndex(o->parentIndex); a; a = Object_FindByIndex(a->parentIndex)) {
            if (++steps > g_ObjectCount) {
                g_OutputConsole.Output("OBJT: object %d (%s): parent chain loops\n", o->index, o->name ? o->name : "<no name>");
                looped = true;
                return;
            }
        }
    });
    if (looped) return false;
    int64_t start = GetTimeMicroseconds();
    Object_ForEachInTable([](CObjectDef* o) { o->InheritEvents(); });
    Object_ForEachInTable([](CObjectDef* o) { o->ExpandCollisionEvents(); });
    g_OutputConsole.Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(GetTimeMicroseconds() - start));
    return true;
}

} // namespace

bool Object_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    if (!g_Table) Object_InitTable();
    if (length < 4) return Damaged(-1, nullptr, "object count");
    uint32_t count = 0;
    std::memcpy(&count, payload, 4);
    if (static_cast<uint64_t>(count) * 4 > length - 4) return Damaged(-1, nullptr, "object offsets");
    g_ObjectCount = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 0;
        std::memcpy(&record, payload + 4 + 4 * i, 4);
        if (record == 0) continue;
        auto* object = new CObjectDef(static_cast<int32_t>(i));
        bool ok = object->LoadFromChunk(record);
        Table_Add(object);
        if (!ok) return false;
    }
    if (!ResolveInheritance()) return false;
    char name[48];
    std::snprintf(name, sizeof name, "%s%u", kInternalPrefix, count);
    auto* internal = new CObjectDef(static_cast<int32_t>(count));
    internal->SetName(name);
    Table_Add(internal);
    g_InternalObjectIndex = static_cast<int32_t>(count);
    g_ObjectCount = static_cast<int32_t>(count) + 1;
    return true;
}

bool Object_Prepare() { return true; }

void Object_FreeAll() {
    if (!g_Table) return;
    ForgetObjectsInInstances();
    ObjectLists_ForgetObjects();
    if (CObjectDef* internal = Object_FindByIndex(g_InternalObjectIndex);
        internal && internal->name && std::strncmp(internal->name, kInternalPrefix, 20) == 0) {
        Table_Remove(g_InternalObjectIndex);
        delete internal;
    }
    g_InternalObjectIndex = 0;
    g_ObjectCount = 0;
    for (int32_t b = 0; b < kBuckets; ++b) {
        while (TableNode* n = g_Table[b].head) {
            g_Table[b].head = n->next;
            delete n->object;
            delete n;
        }
    }
    delete[] g_Table;
    g_Table = nullptr;
    g_AnyObjectManaged = false;
}

// ---- Events ----

CEvent::~CEvent() { delete code; }

bool CEvent::LoadFromChunk(uint32_t actionOffset) {
    code = nullptr;
    if (actionOffset == 0) return true;
    uint32_t id = 0;
    if (!Image_ReadU32(actionOffset + 32, &id)) return true;
    int32_t codeId = static_cast<int32_t>(id);
    if (codeId == -1) return true;
    // A row past the compiled-function table would bind to nothing.
    if (g_CompiledCode && !Code_GetCompiledFunction(codeId)) return true;
    code = new CCode(codeId, 0);
    return true;
}

void CEvent::Execute(CInstance* self, CInstance* other) {
    bool relative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    struct Restore {
        bool relative;
        RValue* result;
        ~Restore() {
            RValue_Release(result);
            g_ArgumentRelative = relative;
        }
    } restore{relative, &result};
    Code_Execute(self, other, code, &result, 1);
}

namespace {

// Steps 6 to 9 of a dispatch: the nesting limit, the event record around the handler. Both
// are restored also when a script exception leaves the handler, so that a script catching it
// goes on with the record of its own event.
void RunHandler(CEvent* handler, CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    if (++g_EventDepth > 32) {
        --g_EventDepth;
        RaiseRuntimeError("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    struct Restore {
        int32_t type, number, object;
        ~Restore() {
            g_EventType = type;
            g_EventNumber = number;
            g_EventObject = object;
            --g_EventDepth;
        }
    } restore{g_EventType, g_EventNumber, g_EventObject};
    g_EventType = type;
    g_EventObject = handler->owner;
    g_EventNumber = subtype;
    if (handler->code) handler->Execute(self, other);
}

} // namespace

bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype, bool force) {
    if (!self || self->m_objectKind != OBJECT_KIND_INSTANCE) {
        RaiseRuntimeError("Attempt to dispatch event on non-instance object");
        return false;
    }
    if (!g_CurrentRoom) return false;
    if (type == 12) {
        if (ErrorOccurred || !(self->instanceFlags & INSTANCE_CREATED)) return false;
    } else if (!(self->instanceFlags & INSTANCE_COLLISION_SPACE_1) && !force && g_NewRoomRequest != -1) {
        bool outlives = (self->instanceFlags & INSTANCE_PERSISTENT) || g_CurrentRoom->persistent;
        bool allowed = type >= 0 && type <= 14 && ((0x4087u >> type) & 1u);
        if (!outlives || !allowed) return false;
    }
    CObjectDef* object = Object_FindByIndex(objectIndex);
    if (!object) return true;
    CEvent* handler = object->GetEvent(type, subtype);
    if (!handler) return true;
    RunHandler(handler, self, other, type, subtype);
    return true;
}

bool PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    if (!self) return false;
    try {
        return PerformEvent(self, other, self->object_index, type, subtype, false);
    } catch (const VXKWLException& e) {
        // The last-chance handler (the runner's route to it, which tests can hook).
        Runner_UncaughtException(e);
    }
    return false;
}

void PerformEventAllInstances(int32_t type, int32_t subtype) {
    if (g_NewRoomRequest != -1 || !g_CurrentRoom) return;
    for (CInstance* i : g_CurrentRoom->active) {
        if (!(i->instanceFlags & INSTANCE_NOT_LIVE)) PerformEvent(i, i, i->object_index, type, subtype, false);
    }
}

void PerformObjectEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    CObjectDef* object = Object_FindByIndex(objectIndex);
    if (!object) return;
    if (CEvent* handler = object->GetEvent(type, subtype)) RunHandler(handler, self, other, type, subtype);
}

// ---- Event names ----

namespace {

const char* Named(int32_t n, const std::pair<int32_t, const char*>* table, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].first == n) return table[i].second;
    return "<unknown>";
}

const char* MouseName(int32_t n) {
    static char buffer[32];
    if (n >= 21 && n <= 28) {
        std::snprintf(buffer, sizeof buffer, "Joystick 1 Button %d", n - 20);
        return buffer;
    }
    if (n >= 36 && n <= 43) {
        std::snprintf(buffer, sizeof buffer, "Joystick 2 Button %d", n - 35);
        return buffer;
    }
    static const std::pair<int32_t, const char*> names[] = {
        {0, "Left Button"}, {1, "Right Button"}, {2, "Middle Button"}, {3, "No Button"}, {4, "Left Pressed"},
        {5, "Right Pressed"}, {6, "Middle Pressed"}, {7, "Left Released"}, {8, "Right Released"},
        {9, "Middle Released"}, {10, "Mouse Enter"}, {11, "Mouse Leave"}, {16, "Joystick 1 Left"},
        {17, "Joystick 1 Right"}, {18, "Joystick 1 Up"}, {19, "Joystick 1 Down"}, {31, "Joystick 2 Left"},
        {32, "Joystick 2 Right"}, {33, "Joystick 2 Up"}, {34, "Joystick 2 Down"}, {50, "Glob Left Button"},
        {51, "Glob Right Button"}, {52, "Glob Middle Button"}, {53, "Glob Left Pressed"},
        {54, "Glob Right Pressed"}, {55, "Glob Middle Pressed"}, {56, "Glob Left Released"},
        {57, "Glob Right Released"}, {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"}, {61, "Mouse Wheel Down"}};
    return Named(n, names, sizeof names / sizeof names[0]);
}

const char* OtherName(int32_t n) {
    static char buffer[32];
    if (n >= 10 && n <= 25) {
        std::snprintf(buffer, sizeof buffer, "User Defined %d", n - 10);
        return buffer;
    }
    if (n >= 40 && n <= 47) {
        std::snprintf(buffer, sizeof buffer, "Outside View %d", n - 40);
        return buffer;
    }
    if (n >= 50 && n <= 57) {
        std::snprintf(buffer, sizeof buffer, "Boundary View %d", n - 50);
        return buffer;
    }
    static const std::pair<int32_t, const char*> names[] = {
        {0, "Outside Room"}, {1, "Intersect Boundary"}, {2, "Game Start"}, {3, "Game End"}, {4, "Room Start"},
        {5, "Room End"}, {6, "No More Lives"}, {7, "Animation End"}, {8, "End Of Path"}, {9, "No More Health"},
        {30, "Close Button"}, {58, "Animation Update"}};
    return Named(n, names, sizeof names / sizeof names[0]);
}

const char* AsyncName(int32_t n) {
    static const std::pair<int32_t, const char*> names[] = {
        {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"}, {63, "Dialog"}, {66, "IAP"}, {67, "Cloud"},
        {68, "Networking"}, {69, "Steam"}, {70, "Social"}, {71, "Push"}, {72, "Save-Load"},
        {73, "Audio Recording"}, {74, "Audio Playback"}, {75, "System Event"}, {80, "Audio Playback Ended"}};
    return Named(n, names, sizeof names / sizeof names[0]);
}

} // namespace

const char* Event_GetKeyName(int32_t key) {
    static char buffer[64];
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        std::snprintf(buffer, sizeof buffer, "%c-key", static_cast<char>(key));
        return buffer;
    }
    if (key >= 96 && key <= 105) {
        std::snprintf(buffer, sizeof buffer, "Keypad-%d", key - 96);
        return buffer;
    }
    if (key >= 112 && key <= 123) {
        std::snprintf(buffer, sizeof buffer, "F%d", key - 111);
        return buffer;
    }
    static const std::pair<int32_t, const char*> names[] = {
        {0, "<no key>"}, {1, "<any key>"}, {8, "<Backspace>"}, {9, "<Tab>"}, {13, "<Enter>"}, {16, "<Shift>"},
        {17, "<Ctrl>"}, {18, "<Alt>"}, {27, "<Escape>"}, {32, "<Space>"}, {33, "<Page Up>"}, {34, "<Page Down>"},
        {35, "<End>"}, {36, "<Home>"}, {37, "<Left>"}, {38, "<Up>"}, {39, "<Right>"}, {40, "<Down>"},
        {45, "<Insert>"}, {46, "<Delete>"}, {106, "Keypad *"}, {107, "Keypad +"}, {109, "Keypad -"},
        {110, "Keypad ."}, {111, "Keypad /"}};
    return Named(key, names, sizeof names / sizeof names[0]);
}

const char* Event_GetName(int32_t type, int32_t subtype) {
    static char buffer[512];
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(buffer, sizeof buffer, "Alarm Event for alarm %d", subtype); break;
    case 3: std::snprintf(buffer, sizeof buffer, " Step Event%d", subtype); break;
    case 4: {
        const char* other = Object_GetName(subtype);
        std::snprintf(buffer, sizeof buffer, " Step Event%s", other ? other : "");
        break;
    }
    case 5: std::snprintf(buffer, sizeof buffer, "%s%s%s", "Keyboard Event for ", Event_GetKeyName(subtype), " Key"); break;
    case 6: std::snprintf(buffer, sizeof buffer, "%s%s", "Mouse Event for ", MouseName(subtype)); break;
    case 7:
        if (subtype > 59) std::snprintf(buffer, sizeof buffer, "Async Event: %s", AsyncName(subtype));
        else std::snprintf(buffer, sizeof buffer, "%s%s", "Other Event: ", OtherName(subtype));
        break;
    case 8: return "Draw Event";
    case 9: std::snprintf(buffer, sizeof buffer, "%s%s%s", "Key Press Event for ", Event_GetKeyName(subtype), " Key"); break;
    case 10: std::snprintf(buffer, sizeof buffer, "%s%s%s", "Key Release Event for ", Event_GetKeyName(subtype), " Key"); break;
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
    return buffer;
}
