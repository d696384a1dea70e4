// The SDL kit's model skinning: vertex morphs and the runtime's CPU skinning, once per drawn pose, the vertices
// shared out between the calling thread and a few helper threads.
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_model_internal.h"

namespace {

// Below this many vertices a model is skinned on the calling thread alone: handing out the work costs more.
constexpr size_t SPLIT_VERTICES = 4096;
// Helper threads at most (the calling thread works too).
constexpr unsigned MAX_HELPERS = 3;

// Helper threads waiting for a job: a function of (part, parts), run for parts 1 .. parts - 1 while the caller
// runs part 0.
struct Pool {
  std::mutex lock;
  std::condition_variable wake;       // a new job, or the end
  std::condition_variable finished;   // a part is done
  std::vector<std::thread> threads;   // the helpers
  std::function<void(size_t, size_t)> job;
  size_t parts = 0;                   // parts of the current job
  size_t next_part = 1;               // next part a helper takes
  size_t parts_left = 0;              // helper parts not finished yet
  uint64_t generation = 0;            // counts jobs, so a helper takes each job once
  bool stop = false;                  // the helpers end
};
Pool pool;

void helper() {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(pool.lock);
  for (;;) {
    pool.wake.wait(hold, [&] { return pool.stop || (pool.generation != seen && pool.next_part < pool.parts); });
    if (pool.stop) return;
    const size_t part = pool.next_part++;
    if (pool.next_part >= pool.parts) seen = pool.generation;
    hold.unlock();
    pool.job(part, pool.parts);
    hold.lock();
    if (--pool.parts_left == 0) pool.finished.notify_one();
  }
}

void stop_pool() {
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.stop = true;
  }
  pool.wake.notify_all();
  for (std::thread& t : pool.threads) t.join();
  pool.threads.clear();
  pool.stop = false;
}

// The cores this process may run on: a process held to two cores (taskset, a container's cpuset) gets the helpers
// a two-core machine would, not one per core of the host.
unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

size_t helpers() {
  if (pool.threads.empty()) {
    const unsigned cores = usable_cores();
    const unsigned n = std::min(cores - 1, MAX_HELPERS);
    for (unsigned i = 0; i < n; ++i) pool.threads.emplace_back(helper);
    if (n > 0) sdlk_on_end(stop_pool);
  }
  return pool.threads.size();
}

// Runs job(part, parts) for every part, part 0 on this thread, and returns when all are done.
void run_parts(size_t parts, const std::function<void(size_t, size_t)>& job) {
  if (parts <= 1) {
    job(0, 1);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.job = job;
    pool.parts = parts;
    pool.next_part = 1;
    pool.parts_left = parts - 1;
    pool.generation++;
  }
  pool.wake.notify_all();
  job(0, parts);
  std::unique_lock<std::mutex> hold(pool.lock);
  pool.finished.wait(hold, [] { return pool.parts_left == 0; });
}

}  // namespace

void sdlk_skin_model(SdlkModel& model) {
  const size_t n = model.mesh.position.size();
  model.skinned_position.resize(n);
  model.skinned_normal.resize(n);
  const glm::vec3* source = model.mesh.position.data();
  if (model.pose.vertex_morphs_active) {
    mmd_morph_vertices(model.rig, model.pose, model.mesh, model.morph_position, model.morph_uv);
    source = model.morph_position.data();
  }
  const size_t parts = n < SPLIT_VERTICES ? 1 : helpers() + 1;
  run_parts(parts, [&model, source, n](size_t part, size_t count) {
    const size_t first = n * part / count, end = n * (part + 1) / count;
    mmd_skin_range(model.mesh, model.pose, source, model.skinned_position.data(), model.skinned_normal.data(), first,
                   end);
  });
}
