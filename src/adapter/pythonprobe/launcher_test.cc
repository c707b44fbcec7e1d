/*
 * Tests two ways of finding the interpreter a command runs. ScriptTarget takes a script's first
 * bytes and a PATH lookup and returns what its shebang names. ArchiveStart finds where a zip
 * archive appended to a launcher begins, and LauncherTarget takes the last "#!" line before that
 * point. Each test runs a table of cases through the functions and tags every failed expectation
 * with its case, so new cases go into the tables.
 */
#include "adapter/pythonprobe/launcher.h"

#include <gtest/gtest.h>

#include "adapter/pythonprobe/zip_test.h"

namespace lv::pythonprobe {
namespace {

TEST(PythonScriptTarget, FirstLineRules) {
  // Stands in for a PATH search. Every name but "missing" is found under /usr/bin, so an env line
  // resolves to /usr/bin/<name>, and "missing" shows a lookup that fails.
  auto on_path = [](const std::string& name) -> std::optional<std::string> {
    if (name == "missing") return std::nullopt;
    return "/usr/bin/" + name;
  };
  struct Case {
    std::string_view head;
    std::optional<std::string> want;
  };
  // The cases cover a plain path, a quoted path with a space and trailing flags, and the sh
  // trampoline whose exec line names the interpreter. They also cover env lookups that succeed,
  // fail or name nothing, an exec line without a path, an empty quoted path, and a file with no
  // shebang.
  for (const auto& c :
       std::vector<Case>{{"#!/usr/bin/python3\nimport x\n", "/usr/bin/python3"},
                         {"#!\"/opt/p y/python\" -E\r\n", "/opt/p y/python"},
                         {"#!/bin/sh\n'''exec' /v/bin/python3 \"$0\" \"$@\"\n' '''\n", "/v/bin/python3"},
                         {"#!/usr/bin/env python3\n", "/usr/bin/python3"},
                         {"#!/usr/bin/env bash\nset -e\n", "/usr/bin/bash"},
                         {"#!/usr/bin/env missing\n", std::nullopt},
                         {"#!/usr/bin/env\n", std::nullopt},
                         {"#!/bin/sh\n'''exec'  \"$0\"\n", std::nullopt},
                         {"#!\"\" -E\n", std::nullopt},
                         {"import sys\n", std::nullopt}}) {
    EXPECT_EQ(ScriptTarget(c.head, on_path), c.want) << c.head;
  }
}

// An end record by hand: the central directory's size and offset, then how many bytes follow.
std::string EndRecord(std::uint32_t size, std::uint32_t offset, std::size_t tail = 2) {
  // The two zero words fill the disk-number and entry-count fields of a zip end record. That puts
  // size 12 bytes and offset 16 bytes after the signature, so the fields end 20 bytes in, and tail
  // stands for the comment-length bytes.
  std::string out("PK\x05\x06", 4);
  zip::Put(out, 0, 4);
  zip::Put(out, 0, 4);
  zip::Put(out, size, 4);
  zip::Put(out, offset, 4);
  return out + std::string(tail, '\0');
}

TEST(PythonLauncherTarget, TheLastShebangBeforeTheAppendedArchive) {
  const std::string archive = zip::Archive({{"__main__.py", "import sys\n"}});
  const std::string stub = zip::Stub();
  struct Case {
    std::string name, bytes;
    std::optional<std::size_t> start;
    std::optional<std::string> want;
  };
  // A launcher whose archive follows prefix, so the archive starts where prefix ends.
  auto before = [&](const std::string& name, const std::string& prefix, std::optional<std::string> want) {
    // For example, "no shebang" expects the archive to start at stub.size(), and "an archive
    // starting at the first byte" expects 0 with no target.
    return Case{name, prefix + archive, prefix.size(), want};
  };
  // clang-format off
  std::vector<Case> cases{
      before("as pip writes it", stub + "#!C:\\Python312\\python.exe\r\n", "C:\\Python312\\python.exe"),
      before("a quoted path with a space", stub + "#!\"C:\\Program Files\\Python312\\python.exe\" -E\r\n", "C:\\Program Files\\Python312\\python.exe"),
      before("blanks around the line", stub + "#!  C:\\py\\python.exe \t\r\n", "C:\\py\\python.exe"),
      before("a bare line feed", stub + "#!C:\\py\\python.exe\n", "C:\\py\\python.exe"),
      before("no line break before the archive", stub + "#!C:\\py\\python.exe", "C:\\py\\python.exe"),
      before("several lines, the last one counts", "#!C:\\old\\python.exe\n" + stub + "#!D:\\v\\Scripts\\python.exe\r\n", "D:\\v\\Scripts\\python.exe"),
      before("an empty line", stub + "#!\r\n", std::nullopt),
      before("no shebang", stub, std::nullopt),
      before("an archive starting at the first byte", "", std::nullopt),
      {"a shebang only inside the archive", stub + zip::Archive({{"__main__.py", "#!C:\\in\\python.exe\n"}}), stub.size(), std::nullopt},
      {"no archive", stub + "#!C:\\py\\python.exe\r\n", std::nullopt, std::nullopt},
      {"an archive with a comment", "#!C:\\py\\python.exe\n" + zip::Archive({{"a", "b"}}, "made by a test"), 19, "C:\\py\\python.exe"},
      // The record needs its size and offset fields after it: 20 bytes from its first.
      {"a record with exactly its fields", "#!C:\\py\\python.exe\n" + EndRecord(0, 0, 0).substr(0, 20), 19, "C:\\py\\python.exe"},
      {"a record too near the end", "#!C:\\py\\python.exe\n" + EndRecord(0, 0, 0).substr(0, 19), std::nullopt, std::nullopt},
      {"a later signature too near the end", "#!C:\\py\\python.exe\n" + archive + "PK\x05\x06", 19, "C:\\py\\python.exe"},
      {"size and offset before the first byte", "#!C:\\py\\python.exe\n" + EndRecord(10, 10), std::nullopt, std::nullopt},
      {"the largest size and offset", "#!C:\\py\\python.exe\n" + EndRecord(0xffffffffu, 0xffffffffu), std::nullopt, std::nullopt},
      {"nothing at all", "", std::nullopt, std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    // ArchiveStart is checked before LauncherTarget so a wrong boundary shows apart from a wrong
    // target. The 19 in several cases is the length of "#!C:\py\python.exe" plus its line feed: 2
    // + 16 + 1.
    EXPECT_EQ(ArchiveStart(c.bytes), c.start) << c.name;
    EXPECT_EQ(LauncherTarget(c.bytes), c.want) << c.name;
  }
}

}  // namespace
}  // namespace lv::pythonprobe
