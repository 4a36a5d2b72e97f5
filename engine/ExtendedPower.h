#pragma once
// powerNearOne(x, y): x raised to the power y, computed in extended precision
// (`long double`) from additions, multiplications and divisions only, and
// rounded once to double.
//
// The C libraries of the Linux and the Windows builds give `pow` results that
// can differ in the last bit; this routine gives the same bits on every
// build whose `long double` is the x87 80-bit format with 64-bit precision
// in force (FloatModeGuard sets it). It agrees with a correctly rounded pow
// to within one unit in the last place.
//
// Domain: 0.5 < x < 2 and |y · ln x| < 700; the wheel damping uses
// x in [0.99979, 0.99999] and y = 44100 / sample rate. Outside the domain the
// result is unspecified but finite or infinite, never a trap. No allocation.

double powerNearOne(double x, double y);
