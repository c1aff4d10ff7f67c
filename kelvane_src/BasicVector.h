// Fixed-size value vector of N components of type T (x, y, z, w in order),
// used for positions, sizes, indices and RGBA colours throughout the engine.
#ifndef KELVANE_BASICVECTOR_H
#define KELVANE_BASICVECTOR_H

#include <cstddef>
#include <ostream>

// operator[] expects an index below N; values is a plain array of exactly N components.
template <unsigned int N, typename T>
class BasicVector {
public:
    // values() value-initialises the array, so a default vector has every component zero.
    BasicVector() : values() {}

    // One value per component, e.g. BasicVector<3u, int>(1, 2, 3).
    template <typename... Args, typename = typename std::enable_if<sizeof...(Args) == N>::type>
    BasicVector(Args... parValues) : values{static_cast<T>(parValues)...}
    {
    }

    T& operator[](std::size_t i) { return values[i]; }
    T const& operator[](std::size_t i) const { return values[i]; }

    T& x() { return values[0]; }
    T const& x() const { return values[0]; }
    // These static_asserts fire only when the accessor is used on a too-small vector, because a
    // member body of a class template is instantiated only on use.
    T& y() { static_assert(N >= 2, "no y"); return values[1]; }
    T const& y() const { static_assert(N >= 2, "no y"); return values[1]; }
    T& z() { static_assert(N >= 3, "no z"); return values[2]; }
    T const& z() const { static_assert(N >= 3, "no z"); return values[2]; }
    T& w() { static_assert(N >= 4, "no w"); return values[3]; }
    T const& w() const { static_assert(N >= 4, "no w"); return values[3]; }
    // width and height are aliases of x and y, for sizes.
    T& width() { return values[0]; }
    T const& width() const { return values[0]; }
    T& height() { static_assert(N >= 2, "no height"); return values[1]; }
    T const& height() const { static_assert(N >= 2, "no height"); return values[1]; }

    // Components are contiguous in x, y, z, w order, so the pointer can pass all of them at once.
    T* data() { return values; }
    T const* data() const { return values; }

    // Comparisons hold only when they hold for every component.
    bool operator==(BasicVector const& o) const { return all(o, [](T a, T b) { return a == b; }); }
    bool operator!=(BasicVector const& o) const { return !(*this == o); }
    // Since every component must satisfy the relation, this is not a total order: (1,5) and (2,3)
    // are neither < nor >= each other, and !(a < b) does not imply a >= b.
    bool operator<(BasicVector const& o) const { return all(o, [](T a, T b) { return a < b; }); }
    bool operator<=(BasicVector const& o) const { return all(o, [](T a, T b) { return a <= b; }); }
    bool operator>(BasicVector const& o) const { return all(o, [](T a, T b) { return a > b; }); }
    bool operator>=(BasicVector const& o) const { return all(o, [](T a, T b) { return a >= b; }); }

    BasicVector operator+(BasicVector const& o) const { return zip(o, [](T a, T b) { return T(a + b); }); }
    BasicVector operator-(BasicVector const& o) const { return zip(o, [](T a, T b) { return T(a - b); }); }
    // zip is given *this only to fill its second slot, which the lambda ignores; (1,2,3) * 2 gives
    // (2,4,6).
    BasicVector operator*(T s) const { return zip(*this, [s](T a, T) { return T(a * s); }); }
    BasicVector& operator+=(BasicVector const& o) { return *this = *this + o; }
    BasicVector& operator-=(BasicVector const& o) { return *this = *this - o; }

private:
    // Stops at the first component that fails the test.
    template <typename F>
    bool all(BasicVector const& o, F f) const
    {
        for (unsigned int i = 0; i < N; ++i)
            if (!f(values[i], o.values[i]))
                return false;
        return true;
    }
    template <typename F>
    BasicVector zip(BasicVector const& o, F f) const
    {
        // r starts zeroed, then each of its components is overwritten.
        BasicVector r;
        for (unsigned int i = 0; i < N; ++i)
            r.values[i] = f(values[i], o.values[i]);
        return r;
    }

    T values[N];
};

// Writes "BasicVector<N,?(sizeof=S)> (a;b;...;)", no line end.
template <unsigned int N, typename T>
std::ostream& operator<<(std::ostream& out, BasicVector<N, T> const& v)
{
    out << "BasicVector<" << N << ",?(sizeof=" << sizeof(T) << ")> (";
    for (unsigned int i = 0; i < N; ++i) {
        // One-byte types such as Color4's unsigned char would print as characters, so they are
        // widened: Color4(255,0,0,255) prints "255;0;0;255;".
        if constexpr (sizeof(T) == 1)
            out << static_cast<int>(v[i]) << ";";
        else
            out << v[i] << ";";
    }
    return out << ")";
}

typedef BasicVector<2u, int> Int2;
typedef BasicVector<3u, int> Int3;
typedef BasicVector<2u, float> Float2;
typedef BasicVector<3u, float> Float3;
typedef BasicVector<4u, unsigned char> Color4;

#endif
