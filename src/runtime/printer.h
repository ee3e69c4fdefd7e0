#pragma once
// The printer channel: where line output, continued output and positioned
// printer output go. The printer is a device name ("LPT1", "LPT2") or a file;
// while it is switched on, output goes to it (and to the screen too unless
// console echo is off).
//
// A device is a printer of this host: while it is the target, the bytes
// are collected, and when the target is switched away, closed, or the
// channel ends they go to the print system as one raw job for that port
// (platform print_raw, which maps the port to its queue). A device that got
// no bytes gives no job. A file target is written as the output comes.
//
// Positioned output: a row below the current print row emits one CR LF per
// row and resets the column; a column right of the current one emits spaces.
// A row above the current one starts a new page: a form feed, then CR LF
// for each row from the top. A column left of the current one on the same
// row emits a CR and then spaces up to the column, so that the text
// overprints as on a dot-matrix printer.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_file.h"
#include "runtime/status.h"
#include "runtime/value.h"

namespace serwis::runtime {

class PrinterChannel {
 public:
  PrinterChannel() = default;
  ~PrinterChannel();
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  static PrinterChannel& Global();

  // Sets the printer target: a file path (created or truncated when
  // overwrite, else appended), a device "LPT1"/"LPT2"/"PRN" (any case,
  // blanks around ignored; see the note above), or "" to close. The current
  // target is closed first: a device's collected bytes are submitted then.
  // Returns the result of opening the new target; closing with "" returns
  // the result of that submission (also kept in LastJob()).
  Status SetPrinterTo(std::string_view target, bool overwrite = true);
  const std::string& Target() const { return target_; }
  bool IsOpen() const { return file_ != nullptr || device_; }
  // Whether the current target is a printer device rather than a file.
  bool IsDevice() const { return device_; }
  // The result of the last device job submitted (Ok before the first).
  const Status& LastJob() const { return last_job_; }

  // Output goes to the printer while this is on.
  void SetPrinterOn(bool on) { printer_on_ = on; }
  bool PrinterOn() const { return printer_on_; }
  // Output is echoed to the screen while this is on (the default).
  void SetConsole(bool on) { console_ = on; }
  bool Console() const { return console_; }

  // Line output: CR LF, then the values separated by one space.
  void Line(const std::vector<Value>& values);
  void Line(std::string_view text) { Line(std::vector<Value>{Value(text)}); }
  // Continued output: the values separated by one space, no CR LF.
  void Continue(const std::vector<Value>& values);
  void Continue(std::string_view text) { Continue(std::vector<Value>{Value(text)}); }
  // Positioned output to the printer (see the note above).
  void PrintAt(int row, int col, std::string_view text);
  // Page eject: form feed; print row and column go back to 0.
  void Eject();
  // Raw bytes (printer control sequences), not counted in the column.
  void Raw(std::string_view bytes);

  int Row() const { return row_; }
  int Col() const { return col_; }
  void SetPosition(int row, int col) { row_ = row; col_ = col; }

 private:
  void Emit(std::string_view bytes);  // to the file and, with echo, screen
  void Write(std::string_view bytes);
  Status CloseTarget();  // closes the file, or submits the device's job

  std::unique_ptr<platform::OutputFile> file_;
  bool device_ = false;
  std::string job_;  // bytes collected for the device target
  Status last_job_ = Status::Ok();
  std::string target_;
  bool printer_on_ = false;
  bool console_ = true;
  int row_ = 0;
  int col_ = 0;
};

// How values print in line output: texts as they are, numbers as STR with
// the default width, dates in the date format, logicals ".T."/".F.", NIL
// as "NIL".
std::string OutputText(const Value& v);

// Whether a printer target names a printer device ("LPT1", "LPT2", "PRN";
// any case, blanks around ignored) rather than a file.
bool IsPrinterDevice(std::string_view target);

}  // namespace serwis::runtime
