// MIRALUX: PCX pictures to Minitel videotex pages.
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/cp437.h"
#include "platform/exit_chain.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  std::vector<std::string> linux_arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(miralux::platform::Utf8ToCp437(argv[i]));
    linux_arguments.emplace_back(argv[i]);
  }
  const int status = miralux::RunProgram(argc > 0 ? argv[0] : "", arguments, linux_arguments);
  miralux::platform::ExitProgram(status);
}
