#pragma once
// The iteration of a `with` statement in compiled code: the targets (an object with its
// descendants, an instance id, a struct, or self, other and all) become self in turn, with
// other = the self that ran the statement.
//
//   WithIterator it;
//   if (WithIterator_Begin(&it, &self, &other, &target) > 0) {
//       do { body } while (WithIterator_Next(&it, &self));
//   }
//   WithIterator_End(&it, &self, &other);
#include <cstdint>

struct RValue;
class CInstance;
class VXObjectBase;

struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    VXObjectBase** list; // slot 0 is the null stop mark; null when there is only one target
    VXObjectBase** cursor; // one past the last target still to run
};

// Fills the state, sets self (and other) to the first target and returns the number of
// targets; 0 or less means the body does not run.
int32_t WithIterator_Begin(WithIterator* state, CInstance** self, CInstance** other, const RValue* target);
// The next target into self; false at the stop mark or without a list.
bool WithIterator_Next(WithIterator* state, CInstance** self);
// Frees the list and restores self and other.
void WithIterator_End(WithIterator* state, CInstance** self, CInstance** other);
// Frees the list only (unwinding after an exception).
void WithIterator_FreeList(WithIterator* state);

// A compiled `with` as a scope: restores self and other on every exit, an exception included.
class WithScope {
public:
    WithScope(CInstance** self, CInstance** other, const RValue* target);
    ~WithScope();
    WithScope(const WithScope&) = delete;
    WithScope& operator=(const WithScope&) = delete;
    int32_t Count() const { return m_count; }
    bool Next() { return WithIterator_Next(&m_state, m_self); }

private:
    WithIterator m_state;
    CInstance** m_self;
    CInstance** m_other;
    int32_t m_count;
};
