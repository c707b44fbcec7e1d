/*
 * Builds and reads the handshake layer's own error details. Ended and Unopened wrap the library's
 * or the connection's words in an EndedHere or NotOpened detail and use its Text as the error
 * message. NotHeard::Count tallies failed attempts by kind for the status given when nothing
 * completed. ReasonFor turns one failed Outcome into the sentence on its row.
 */
#include <memory>

#include "core/handshake/handshake.h"
#include "core/handshake/internal.h"

namespace lv::handshake {

std::string EndedHere::Text() const {
  return "this program's own TLS library ended the handshake itself (" + words + ")";
}

std::string NotOpened::Text() const {
  return "the second connection made for the handshake did not open (" + words + ")";
}

Error Ended(std::string words) {
  auto d = std::make_shared<EndedHere>();
  d->words = std::move(words);
  return Error::With(d, d->Text());
}

Error Unopened(std::string words) {
  auto d = std::make_shared<NotOpened>();
  d->words = std::move(words);
  return Error::With(d, d->Text());
}

// Errors of any other kind, such as timeouts or rejections, are not counted, so they leave every
// NotHeard count at zero.
void NotHeard::Count(const Error& err) {
  if (err.Is(kErrNotAttempted)) {
    ++skipped;
  } else if (err.Is(kErrRefusedByRule)) {
    ++refused;
  } else if (const auto* e = err.As<EndedHere>()) {
    // The post-increment tests the old count, so only the first EndedHere's words are kept; later
    // ones only raise the count.
    if (ended++ == 0) ended_words = e->words;
  } else if (const auto* n = err.As<NotOpened>()) {
    if (unopened++ == 0) unopened_words = n->words;
  }
}

std::string ReasonFor(const Outcome& o) {
  if (!o.err) return "the handshake did not complete and no reason was given, which is a defect on our side";
  const Error& err = *o.err;
  // The kinds are tested in this order, so an error that matches several of them gets the first
  // reason. Anything unmatched reads as a rejection.
  if (err.Is(kErrNotAttempted)) return std::string(kNoBudgetLeft);
  if (err.Is(kErrRefusedByRule)) return kErrRefusedByRule.text;
  if (const auto* n = err.As<NotOpened>()) return "layer L3 connected to this address, and " + n->Text();
  if (err.Is(kErrTimeout)) return kErrTimeout.text;
  if (const auto* e = err.As<EndedHere>())
    return e->Text() + ", so whether another client would complete it cannot be told here";
  return kErrRejected.text;
}

}  // namespace lv::handshake
