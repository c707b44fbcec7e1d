// The tool command line end to end, with the live file guard and substitutes for the streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "cmd/linkvetter/tool_run_test.h"

namespace lv::cmd {
namespace {

// A raw key terminal fed from a script of bytes.
struct Keys {
  // The bytes handed out in order, with at pointing to the next one.
  std::string script;
  std::size_t at = 0;
  // Counts restore calls, so a test can check that the terminal is set back exactly once.
  int restored = 0;
  bool interrupted = false;
  // The lambdas capture this, so the Keys must outlive every terminal made from it.
  keys::KeyTerminal Terminal() {
    keys::KeyTerminal t;
    t.read = [this]() -> Result<std::optional<std::uint8_t>> {
      // Reaching the end of the script reads as end of input, which ends the line just as Enter
      // does.
      if (at == script.size()) return std::optional<std::uint8_t>();
      return std::optional(static_cast<std::uint8_t>(script[at++]));
    };
    // Reports whether bytes remain, so the editor flushes its echo only once the script is used
    // up.
    t.buffered = [this] { return at < script.size(); };
    t.interrupt = [this] { interrupted = true; };
    t.restore = [this]() -> Result<void> {
      ++restored;
      return {};
    };
    return t;
  }
};

// The list and the help go to standard output with code 0. Each bad word or switch must give its
// exit code (2 or 3 here) and the start of its message on standard error, with nothing on standard
// output.
TEST(ToolCommand, ListHelpAndUnknownWords) {
  for (auto args : {std::vector<std::string>{}, {"--help"}, {"-h"}}) {
    auto r = Tool(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("CERTIFICATES\n  cert     Certificate decoder"), std::string::npos) << r.out;
  }
  auto help = Tool({"jwt", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("  linkvetter tool jwt                  paste the token, then press Enter\n"),
            std::string::npos);
  EXPECT_NE(help.out.find("  The token is never taken as an argument"), std::string::npos);
  // Cert is not quoted back because an uppercase letter falls outside the name pattern, while
  // certs and --h fit the pattern and are quoted.
  const std::tuple<std::vector<std::string>, int, std::string_view> cases[] = {
      {{"Cert"}, 2, "linkvetter: the word after tool is not the name of a tool, and it is not repeated here"},
      {{"certs"}, 2, "linkvetter: \"certs\" is not a tool. linkvetter tool lists the tools there are\n"},
      {{"--h"}, 2, "linkvetter: \"--h\" is not a tool."},
      {{"cert", "chain.pem"}, 2, "linkvetter: linkvetter tool cert takes no argument - give its input"},
      {{"cert", "-x"},
       2,
       "linkvetter: the switch -x is not one this program knows. linkvetter tool cert --help lists"},
      {{"cert", "--json", "--format", "terminal"}, 3, "linkvetter: --json and --format terminal ask for two"},
      {{"jwt", "--format", "md"},
       3,
       "linkvetter: a tool writes its page for a terminal or its document with --json, and md"},
      {{"jwt", "--format", "xml"}, 2, "linkvetter: --format takes terminal or json for a tool\n"},
      {{"cert", "--request", "r.json", "--file", "x"}, 3, "linkvetter: --request gives every input itself"},
      {{"cert", "--request="}, 3, "linkvetter: --request was given no file."},
      {{"cert", "--file="}, 3, "linkvetter: the switch for the certificates was given no file\n"},
      {{"cert"},
       3,
       "linkvetter: linkvetter tool cert reads its certificates from standard input, and nothing is piped in. Pipe the certificates in or name a file with --file\n"},
  };
  for (const auto& [args, code, err] : cases) {
    auto r = Tool(args);
    EXPECT_EQ(r.code, code) << args[0];
    // Compares only the start of standard error, as far as the expected text reaches.
    EXPECT_EQ(r.err.substr(0, err.size()), err);
    EXPECT_EQ(r.out, "");
  }
}

// With --json, the list line loses its NO_PROXY= prefix and the address is split into scheme, host
// and port. The page form and a refused port follow.
TEST(ToolCommand, NoProxyTakesAListAndAnAddress) {
  auto doc = Tool({"noproxy", "--json"}, "NO_PROXY=localhost, .example.org\nhttp://a.example.org:8080/x\n");
  ASSERT_EQ(doc.code, 0) << doc.err;
  // Each expected piece may appear anywhere in the JSON, and the whole output is printed on a
  // miss.
  for (
      std::string_view want : {
          "\"tool\": \"noproxy\"",
          "\"schema_version\": \"1.0\"",
          "\"Took off \\\"NO_PROXY=\\\" in front of the list.\"",
          "\"status\": \"PASS\"",
          "\"address\": {\n      \"scheme\": \"http\",\n      \"host\": \"a.example.org\",\n      \"port\": 8080\n    }",
          "\"program\": \"curl\",\n        \"name\": \"curl and git\",\n        \"versions\": \"8.23.0\",\n"
          "        \"condition\": null,\n        \"direct\": true,\n        \"entry\": \".example.org\",\n        \"basis\": \"entry\"",
      }) {
    EXPECT_NE(doc.out.find(want), std::string::npos) << want << "\n" << doc.out;
  }

  // The address is given without a scheme, and the page is expected to show https for it.
  auto page = Tool({"noproxy"}, "\n[::1]:8080\n");
  ASSERT_EQ(page.code, 0) << page.err;
  for (
      std::string_view want : {
          "linkvetter 0.3.0   tool noproxy - NO_PROXY tester\n",
          "  ! WARN  The programs disagree about [::1]: 1 of the 7 goes to it directly and 6 through the proxy.\n",
          "\nADDRESS\n  Scheme  https\n  Host    ::1\n  Port    8080\n",
          "\nDIRECTLY, WITHOUT THE PROXY\n  Go  a loopback address is never proxied  1.27\n",
          "\nTHROUGH THE PROXY\n  curl and git ",
          "\nJAVA\n  Java does not read NO_PROXY.",
      }) {
    EXPECT_NE(page.out.find(want), std::string::npos) << want << "\n" << page.out;
  }

  // A port written with a leading zero is refused with code 3 and nothing on standard output.
  auto bad = Tool({"noproxy"}, "localhost\nexample.org:080\n");
  EXPECT_EQ(bad.code, 3);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(
      bad.err,
      "linkvetter: the address writes its port with a leading zero, which some programs drop and others keep - write it without\n");
}

// Drives ReadKeys directly with scripted keys. The expected err shows what a visible input draws
// and what erasing takes back.
TEST(ToolCommand, LineEditor) {
  const toolkit::Tool& jwt = *toolkit::Find("jwt");
  const toolkit::Tool& np = *toolkit::Find("noproxy");
  struct Case {
    std::string script;
    const toolkit::Tool* tool;
    // Index into the tool's inputs: jwt's input 0 is hidden and shows only a count, while
    // noproxy's inputs echo.
    std::size_t input;
    std::string text, err;  // err: what standard error shows after the prompt
  };
  const Case cases[] = {
      {"abc\x7f"
       "d\x1b[200~e\x1b[201~f\r",
       &jwt, 0, "abdef", "\n5 character(s) read.\n"},
      {"x\x15yz\x1bOA\n", &jwt, 0, "yz", "\n2 character(s) read.\n"},
      {"a\tb\x01\xc3\xa9\x7f!\x04", &np, 1, "a\tb!", "a\\u0009b\xc3\xa9\b \b!\n"},
      {"xy\x15*.a\n", &np, 0, "*.a", "xy\b \b\b \b*.a\n"},
  };
  for (const auto& c : cases) {
    Keys k{.script = c.script};
    auto t = k.Terminal();
    Captured cap;
    bool after_return = false;
    auto got = ReadKeys(t, *c.tool, c.tool->inputs[c.input], cap.env, after_return);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(*got, c.text);
    EXPECT_EQ(k.restored, 0);  // the session sets the terminal back, once, after its last prompt
    // Compares only what follows the prompt's colon and newline.
    auto prompt = cap.err.find(":\n");
    EXPECT_EQ(cap.err.substr(prompt + 2), c.err);
  }
}

// Ctrl+C after secret exits with 130 and leaves only the prompt and the message on standard error;
// the bytes after it are never used.
TEST(ToolCommand, PasteInterruptedAndOverflowing) {
  Keys k{.script = "secret\x03more"};
  auto r = Tool({"jwt"}, std::nullopt, k.Terminal());
  EXPECT_EQ(r.code, 130);
  EXPECT_EQ(
      r.err,
      "Paste the token and press Enter - it is not shown:\n\nlinkvetter: interrupted - nothing was read\n");
  // The failed Read restored the terminal once and then delivered the interrupt.
  EXPECT_EQ(k.restored, 1);
  EXPECT_TRUE(k.interrupted);

  // 262145 bytes is one byte over 256 KiB, so the line overflows. The Ctrl+U after it resets the
  // line, and e30 is read whole.
  Keys big{.script = std::string(262145, 'a') + "\x15" + "e30\n"};
  toolkit::Input small = toolkit::Find("jwt")->inputs[0];
  auto t = big.Terminal();
  Captured cap;
  bool after_return = false;
  EXPECT_EQ(ReadKeys(t, *toolkit::Find("jwt"), small, cap.env, after_return).value(),
            "e30");  // Ctrl+U clears the overflow
  // Without Ctrl+U the overflow lasts until Enter and is refused with code 3.
  Keys over{.script = std::string(262145, 'a') + "\n"};
  auto o = Tool({"jwt"}, std::nullopt, over.Terminal());
  EXPECT_EQ(o.code, 3);
  EXPECT_NE(
      o.err.find(
          "what was pasted is larger than 256 KiB - the most linkvetter tool jwt reads for its token, so it was not read"),
      std::string::npos);
}

// Both answers pasted in one burst: the terminal is opened once, the bytes past the first answer
// wait for the second prompt, and the terminal is set back once at the end.

TEST(ToolCommand, OnePasteAnswersTwoPrompts) {
  // With CR LF, the first answer ends at the CR, and its LF is skipped at the start of the second
  // prompt instead of being read as an empty address.
  for (std::string ending : {"\r", "\r\n", "\n"}) {
    Keys k{.script = "localhost, .example.org" + ending + "[::1]:8080" + ending};
    int opened = 0;
    Captured c;
    c.env.now = [] { return std::chrono::system_clock::now(); };
    c.env.capability = [](bool) { return terminal::Capability{}; };
    c.env.stdin_reader = []() -> Result<file::Reader> { return Fail(Error::Of(kErrNothingPiped)); };
    // Counts how often the terminal is opened; one session must open it once for both prompts.
    c.env.keys = [&]() -> std::optional<keys::KeyTerminal> {
      ++opened;
      return k.Terminal();
    };
    int code = RunTool(Context(), {"noproxy", "--json"}, c.env);
    EXPECT_EQ(code, 0) << c.err;
    // One open and one restore across two prompts show that the raw state is kept between reads.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(k.restored, 1);
    EXPECT_NE(c.err.find("Paste the list and press Enter:\nlocalhost, .example.org\n"), std::string::npos)
        << c.err;
    EXPECT_NE(c.err.find("Paste the address and press Enter:\n[::1]:8080\n"), std::string::npos) << c.err;
    EXPECT_NE(c.out.find("[::1]"), std::string::npos);
  }
}

// Where no raw key terminal is offered (a Windows console), each input is prompted for plainly and
// read as one line of the console; the console keeps what follows for the next prompt.

TEST(ToolCommand, PlainPromptWithoutARawTerminal) {
  struct Case {
    std::vector<std::string> args;
    // Holds what the console delivers, or the error that opening it gives.
    Result<std::string> console;
    int code;
    std::string err;  // a part of standard error
  };
  // One byte over 64 KiB, the list limit the expected message names.
  std::string big(static_cast<std::size_t>(64 * 1024 + 1), 'a');
  // clang-format off
  std::vector<Case> cases{
      {{"noproxy", "--json"}, std::string("localhost, .example.org\r\n[::1]:8080\r\n"), 0,
       "Paste the list and press Enter:\nPaste the address and press Enter:\n"},
      // The console ends before the second paste: an empty answer, which the tool judges.
      {{"noproxy"}, std::string(".example.org\n"), 3,
       "Paste the address and press Enter:\nlinkvetter: the address is empty"},
      {{"noproxy"}, big + "\n", 3, "linkvetter: what was pasted is larger than 64 KiB - the most linkvetter tool noproxy reads for its list, so it was not read"},
      {{"jwt"}, Fail("the handle is invalid"), 3, "linkvetter: the terminal could not be read: the handle is invalid\n"},
      // Standard input from NUL: a character device, so nothing is piped, but no console either. Told
      // before any prompt, as on POSIX.
      {{"jwt"}, Fail(Error::Of(kErrNothingPiped)), 3, "linkvetter: linkvetter tool jwt reads its token from standard input, and nothing is piped in. Pipe the token in or name a file with --file\n"},
      {{"noproxy"}, Fail(Error::Of(kErrNothingPiped)), 3, "linkvetter: linkvetter tool noproxy reads its list from standard input, and nothing is piped in. Pipe the list in or name a file with --file\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Shared so that every reader env.console hands out continues from the same stream, the way a
    // console keeps the rest of a paste for the next prompt.
    std::shared_ptr<file::Reader> console;
    if (c.console) console = std::make_shared<file::Reader>(file::StringReader(*c.console));
    Captured cap;
    cap.env.now = [] { return std::chrono::system_clock::now(); };
    cap.env.capability = [](bool) { return terminal::Capability{}; };
    cap.env.stdin_reader = []() -> Result<file::Reader> { return Fail(Error::Of(kErrNothingPiped)); };
    // No raw terminal is offered, so input goes through the plain console.
    cap.env.keys = [] { return std::nullopt; };
    cap.env.console = [&]() -> Result<file::Reader> {
      // A failing console returns the case's own error.
      if (!console) return Fail(c.console.error());
      return file::Reader([console](std::span<char> buf) { return console->Read(buf); });
    };
    int code = RunTool(Context(), c.args, cap.env);
    EXPECT_EQ(code, c.code) << c.args[0] << ": " << cap.err;
    EXPECT_NE(cap.err.find(c.err), std::string::npos) << cap.err;
    // When the console cannot be read, standard error must hold the message alone, with no prompt
    // before it.
    if (!c.console) {
      EXPECT_EQ(cap.err, c.err) << "nothing is prompted for where the console cannot be read";
    }
    if (c.code == 0) {
      EXPECT_NE(cap.out.find("[::1]"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace lv::cmd
