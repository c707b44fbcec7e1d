// The finding objects of the report document.
#pragma once

#include <string>

#include "adapter/render/json_out.h"
#include "core/report/finding.h"

namespace lv::render {

// The three common keys, then all ten body keys, the finding's own body as an object and the
// other nine as null.
void WriteFinding(JSONOut& o, const report::Finding& f);

// A certificate date: RFC 3339 in UTC, whole seconds.
std::string CertificateDate(report::CertificateTime t);

}  // namespace lv::render
