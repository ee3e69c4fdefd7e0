// Writes a generated period into a data folder:
//   serwis_sample_period folder [stock_items contractors headers lines]
#include <cstdio>
#include <cstdlib>

#include "sample_period/sample_period.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s folder [stock_items contractors headers lines]\n", argv[0]);
    return 2;
  }
  serwis::sample::PeriodOptions o;
  o.folder = argv[1];
  if (argc >= 6) {
    o.size.stock_items = std::atoi(argv[2]);
    o.size.contractors = std::atoi(argv[3]);
    o.size.headers = std::atoi(argv[4]);
    o.size.lines = std::atoi(argv[5]);
  }
  const auto s = serwis::sample::WritePeriod(o);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }
  return 0;
}
