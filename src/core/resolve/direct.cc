/*
 * Asks one resolver one question for one record type within that query's share of the deadline,
 * and then turns the result into a report finding. AskDirect times the exchange, reads the reply
 * or sorts the failure into a no-answer reason, and DirectFinding builds the summary and the
 * name-resolution row from that Answer.
 */
#include <fmt/format.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

// A refusal and a time-out keep their own reasons; every other exchange failure, not-sent
// included, counts as a transport error.
report::NoAnswer NoAnswerFor(const Error& err) {
  if (err.Is(kErrRefusedByRule)) return report::kNoAnswerRefusedByRule;
  if (err.Is(kErrTimeout)) return report::kNoAnswerTimeout;
  return report::kNoAnswerTransportError;
}

// Parse checks the reply against the query's id, name and type; a parse failure marked kErrNotOurs
// flags the reply as stray.
Answer Read(const Input& in, dnsmsg::Type t, std::uint16_t id, const dnsmsg::Bytes& reply) {
  auto msg = dnsmsg::Parse(reply, id, in.name, t);
  if (!msg)
    return Answer{.no_answer = report::kNoAnswerUnreadableAnswer,
                  .stray = msg.error().Is(dnsmsg::kErrNotOurs)};
  return Answer{.code = msg->response_code, .truncated = msg->truncated, .addresses = msg->addresses};
}

}  // namespace

Answer AskDirect(const Context& ctx, const Input& in, const std::string& resolver, dnsmsg::Type t,
                 int queries_left) {
  QueryCap cap = CapFor(ctx, in, queries_left);
  // With no time left nothing is sent, and the answer records that this resolver was not asked.
  if (!cap.asked) return Answer{.no_answer = report::kNoAnswerNotAsked};
  const std::uint16_t id = in.query_id();
  auto query = dnsmsg::Query(id, in.name, t);
  // A query that cannot be built is reported as an unreadable answer, and no exchange is made.
  if (!query) return Answer{.no_answer = report::kNoAnswerUnreadableAnswer};

  // The exchange runs under a context capped at this query's share, while elapsed time is measured
  // on the caller's clock.
  ScopedContext qctx{ctx, cap.limit};
  const auto start = ctx.Now();
  auto reply = in.exchange(qctx, resolver, *query);
  const auto elapsed = ctx.Now() - start;

  Answer a = reply ? Read(in, t, id, *reply) : Answer{.no_answer = NoAnswerFor(reply.error())};
  // The error text is kept so the summary can say why the query never left this machine.
  if (!reply && reply.error().Is(kErrNotSent)) a.not_sent = reply.error().Text();
  a.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
  return a;
}

report::Finding DirectFinding(const Input& in, const std::string& resolver, dnsmsg::Type t, const Answer& a) {
  const std::string type = dnsmsg::String(t);
  report::Finding f{.kind = report::kKindNameResolution, .source = report::kSourceDetected};
  // When there is no answer, the reason is the no-answer meaning, replaced by the stray
  // explanation first, or else by the not-sent text.
  if (!a.no_answer.empty()) {
    std::string why = std::string(a.no_answer.Meaning());
    if (a.stray) {
      why =
          "a readable reply arrived answering a different question than the one this program asked, so it was not taken as this resolver's answer";
    } else if (!a.not_sent.empty()) {
      why = a.not_sent;
    }
    f.summary = fmt::format("{} gave no answer for {} {}: {}", resolver, in.name, type, why);
  } else {
    f.summary =
        fmt::format("{} answered {} for {} {}{}{}", resolver, a.code, in.name, type,
                    a.truncated ? " (truncated, so this list may be short)" : "", NowhereClause(a.addresses));
  }
  f.name_resolution = report::NameResolution{
      .name = in.name,
      .view = report::kViewDirect,
      .resolver = resolver,
      .query_type = type,
      .response_code = a.code,
      .no_answer = a.no_answer,
      .addresses = a.addresses,
      .duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(a.elapsed).count(),
  };
  return f;
}

}  // namespace lv::resolve
