// kdz-gen-boxers OUTDIR: writes the default boxer models and their motions into OUTDIR.
#include <cstdio>
#include "boxers_gen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kdz-gen-boxers OUTDIR\n");
    return 2;
  }
  std::string error;
  if (!boxers::write_boxers(argv[1], error)) {
    std::fprintf(stderr, "kdz-gen-boxers: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
