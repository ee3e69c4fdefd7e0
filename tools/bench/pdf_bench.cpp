// Time to turn a 10,000-line report into PDF: the dot-matrix to laser
// conversion and the document writer, each timed alone and together.
// Prints figures; the target for the whole conversion is 0.5 s.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/pdf_document.h"
#include "ui/print/print_codes.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A dot-matrix report: a heading in large print, then lines of figures with
// Polish letters, box lines and brackets.
std::string Report(int lines) {
  std::string s = "\r\n\x1b" "3\x1e\x1b!!ZESTAWIENIE SPRZEDA\xE9Y\x1b!\x05";
  for (int i = 1; i < lines; ++i) {
    s += "\r\n";
    if (i % 20 == 0) {
      s += std::string(120, '\xC4');
    } else {
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "%6d  Towar \xA5\xA9\x86\x88\xE4\xA2\x98\xAB\xBE nr %d (szt.) "
                    "%10.2f %10.2f %12.2f  Zak\x88" "ad \x9D\xA2" "d\xAB",
                    i, i * 7, i * 1.25, 23.0, i * 1.25 * 1.23);
      s += buf;
    }
  }
  return s;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "pdf_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path old = fs::current_path();
  fs::current_path(dir);

  constexpr int kLines = 10000;
  {
    std::ofstream out("wydruk.prn", std::ios::binary);
    out << Report(kLines);
  }

  double best_copy = 1e9, best_write = 1e9, best_total = 1e9;
  int pages = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    if (!serwis::ui::CopyPrintFileInLaserCodes("wydruk.prn", "PDF01.TXT").ok()) return 1;
    const double copy = Seconds(start);
    const auto write_start = Clock::now();
    serwis::formats::PdfOptions options;
    options.creation_time = "20240101120000";
    if (!serwis::formats::WritePdfDocument("PDF01.TXT", "out.pdf", options, &pages).ok()) {
      return 1;
    }
    best_write = std::min(best_write, Seconds(write_start));
    best_copy = std::min(best_copy, copy);
    best_total = std::min(best_total, Seconds(start));
  }
  std::printf("report: %d lines, %ld bytes; PDF: %d pages, %ld bytes\n", kLines,
              static_cast<long>(fs::file_size("wydruk.prn")), pages,
              static_cast<long>(fs::file_size("out.pdf")));
  std::printf("best of 5: conversion %.3f s, document %.3f s, total %.3f s "
              "(target 0.500 s)\n",
              best_copy, best_write, best_total);

  fs::current_path(old);
  fs::remove_all(dir);
  return 0;
}
