#include <gtest/gtest.h>

#if defined(_WIN32)
#include "tests/support/platform_skip.h"

TEST(WideCharToMultiByte, NeedsTheStandIn) { ORV_SKIP_UNLESS_LINUX("tests of the stand-in's UTF-8 ANSI code page"); }

#else

#include <string>

#include "src/platform/com.h"

namespace {

// Converts with a size query first, as callers do.
std::string ToAnsi(const std::u16string& text) {
  const int n = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text.data(), n, &out[0], bytes, nullptr, nullptr), bytes);
  return out;
}

}  // namespace

TEST(WideCharToMultiByte, AnsiIsUtf8WithReplacementForUnpairedSurrogates) {
  EXPECT_EQ(ToAnsi(u"abc"), "abc");
  EXPECT_EQ(ToAnsi(u"\u00fc\u20ac"), "\xC3\xBC\xE2\x82\xAC");
  EXPECT_EQ(ToAnsi(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ToAnsi(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(ToAnsi(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

TEST(WideCharToMultiByte, RefusesSmallBuffersAndOddArguments) {
  char out[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);  // with the zero
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, out, 4, nullptr, nullptr), 4);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abcd", 4, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 0, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -2, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, 3, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, out, 8, "?", nullptr), 0);
}

#endif  // _WIN32
