// kdz-dropin: puts a player's own PMX model in the ring (see dropin.h and the README's "Use your own model").
#include <cstdio>
#include "dropin.h"
#include "tool_common.h"

int main(int argc, char** argv) {
  tool::catch_signals("kdz-dropin");
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  int status = dropin::run(args, out, err);
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  if (!err.empty()) std::fprintf(stderr, "kdz-dropin: %s", err.c_str());
  if (tool::stop_signal() != 0) status = tool::stopped_status();
  return status;
}
