#pragma once
// The saved rollback state: its writer (every managed instance of the room with everything its
// members reach, in one little-endian byte block, plus the list of the saved instance ids) and
// its reader, which puts such a block back into the room or into standalone instances. The
// same value encoding also carries single values ("lone values") outside any state.
// Main thread only.
#include <cstdint>
#include <unordered_map>
#include <vector>

class IBuffer;
class CInstance;
class VXObjectBase;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
struct RValue;
struct MemberMap;

// Values nest at most this deep (arrays, structs, methods, curves inside each other). The
// writer refuses deeper data and the reader refuses deeper bytes, so every state written can
// be read and no input can exhaust the stack.
constexpr int32_t ROLLBACK_STATE_MAX_DEPTH = 512;

// ReferenceKind bytes of the reference header.
enum RollbackReferenceKind : uint8_t {
    ROLLBACK_REF_NEW = 0,      // first occurrence: RefID, then the body
    ROLLBACK_REF_SEEN = 1,     // RefID of an earlier occurrence, no body
    ROLLBACK_REF_ROOT = 2,     // the instance whose block is being written, no body
    ROLLBACK_REF_ANONYMOUS = 3 // no identity, the body follows
};

// Bytes of an instance block without path record and members.
constexpr int32_t ROLLBACK_INSTANCE_FIXED_BYTES = 184;
constexpr int32_t ROLLBACK_PATH_BYTES = 52;
constexpr int32_t ROLLBACK_RANDOM_STATE_BYTES = 72;

class RollbackStateWriter {
public:
    // The position table: instance id -> position in the list (empty for lone values).
    explicit RollbackStateWriter(const std::vector<CInstance*>& instances);
    RollbackStateWriter();

    bool WriteInstance(IBuffer* buffer, CInstance* instance);
    // The set members in ascending slot-id order, without their count; adds one to *counter per
    // member written.
    void WriteMembers(IBuffer* buffer, CInstance* root, MemberMap* members, int32_t* counter);
    void WriteValue(IBuffer* buffer, CInstance* root, const RValue* value);
    // True when the body must not follow.
    bool WriteReferenceHeader(IBuffer* buffer, CInstance* root, const void* object);
    void WriteObject(IBuffer* buffer, CInstance* root, const RValue* value);
    bool WriteCurveChannel(IBuffer* buffer, CInstance* root, CAnimCurveChannel* channel);
    bool WriteCurvePoint(IBuffer* buffer, CInstance* root, CCurvePoint* point);

    // Set once a value could not be written (a script error was raised) or the buffer had no
    // room left: what was written is incomplete and must be discarded.
    bool Failed() const;

private:
    int32_t m_nextRefId = 0;
    std::unordered_map<const void*, int32_t> m_identity;
    std::unordered_map<int32_t, int32_t> m_positions;
    int32_t m_depth = 0;
    bool m_failed = false;
};

// The instance section of a state: the count, then one block per managed instance that is
// neither destroyed nor waiting for deferred destruction, in the room's list order. *idList gets
// a Runtime_Alloc block (s32 count, then the ids) that the caller owns, *idListBytes its size.
// False when a value could not be written: the buffer then holds an incomplete state, which the
// caller discards (the id list is not made).
bool RollbackState_SaveInstances(IBuffer* buffer, int32_t** idList, int32_t* idListBytes, int32_t* instanceCount);

class RollbackStateReader {
public:
    // The instance mapping: position -> id (empty: reference values carry ids).
    explicit RollbackStateReader(const std::vector<int32_t>& mapping);
    RollbackStateReader();
    ~RollbackStateReader();
    RollbackStateReader(const RollbackStateReader&) = delete;
    RollbackStateReader& operator=(const RollbackStateReader&) = delete;

    // Each read returns false after raising its error (when errors are suppressed the error only
    // sets ErrorOccurred): the reader then stops, leaving what it read so far.
    bool ReadInstance(IBuffer* buffer, CInstance* instance, bool setObject);
    bool ReadValue(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell);
    // *noBody: true when no body follows (the cell already holds the object or array).
    bool ReadReferenceHeader(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell,
                             int32_t objectKind, bool* noBody);
    // The new object of that kind placed in the cell; null (after the error) for a kind that
    // cannot be made. For kind 5 the cell holds the new array and its holder is returned.
    VXObjectBase* CreateObject(int32_t objectKind, RValue* cell, VXObjectBase* container);
    bool ReadObject(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell);
    bool ReadMember(IBuffer* buffer, CInstance* root, VXObjectBase* object);
    bool ReadCurve(IBuffer* buffer, CInstance* root, CAnimCurve* curve);
    bool ReadCurveChannel(IBuffer* buffer, CInstance* root, CAnimCurveChannel* channel);
    bool ReadCurvePoint(IBuffer* buffer, CInstance* root, CCurvePoint* point);
    // Object values that named an instance not yet there get it now; false after the
    // missing-instance error.
    bool ResolvePendingInstances();

private:
    struct RefEntry {
        void* object; // the array record for arrays, else the object
        bool isArray;
    };
    struct Pending {
        RValue* cell;
        int32_t id;
        int32_t objectIndex;
    };
    bool Fail(); // marks the reader failed; false
    bool ReadObjectBody(IBuffer* buffer, CInstance* root, VXObjectBase* object, int32_t objectKind);
    bool ReadMethodHeader(IBuffer* buffer, CInstance* root, VXObjectBase* container, RValue* cell, int32_t refId);

    std::vector<int32_t> m_mapping;
    std::unordered_map<int32_t, RefEntry> m_refs;
    std::vector<Pending> m_pending;
    int32_t m_depth = 0;
    bool m_failed = false;
};

// Applies the instance section of a state to the current room. The id list (s32 count, then
// the ids, idListBytes long) is the one saved with the state, or null. Managed instances that
// the state does not list are destroyed (Clean Up only), listed ones that are gone are made
// again. False after a read error or a malformed id list.
bool RollbackState_LoadInstances(IBuffer* buffer, const int32_t* idList, int32_t idListBytes);

// Decodes the instance section at the buffer's position into new standalone instances (no
// room) appended to *instances, which the caller deletes. Instances named by object values
// are looked up but never waited for. Stops at the first read error.
void ReadStateInstances(IBuffer* buffer, std::vector<CInstance*>* instances);
