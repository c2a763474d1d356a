// The options of a hidden file on the command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Arguments.h"

namespace quarrow::cli {
namespace {

TEST(CliFileArguments, FileImpliesTheSealAndUnhideTakesItsFolder) {
  const ParsedArguments hide = ParseArguments({"hide", "in.png", "out.png", "--file", "key.bin", "--password-file", "-"});
  ASSERT_TRUE(hide.ok()) << hide.error;
  EXPECT_EQ(hide.arguments.payload_file, "key.bin");
  EXPECT_TRUE(hide.arguments.seal);
  const InputPlan plan = PlanInputs(hide.arguments, false);
  ASSERT_TRUE(plan.ok()) << plan.error;
  // The file is not the message: the password may come from standard input.
  EXPECT_FALSE(plan.message_from_standard_input);
  EXPECT_EQ(plan.password, PasswordSource::StandardInput);

  const ParsedArguments unhide = ParseArguments({"unhide", "--force", "a.png", "--output-dir=out dir"});
  ASSERT_TRUE(unhide.ok()) << unhide.error;
  EXPECT_EQ(unhide.arguments.output_dir, "out dir");
  EXPECT_TRUE(unhide.arguments.force);
  EXPECT_FALSE(ParseArguments({"unhide", "a.png"}).arguments.output_dir.has_value());
}

TEST(CliFileArguments, WrongUsageOfTheFileOptionsIsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"hide", "a", "b", "--file", "f", "--message-file", "m"},
      {"hide", "a", "b", "--message-file=m", "--file=f"},
      {"hide", "a", "b", "--file", "f", "--file", "g"},
      {"hide", "a", "b", "--file"},
      {"hide", "a", "b", "--file="},
      {"hide", "a", "b", "--file", "-"},
      {"unhide", "a", "--file", "f"},
      {"capacity", "a", "--file", "f"},
      {"hide", "a", "b", "--output-dir", "d"},
      {"hide", "a", "b", "--force"},
      {"capacity", "a", "--force"},
      {"unhide", "a", "--force=yes"},
      {"unhide", "a", "--output-dir"},
      {"unhide", "a", "--output-dir", "d", "--output-dir", "e"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    const ParsedArguments parsed = ParseArguments(words);
    EXPECT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

TEST(CliFileArguments, HelpNamesTheFileOptions) {
  const std::string help = HelpText();
  for (const char* word : {"--file PAYLOAD", "--output-dir DIR", "--force", "quarrow-file"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace quarrow::cli
