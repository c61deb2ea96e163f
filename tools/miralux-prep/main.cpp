// miralux-prep: turns any common picture into the 8-bit grey PCX file the
// converter reads, fitted to the window and mode it is converted for, its
// greys sent to those the Minitel really shows.
#include <cstdio>
#include <string>
#include <vector>

#include "miralux-prep/colour_picture.h"
#include "miralux-prep/picture_reading.h"
#include "miralux-prep/prep_options.h"
#include "miralux-prep/preparation.h"
#include "platform/exit_chain.h"
#include "platform/program_info.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;     // the picture cannot be read or the file written
constexpr int kStatusBadOption = 2;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "miralux-prep: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace miralux::prep;
  // A write past the file-size limit, or to a closed pipe, fails and is
  // reported, rather than killing the program with a temporary left behind.
  miralux::platform::IgnoreWriteSignals();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  PrepOptions options;
  std::string error;
  if (!ParsePrepOptions(arguments, options, error)) {
    return Fail(kStatusBadOption, error + " (miralux-prep --help tells more)");
  }
  if (options.help) {
    std::fputs(kPrepUsage, stdout);
    return std::fflush(stdout) == 0 ? kStatusDone : kStatusFailed;
  }
  if (options.version) {
    std::printf("miralux-prep %s\n", miralux::platform::kProgramVersion);
    return std::fflush(stdout) == 0 ? kStatusDone : kStatusFailed;
  }

  GreyPicture source;
  source.keep_colour = options.colour;
  if (!ReadPicture(options.input, BackgroundLinear(options), source, error, LeastDecodeSize(options))) {
    return Fail(kStatusFailed, error);
  }
  const bool written = options.colour ? WriteColourPcx(options.output, PrepareColour(source, options), error)
                                      : WritePreparedPcx(options.output, Prepare(source, options), error);
  if (!written) return Fail(kStatusFailed, error);
  if (options.print_size) {
    std::printf("%dx%d\n", source.own_width, source.own_height);  // upright, before any scaling
    if (std::fflush(stdout) != 0) return Fail(kStatusFailed, "cannot write the standard output");
  }
  return kStatusDone;
}
