// MIRALUX: PCX pictures to Minitel videotex pages.
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/cp437.h"
#include "platform/exit_chain.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(miralux::platform::Utf8ToCp437(argv[i]));
  const int status = miralux::RunProgram(argc > 0 ? argv[0] : "", arguments);
  miralux::platform::ExitProgram(status);
}
