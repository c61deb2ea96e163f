// miralux-view opens the page the converter said it wrote: the name in the
// converter's last line, whether the page was a new file, a lower-case file
// the converter replaced, or a phone photograph's page with its whole name.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/grey_pcx.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::RunOptions;
using testing::ScratchDir;

// The page's name in the converter's report: "... dans 'NAME'".
std::string ReportedPage(const std::string& out) {
  std::smatch match;
  const std::regex pattern("dans '([^']+)'\n$");
  return std::regex_search(out, match, pattern) ? match[1].str() : std::string();
}

TEST(ViewNames, TheViewerOpensThePageTheConverterNamed) {
  struct Case {
    const char* picture;
    const char* old_page;  // a page there before, or nothing
  };
  const Case cases[] = {
      {"bw.pcx", nullptr},
      {"bw.pcx", "bw.vdt"},  // replaced under its own name, reported as BW.VDT
      {"IMG_20240601_120000.pcx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ScratchDir dir;
    dir.Write(c.picture, testing::GreyColumnsPcx({0, 255}, 3));
    if (c.old_page != nullptr) dir.Write(c.old_page, "old");
    const auto converted = testing::RunMiralux({c.picture, "/M=0,1,1,1"}, testing::InDir(dir));
    const std::string page = ReportedPage(converted.out);
    ASSERT_FALSE(page.empty()) << converted.out;
    RunOptions view = testing::InDir(dir);
    view.program = MIRALUX_VIEW_BINARY;
    testing::RunMiralux({page, "page.png"}, view);
    EXPECT_TRUE(dir.Exists("page.png"));
  }
}

}  // namespace
}  // namespace miralux
