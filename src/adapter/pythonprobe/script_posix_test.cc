// The script reads pip's settings through a parser that holds only the options it needs; every
// interpreter on this machine that has pip is asked whether pip's full install command reads the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "adapter/file/tempdir_test.h"
#include "adapter/probe/run.h"
#include "adapter/pythonprobe/script.h"

namespace lv::pythonprobe {
namespace {

// Runs the script once per configuration in this one process (pip imported once), then asks pip's
// install command itself for the same options. Prints, per configuration, its name, the script's
// settings and the install command's, as JSON, separated by tabs; "exit" where a parser gave up.
constexpr std::string_view kDriver = R"(
import contextlib, io, json, os, sys
script, folder = sys.argv[1], sys.argv[2]
cases = [
    ("sections", "[global]\ncert = /g.pem\nproxy = http://proxy.invalid:3128\n[install]\ncert = /i.pem\n", {}),
    ("variables", "[global]\ncert = /g.pem\n", {"PIP_CERT": "/e.pem", "PIP_PROXY": ""}),
    ("features", "[install]\nuse-feature = truststore\n", {}),
    ("deprecated", "", {"PIP_USE_DEPRECATED": "legacy-certs"}),
    ("bad value", "[global]\ntimeout = not a number\n", {}),
    ("nothing", "", {}),
]
def reference():
    try:
        from pip._internal.commands import create_command
        command = create_command("install", isolated=False)
    except ImportError:
        from pip._internal.commands import commands_dict
        command = commands_dict["install"](isolated=False)
    try:
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
            opts, _ = command.parse_args([])
    except SystemExit:
        return "exit"
    return {"cert": getattr(opts, "cert", None), "proxy": bool(getattr(opts, "proxy", None)),
            "no_proxy_env": bool(getattr(opts, "no_proxy_env", False)),
            "features": sorted(getattr(opts, "features_enabled", None) or []),
            "deprecated": sorted(getattr(opts, "deprecated_features_enabled", None) or [])}
for name, config, env in cases:
    path = os.path.join(folder, "pip.conf")
    with open(path, "w") as f:
        f.write(config)
    for key in ("PIP_CERT", "PIP_PROXY", "PIP_USE_FEATURE", "PIP_USE_DEPRECATED"):
        os.environ.pop(key, None)
    os.environ["PIP_CONFIG_FILE"] = path
    os.environ.update(env)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(script, {"__name__": "__main__"})
    pip = json.loads(out.getvalue())["pip"]
    if pip is None:
        print("no pip")
        break
    if pip.get("failed") == "settings: SystemExit":
        ours = "exit"
    elif "failed" in pip:
        ours = pip["failed"]
    else:
        ours = {k: pip[k] for k in ("cert", "proxy", "no_proxy_env", "features", "deprecated")}
    print(name, json.dumps(ours, sort_keys=True), json.dumps(reference(), sort_keys=True), sep="\t")
)";

std::vector<std::string> Interpreters() {
  std::vector<std::string> found;
  if (std::filesystem::exists("/usr/bin/python3")) found.emplace_back("/usr/bin/python3");
  const char* home = std::getenv("HOME");
  std::error_code ec;
  if (home == nullptr) return found;
  for (const auto& version :
       std::filesystem::directory_iterator(std::string(home) + "/.pyenv/versions", ec)) {
    auto python = version.path() / "bin" / "python3";
    if (std::filesystem::exists(python)) found.push_back(python.string());
  }
  return found;
}

class PipSettingsOracle : public file::TempDirTest {};

TEST_F(PipSettingsOracle, TheScriptReadsWhatPipsInstallCommandReads) {
  int compared = 0, exits = 0, named_by_section = 0;
  for (const auto& python : Interpreters()) {
    ScopedContext ctx{Context(), std::chrono::seconds(60)};
    auto out =
        probe::Run(ctx, python, {"-I", "-S", "-B", "-c", std::string(kDriver), std::string(kScript), dir_});
    ctx.Cancel();
    ASSERT_TRUE(out) << python << ": " << out.error().Text();
    ASSERT_EQ(out->exit_code, 0) << python << ": " << out->stderr_text;
    std::istringstream lines(out->stdout_text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "no pip") break;
      auto tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
      ASSERT_NE(tab2, std::string::npos) << line;
      std::string ours = line.substr(tab + 1, tab2 - tab - 1), reference = line.substr(tab2 + 1);
      EXPECT_EQ(ours, reference) << python << ", " << line.substr(0, tab);
      ++compared;
      exits += reference == "\"exit\"";
      named_by_section += reference.find("\"/i.pem\"") != std::string::npos;
    }
  }
  ASSERT_GT(compared, 0) << "python3 with pip (Debian's python3-pip) is needed for this test";
  EXPECT_GT(exits, 0);             // a bad value stops both parsers
  EXPECT_GT(named_by_section, 0);  // the install section outranks the global one
}

}  // namespace
}  // namespace lv::pythonprobe
