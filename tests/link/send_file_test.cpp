// Sending a file to a Minitel played by the scripted peer at 9600 baud.
#include "link/send_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "link_test_bench.h"
#include "platform/dos_file.h"
#include "support/run_program.h"

namespace miralux::testing {
namespace {

constexpr LineSettings k9600E71{12, 0x1A};

class SendFileTest : public LinkBench {
 protected:
  void SetUp() override {
    LinkBench::SetUp();
    settings_.C.speed = kSpeed9600;
    settings_.OutputBase = files_.path() + "/PAGE";
    name_ = settings_.OutputBase + settings_.EX;
  }

  // The console after SendFile, with the drain of the closing sequence (which
  // may or may not still be pending when the link closes) taken off the end.
  std::string Console() const {
    std::string text = console_.Text();
    if (text.ends_with("\n" + Cleared())) text.resize(text.size() - Cleared().size());
    return text;
  }

  ScratchDir files_;
  std::string name_;
};

const std::string kDetected = "Détection du minitel ...  \b" + Cleared();
const std::string kBackToPercent = " \b\b\b\b\b\b\b\b";

TEST_F(SendFileTest, A300ByteFileGoesInBlocksOf255And45) {
  std::string page;
  for (int i = 0; i < 300; ++i) page += static_cast<char>(i * 7);
  files_.Write("PAGE.VDT", page);
  Plug(ScriptedMinitel(k9600E71));
  EXPECT_TRUE(SendFile(settings_, link_));
  // One spinner step per block: each block starts with the next step due at
  // once, and drains within 9 ticks at 9600 baud.
  EXPECT_EQ(Console(), kDetected + "Envoi de '" + name_ + "' (300 octets)\n" + "Codes envoyés ... " +
                           "  0%   \b\\" + kBackToPercent + " 85%   \b|" + kBackToPercent + Cleared() + "Ok.\n");
  EXPECT_FALSE(link_.open);
  EXPECT_TRUE(HeardExactly(*peer_, {{k9600E71, true,
                                     std::string(kProbe) + std::string(kOpeningSequence) + page +
                                         std::string(kClosingSequence)}}));
}

TEST_F(SendFileTest, AnEmptyFileIsAnnouncedAndNothingIsDivided) {
  files_.Write("PAGE.VDT", "");
  Plug(ScriptedMinitel(k9600E71));
  SendFile(settings_, link_);
  EXPECT_EQ(Console(), kDetected + "Envoi de '" + name_ + "' (0 octets)\n" + "Codes envoyés ... " + Cleared() +
                           "Ok.\n");
  EXPECT_TRUE(HeardExactly(*peer_, {{k9600E71, true,
                                     std::string(kProbe) + std::string(kOpeningSequence) +
                                         std::string(kClosingSequence)}}));
}

TEST_F(SendFileTest, WithoutTheCSettingNothingIsOpened) {
  files_.Write("PAGE.VDT", "x");
  Plug(ScriptedMinitel(k9600E71));
  settings_.C.port = 0;
  EXPECT_FALSE(SendFile(settings_, link_));
  EXPECT_EQ(console_.Text(), "Utilisé l'option /C=... pour définir une voie de communication.\n");
  EXPECT_EQ(peer_->OpenCount(), 0);
}

TEST_F(SendFileTest, AMissingFileIsReportedAndTheLinkStillClosed) {
  Plug(ScriptedMinitel(k9600E71));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(SendFile(settings_, link_));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "miralux: " + platform::ResolveDosName(name_, platform::NameUse::kRead) + ": No such file or directory\n");
  EXPECT_EQ(Console(), kDetected + "Impossible d'ouvrir '" + name_ + "'\n");
  EXPECT_FALSE(link_.open);
  EXPECT_TRUE(HeardExactly(*peer_, {{k9600E71, true,
                                     std::string(kProbe) + std::string(kOpeningSequence) +
                                         std::string(kClosingSequence)}}));
  EXPECT_TRUE(platform::testing::WaitFor([&] { return !peer_->IsOpen(); }));
}

TEST_F(SendFileTest, AFileThatCannotBeReadIsReportedInsteadOfOk) {
  // The memory file of a process opens, but reading its first page fails.
  std::filesystem::create_symlink("/proc/self/mem", name_);
  Plug(ScriptedMinitel(k9600E71));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(SendFile(settings_, link_));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "miralux: " + platform::ResolveDosName(name_, platform::NameUse::kRead) + ": Input/output error\n");
  EXPECT_EQ(Console(), kDetected + "Envoi de '" + name_ + "' (0 octets)\n" + "Codes envoyés ... " + Cleared() +
                           "Lecture de '" + name_ + "' impossible\n");
  EXPECT_FALSE(link_.open);
  EXPECT_TRUE(HeardExactly(*peer_, {{k9600E71, true,
                                     std::string(kProbe) + std::string(kOpeningSequence) +
                                         std::string(kClosingSequence)}}));
}

}  // namespace
}  // namespace miralux::testing
