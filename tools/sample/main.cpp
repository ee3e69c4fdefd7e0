// serwis_sample <folder> [--month YYYY-MM] [documents [lines per document]]:
// writes the sample firm's data folder (the demonstration month, November
// 2024 unless another month is given, or a generated month). From 2026-02
// the demonstration month also carries what the JPK_V7M tax file reads.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample/sample_firm.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [--month YYYY-MM] [documents [lines]]\n", argv[0]);
    return 2;
  }
  serwis::sample::SampleOptions o;
  o.folder = argv[1];
  int next = 2;
  if (argc > 3 && std::string(argv[2]) == "--month") {
    if (std::sscanf(argv[3], "%d-%d", &o.year, &o.month) != 2 || o.month < 1 || o.month > 12) {
      std::fprintf(stderr, "%s: --month wants YYYY-MM\n", argv[0]);
      return 2;
    }
    next = 4;
  }
  if (argc > next) o.documents = std::atoi(argv[next]);
  if (argc > next + 1) o.lines_per_document = std::atoi(argv[next + 1]);
  auto s = serwis::sample::WriteSampleFirm(o);
  if (!s.ok()) {
    std::fprintf(stderr, "sample firm: %s\n", s.message().c_str());
    return 1;
  }
  return 0;
}
