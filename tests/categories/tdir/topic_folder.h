// A scratch folder as the working directory (the files the tool keeps
// there land in it), a topic root below it, and TMPDIR pointed at a folder
// of its own for the runs' scratch folders.
#pragma once

#include <memory>
#include <string>

#include "categories/mcatrules/mcat_fixtures.h"
#include "private_tmpdir.h"

class TopicFolder : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    before = fs::current_path();
    fs::current_path(dir);
    root = path("root");
    scratch = std::make_unique<PrivateTmpdir>(dir / "tmp");
  }
  void TearDown() override {
    scratch.reset();
    fs::current_path(before);
    ScratchTest::TearDown();
  }
  RecordingHooks hooks;
  fs::path before;
  std::string root;
  std::unique_ptr<PrivateTmpdir> scratch;
};
