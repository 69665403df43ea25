#include "Terrain.h"

#include <algorithm>
#include <cstdlib>

namespace worldgen {

namespace {

constexpr int kHeadCells = kHeadroom / kCell; // 3
constexpr int kStepCells = kMaxRise / kCell;  // 3
constexpr int kStepWidth = 4;                 // cells of one stair
constexpr int kDoorCells = 4;                 // 64 pixels of opening over a side door's floor

struct Grid {
    Terrain& t;
    void Set(int c, int r, bool v) {
        if (c >= 0 && c < t.cols && r >= 0 && r < t.rows) t.solid[static_cast<size_t>(r * t.cols + c)] = v;
    }
};

int FloorRow(const Door& d, int rows) { return std::clamp(d.y / kCell, 1, rows - 1); }

// The columns of a floor or ceiling door's shaft: 32 pixels centred on the door.
std::pair<int, int> ShaftColumns(const Door& d) { return {d.x / kCell - 1, d.x / kCell}; }

} // namespace

bool IsFloorOrCeiling(const Door& door, int width) {
    return door.x > 0 && door.x < width && door.x != 8 && door.x != width - 8;
}

Terrain BuildTerrain(int width, int height, const std::vector<Door>& doors) {
    Terrain t;
    t.cols = std::max(1, width / kCell);
    t.rows = std::max(1, height / kCell);
    t.solid.assign(static_cast<size_t>(t.cols * t.rows), 0);
    Grid g{t};
    const int C = t.cols, R = t.rows;
    for (int c = 0; c < C; ++c) g.Set(c, 0, true), g.Set(c, R - 1, true);
    for (int r = 0; r < R; ++r) g.Set(0, r, true), g.Set(C - 1, r, true);

    // The staircase stands in the middle, clear of every shaft when it can be.
    std::vector<int> shafts;
    for (const Door& d : doors)
        if (IsFloorOrCeiling(d, width)) shafts.push_back(ShaftColumns(d).first), shafts.push_back(ShaftColumns(d).second);
    auto clear = [&](int m) {
        for (int s : shafts)
            if (s >= m - kStepWidth - 1 && s <= m + kStepWidth) return false;
        return true;
    };
    int m = C / 2;
    for (int off = 0; off <= C; ++off) {
        if (m - off - kStepWidth - 1 >= 1 && clear(m - off)) {
            m -= off;
            break;
        }
        if (m + off + kStepWidth <= C - 2 && clear(m + off)) {
            m += off;
            break;
        }
    }
    const int leftEnd = m - kStepWidth - 2, rightStart = m + kStepWidth + 1; // bridges stop here
    // Steps every 48 pixels, alternately left and right of the middle, from the highest row
    // that keeps its headroom under the ceiling down to the floor. The highest step's row and
    // side are chosen so that each side door's floor has a step of its side within 48 pixels.
    auto stepSide = [&](int r, int top, bool topLeft) { return (((r - top) / kStepCells) % 2 == 0) == topLeft; };
    int bestTop = kHeadCells + 1, bestScore = -1;
    bool bestLeft = true;
    for (int top = kHeadCells + 1; top < kHeadCells + 1 + kStepCells; ++top)
        for (bool topLeft : {true, false}) {
            int score = 0;
            for (const Door& d : doors) {
                if (IsFloorOrCeiling(d, width)) {
                    // A ceiling door within a jump of the highest step, which stands on its side.
                    score += d.y < height / 2 && top * kCell - kJumpReach <= d.y && topLeft == (d.x / kCell < m);
                    continue;
                }
                int f = FloorRow(d, R);
                bool left = d.x < width / 2;
                bool near = f == R - 1;
                for (int r = top; r < R - 1 && !near; r += kStepCells)
                    near = stepSide(r, top, topLeft) == left && std::abs(r - f) <= kStepCells;
                score += near;
            }
            if (score > bestScore) bestScore = score, bestTop = top, bestLeft = topLeft;
        }
    int top = R - 1;
    for (int r = bestTop; r < R - 1; r += kStepCells) {
        int c0 = stepSide(r, bestTop, bestLeft) ? m - kStepWidth - 1 : m + 1;
        for (int c = c0; c < c0 + kStepWidth; ++c) g.Set(c, r, true);
        top = std::min(top, r);
    }

    for (const Door& d : doors) {
        if (IsFloorOrCeiling(d, width)) {
            auto [c0, c1] = ShaftColumns(d);
            bool ceiling = d.y < height / 2;
            for (int c = c0; c <= c1; ++c) g.Set(c, ceiling ? 0 : R - 1, false);
            // A ceiling door is reached from a ledge at the top step's height.
            if (ceiling && top < R - 1) {
                int from = c1 < m ? c1 + 2 : m + kStepWidth + 1, to = c1 < m ? m - kStepWidth - 2 : c0 - 2;
                for (int c = from; c <= to; ++c) g.Set(c, top, true);
            }
            continue;
        }
        bool left = d.x < width / 2;
        int f = FloorRow(d, R);
        int wall = left ? 0 : C - 1;
        for (int r = std::max(0, f - kDoorCells); r < f; ++r) g.Set(wall, r, false);
        g.Set(wall, f, true);
        // The bridge from the door's floor to the staircase.
        if (f < R - 1) {
            int from = left ? 1 : rightStart, to = left ? leftEnd : C - 2;
            for (int c = from; c <= to; ++c) g.Set(c, f, true);
        }
    }
    // Shafts stay open from top to bottom, but for the room's own edges.
    for (int s : shafts)
        for (int r = 1; r < R - 1; ++r)
            if (s > 0 && s < C - 1) g.Set(s, r, false);
    return t;
}

std::vector<bool> DoorsJoined(const Terrain& t, int width, int height, const std::vector<Door>& doors) {
    // Standing places: runs of solid cells with headroom above.
    struct Segment {
        int row, c0, c1; // cells c0..c1
    };
    std::vector<Segment> segments;
    for (int r = kHeadCells; r < t.rows; ++r) {
        int c = 0;
        while (c < t.cols) {
            auto standable = [&](int cc) {
                if (!t.Solid(cc, r)) return false;
                for (int k = 1; k <= kHeadCells; ++k)
                    if (t.Solid(cc, r - k)) return false;
                return true;
            };
            if (!standable(c)) {
                ++c;
                continue;
            }
            int start = c;
            while (c < t.cols && standable(c)) ++c;
            segments.push_back({r, start, c - 1});
        }
    }
    auto gap = [](int a0, int a1, int b0, int b1) { return std::max({0, b0 - a1, a0 - b1}); };
    auto pixels = [](const Segment& s) { return std::pair{s.c0 * kCell, (s.c1 + 1) * kCell}; };
    const size_t n = segments.size();
    std::vector<std::vector<size_t>> next(n);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b) {
            if (a == b) continue;
            auto [a0, a1] = pixels(segments[a]);
            auto [b0, b1] = pixels(segments[b]);
            int rise = (segments[a].row - segments[b].row) * kCell;
            if (rise <= kMaxRise && gap(a0, a1, b0, b1) <= kMaxGap) next[a].push_back(b);
        }
    // The places each door is entered from and left to.
    auto touches = [&](const Door& d, const Segment& s) {
        auto [s0, s1] = pixels(s);
        int top = s.row * kCell;
        if (IsFloorOrCeiling(d, width)) {
            int x0 = d.x - kCell, x1 = d.x + kCell;
            if (gap(s0, s1, x0, x1) > kMaxGap) return false;
            return d.y < height / 2 ? top - kJumpReach <= d.y : top >= height - kCell - kMaxRise;
        }
        int x = std::clamp(d.x, 0, width - 1);
        return top == std::clamp(d.y / kCell, 1, t.rows - 1) * kCell && x >= s0 - kCell && x < s1 + kCell;
    };
    std::vector<std::vector<size_t>> at(doors.size());
    for (size_t i = 0; i < doors.size(); ++i)
        for (size_t s = 0; s < n; ++s)
            if (touches(doors[i], segments[s])) at[i].push_back(s);
    auto reach = [&](size_t from) {
        std::vector<bool> seen(n, false);
        std::vector<size_t> todo = at[from];
        for (size_t s : todo) seen[s] = true;
        while (!todo.empty()) {
            size_t s = todo.back();
            todo.pop_back();
            for (size_t b : next[s])
                if (!seen[b]) seen[b] = true, todo.push_back(b);
        }
        return seen;
    };
    // reaches[i][j]: door j is reached from door i.
    const size_t d = doors.size();
    std::vector<std::vector<bool>> reaches(d, std::vector<bool>(d, false));
    for (size_t i = 0; i < d; ++i) {
        std::vector<bool> seen = reach(i);
        for (size_t j = 0; j < d; ++j)
            reaches[i][j] = i == j ? !at[i].empty() : std::any_of(at[j].begin(), at[j].end(), [&](size_t s) { return seen[s]; });
    }
    // A door that no other door reaches is not joined and does not count against the others.
    std::vector<bool> reachable(d);
    for (size_t j = 0; j < d; ++j) {
        reachable[j] = d == 1 && reaches[j][j];
        for (size_t i = 0; i < d; ++i) reachable[j] = reachable[j] || (i != j && reaches[i][j]);
    }
    std::vector<bool> joined(d);
    for (size_t i = 0; i < d; ++i) {
        joined[i] = reachable[i];
        for (size_t j = 0; j < d; ++j)
            if (reachable[j] && (!reaches[i][j] || !reaches[j][i])) joined[i] = false;
    }
    return joined;
}

} // namespace worldgen
