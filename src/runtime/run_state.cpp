/*
 * Resets the run-state singletons in turn: the stores first, then the printer channel's switches,
 * then the platform screen, keyboard and output hooks.
 */
#include "runtime/run_state.h"

#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "runtime/call_registry.h"
#include "runtime/printer.h"
#include "runtime/settings.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"

namespace serwis::runtime {

void ResetRunState() {
  WorkAreas::Global().CloseAll();
  Variables::Global().Clear();
  ClearRoutines();
  // Assigning a value-initialised struct puts every field back to its default member initialiser.
  Settings() = ExecutionSettings{};

  PrinterChannel& printer = PrinterChannel::Global();
  (void)printer.SetPrinterTo("");
  printer.SetPrinterOn(false);
  printer.SetConsole(true);
  printer.SetPosition(0, 0);

  platform::reset_headless_screen();
  platform::clear_typeahead();
  (void)platform::set_key_script("");
  platform::set_read_observer({});
  platform::set_print_host(nullptr);
}

}  // namespace serwis::runtime
