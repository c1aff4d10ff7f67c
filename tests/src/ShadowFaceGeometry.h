// Reading emitted shadow triangles back in a face's own two axes, for the
// shadow tests.
#ifndef KELVANE_TESTS_SHADOWFACEGEOMETRY_H
#define KELVANE_TESTS_SHADOWFACEGEOMETRY_H

#include "BasicVector.h"

#include <cstddef>
#include <vector>

namespace shadowgeometry {

typedef BasicVector<2u, float> P2;
typedef BasicVector<3u, float> P3;

// The two axes of a face, in the order the rasteriser uses them.
inline P2 onFace(int face, P3 const& p)
{
    if (face <= 1)
        return P2(p.y(), p.z());
    if (face <= 3)
        return P2(p.x(), p.z());
    return P2(p.x(), p.y());
}

// Whether a point of the face lies in one of the emitted triangles (either
// winding), tested with barycentric signs in double precision.
inline bool covered(std::vector<P3> const& out, int face, P2 point)
{
    for (std::size_t t = 0; t + 3 <= out.size(); t += 3) {
        P2 a = onFace(face, out[t]), b = onFace(face, out[t + 1]), c = onFace(face, out[t + 2]);
        auto side = [&](P2 const& p, P2 const& q) {
            return (double(q.x()) - p.x()) * (double(point.y()) - p.y()) -
                   (double(q.y()) - p.y()) * (double(point.x()) - p.x());
        };
        double const s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0))
            return true;
    }
    return false;
}

}

#endif
