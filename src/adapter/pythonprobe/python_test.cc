#include "adapter/pythonprobe/python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::pythonprobe {
namespace {

using namespace probe::mint;

TEST(PythonScriptTarget, FirstLineRules) {
  auto on_path = [](const std::string& name) { return "/usr/bin/" + name; };
  struct Case {
    std::string_view head, want;
  };
  for (const auto& c : std::vector<Case>{{"#!/usr/bin/python3\nimport x\n", "/usr/bin/python3"},
                                         {"#!\"/opt/p y/python\" -E\r\n", "/opt/p y/python"},
                                         {"#!/bin/sh\n'''exec' /v/bin/python3 \"$0\" \"$@\"\n' '''\n", "/v/bin/python3"},
                                         {"#!/usr/bin/env python3\n", "/usr/bin/python3"},
                                         {"#!/usr/bin/env bash\nset -e\n", "/usr/bin/bash"},
                                         {"import sys\n", ""}}) {
    EXPECT_EQ(ScriptTarget(c.head, on_path), c.want) << c.head;
  }
}

}  // namespace
}  // namespace lv::pythonprobe
