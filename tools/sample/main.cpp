// serwis_sample <folder> [documents [lines per document]]: writes the sample
// firm's data folder (the demonstration month, or a generated month).
#include <cstdio>
#include <cstdlib>

#include "sample/sample_firm.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [documents [lines]]\n", argv[0]);
    return 2;
  }
  serwis::sample::SampleOptions o;
  o.folder = argv[1];
  if (argc > 2) o.documents = std::atoi(argv[2]);
  if (argc > 3) o.lines_per_document = std::atoi(argv[3]);
  auto s = serwis::sample::WriteSampleFirm(o);
  if (!s.ok()) {
    std::fprintf(stderr, "sample firm: %s\n", s.message().c_str());
    return 1;
  }
  return 0;
}
