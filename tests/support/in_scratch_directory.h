// A test fixture that runs each test inside a fresh scratch directory and
// comes back to the previous working directory afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace miralux::testing {

class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    ASSERT_EQ(::chdir(scratch_.path().c_str()), 0);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // The entries of a directory, sorted.
  std::vector<std::string> Entries(const std::string& directory = ".") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir scratch_;
  std::filesystem::path previous_;
};

}  // namespace miralux::testing
