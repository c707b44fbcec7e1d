// The configuration reader against git itself: generated files read by `git config --list`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "adapter/probe/run.h"
#include "core/gitconfig/gitconfig.h"

namespace lv::gitconfig {
namespace {

// Renders our parse in the shape `git config --list` prints: one "key=value" line per entry, the
// bare key when the entry has no value, or the single text "error at line N" when parsing stopped,
// so the two sides compare as plain strings.
std::string Ours(const Parsed& p) {
  if (p.error) return "error at line " + std::to_string(p.error->line);
  std::string out;
  for (const auto& e : p.entries) out += e.key + (e.value ? "=" + *e.value : "") + "\n";
  return out;
}

// On exit status 0, git's listing is taken as printed. Otherwise the line number is read from the
// digits after "bad config line ", whose 16 characters `at + 16` skips. Any other failure is kept
// as "git failed: " plus stderr, so it shows in the assertion message.
std::string Gits(const probe::Output& out) {
  if (out.exit_code == 0) return out.stdout_text;
  auto at = out.stderr_text.find("bad config line ");
  if (at == std::string::npos) return "git failed: " + out.stderr_text;
  return "error at line " + std::to_string(std::atoi(out.stderr_text.c_str() + at + 16));
}

TEST(GitConfigOracle, AgreesWithGitOnAGeneratedCorpus) {
  // Mixes valid and broken input: headers with subsections and escapes, an unclosed header, a bare
  // key, quoted values holding comment characters, a continuation, CRLF endings, a bad escape, a
  // key starting with a digit, and a key on its header's line.
  const std::vector<std::string> pieces{"[http]\n",
                                        "[HTTP \"https://A.test/\"]\n",
                                        "[a.B]\n",
                                        "[s \"q\\\"x\"]\n",
                                        "[bad\n",
                                        "\tsslVerify\n",
                                        "sslBackend = openssl\n",
                                        "k = \"x ; y\" # c\n",
                                        "k = a\\\n b\n",
                                        "k = a\t\tb  \n",
                                        "k = \"open\n",
                                        "k = bad\\q\n",
                                        "k x\n",
                                        "; comment\n",
                                        "# c\r\n",
                                        "\r\n",
                                        "k=v\r\n",
                                        "9k = 1\n",
                                        "k = \\t\\n\\b\n",
                                        "[s \"a\" ]\n",
                                        "k = \"\"\n",
                                        "k=\n",
                                        "[x]k=1\n",
                                        "K-2 = Y\n"};
  // The fixed seed makes every run generate the same 150 files, so a failing corpus reproduces.
  std::mt19937 rng(7);
  // The process id keeps concurrent test processes from writing the same file.
  auto dir = std::filesystem::temp_directory_path() / ("gitconfig-oracle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int compared = 0;
  for (int i = 0; i < 150; ++i) {
    // Every third file (i = 0, 3, 6, ...) starts with the UTF-8 byte order mark.
    std::string text = i % 3 == 0 ? "\xEF\xBB\xBF" : "";
    // Each file is 1 to 6 pieces drawn with repetition: `rng() % 6` is 0..5, plus one.
    for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) text += pieces[rng() % pieces.size()];
    auto path = dir / "config";
    // Binary mode writes "\r\n" unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before git reads it.
    std::ofstream(path, std::ios::binary) << text;
    auto out = probe::Run(Context(), "/usr/bin/git", {"config", "--file", path.string(), "--list"});
    // A failed ASSERT returns from the test, so the directory is then left behind and the count
    // check is not reached.
    ASSERT_TRUE(out) << "git is needed for this test: " << out.error().Text();
    auto ours = Ours(Parse(text));
    // git lists keys without a value under a section only; both sides see entries before any section the same
    // way.
    EXPECT_EQ(ours, Gits(*out)) << text;
    ++compared;
  }
  std::filesystem::remove_all(dir);
  // Reaching this line means no iteration returned early, so all 150 corpora were compared.
  EXPECT_EQ(compared, 150);
}

}  // namespace
}  // namespace lv::gitconfig
