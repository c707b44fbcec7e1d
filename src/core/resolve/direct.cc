#include <fmt/format.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

report::NoAnswer noAnswerFor(const Error& err) {
  if (err.Is(ErrRefused)) return report::NoAnswerRefusedByRule;
  if (err.Is(ErrTimeout) || err.Is(ErrDeadlineExceeded)) return report::NoAnswerTimeout;
  return report::NoAnswerTransportError;
}

answer read(const Input& in, dnsmsg::Type t, std::uint16_t id, const dnsmsg::Bytes& reply) {
  auto msg = dnsmsg::Parse(reply, id, in.Name, t);
  if (!msg)
    return answer{.noAnswer = report::NoAnswerUnreadableAnswer, .stray = msg.error().Is(dnsmsg::ErrNotOurs)};
  return answer{.code = msg->ResponseCode, .truncated = msg->Truncated, .addresses = msg->Addresses};
}

}  // namespace

answer askDirect(const Context& ctx, const Input& in, const std::string& resolver, dnsmsg::Type t,
                 int queriesLeft) {
  queryCap cap = capFor(ctx, in, queriesLeft);
  if (!cap.asked) return answer{.noAnswer = report::NoAnswerNotAsked};
  const std::uint16_t id = in.QueryID();
  auto query = dnsmsg::Query(id, in.Name, t);
  if (!query) return answer{.noAnswer = report::NoAnswerUnreadableAnswer};

  auto [qctx, cancel] = contextFor(ctx, cap);
  const auto start = ctx.Now();
  auto reply = in.Exchange(qctx, resolver, *query);
  const auto elapsed = ctx.Now() - start;
  cancel();

  answer a = reply ? read(in, t, id, *reply) : answer{.noAnswer = noAnswerFor(reply.error())};
  if (!reply && reply.error().Is(ErrNotSent)) a.notSent = reply.error().Text();
  a.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
  return a;
}

report::Finding directFinding(const Input& in, const std::string& resolver, dnsmsg::Type t, const answer& a) {
  const std::string type = dnsmsg::String(t);
  report::Finding f{.Kind = report::KindNameResolution, .Source = report::SourceDetected};
  if (!a.noAnswer.empty()) {
    std::string why = std::string(a.noAnswer.Meaning());
    if (a.stray) {
      why = "a readable reply arrived answering a different question than the one this program asked, so it was "
            "not taken as this resolver's answer";
    } else if (!a.notSent.empty()) {
      why = a.notSent;
    }
    f.Summary = fmt::format("{} gave no answer for {} {}: {}", resolver, in.Name, type, why);
  } else {
    f.Summary = fmt::format("{} answered {} for {} {}{}{}", resolver, a.code, in.Name, type,
                            a.truncated ? " (truncated, so this list may be short)" : "",
                            nowhereClause(a.addresses));
  }
  f.NameResolution = report::NameResolution{
      .Name = in.Name,
      .View = report::ViewDirect,
      .Resolver = resolver,
      .QueryType = type,
      .ResponseCode = a.code,
      .NoAnswer = a.noAnswer,
      .Addresses = a.addresses,
      .DurationMS = std::chrono::duration_cast<std::chrono::milliseconds>(a.elapsed).count(),
  };
  return f;
}

}  // namespace lv::resolve
