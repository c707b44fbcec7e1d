// --from: a report saved as JSON, read back and written again in the format asked for, without a run.
#include <fmt/format.h>

#include "adapter/file/errors.h"
#include "adapter/file/unreadable.h"
#include "adapter/render/json.h"
#include "app/run/mask.h"
#include "cmd/linkvetter/diagnose.h"
#include "cmd/linkvetter/frame.h"
#include "cmd/linkvetter/routes.h"

namespace lv::cmd {
namespace {

// Every report this program writes is smaller.
constexpr std::int64_t kSavedCapMiB = 32;
// 32 * 1024 * 1024 = 33554432 bytes, the cap for both standard input and a --from file.
constexpr std::int64_t kSavedCap = kSavedCapMiB * 1024 * 1024;

// clang-format off
constexpr std::string_view kNothingPiped = "--from - reads a saved report from standard input, and nothing is piped in. Pipe one in, as in {} --from - < report.json, or name the file";
constexpr std::string_view kStdinTooLarge = "standard input carries more than {} MiB - more than any report {} writes - so it was not read";
constexpr std::string_view kFromTooLarge = "larger than {} MiB - more than any report {} writes -";
// clang-format on

std::expected<std::string, Fault> ReadStandardInput(const Environment& env) {
  // A missing reader is a fault of the build (kRuntime), not of the user's configuration.
  if (!env.stdin_reader) {
    return std::unexpected(Fault{exitcode::kRuntime,
                                 "this build has no standard input to read, so --from - cannot be answered"});
  }
  auto in = env.stdin_reader();
  // kErrNothingPiped means nothing was piped in, and that case gets advice on piping instead of a
  // raw error text.
  if (!in && in.error().Is(kErrNothingPiped)) {
    return std::unexpected(Fault{exitcode::kConfig, fmt::format(fmt::runtime(kNothingPiped), kProgram)});
  }
  if (!in)
    return std::unexpected(
        Fault{exitcode::kConfig, "standard input could not be read: " + in.error().Text()});
  // Past kSavedCap, ReadAll fails with file::TooLarge. Input of exactly the cap is still read
  // whole, so only input beyond it is refused.
  file::Reader capped = file::Capped(std::move(*in), "standard input", kSavedCap);
  auto all = file::ReadAll(capped);
  if (!all && As<file::TooLarge>(all.error())) {
    return std::unexpected(
        Fault{exitcode::kConfig, fmt::format(fmt::runtime(kStdinTooLarge), kSavedCapMiB, kProgram)});
  }
  if (!all)
    return std::unexpected(
        Fault{exitcode::kConfig, "standard input could not be read: " + all.error().Text()});
  return std::move(*all);
}

// Turns an open or read error on a --from path into the shared sentence for unreadable named
// inputs. It passes the too-large wording so that an oversize file reads like the standard input
// case.
Fault Unreadable(const std::string& path, const Error& err) {
  auto u = file::UnreadableNamed("--from", "report",
                                 fmt::format(fmt::runtime(kFromTooLarge), kSavedCapMiB, kProgram), path, err);
  return Fault{u.code, std::move(u.message)};
}

std::expected<std::string, Fault> ReadSaved(const Options& o, const Environment& env) {
  if (o.from == "-") return ReadStandardInput(env);
  if (!env.open_file) {
    return std::unexpected(
        Fault{exitcode::kRuntime, "this build has no way to read a file, so --from cannot be answered"});
  }
  // The opener is bound to the cap before it opens the path. Its errors and those of ReadAll both
  // go through Unreadable.
  auto source = env.open_file(kSavedCap)(o.from);
  if (!source) return std::unexpected(Unreadable(o.from, source.error()));
  auto all = file::ReadAll(*source);
  // Closed before the read result is checked, so the file is released on failure too.
  source->Close();
  if (!all) return std::unexpected(Unreadable(o.from, all.error()));
  return std::move(*all);
}

// The saved report read back; the document's bytes are let go before the report is rendered.
std::expected<report::Report, Fault> ReadBack(const Options& o, const Environment& env) {
  auto saved = ReadSaved(o, env);
  if (!saved) return std::unexpected(saved.error());
  auto report = render::Decode(*saved);
  if (!report) {
    // "-" is shown as standard input, so no message names a file called "-".
    std::string from = o.from == "-" ? "standard input" : o.from;
    return std::unexpected(Fault{exitcode::kConfig, fmt::format("{} is not a report {} can write again: {}",
                                                                from, kProgram, report.error().Text())});
  }
  return std::move(*report);
}

}  // namespace

int Rewrite(const Context&, const Options& o, const Environment& env) {
  auto report = ReadBack(o, env);
  if (!report) return Complain(report.error(), env);
  // Any credentials the saved report holds are masked before any format renders it.
  run::MaskReadBack(*report);
  auto bytes = RenderReport(o, env, *report);
  if (!bytes) return Complain(bytes.error(), env);
  if (auto fault = Deliver(o, *bytes, env)) return Complain(*fault, env);
  // The result is kOk whatever exit code the saved report records; the rewrite judges only its own
  // work.
  return exitcode::kOk.Int();
}

}  // namespace lv::cmd
