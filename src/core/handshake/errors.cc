#include <memory>

#include "core/handshake/handshake.h"
#include "core/handshake/internal.h"

namespace lv::handshake {

std::string EndedHere::Text() const {
  return "this program's own TLS library ended the handshake itself (" + Words + ")";
}

std::string NotOpened::Text() const {
  return "the second connection made for the handshake did not open (" + Words + ")";
}

Error Ended(std::string words) {
  auto d = std::make_shared<EndedHere>();
  d->Words = std::move(words);
  return Error::With(d, d->Text());
}

Error Unopened(std::string words) {
  auto d = std::make_shared<NotOpened>();
  d->Words = std::move(words);
  return Error::With(d, d->Text());
}

void NotHeard::Count(const Error& err) {
  if (err.Is(errNotAttempted)) {
    ++skipped;
  } else if (err.Is(ErrRefusedByRule)) {
    ++refused;
  } else if (const auto* e = err.As<EndedHere>()) {
    if (ended++ == 0) endedWords = e->Words;
  } else if (const auto* n = err.As<NotOpened>()) {
    if (unopened++ == 0) unopenedWords = n->Words;
  }
}

std::string reasonFor(const Outcome& o) {
  if (!o.Err) return "the handshake did not complete and no reason was given, which is a defect on our side";
  const Error& err = *o.Err;
  if (err.Is(errNotAttempted)) return errNotAttempted.text;
  if (err.Is(ErrRefusedByRule)) return ErrRefusedByRule.text;
  if (const auto* n = err.As<NotOpened>()) return "layer L3 connected to this address, and " + n->Text();
  if (err.Is(ErrTimeout)) return ErrTimeout.text;
  if (const auto* e = err.As<EndedHere>())
    return e->Text() + ", so whether another client would complete it cannot be told here";
  return ErrRejected.text;
}

}  // namespace lv::handshake
