/*
 * Tests the file guard. Covers IsRemote's text rules, the order of the checks and the wording of
 * each refusal. Ports must run only for local paths, a missing path must be left for the source to
 * report, and the limit must cap the reader. Every call must be recorded once with its outcome.
 */
#include "adapter/file/guard.h"

#include <gtest/gtest.h>

#include <optional>

#include "adapter/file/errors.h"

namespace lv::file {
namespace {

TEST(IsRemote, TextRules) {
  struct Case {
    std::string_view path;
    bool remote;
  };
  // Surrounding spaces are trimmed first; a doubled slash inside a path and one leading backslash
  // stay local.
  const Case cases[] = {
      {"\\\\fileserver\\share\\r.json", true},
      {"//fileserver/share/r.json", true},
      {"  //fileserver/share ", true},
      {"file:///etc/ssl/cert.pem", true},
      {"https://example.org/r.json", true},
      {"a://b", true},
      {"://not-after-the-first-character", false},
      {"C:\\reports\\r.json", false},
      {"/tmp//double/slash", false},
      {"\\single\\backslash", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRemote(c.path), c.remote) << c.path;
}

inline constexpr ErrorId kErrFake{"fake failure"};

// Counts what the guard asks of its ports.
struct Ports {
  // nullopt leaves resolve unset, which the guard refuses; otherwise every call returns this
  // value.
  std::optional<Result<std::string>> resolved;  // empty: no resolve port
  bool has_source = true;
  // The default source yields ten bytes, more than the limit of 4 used below.
  Result<Reader> (*open)() = [] { return Result<Reader>(StringReader("0123456789")); };
  int resolves = 0, opens = 0;
  std::vector<std::pair<std::string, bool>> told;

  // The ports capture this, so the Ports object must outlive the returned Source and not move.
  Source GuardedSource(std::int64_t limit) {
    Resolve resolve;
    if (resolved)
      resolve = [this](const std::string&) {
        ++resolves;
        return *resolved;
      };
    Source source;
    if (has_source)
      source = [this](const std::string&) {
        ++opens;
        return open();
      };
    return Guarded([this](const std::string& p, bool ok) { told.emplace_back(p, ok); }, resolve, source,
                   limit);
  }
};

TEST(Guarded, Refusals) {
  const std::string tail =
      "not on this machine - opening it would connect to another host and authenticate as whoever is running this, so it was reported instead of opened";
  struct Case {
    std::string name, path;
    std::optional<Result<std::string>> resolved;
    bool has_source;
    std::string text;
    std::optional<std::string> via;  // expected RemotePath::via; "-" when not a RemotePath
    int resolves, opens;
  };
  // Remote text is refused before resolve, so "unc" and "url" count no resolves. The link case
  // resolves once and reports via. In "no source" the path resolves to itself and then fails for
  // the missing source.
  const Case cases[] = {
      {"unc", "\\\\nas\\r.json", "/x", true, "\\\\nas\\r.json is " + tail, std::nullopt, 0, 0},
      {"url", "file:///r.json", "/x", true, "file:///r.json is " + tail, std::nullopt, 0, 0},
      {"link to unc", "D:\\r.json", "\\\\nas\\r.json", true,
       "D:\\r.json leads to \\\\nas\\r.json, which is " + tail, "\\\\nas\\r.json", 1, 0},
      {"no resolver", "/r.json", std::nullopt, true,
       "no way to resolve symbolic links was supplied, so /r.json was not opened - a link can point off this machine and the check for that cannot be skipped",
       "-", 0, 0},
      {"resolve fails", "/r.json", Fail(Error::Of(kErrFake)), true,
       "/r.json could not be resolved, so whether it leads off this machine is unknown and it was not opened: fake failure",
       "-", 1, 0},
      {"no source", "/r.json", "/r.json", false, "no file source was supplied, so /r.json could not be read",
       "-", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ports p{c.resolved, c.has_source};
    // Limit 0 leaves the reader uncapped, keeping these cases about refusals alone.
    auto got = p.GuardedSource(0)(c.path);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text(), c.text);
    auto remote = As<RemotePath>(got.error());
    // An error that is not a RemotePath maps to "-", so one comparison covers both kinds.
    EXPECT_EQ(remote ? remote->via : "-", c.via);
    if (c.name == "resolve fails") {
      EXPECT_TRUE(got.error().Is(kErrFake)) << "the resolver's failure stays recognisable";
    }
    EXPECT_EQ(p.resolves, c.resolves);
    EXPECT_EQ(p.opens, c.opens);
    // Every refusal tells record its path once, as a failure.
    EXPECT_EQ(p.told, (std::vector<std::pair<std::string, bool>>{{c.path, false}}));
  }
}

TEST(Guarded, OpensThroughTheSource) {
  // resolve reports the path as missing, which the guard lets through for the source to report.
  Ports missing{Fail(Error::Of(kErrNotExist))};
  missing.open = [] { return Result<Reader>(Fail(Error::Of(kErrNotExist, "stat /gone: no such file"))); };
  auto gone = missing.GuardedSource(0)("/gone");
  ASSERT_FALSE(gone.has_value());
  EXPECT_TRUE(gone.error().Is(kErrNotExist));
  EXPECT_EQ(missing.opens, 1) << "a path that does not exist is left for the source to report";

  // A link whose target is a local path is fine even when it differs from the path.
  Ports local{"/real/r.json"};
  // The link resolves to a different but local path, so it opens. With limit 4, ReadAll of the
  // ten-byte reader then fails with a TooLarge that carries 4.
  auto r = local.GuardedSource(4)("/link/r.json");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(local.told, (std::vector<std::pair<std::string, bool>>{{"/link/r.json", true}}));
  auto all = ReadAll(*r);
  ASSERT_FALSE(all.has_value()) << "the limit caps the reader";
  EXPECT_EQ(As<TooLarge>(all.error())->limit, 4);
}

TEST(GuardedList, AndAppAliasShareTheChecks) {
  int calls = 0;
  auto listed = [&](const std::string& p) -> Result<std::vector<std::string>> {
    ++calls;
    return {{p + "/a"}};
  };
  auto alias = [&](const std::string&) -> Result<std::string> {
    ++calls;
    return "Contoso.App_x";
  };
  // Only "/mapped" resolves elsewhere, to a path the text rule calls remote; every other path
  // resolves to itself.
  auto resolve = [](const std::string& p) -> Result<std::string> {
    if (p == "/mapped") return "//nas/share";
    return p;
  };
  std::vector<std::pair<std::string, bool>> told;
  auto record = [&](const std::string& p, bool ok) { told.emplace_back(p, ok); };

  auto list = GuardedList(resolve, record, listed);
  EXPECT_EQ(list("/certs").value(), std::vector<std::string>{"/certs/a"});
  EXPECT_EQ(As<RemotePath>(list("/mapped").error())->via, "//nas/share");
  // A path remote by its own text carries no via.
  EXPECT_EQ(As<RemotePath>(list("//nas/x").error())->via, std::nullopt);
  EXPECT_EQ(
      GuardedList(nullptr, record, listed)("/certs").error().Text(),
      "no way to resolve symbolic links was supplied, so /certs was not reached - a link can point off this machine and the check for that cannot be skipped");
  EXPECT_EQ(GuardedList(resolve, record, nullptr)("/certs").error().Text(),
            "no directory source was supplied, so /certs could not be listed");

  auto app = GuardedAppAlias(resolve, record, alias);
  EXPECT_EQ(app("/python.exe").value(), "Contoso.App_x");
  EXPECT_EQ(As<RemotePath>(app("/mapped").error())->via, "//nas/share");
  EXPECT_EQ(GuardedAppAlias(resolve, record, nullptr)("/python.exe").error().Text(),
            "no way to read an app execution alias was supplied, so /python.exe was not read");

  EXPECT_EQ(calls, 2) << "only the two local paths reach the ports";
  // One entry per call, in call order. Only the two successful port calls are true; refusals for a
  // missing resolve or a missing port are recorded too.
  const std::vector<std::pair<std::string, bool>> want = {
      {"/certs", true},  {"/mapped", false},    {"//nas/x", false}, {"/certs", false},
      {"/certs", false}, {"/python.exe", true}, {"/mapped", false}, {"/python.exe", false}};
  EXPECT_EQ(told, want);
}

}  // namespace
}  // namespace lv::file
