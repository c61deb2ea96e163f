#include "app/run.h"

#include "app/settings.h"
#include "platform/console.h"
#include "platform/exit_chain.h"

namespace miralux {

int RunProgram(const std::string& start_name, const std::vector<std::string>& arguments) {
  (void)start_name;
  (void)arguments;
  platform::EnableBreakChecking();
  platform::ConsoleWriteLine("MIRALUX  2.4  PCX => Minitel videotex");
  return 0;
}

}  // namespace miralux
