/*
 * Checks how ParseSetupFileNameFrom takes an install option and an install source from the words
 * on either side of the first number in a setup file name.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

namespace {

struct FileNameCase {
  const wchar_t* path;
  const char* option;
  const char* source;
};

TEST(ParseSetupFileNameTest, WordsAroundTheNumber) {
  const FileNameCase cases[] = {
      {L"C:\\Users\\a\\Downloads\\Orvane_Downloader_Setup_1234_PartnerA_Mail.exe",
       "downloader_setup", "partnera_mail"},
      {L"Orvane_Setup_Campaign.exe", "", ""},  // no number: nothing is set
      {L"OrvaneSetup.exe", "", ""},            // no underscore
      {L"Orvane_A_1_B_2_C.exe", "a", "b_c"},   // later numbers are dropped too
      {L"Orvane_A_1_B_C.exe", "a", "b_c"},
      {L"__Orvane__x___-7__y_.exe", "x", "y"},  // empty parts dropped, signed number
      {L"Orvane_12_Src.exe", "", "src"},
      {L"Orvane_Opt_+3.exe", "opt", ""},
      {L"Orvane_Opt_3x_Src.exe", "", ""},  // "3x" is a word, so no number was seen
      {L"/tmp/dir.with.dots/Orvane_A_5_B.setup.exe", "a", "b.setup"},
  };
  // Each case starts from a fresh RunOptions, so an empty field means the parser set nothing.
  for (const FileNameCase& c : cases) {
    RunOptions options;
    ParseSetupFileNameFrom(c.path, options);
    EXPECT_EQ(options.installOption, c.option) << testing::PrintToString(std::wstring(c.path));
    EXPECT_EQ(options.installSource, c.source) << testing::PrintToString(std::wstring(c.path));
  }
}

TEST(ParseSetupFileNameTest, CraftedWordsCannotAddArguments) {
  RunOptions options;
  // The expected values show quotes, spaces, '&', ';' and '%' dropped and letters lowered, so the
  // crafted name comes out as plain words.
  ParseSetupFileNameFrom(L"Orvane_a\" --runapp \"_1_src&calc;x_%PATH%.exe", options);
  EXPECT_EQ(options.installOption, "a--runapp");
  EXPECT_EQ(options.installSource, "srccalcx_path");
}

}  // namespace
