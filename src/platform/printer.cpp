/*
 * Routes print jobs from the program's printer names to one process-wide PrintHost, and provides
 * the spool-folder host. resolve_destination() turns a configured name into a queue, using
 * port_queue() for LPT ports. printer_state(), print_file() and print_raw() then ask print_host()
 * for the host in force. print_host() picks a host installed by set_print_host(), else a SpoolHost
 * for SERWIS_SPOOL_DIR, else the CUPS host. print_raw() writes the bytes to a temporary file and
 * submits it through print_file().
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ascii.h"

namespace serwis::platform {

namespace {

// A function-local static, so the slot exists before any caller uses it, whatever the order of
// static initialisation.
std::unique_ptr<PrintHost>& installed_host() {
  static std::unique_ptr<PrintHost> host;
  return host;
}

// Only spaces are trimmed; a name of nothing but blanks gives "".
std::string trim_upper(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  std::string out(s.substr(b, e - b + 1));
  for (char& c : out) c = platform::AsciiUpper(c);
  return out;
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Jobs become numbered files of a folder.
class SpoolHost : public PrintHost {
 public:
  explicit SpoolHost(std::string folder) : folder_(std::move(folder)) {}

  std::string DefaultDestination() override { return "DEFAULT"; }

  // A missing folder or an empty destination both report kNotSelected; any other destination is
  // ready, since the spool never checks names.
  PrinterState State(std::string_view destination) override {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec))
      return {PrinterCondition::kNotSelected, "spool folder " + folder_ + " missing"};
    if (destination.empty()) return {PrinterCondition::kNotSelected, "no destination"};
    return {PrinterCondition::kReady, "spool folder"};
  }

  // The title is ignored; only the destination and format shape the file name.
  Status SubmitFile(std::string_view destination, std::string_view, JobFormat format,
                    const std::string& host_path) override {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec))
      return Status::IoError("spool folder " + folder_ + " missing");
    std::string safe;
    // Characters other than letters, digits, '-' and '_' become '_', so "HP Laser/2" spools as
    // "NNNN-HP_Laser_2.prn".
    for (char c : destination)
      safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    const char* ext = format == JobFormat::kPdf ? ".pdf" : ".prn";
    // Jobs are numbered across the folder, so their order shows; the name
    // is claimed with an exclusive create, so two processes never share it.
    int next = 1;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      std::string name = entry.path().filename().string();
      // Any name longer than four characters that starts with a digit counts; atoi of its first
      // four characters gives its number, so "0007-X.prn" makes next 8.
      if (name.size() > 4 && std::isdigit(static_cast<unsigned char>(name[0])))
        next = std::max(next, std::atoi(name.substr(0, 4).c_str()) + 1);
    }
    // Numbers are tried upward; a failed exclusive create (for example a name another process just
    // took) moves on to the next number, up to 9999.
    for (int n = next; n < 10000; ++n) {
      char num[16];
      std::snprintf(num, sizeof num, "%04d", n);
      std::filesystem::path target = std::filesystem::path(folder_) / (num + ("-" + safe) + ext);
      int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) continue;
      ::close(fd);
      // The claimed file is empty at this point, so it has to be overwritten with the job's bytes.
      std::filesystem::copy_file(host_path, target,
                                 std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) return Status::IoError("cannot spool " + host_path + ": " + ec.message());
      return Status::Ok();
    }
    return Status::IoError("spool folder " + folder_ + " is full");
  }

 private:
  std::string folder_;
};

}  // namespace

// The environment is read on every call. A changed SERWIS_SPOOL_DIR replaces the old spool host
// with a new one. The CUPS host is built only the first time neither other host applies.
PrintHost& print_host() {
  if (installed_host()) return *installed_host();
  static std::unique_ptr<PrintHost> spool;
  static std::string spool_folder;
  std::string folder = env("SERWIS_SPOOL_DIR");
  if (!folder.empty()) {
    if (!spool || folder != spool_folder) {
      spool = make_spool_host(folder);
      spool_folder = folder;
    }
    return *spool;
  }
  static std::unique_ptr<PrintHost> cups = make_cups_host();
  return *cups;
}

void set_print_host(std::unique_ptr<PrintHost> host) { installed_host() = std::move(host); }

std::unique_ptr<PrintHost> make_spool_host(std::string folder) {
  return std::make_unique<SpoolHost>(std::move(folder));
}

// Any port other than "LPT2" (after trimming and upper-casing) uses SERWIS_LPT1, so "COM1" maps
// like "LPT1". The result can be "" when the variable is unset and the host has no default.
std::string port_queue(std::string_view port) {
  std::string p = trim_upper(port);
  std::string queue;
  if (p == "LPT2") queue = env("SERWIS_LPT2");
  else queue = env("SERWIS_LPT1");
  if (queue.empty()) queue = print_host().DefaultDestination();
  return queue;
}

std::string resolve_destination(std::string_view printer_name) {
  std::string upper = trim_upper(printer_name);
  if (upper.empty() || upper == "LPT1" || upper == "PRN") return port_queue("LPT1");
  if (upper == "LPT2") return port_queue("LPT2");
  // A prefix test, so "DEFAULT", "default2" and "DEFAULT HP" all give the default queue.
  if (upper.rfind("DEFAULT", 0) == 0) return print_host().DefaultDestination();
  // Other names keep their own case and lose only the surrounding blanks.
  return trim(printer_name);
}

PrinterState printer_state(std::string_view printer_name) {
  std::string dest = resolve_destination(printer_name);
  if (dest.empty()) return {PrinterCondition::kNotSelected, "no printer configured"};
  return print_host().State(dest);
}

Status print_file(std::string_view printer_name, std::string_view title, JobFormat format,
                  const std::string& host_path) {
  std::string dest = resolve_destination(printer_name);
  if (dest.empty()) return Status::IoError("no printer configured");
  return print_host().SubmitFile(dest, title, format, host_path);
}

Status print_raw(std::string_view printer_name, std::string_view title, std::string_view bytes) {
  // mkstemp creates the file exclusively under a unique name. The descriptor is closed and the
  // file reopened as a stream for writing.
  char tmpl[] = "/tmp/serwis_job_XXXXXX";
  int fd = ::mkstemp(tmpl);
  if (fd < 0) return Status::IoError("cannot create a job file");
  ::close(fd);
  {
    std::ofstream out(tmpl, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::remove(tmpl);
      return Status::IoError("cannot write a job file");
    }
  }
  Status s = print_file(printer_name, title, JobFormat::kRaw, tmpl);
  // The temporary file is removed whether or not the submit succeeded; the host has read it by the
  // time SubmitFile returns.
  std::remove(tmpl);
  return s;
}

}  // namespace serwis::platform
