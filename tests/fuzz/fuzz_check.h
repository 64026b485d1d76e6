#pragma once
// The fuzz targets' invariant check.  A broken invariant names itself (the
// target's file and line, and the condition) before the abort, so a crash
// report says which rule the input broke; libFuzzer counts the abort as a
// crash and keeps the input.
#include <cstdio>
#include <cstdlib>

inline void CheckAt(bool ok, const char* what, const char* file, int line) {
  if (ok) return;
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}
#define Check(cond) CheckAt((cond), #cond, __FILE__, __LINE__)
