/*
 * Runs one error of each kind through UnreadableNamed with the same switch, thing and too-large
 * words, and checks which sentence each picks and that every result carries the configuration exit
 * code.
 */
#include "adapter/file/unreadable.h"

#include <gtest/gtest.h>

#include "adapter/file/errors.h"

namespace lv::file {
namespace {

TEST(UnreadableNamed, FirstMatchingSentence) {
  const std::string copy =
      "and opening it would connect there as you. Copy the report to this machine and name the copy";
  struct Case {
    std::string name;
    Error err;
    std::string message;
  };
  // The first case wraps TooLarge inside another error to show the match sees through wrapping;
  // kTypeFolder | 0755 is a folder type with permission bits that IsFolder still recognises; the
  // last is a plain Error of no known kind.
  const Case cases[] = {
      {"too large, wrapped", Wrapf("reading", TooLarge::Of("r.json", 8)),
       "--from names r.json, which is larger than 32 MiB - so it was not read"},
      {"remote through a link", RemotePath::Of("r.json", "\\\\nas\\r.json"),
       "--from names r.json, which leads to \\\\nas\\r.json on another machine, " + copy},
      {"remote", RemotePath::Of("r.json"), "--from names r.json, which is on another machine, " + copy},
      {"folder", NotRegular::Of("r.json", kTypeFolder | 0755),
       "--from names r.json, which is a folder. Name the report file in it"},
      {"pipe", NotRegular::Of("r.json", kTypePipe),
       "--from names r.json, which is not a file, and reading it could wait for ever"},
      {"missing", Error::Of(kErrNotExist, "stat r.json: no such file or directory"),
       "--from names r.json, and nothing is there"},
      {"other", Error("read r.json: input/output error"),
       "--from names r.json, which could not be read: read r.json: input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The too-large words are spliced between "which is" and "so it was not read", which is why
    // they end with a dash here: "which is larger than 32 MiB - so it was not read".
    auto got = UnreadableNamed("--from", "report", "larger than 32 MiB -", "r.json", c.err);
    EXPECT_EQ(got.message, c.message);
    EXPECT_EQ(got.code, exitcode::kConfig);
  }
}

}  // namespace
}  // namespace lv::file
