#pragma once
// Printers of this host.
//
// Print jobs go to the print system (CUPS) as whole jobs: raw bytes for
// printers that understand the report's escape sequences themselves, or a
// drawn PDF document for ordinary office printers. A destination is a CUPS
// queue name; the ports of the program's world map to queues:
//
//   "LPT1" -> SERWIS_LPT1, "LPT2" -> SERWIS_LPT2 (else the default queue),
//   "" -> the queue of "LPT1", a name beginning with "DEFAULT" (any case)
//   -> the default queue, any other name -> that queue.
//
// When SERWIS_SPOOL_DIR names a folder, no job reaches the print system:
// every job becomes a file in that folder ("NNNN-<destination>.prn" for raw
// bytes, ".pdf" for documents, NNNN counting up from 0001), and every
// destination counts as ready while the folder exists. Tests and stations
// without a printer use this.
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace serwis::platform {

// What a destination reports, in the order the printing code tests the
// conditions of a printer port.
enum class PrinterCondition {
  kReady,
  kTimeOut,      // the device does not answer
  kOutOfPaper,
  kOffLine,      // stopped or refusing jobs
  kPaperEnd,     // paper running out / needed
  kFault,        // any other error the device reports
  kNotSelected,  // no such destination
  kOther,
};

struct PrinterState {
  PrinterCondition condition = PrinterCondition::kNotSelected;
  std::string detail;  // the print system's words, for logs and tests
  bool ready() const { return condition == PrinterCondition::kReady; }
};

enum class JobFormat { kRaw, kPdf };

// The print system. One instance serves the process (print_host()); tests
// install their own.
class PrintHost {
 public:
  virtual ~PrintHost() = default;
  // The default destination, or "" when the system has none.
  virtual std::string DefaultDestination() = 0;
  virtual PrinterState State(std::string_view destination) = 0;
  // Submits the bytes of the host file `host_path` as one job.
  virtual Status SubmitFile(std::string_view destination, std::string_view title,
                            JobFormat format, const std::string& host_path) = 0;
};

// The host in force: the one installed by set_print_host(), else the spool
// folder of SERWIS_SPOOL_DIR when set, else CUPS. The environment is looked
// at on every call, so a test may set or clear SERWIS_SPOOL_DIR.
PrintHost& print_host();
// Installs a host (tests); nullptr goes back to the environment's choice.
void set_print_host(std::unique_ptr<PrintHost> host);

// The queue a port stands for ("LPT1", "LPT2"; any case, blanks trimmed).
std::string port_queue(std::string_view port);
// The destination of a configured printer name (see the note above).
std::string resolve_destination(std::string_view printer_name);

// Readiness of the destination of a configured printer name.
PrinterState printer_state(std::string_view printer_name);

// Submits bytes / a host file to the destination of a printer name.
Status print_raw(std::string_view printer_name, std::string_view title, std::string_view bytes);
Status print_file(std::string_view printer_name, std::string_view title, JobFormat format,
                  const std::string& host_path);

// The hosts themselves, for tests and for print_host().
std::unique_ptr<PrintHost> make_cups_host();
std::unique_ptr<PrintHost> make_spool_host(std::string folder);

}  // namespace serwis::platform
