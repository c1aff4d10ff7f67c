// Reference static-shadow computation: a direct, unoptimised transcription of
// the algorithm, every occluder against every face, every cell against every
// triangle. The engine's CubeZoneStaticShadows must give the same floats bit
// for bit; tests and benchmarks compare the two.
#ifndef KELVANE_TESTS_SHADOWORACLE_H
#define KELVANE_TESTS_SHADOWORACLE_H

#include "BasicVector.h"
#include "CubeZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace shadoworacle {

typedef BasicVector<2u, float> P2;
typedef BasicVector<3u, float> P3;

// Even-odd ray cast toward +x. An edge counts when point.y lies in its half-open span (min, max],
// so a shared vertex counts once and a horizontal edge never counts. A point on an edge to its
// right is inside: (0.5, 0.5) on the triangle (0,0), (1,0), (0,1) crosses only the hypotenuse, at
// x = 0.5 >= 0.5.
inline bool isPointInsidePolygon(P2 const* polygon, int count, P2 point)
{
    if (count < 1)
        return false;
    int counter = 0;
    P2 p1 = polygon[0];
    // i reaches count, so the last edge wraps back to polygon[0].
    for (int i = 1; i <= count; ++i) {
        P2 p2 = polygon[i % count];
        if (point.y() > std::min(p1.y(), p2.y()) && point.y() <= std::max(p1.y(), p2.y()) &&
            point.x() <= std::max(p1.x(), p2.x()) && p1.y() != p2.y()) {
            // The span test has already put a vertical edge at or to the right of point.
            if (p1.x() == p2.x()) {
                counter++;
            } else {
                float xCross = (point.y() - p1.y()) * (p2.x() - p1.x()) / (p2.y() - p1.y()) + p1.x();
                if (xCross >= point.x())
                    counter++;
            }
        }
        p1 = p2;
    }
    return counter % 2 == 1;
}

// A trailing one or two points are ignored.
inline bool insideSome(std::vector<P2> const& triangles, P2 point)
{
    for (std::size_t i = 0; i + 3 <= triangles.size(); i += 3)
        if (isPointInsidePolygon(&triangles[i], 3, point))
            return true;
    return false;
}

// Bisects from a shadowed point toward an unshadowed one until both gaps are under 0.1, or after
// 200 steps, and returns the last midpoint. From (0,0) to (10,0) the gap halves down to 0.078 on
// the 8th call, which leaves the result within 0.04 of the border.
inline P2 fastFindShadowBorder(std::vector<P2> const& triangles, P2 inside, P2 outside, int depth = 0)
{
    P2 m = (inside + outside) * 0.5f;
    if ((std::fabs(outside.x() - inside.x()) < 0.1f && std::fabs(outside.y() - inside.y()) < 0.1f) || depth == 200)
        return m;
    if (insideSome(triangles, m))
        return fastFindShadowBorder(triangles, m, outside, depth + 1);
    return fastFindShadowBorder(triangles, inside, m, depth + 1);
}

// Faces 0-1 are x planes holding (y, z), faces 2-3 are y planes holding (x, z), and faces 4-5 are
// z planes holding (x, y), as in the axes table.
inline P3 lift(int face, float fixed, P2 p)
{
    if (face <= 1)
        return P3(fixed, p.x(), p.y());
    if (face <= 3)
        return P3(p.x(), fixed, p.y());
    return P3(p.x(), p.y(), fixed);
}

// Covers the shadowed part of one cell by testing its corners, taken 0.001 inside the cell,
// against the shadow triangles. An empty or inverted cell aborts.
inline void discretise(std::vector<P3>& out, float fixed, std::vector<P2> const& triangles, int face,
                       float minHoriz, float maxHoriz, float minVert, float maxVert)
{
    if (!(minHoriz < maxHoriz && minVert < maxVert))
        std::abort();
    float w = maxHoriz - minHoriz;
    float h = maxVert - minVert;
    bool large = w >= 10.0f && h >= 10.0f;
    bool unit = w >= 1.0f && h >= 1.0f;
    P2 A(minHoriz + 0.001f, minVert + 0.001f);
    P2 B(maxHoriz - 0.001f, minVert + 0.001f);
    P2 C(minHoriz + 0.001f, maxVert - 0.001f);
    P2 D(maxHoriz - 0.001f, maxVert - 0.001f);
    bool a = false, b = false, c = false, d = false;
    for (std::size_t i = 0; i + 3 <= triangles.size(); i += 3) {
        if (!a && isPointInsidePolygon(&triangles[i], 3, A)) a = true;
        if (!b && isPointInsidePolygon(&triangles[i], 3, B)) b = true;
        if (!c && isPointInsidePolygon(&triangles[i], 3, C)) c = true;
        if (!d && isPointInsidePolygon(&triangles[i], 3, D)) d = true;
        if (a && b && c && d)
            break;
    }
    int n = int(a) + int(b) + int(c) + int(d);
    if (n == 0)
        return;
    // A partly covered cell splits into quarters when it is at least 10 x 10, or when it has 3
    // corners covered and is at least 1 x 1. The 3-corner halving of a 10-unit cell stops at
    // 0.625.
    if ((n >= 1 && n <= 3 && large) || (n == 3 && unit)) {
        float mh = (minHoriz + maxHoriz) * 0.5f;
        float mv = (minVert + maxVert) * 0.5f;
        discretise(out, fixed, triangles, face, minHoriz, mh, minVert, mv);
        discretise(out, fixed, triangles, face, mh, maxHoriz, minVert, mv);
        discretise(out, fixed, triangles, face, minHoriz, mh, mv, maxVert);
        discretise(out, fixed, triangles, face, mh, maxHoriz, mv, maxVert);
        return;
    }
    // One corner covered: its two neighbours slide along the cell edges to the border, and that
    // triangle is emitted in both windings.
    if (n == 1) {
        P2 t0, t1, t2;
        if (a) {
            B = fastFindShadowBorder(triangles, A, B);
            C = fastFindShadowBorder(triangles, A, C);
            t0 = A, t1 = C, t2 = B;
        } else if (b) {
            A = fastFindShadowBorder(triangles, B, A);
            D = fastFindShadowBorder(triangles, B, D);
            t0 = A, t1 = D, t2 = B;
        } else if (c) {
            D = fastFindShadowBorder(triangles, C, D);
            A = fastFindShadowBorder(triangles, C, A);
            t0 = A, t1 = C, t2 = D;
        } else {
            B = fastFindShadowBorder(triangles, D, B);
            C = fastFindShadowBorder(triangles, D, C);
            t0 = B, t1 = C, t2 = D;
        }
        out.push_back(lift(face, fixed, t0));
        out.push_back(lift(face, fixed, t1));
        out.push_back(lift(face, fixed, t2));
        out.push_back(lift(face, fixed, t2));
        out.push_back(lift(face, fixed, t1));
        out.push_back(lift(face, fixed, t0));
        return;
    }
    // Two adjacent corners covered: the other two slide toward them as far as the border, leaving
    // the covered strip. Any other case emits the cell's corners as they are.
    if (n == 2) {
        if (a && b) {
            C = fastFindShadowBorder(triangles, A, C);
            D = fastFindShadowBorder(triangles, B, D);
        } else if (a && c) {
            B = fastFindShadowBorder(triangles, A, B);
            D = fastFindShadowBorder(triangles, C, D);
        } else if (c && d) {
            A = fastFindShadowBorder(triangles, C, A);
            B = fastFindShadowBorder(triangles, D, B);
        } else if (b && d) {
            A = fastFindShadowBorder(triangles, B, A);
            C = fastFindShadowBorder(triangles, D, C);
        }
    }
    // Faces 1, 2 and 5 take the reverse winding of faces 0, 3 and 4.
    if (face == 0 || face == 3 || face == 4) {
        out.push_back(lift(face, fixed, A));
        out.push_back(lift(face, fixed, D));
        out.push_back(lift(face, fixed, B));
        out.push_back(lift(face, fixed, A));
        out.push_back(lift(face, fixed, C));
        out.push_back(lift(face, fixed, D));
    } else {
        out.push_back(lift(face, fixed, B));
        out.push_back(lift(face, fixed, D));
        out.push_back(lift(face, fixed, A));
        out.push_back(lift(face, fixed, D));
        out.push_back(lift(face, fixed, C));
        out.push_back(lift(face, fixed, A));
    }
}

// Fills lists with zone-relative shadow triangles for each face (-x, +x, -y, +y, -z, +z), and
// flags with the faces the sun cannot reach from outside. It works in three passes: project the
// other occluders' boxes from the sun onto each face, cover each unflagged face in 10-unit cells,
// then drop triangles whose nudged vertices all hit one occluder.
inline void calculateStaticShadows(std::vector<CubeZone*> const& occluders, CubeZone* zone,
                                   std::vector<P3>* lists, bool* flags, P3 sun)
{
    P3 h = zone->size * 0.5f;
    P3 centre = zone->position;
    P3 mn = centre - h;
    P3 mx = centre + h;
    for (int i = 0; i < 6; ++i)
        lists[i].clear();
    // E.g. face 0 (at mn.x) is flagged when sun.x >= mn.x; flagged faces keep empty lists.
    flags[0] = sun.x() >= mn.x();
    flags[1] = sun.x() <= mx.x();
    flags[2] = sun.y() >= mn.y();
    flags[3] = sun.y() <= mx.y();
    flags[4] = sun.z() >= mn.z();
    flags[5] = sun.z() <= mx.z();

    // tris holds 12 triangles over the eight corners, two for each box face.
    static int const signs[8][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1},
                                    {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, -1}};
    static int const tris[36] = {1, 7, 4, 1, 6, 7, 0, 2, 5, 0, 5, 3, 2, 4, 7, 2, 7, 5,
                                 0, 6, 1, 0, 3, 6, 3, 5, 7, 3, 7, 6, 0, 1, 4, 0, 4, 2};
    float plane[6] = {mn.x(), mx.x(), mn.y(), mx.y(), mn.z(), mx.z()};

    std::vector<P3> accumulated[6];
    for (CubeZone* occ : occluders) {
        if (occ == zone)
            continue;
        P3 c = occ->position;
        P3 e = occ->size * 0.5f;
        float occMin[3] = {c.x() - e.x(), c.y() - e.y(), c.z() - e.z()};
        float occMax[3] = {c.x() + e.x(), c.y() + e.y(), c.z() + e.z()};
        bool unusable[6] = {false, false, false, false, false, false};
        std::vector<P3> projected[6];
        for (int k = 0; k < 8; ++k) {
            P3 corner;
            for (int ax = 0; ax < 3; ++ax)
                corner[ax] = signs[k][ax] > 0 ? c[ax] + e[ax] : c[ax] - e[ax];
            P3 variant[3] = {corner, corner, corner};
            // Only x and z get a clamped variant; the y faces use the raw corner. A corner that
            // falls short of a plane its box reaches, with the sun beyond that plane, is moved
            // onto the plane and so projects to itself (t = 1).
            for (int ax = 0; ax < 3; ax += 2) {
                float& v = variant[ax][ax];
                if (v < mx[ax] && sun[ax] > mx[ax] && occMax[ax] >= mx[ax])
                    v = mx[ax];
                if (sun[ax] < mn[ax] && v > mn[ax] && occMin[ax] <= mn[ax])
                    v = mn[ax];
            }
            for (int i = 0; i < 6; ++i) {
                int ax = i / 2;
                P3 v = variant[ax];
                // Every corner must lie between the sun and the plane (sun <= v <= mn for a min
                // face, mx <= v <= sun for a max face). A single failing corner drops this box for
                // that face.
                if (i % 2 == 0 ? (v[ax] < sun[ax] || v[ax] > mn[ax]) : (v[ax] < mx[ax] || v[ax] > sun[ax]))
                    unusable[i] = true;
                // The zero placeholder keeps the eight slots that tris indexes, and skips the
                // division by zero.
                if (v[ax] == sun[ax]) {
                    unusable[i] = true;
                    projected[i].push_back(P3());
                    continue;
                }
                // E.g. sun.x = -2840, plane 0 and corner x = -10 give t = 2840 / 2830 ≈ 1.0035, so
                // y and z land 0.35% farther from the sun than the corner's.
                float t = (plane[i] - sun[ax]) / (v[ax] - sun[ax]);
                P3 q;
                for (int o = 0; o < 3; ++o)
                    q[o] = o == ax ? plane[i] : sun[o] + t * (v[o] - sun[o]);
                projected[i].push_back(q - centre);
            }
        }
        for (int i = 0; i < 6; ++i) {
            if (projected[i].size() != 8)
                std::abort();
            if (!unusable[i])
                for (int n = 0; n < 36; ++n)
                    accumulated[i].push_back(projected[i][tris[n]]);
        }
    }

    static int const axes[6][2] = {{1, 2}, {1, 2}, {0, 2}, {0, 2}, {0, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        if (flags[i])
            continue;
        float H = h[axes[i][0]];
        float V = h[axes[i][1]];
        float f = i % 2 == 0 ? -h[i / 2] : h[i / 2];
        std::vector<P2> flat;
        for (P3 const& p : accumulated[i])
            flat.push_back(P2(p[axes[i][0]], p[axes[i][1]]));
        if (!(H <= 10240.0f && V <= 10240.0f))
            continue;
        // Cells are 10 wide, starting from -H; the last one is clipped to H when its centre is
        // within 5 of it. H = 18 gives [-18,-8], [-8,2], [2,12] and [12,18].
        for (float x = -H + 5.0f; x < H; x += 10.0f)
            for (float y = -V + 5.0f; y < V; y += 10.0f)
                discretise(lists[i], f, flat, i, x - 5.0f, x > H - 5.0f ? H : x + 5.0f, y - 5.0f,
                           y > V - 5.0f ? V : y + 5.0f);
    }

    // Each triangle is tested 0.1 outward from its face. Unlike the projection pass, zone itself
    // is among the occluders checked here.
    P3 offsets[6] = {P3(-0.1f, 0.0f, 0.0f), P3(0.1f, 0.0f, 0.0f), P3(0.0f, -0.1f, 0.0f),
                     P3(0.0f, 0.1f, 0.0f),  P3(0.0f, 0.0f, -0.1f), P3(0.0f, 0.0f, 0.1f)};
    for (int j = 0; j < 6; ++j) {
        std::vector<P3> kept;
        for (std::size_t t = 0; t + 3 <= lists[j].size(); t += 3) {
            bool hidden = false;
            for (CubeZone* occ : occluders) {
                if (occ->isThere3DIntersectionPoint(centre + lists[j][t] + offsets[j]) &&
                    occ->isThere3DIntersectionPoint(centre + lists[j][t + 1] + offsets[j]) &&
                    occ->isThere3DIntersectionPoint(centre + lists[j][t + 2] + offsets[j])) {
                    hidden = true;
                    break;
                }
            }
            if (!hidden)
                kept.insert(kept.end(), lists[j].begin() + long(t), lists[j].begin() + long(t) + 3);
        }
        lists[j] = kept;
    }
}

}

#endif
