#pragma once
// Keyframe stores and keyframes. A store keeps its keyframes in strictly increasing time; a
// keyframe is a piece of the timeline (time, length, stretch) with at most one key per channel
// in its channel map. The fourteen key types each have their own store and keyframe class
// (CKeyFrameStore<T>, Keyframe<T>); the algorithms are shared by their untyped bases.
#include <cstdint>
#include <type_traits>

#include "Files/Sequence/Sequence_HashMap.h"
#include "Files/Sequence/Sequence_Keys.h"

// Channel number -> key; made with one bucket, owned by its keyframe (keys are not).
using KeyframeChannelMap = SequenceHashMap<int32_t, CTrackKeyBase*>;
KeyframeChannelMap* KeyframeChannelMap_Create();

class CKeyframeBase : public CSequenceBaseClass {
public:
    CKeyframeBase();
    ~CKeyframeBase() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void RefreshFromChildren() override;

    // Records the keyframe -> key references of a map filled before the keyframe existed.
    void AddChannelKeyRefs();
    // The key of the first occupied bucket, or null.
    CTrackKeyBase* GetFirstChannelKey() const;
    // The key of a channel number, or null.
    CTrackKeyBase* FindChannelKey(int32_t channel) const;

    float frame = 0;
    float length = 0;
    bool stretch = false;
    bool disabled = false;
    KeyframeChannelMap* channels;
};

// Real and audio-effect keyframes take their stamps from the registered curves their keys name
// by index, not from the keys.
class CCurveKeyframeBase : public CKeyframeBase {
public:
    void RefreshFromChildren() override;
};

template <typename T>
using KeyframeBaseOf = std::conditional_t<std::is_same_v<T, CRealTrackKey> || std::is_same_v<T, CAudioEffectTrackKey>,
                                          CCurveKeyframeBase, CKeyframeBase>;

template <typename T>
class Keyframe : public KeyframeBaseOf<T> {
public:
    T* GetFirstKey() const { return dynamic_cast<T*>(this->GetFirstChannelKey()); }
    // Keys of another class (a script may store any key) read as none.
    T* KeyAt(int32_t bucket) const {
        return this->channels->Occupied(bucket) ? dynamic_cast<T*>(this->channels->At(bucket).value) : nullptr;
    }
};

class IKeyframeStore : public CSequenceBaseClass {
public:
    IKeyframeStore();
    virtual int32_t GetNumKeyframes() const = 0;
    virtual bool FindKeysPassed(int32_t loopMode, float stepInverse, float length, float from, float to,
                                float direction, int32_t firsts[2], int32_t lasts[2], bool clampEnds,
                                bool wrapped) = 0;
};

class CKeyFrameStoreBase : public IKeyframeStore {
public:
    CKeyFrameStoreBase();
    ~CKeyFrameStoreBase() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void RefreshFromChildren() override;
    int32_t GetNumKeyframes() const override { return count; }
    bool FindKeysPassed(int32_t loopMode, float stepInverse, float length, float from, float to, float direction,
                        int32_t firsts[2], int32_t lasts[2], bool clampEnds, bool wrapped) override;

    // False, changing nothing (the caller keeps the map), when a keyframe has this time.
    // Otherwise the new keyframe adopts the map and goes before the first later keyframe.
    bool AddKeyframe(float time, float keyLength, bool keyStretch, bool keyDisabled, KeyframeChannelMap* map);
    float GetKeyDuration(int32_t index, float end) const;
    // The keyframe whose span holds head, -1 for none; a head standing exactly on the end of
    // the sequence still sees a last keyframe that ends there.
    int32_t FindActiveKey(float head, float end) const;
    bool FindKeysInSpan(float a, float b, int32_t* first, int32_t* last, float direction, bool clampEnds,
                        float endTime) const;
    CKeyframeBase* At(int32_t i) const { return i >= 0 && i < count ? keyframes[i] : nullptr; }

    CKeyframeBase** keyframes = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

protected:
    virtual CKeyframeBase* NewKeyframe() const = 0;
};

template <typename T>
class CKeyFrameStore : public CKeyFrameStoreBase {
public:
    Keyframe<T>* KeyframeAt(int32_t i) const { return static_cast<Keyframe<T>*>(At(i)); }

protected:
    CKeyframeBase* NewKeyframe() const override { return new Keyframe<T>(); }
};
