#pragma once

#include <cmath>

// Whether a photo's print size (w, h) fits a size (W, H) within the tolerance t, in inches.
// Every bound is inclusive.
namespace SizeMatch {

inline bool within(double a, double b, double t)
{
    return b >= a - t && b <= a + t;
}
inline bool upright(double w, double h, double W, double H, double t)
{
    return within(w, W, t) && within(h, H, t);
}
inline bool turned(double w, double h, double W, double H, double t)
{
    return within(w, H, t) && within(h, W, t);
}
inline bool either(double w, double h, double W, double H, double t)
{
    return upright(w, h, W, H, t) || turned(w, h, W, H, t);
}
// Two pages side by side.
inline bool doubleWidth(double w, double h, double W, double H, double t)
{
    return within(w / 2, W, t) && within(h, H, t);
}
// Two pages one above the other.
inline bool doubleHeight(double w, double h, double W, double H, double t)
{
    return within(w, W, t) && within(h / 2, H, t);
}

} // namespace SizeMatch
