// The CUPS print host: destinations are CUPS queues of the server named by
// the usual client settings (CUPS_SERVER, client.conf).
#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/printer.h"

namespace serwis::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The client library keeps the server name once looked up; a process that
// changes CUPS_SERVER (a test that starts its own server) gets the new one.
void follow_server_setting() {
  // first forces a reset on the first call, even when CUPS_SERVER is unset.
  static std::string last;
  static bool first = true;
  const char* v = std::getenv("CUPS_SERVER");
  std::string now = v ? v : "";
  if (first || now != last) {
    // Passing nullptr makes the client library look the server up again from its usual settings.
    cupsSetServer(nullptr);
    last = now;
    first = false;
  }
}

bool contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// The tests run in a fixed order and the first match wins. Because reasons are matched as
// substrings, "media-empty-error" gives kOutOfPaper before the general "-error" test can turn it
// into kFault.
PrinterState state_of(cups_dest_t* dest) {
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options,
                                        dest->options);
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* reasons_opt =
      cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
  std::string reasons = reasons_opt ? reasons_opt : "";
  std::string detail = std::string("state ") + (state ? state : "?") + ", reasons " +
                       (reasons.empty() ? "none" : reasons);
  // A queue that refuses jobs reports kOffLine whatever its reasons say.
  if (accepting && std::string(accepting) == "false")
    return {PrinterCondition::kOffLine, "not accepting jobs; " + detail};
  if (contains(reasons, "timed-out") || contains(reasons, "timeout"))
    return {PrinterCondition::kTimeOut, detail};
  if (contains(reasons, "media-empty")) return {PrinterCondition::kOutOfPaper, detail};
  // "5" is the IPP printer-state value for stopped.
  if (state && std::string(state) == "5") return {PrinterCondition::kOffLine, detail};
  if (contains(reasons, "offline") || contains(reasons, "paused"))
    return {PrinterCondition::kOffLine, detail};
  if (contains(reasons, "media-needed") || contains(reasons, "media-low-error"))
    return {PrinterCondition::kPaperEnd, detail};
  // Only reasons not caught above reach this point, so "-error" here means an error with no more
  // specific condition.
  if (contains(reasons, "-error")) return {PrinterCondition::kFault, detail};
  return {PrinterCondition::kReady, detail};
}

class CupsHost : public PrintHost {
 public:
  // A null name asks for the default destination. The name is copied before the destination list
  // is freed.
  std::string DefaultDestination() override {
    follow_server_setting();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return {};
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    return name;
  }

  // Answers are kept for a second: the line-by-line printing asks before
  // every line, and a round trip to the server per line would be slow.
  PrinterState State(std::string_view destination) override {
    follow_server_setting();
    std::string name(destination);
    auto now = Clock::now();
    auto it = cache_.find(name);
    // Entries younger than one second are returned as they are; older ones are fetched again and
    // replaced.
    if (it != cache_.end() && now - it->second.when < std::chrono::seconds(1))
      return it->second.state;
    PrinterState result;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    // An unknown destination is cached too, so repeated asks within the second do not reach the
    // server.
    if (!dest) {
      result = {PrinterCondition::kNotSelected,
                "no destination " + name + ": " + cupsLastErrorString()};
    } else {
      result = state_of(dest);
      cupsFreeDests(1, dest);
    }
    cache_[name] = {now, result};
    return result;
  }

  Status SubmitFile(std::string_view destination, std::string_view title, JobFormat format,
                    const std::string& host_path) override {
    follow_server_setting();
    // Submitting empties the cache, so the first state query after a job reports the server's
    // current answer.
    cache_.clear();
    std::string name(destination), job_title(title.empty() ? "serwis" : title);
    // The file is opened before the job is created, so an unreadable file never leaves an empty
    // job on the server.
    std::FILE* in = std::fopen(host_path.c_str(), "rb");
    if (!in) return Status::IoError("cannot read " + host_path);
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), job_title.c_str(), 0, nullptr);
    if (job <= 0) {
      std::fclose(in);
      return Status::IoError("job for " + name + " refused: " + cupsLastErrorString());
    }
    const char* mime = format == JobFormat::kPdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
    // The final argument 1 marks this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, job_title.c_str(), mime, 1) !=
        HTTP_STATUS_CONTINUE) {
      std::fclose(in);
      cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
      return Status::IoError("document for " + name + " refused: " + cupsLastErrorString());
    }
    // The file is streamed in 16 KiB chunks; the first refused chunk stops the loop.
    char buf[16384];
    size_t n;
    bool written = true;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
      if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buf, n) != HTTP_STATUS_CONTINUE) {
        written = false;
        break;
      }
    }
    std::fclose(in);
    // The document is finished even after a failed write, so the request is closed before an error
    // is reported.
    ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str());
    // IPP status codes up to successful-ok-conflicting-attributes are successes; anything above
    // them fails the job.
    if (!written || finished > IPP_STATUS_OK_CONFLICTING)
      return Status::IoError("job for " + name + " failed: " + cupsLastErrorString());
    return Status::Ok();
  }

 private:
  struct Cached {
    Clock::time_point when;
    PrinterState state;
  };
  // Keyed by destination name; it lives as long as this host.
  std::map<std::string, Cached> cache_;
};

}  // namespace

std::unique_ptr<PrintHost> make_cups_host() { return std::make_unique<CupsHost>(); }

}  // namespace serwis::platform
