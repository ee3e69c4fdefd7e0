/*
 * Keeps a posting's progress in a text file of tagged lines, so that a stopped posting can be
 * finished. Begin creates the file under a temporary name, locks it exclusively, renames it into
 * place and writes a head of station, buffer fingerprint and inputs, ending in READY. Resume
 * instead opens an existing file exclusively, and Parse rebuilds the same state from its lines.
 * During the posting, the number, item-move and phase calls each update the in-memory state and
 * append one line at end_; Sync forces the file at chosen points, and Remove closes and deletes
 * it. TablePrint supplies the fingerprint compared against a station buffer.
 */
#include "maintenance/posting_journal.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/paths.h"
#include "runtime/conversions.h"
#include "runtime/work_area.h"

namespace serwis::maintenance {
namespace {

using runtime::Value;

// Writes two lowercase digits per byte, so "AB" becomes "4142". An empty input becomes "-", so
// every field is one non-empty word and Parse's whitespace splitting keeps later words in place.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

// Reads pairs of lowercase digits; a trailing odd digit is dropped, and "-" gives the empty text.
std::string Unhex(std::string_view hex) {
  if (hex == "-") return {};
  std::string out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
  return out;
}

// Uses a fixed six decimals, so 1.5 is written "1.500000"; values are rounded to that precision
// when read back.
std::string Number(double n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", n);
  return buf;
}

// Each value becomes a type letter and one payload word. Text and dates go through Hex, so
// embedded spaces cannot split the line; any other kind of value is written as "U -".
std::string Encode(const Value& v) {
  if (v.is_char()) return "C " + Hex(v.str());
  if (v.is_num()) return "N " + Number(v.num());
  if (v.is_date()) return "D " + Hex(runtime::Dtos(v.date()));
  if (v.is_logical()) return std::string("L ") + (v.logical() ? "T" : "F");
  return "U -";
}

// The inverse of Encode; an unknown type letter, including U, gives an empty Value.
Value Decode(const std::string& type, const std::string& payload) {
  if (type == "C") return Value(Unhex(payload));
  if (type == "N") return Value(std::atof(payload.c_str()));
  if (type == "D") return Value(runtime::Stod(Unhex(payload)));
  if (type == "L") return Value(payload == "T");
  return Value();
}

std::string Host(const std::string& stem, const char* ext) { return platform::to_host_path(stem + ext); }

}  // namespace

PostingJournal::~PostingJournal() = default;

// The same stem names both the journal (.txt) and the buffer copy (.dbf).
std::string PostingJournal::Stem(const std::string& period, int station) {
  return period + "\\dpost" + runtime::STR2(station);
}

// Names are lowercased and their last four characters cut off, so "DPOST03.TXT" yields period +
// "\dpost03". Folders matching the pattern are skipped.
std::vector<std::string> PostingJournal::Found(const std::string& period) {
  std::vector<std::string> stems;
  for (const auto& e : platform::list_folder(period, "DPOST*.TXT")) {
    if (e.is_folder) continue;
    const std::string name = runtime::Lower(e.name);
    stems.push_back(period + "\\" + name.substr(0, name.size() - 4));
  }
  return stems;
}

// The in-memory fields are set before any file work, so they hold even when a later step fails.
// ready_ is set before the final Sync, whose status is returned, so ready() is true in memory even
// when that sync fails.
runtime::Status PostingJournal::Begin(const std::string& stem, int station, const std::string& buffer_print,
                                      const std::vector<std::pair<std::string, Value>>& inputs) {
  stem_ = stem;
  station_ = station;
  buffer_print_ = buffer_print;
  inputs_ = inputs;
  // Made under a name no recovery looks for, locked, and only then given
  // its name: a journal is never seen unlocked by another station.
  const std::string fresh = Host(stem, ".new");
  platform::OpenOptions create;
  create.create = true;
  create.truncate = true;
  std::unique_ptr<platform::File> made;
  if (Status s = platform::Files().Open(fresh, create, &made); !s.ok()) return s;
  made.reset();
  platform::OpenOptions locked;
  locked.share = platform::OpenOptions::Share::kExclusive;
  if (Status s = platform::Files().Open(fresh, locked, &file_); !s.ok()) return s;
  if (Status s = platform::Files().Rename(fresh, Host(stem, ".txt")); !s.ok()) return s;
  // Starts at 0 because the create step truncated the file.
  end_ = 0;
  std::ostringstream head;
  head << "POSTING 1\nSTATION " << station << "\nBUFFER " << Hex(buffer_print) << "\n";
  for (const auto& [name, value] : inputs) head << "VAR " << name << " " << Encode(value) << "\n";
  head << "READY\n";
  Append(head.str());
  ready_ = true;
  return Sync();
}

// Fails with the open's status while the running posting holds the file exclusively. The whole
// file is read and end_ is set past what was read, so later lines append after it. Parse adds to
// the fields already held rather than clearing them.
runtime::Status PostingJournal::Resume(const std::string& stem) {
  stem_ = stem;
  platform::OpenOptions open;
  open.share = platform::OpenOptions::Share::kExclusive;
  if (Status s = platform::Files().Open(Host(stem, ".txt"), open, &file_); !s.ok()) return s;
  std::uint64_t size = 0;
  if (Status s = file_->Size(&size); !s.ok()) return s;
  std::string text(size_t(size), '\0');
  size_t got = 0;
  if (Status s = file_->ReadAt(0, text.data(), text.size(), &got); !s.ok()) return s;
  text.resize(got);
  end_ = got;
  Parse(text);
  return Status::Ok();
}

void PostingJournal::Parse(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  // A last line without its end was cut by the stop: not written.
  const bool whole_last = !text.empty() && text.back() == '\n';
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  if (!whole_last && !all.empty()) all.pop_back();
  for (const std::string& l : all) {
    std::istringstream words(l);
    std::string tag;
    words >> tag;
    if (tag == "STATION") {
      words >> station_;
    } else if (tag == "BUFFER") {
      std::string h;
      words >> h;
      buffer_print_ = Unhex(h);
    } else if (tag == "VAR") {
      std::string name, type, payload;
      words >> name >> type >> payload;
      inputs_.emplace_back(name, Decode(type, payload));
    } else if (tag == "READY") {
      ready_ = true;
    } else if (tag == "NUMBER?") {
      std::string h;
      words >> h;
      intended_ = Unhex(h);
    } else if (tag == "NUMBER") {
      std::string h;
      words >> h;
      number_ = Unhex(h);
    } else if (tag == "I") {
      std::string key;
      double before = 0, after = 0;
      words >> key >> before >> after;
      intents_[key] = {before, after};
    } else if (tag == "D") {
      std::string key;
      words >> key;
      done_.insert(key);
    } else if (tag == "PHASE") {
      std::string name;
      words >> name;
      phases_.insert(name);
    }
  }
}

// Does nothing before Begin or Resume. end_ advances only when the write reports success, so a
// failed line is overwritten by the next one instead of leaving a gap.
void PostingJournal::Append(const std::string& line) {
  if (!file_) return;
  // A journal line that cannot be written leaves the posting without its
  // record; the posting itself goes on, the next run finds less to trust.
  if (file_->WriteAt(end_, line.data(), line.size()).ok()) end_ += line.size();
}

// Forced to the disk here, before the counter is written; NumberTaken is not forced by itself and
// reaches the disk with a later Sync.
void PostingJournal::NumberIntended(const std::string& number) {
  intended_ = number;
  Append("NUMBER? " + Hex(number) + "\n");
  (void)Sync();
}

void PostingJournal::NumberTaken(const std::string& number) {
  number_ = number;
  Append("NUMBER " + Hex(number) + "\n");
}

// Not forced: the intent line reaches the file in order with the later appends.
void PostingJournal::MoveIntended(const std::string& key, double before, double after) {
  intents_[key] = {before, after};
  Append("I " + key + " " + Number(before) + " " + Number(after) + "\n");
}

void PostingJournal::MoveDone(const std::string& key) {
  done_.insert(key);
  Append("D " + key + "\n");
}

// A done key wins over its intent. before and after are written only for kUnsure, so they must be
// valid pointers whenever an intent exists; otherwise they are left untouched.
MoveState PostingJournal::StateOf(const std::string& key, double* before, double* after) const {
  if (done_.count(key)) return MoveState::kDone;
  auto it = intents_.find(key);
  if (it == intents_.end()) return MoveState::kNotStarted;
  *before = it->second.first;
  *after = it->second.second;
  return MoveState::kUnsure;
}

void PostingJournal::Phase(const std::string& name) {
  phases_.insert(name);
  Append("PHASE " + name + "\n");
}

// Phase appends the line first, so the sync covers it.
void PostingJournal::Committed() {
  Phase("COMMITTED");
  (void)Sync();
}

// With no open file, for example before Begin or after Remove, there is nothing to force and Ok is
// returned.
runtime::Status PostingJournal::Sync() {
  if (!file_) return Status::Ok();
  return file_->Sync();
}

// The handle is closed before the files are deleted. Delete failures are ignored, and the buffer
// copy is removed before the journal.
void PostingJournal::Remove() {
  file_.reset();
  (void)platform::Files().Remove(Host(stem_, ".dbf"));
  (void)platform::Files().Remove(Host(stem_, ".txt"));
}

// The result is the record count, a colon and the hash as 16 hex digits. Order 0 is set so records
// are read in natural order whatever index is active; afterwards the old order is restored and the
// pointer is left at the top.
std::string TablePrint(runtime::Table& table) {
  // FNV-1a over the records' bytes, with the record count.
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 1099511628211ULL;
    }
  };
  const int order = table.Order();
  (void)table.SetOrder(0);
  std::uint64_t count = 0;
  for (Status s = table.GoTop(); s.ok() && !table.Eof(); s = table.Skip(1)) {
    ++count;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const std::string_view raw = table.Raw(i);
      if (!raw.empty()) {
        mix(raw);
      } else {
        const Value v = table.Get(i);
        mix(v.is_char() ? v.str() : v.is_num() ? Number(v.num()) : v.is_date() ? runtime::Dtos(v.date()) : "");
      }
      // The separator keeps fields "AB","C" and "A","BC" from hashing alike.
      mix("\x1f");
    }
  }
  (void)table.SetOrder(order);
  (void)table.GoTop();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llu:%016llx", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace serwis::maintenance
