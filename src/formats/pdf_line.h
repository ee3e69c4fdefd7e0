// Turning one print-file line into the text of a PDF string.
//
// The page fonts have no Polish letters, so a Polish letter is drawn as its
// Latin base letter and the accent is drawn separately: the coder records, per
// character position, which accent goes over it (five overlay rows). It also
// follows the print size chosen by the printer sequences: the size a line
// ends in carries over to the next line.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

namespace serwis::formats {

enum class PrintSize { kSmall, kLarge };

// The laser-printer set-up sequences the writer understands (a dot-matrix
// print file is converted into these before it reaches the writer).
// Large print, 6 characters per inch (49 bytes).
extern const std::string kLargePrint;
// Small print, 20 characters per inch (50 bytes).
extern const std::string kSmallPrint;

// ZMIEN_CIAG: replaces every occurrence of `old_text` in `text` by
// `new_text` (the output is not scanned again).
std::string ZMIEN_CIAG(std::string_view text, std::string_view old_text,
                       std::string_view new_text);

// Accent overlay rows.
enum class Overlay {
  kUpperAcute,  // Ć Ń Ó Ś Ź
  kLowerAcute,  // ć ń ó ś ź
  kOgonek,      // Ą ą Ę ę
  kUpperDot,    // Ż
  kLowerDot,    // ż
};
inline constexpr int kOverlayCount = 5;
// Marker positions per line (1-based, 1 .. kMarkerPositions).
inline constexpr size_t kMarkerPositions = 400;

class LineCoder {
 public:
  // `buyer_by_sequences`: also treat as buyer-block lines those that hold
  // both print-size sequences and not the word "FAKTURA" (installations
  // whose invoice layout marks the buyer block only by print size).
  explicit LineCoder(bool buyer_by_sequences = false);

  // Converts `line` (code page 852 with printer sequences) into the bytes of
  // a PDF string in the fonts' standard encoding, and records the line's
  // print size, the accent markers and whether it is a buyer-block line.
  std::string KODUJ(std::string_view line);

  // Print size the line is drawn in (set by its leading sequences).
  PrintSize line_size() const { return line_size_; }
  // Print size at the end of the line, carried to the next one.
  PrintSize carried_size() const { return carried_; }
  // A line of the buyer block: a 12-character label in the line's size,
  // then the rest in small print further right.
  bool buyer_block() const { return buyer_block_; }

  // Marker of `row` at 1-based character position `position` of the result.
  bool marked(Overlay row, size_t position) const;
  // True when any marker of `row` is set.
  bool any(Overlay row) const;
  // The whole row; bit p - 1 is position p.
  const std::bitset<kMarkerPositions>& row(Overlay row) const {
    return markers_[static_cast<int>(row)];
  }

  // Back to small print with no markers.
  void Reset();

 private:
  void Mark(Overlay row, size_t position);

  bool buyer_by_sequences_;
  PrintSize line_size_ = PrintSize::kSmall;
  PrintSize carried_ = PrintSize::kSmall;
  bool buyer_block_ = false;
  std::bitset<kMarkerPositions> markers_[kOverlayCount];
};

}  // namespace serwis::formats
