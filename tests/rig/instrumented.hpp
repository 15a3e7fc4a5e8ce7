#pragma once
/// How much slower this build runs than a plain one: the sanitizers' instrumentation costs
/// several times over, so a bound on CPU time that tells linear from quadratic work is
/// widened by it.

namespace test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr double kInstrumentedSlowdown = 10.0;
#else
inline constexpr double kInstrumentedSlowdown = 1.0;
#endif

}  // namespace test
