// Shared set-up of the printing tests: a fake print host with the port
// queues "lpt1queue"/"lpt2queue" and the default "office-default", station
// 1, the printing routines registered, and a small report in
// rob\\wydruk01.prn.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "runtime/variables.h"
#include "ui/print/print_routines.h"
#include "print_host_fake.h"
#include "ui_fixture.h"

namespace serwis::ui::testing {

namespace k = platform::keys;
using runtime::Value;

inline const std::string kEpson = std::string("\x1B" "3 \x1B!\x05");
inline const std::string kPcl20 =
    "\x1B&l0O\x1B(10U\x1B(s0P\x1B(s20H\x1B(s10V\x1B(s0S\x1B(s0B\x1B(s4101T\x1B(s2Q";

inline const char* kReport =
    "\r\n"
    "NAGLOWEK\r\n"
    "  faktura 12\r\n"
    "pozycja a\r\n"
    "SUMA 10,00\r\n"
    "po sumie\r\n";

class PrintRoutinesTest : public testing::UiFolderTest {
 protected:
  void SetUp() override {
    UiFolderTest::SetUp();
    ::unsetenv("SERWIS_SPOOL_DIR");
    ::setenv("SERWIS_LPT1", "lpt1queue", 1);
    ::setenv("SERWIS_LPT2", "lpt2queue", 1);
    ::setenv("COMPUTERNAME", "STACJA1", 1);
    auto host = std::make_unique<FakePrintHost>();
    host_ = host.get();
    platform::set_print_host(std::move(host));
    runtime::Variables::Global().DeclarePublic("STACJA", Value(1.0));
    RegisterPrintRoutines();
    SetMarginPrograms({});
    runtime::Variables::Global().Set("M_LPT", Value("LPT1"));
    MOJSET_LPT();
    LastKey(k::kEnter);  // no Esc, F5 or Space left over from another test
    WriteFile("rob/wydruk01.prn", kReport);
  }
  void TearDown() override {
    platform::set_print_host(nullptr);
    ::unsetenv("SERWIS_LPT1");
    ::unsetenv("SERWIS_LPT2");
    UiFolderTest::TearDown();
  }

  static void Printer(std::string_view name, std::string_view type) {
    WriteFile("velno.ini", "[System]\r\nPrinterName=" + std::string(name) +
                               "\r\nPrinterType=" + std::string(type) + "\r\n");
  }
  static void Set(std::string_view name, Value v) {
    runtime::Variables::Global().Set(name, std::move(v));
  }
  // Makes `code` the last key read.
  static void LastKey(int code) {
    platform::keyboard_push_code(code);
    platform::wait_key("test");
  }

  FakePrintHost* host_ = nullptr;
};

}  // namespace serwis::ui::testing
