#pragma once
// A path asset: control points with a speed factor each, the polyline derived from them
// (straight through the points, or a smoothed curve) and the length along it. Every change of
// the points, the kind, the closed flag or the precision rebuilds the derived list before it
// returns, so queries and drawing only read it. All arithmetic is single precision, which is
// what makes positions repeat exactly from one run to the next.
#include <cstdint>

struct PathPoint {
    float x, y, speed;
};

struct PathDerivedPoint {
    float x, y, speed;
    float l; // length of the polyline from the first derived point to this one
};

class CPathAsset {
public:
    // A derived list longer than this is refused when a path is read from the game data file:
    // a large stored precision would otherwise subdivide without bound.
    static constexpr int32_t kMaxLoadedDerivedPoints = 1 << 20;
    // Subdivision depth at most: a finite curve gets under 4 pixels a piece within some 130
    // halvings of the float range, while a damaged one (an infinite point) would halve for ever,
    // one stack frame a level, up to its stored precision.
    static constexpr int32_t kMaxCurveDepth = 160;
    // Drawing stops at this many vertices.
    static constexpr int64_t kMaxDrawVertices = int64_t(1) << 24;

    CPathAsset() = default;
    ~CPathAsset();
    CPathAsset(const CPathAsset&) = delete;
    CPathAsset& operator=(const CPathAsset&) = delete;

    int32_t pointCapacity = 0;
    PathPoint* points = nullptr;
    int32_t derivedCapacity = 0;
    PathDerivedPoint* derived = nullptr;
    int32_t pointCount = 0;
    int32_t kind = 0; // 1 smooth, anything else straight
    bool closed = true;
    int32_t precision = 4;
    int32_t derivedCount = 0;
    float length = 0;

    // A path record of the PATH chunk at a file offset; false when it does not lie wholly
    // inside the file or its derived list would pass kMaxLoadedDerivedPoints.
    bool LoadFromChunk(uint32_t record);

    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    void Clear();
    void Append(const CPathAsset* other);
    void Assign(const CPathAsset* source);
    // Replaces the points with `count` given ones (kind, closed flag and precision stay); one
    // rebuild for a whole list, where adding the points one by one would rebuild per point.
    void SetPoints(const PathPoint* source, int32_t count);
    void SetKind(int32_t k);
    void SetClosed(bool c);
    void SetPrecision(int32_t p);
    void Shift(float dx, float dy);
    void Flip();
    void Mirror();
    void Rotate(float angle);
    void Rescale(float xs, float ys);
    void Reverse();

    const PathPoint& GetPoint(int32_t index) const;
    int32_t GetPointCount() const { return pointCount; }
    int32_t GetKind() const { return kind; }
    bool IsClosed() const { return closed; }
    int32_t GetPrecision() const { return precision; }
    float GetLength() const { return length; }

    // x, y and speed factor at relative place t along the derived list.
    void GetPosition(float t, float* x, float* y, float* speed) const;
    float GetX(float t) const;
    float GetY(float t) const;
    float GetSpeed(float t) const;

    // A line strip through the path: at its own coordinates offset by (x, y) when absolute,
    // else with its start at (x, y).
    void Draw(float x, float y, bool absolute) const;

    // Rebuilds the derived list and the length. Adding stops once the list would pass `limit`
    // points; the result is false then.
    bool Recompute(int64_t limit = INT64_MAX);

private:
    void ReservePoints(int32_t count);
    void AddDerived(float x, float y, float speed);
    void AddCurve(const float* a, const float* b, const float* c, int32_t depth);
    void Centre(float* cx, float* cy) const;

    int64_t m_limit = INT64_MAX;
    bool m_overflow = false;
};
