// A fixture with the fake capture component registered and one video handle.
#pragma once

#include <gtest/gtest.h>

#include "include/orvimage.h"
#include "tests/video/fake_capture.h"

class VideoFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(OrvCreateVideoHandle(&video), StatusOk); }
  void TearDown() override {
    // The handle keeps its one reference through every call, and everything
    // a call obtained has been given back.
    EXPECT_EQ(fake.CaptureRefs(), 1);
    EXPECT_EQ(fake.FrameRefs(), 0);
    EXPECT_EQ(fake.ControlRefs(), 0);
    EXPECT_EQ(OrvDestroyVideoHandle(video), StatusOk);
    EXPECT_EQ(fake.CaptureRefs(), 0);
    EXPECT_TRUE(fake.Errors().empty()) << fake.Errors().front();
  }

  FakeCaptureComponent fake;
  HandleRecord* video = nullptr;
};
