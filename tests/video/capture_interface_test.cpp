// The capture interfaces keep the method-table positions the component is
// built against. On the Itanium C++ ABI a pointer to a virtual member
// function holds 1 + the byte offset of its slot.
#include <gtest/gtest.h>

#include <cstring>

#include "include/orvcapture.h"

#if defined(__GNUC__) && !defined(_WIN32) && !defined(__arm__)
namespace {

template <typename Method>
size_t SlotOf(Method method) {
  uintptr_t raw = 0;
  static_assert(sizeof(method) >= sizeof(raw), "member function pointer layout");
  std::memcpy(&raw, &method, sizeof(raw));
  return (raw - 1) / sizeof(void*);
}

}  // namespace

TEST(CaptureInterfaces, MethodsSitAtTheirTablePositions) {
  EXPECT_EQ(SlotOf(&IVideoCapture::QueryInterface), 0u);
  EXPECT_EQ(SlotOf(&IVideoCapture::EnableDefault), 3u);
  EXPECT_EQ(SlotOf(&IVideoCapture::EnableFormat), 4u);
  EXPECT_EQ(SlotOf(&IVideoCapture::Disable), 5u);
  EXPECT_EQ(SlotOf(&IVideoCapture::Capture), 6u);
  EXPECT_EQ(SlotOf(&IVideoCapture::GetWidth), 7u);
  EXPECT_EQ(SlotOf(&IVideoCapture::GetHeight), 8u);
  EXPECT_EQ(SlotOf(&IVideoCapture::GetBitCount), 9u);
  EXPECT_EQ(SlotOf(&IVideoCapture::GetSourceCount), 13u);
  EXPECT_EQ(SlotOf(&IVideoCapture::GetCurrentSource), 14u);
  EXPECT_EQ(SlotOf(&IVideoCapture::GetSourceName), 15u);
  EXPECT_EQ(SlotOf(&IVideoCapture::SetMode), 17u);
  EXPECT_EQ(SlotOf(&IVideoCameraControl::Get), 3u);
  EXPECT_EQ(SlotOf(&IVideoCameraControl::Set), 4u);
  EXPECT_EQ(SlotOf(&IVideoCameraControl::GetRange), 5u);
  EXPECT_EQ(SlotOf(&ICaptureImage::GetWidth), 33u);
  EXPECT_EQ(SlotOf(&ICaptureImage::GetHeight), 34u);
  EXPECT_EQ(SlotOf(&ICaptureImage::GetBitCount), 37u);
  EXPECT_EQ(SlotOf(&ICaptureImage::GetData), 38u);
  EXPECT_EQ(SlotOf(&ICaptureImage::ReleaseData), 39u);
}
#endif

TEST(CaptureInterfaces, GuidsReadAsTheirRegistryForm) {
  EXPECT_EQ(CLSID_VideoCapture.Data1, 0x453AB6E6u);
  EXPECT_EQ(IID_ICaptureImage.Data4[7], 0x22);
  EXPECT_FALSE(CLSID_CaptureImage == IID_ICaptureImage);  // they differ in the last bit of Data1
  EXPECT_TRUE(IsEqualGUID(IID_IVideoCameraControl, IID_IVideoCameraControl));
}
