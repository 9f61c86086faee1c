#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant in a fuzz target: says which one and aborts, so that
// libFuzzer keeps the input that broke it. Unlike assert() it stays on in
// every build type.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
