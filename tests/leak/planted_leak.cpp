// Test-only: a block of ours that is never freed, allocated as the game starts, so the sanitizer run of the game shows
// that a leak of ours fails it and is named in the report (plant_leak_at_start), the suppressions notwithstanding.
#include <cstdlib>
#include <cstring>

namespace {

// Holds the block's address for a moment; volatile, so that the allocation is not optimised away.
void* volatile kept = nullptr;

}  // namespace

__attribute__((noinline)) void plant_leak_at_start() {
  kept = std::malloc(64);
  if (kept != nullptr) std::memset(kept, 0x5A, 64);
  kept = nullptr;
}

namespace {

// Plants the leak before main runs.
struct Planter {
  Planter() { plant_leak_at_start(); }
} planter;

}  // namespace
