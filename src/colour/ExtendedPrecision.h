// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
namespace quorin {

// Results that the scales define in extended precision, reached through
// double precision where that cannot change them: a double result that lies
// far from every point where rounding would tip is taken, any other is
// computed again in extended precision. The tables built from them are the
// same to the last bit, in a small part of the time.

// 10 ^ exponent in extended precision, rounded to single precision.
float TenToThe(float exponent);

// nearbyint((log10(value) - intercept) / slope) in extended precision, for a
// positive finite value.
long double NearestScaleIndex(float value, float intercept, float slope);

} // namespace quorin
