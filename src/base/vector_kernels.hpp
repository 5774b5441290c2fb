// The few hot kernels of the permutation tests are compiled twice, for AVX2
// and for any x86-64, and the better one is chosen when the program starts,
// so that a program built on one machine still runs on an older one. Both
// builds give the same results bit for bit: every kernel fixes the order of
// its sums in its source (independent partial sums are separate variables),
// floating-point contraction is off for the whole project, and AVX2 alone
// brings no fused multiply-add. The sanitizer builds and other compilers get
// one build (ThreadSanitizer cannot run the chooser: it runs before the
// sanitizer's runtime has started).
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define VELDRA_VECTOR_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define VELDRA_VECTOR_KERNEL
#endif

// Four doubles side by side (GCC's vector extension): each lane is its own
// sum, so the order of the terms of every lane is fixed by the source. The
// default build carries a group as two SSE2 registers, the AVX2 one as one.
typedef double DoubleLanes __attribute__((vector_size(4 * sizeof(double))));
inline constexpr int kDoubleLanes = 4;
