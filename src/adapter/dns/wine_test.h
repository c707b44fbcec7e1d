// Whether the tests run under Wine, for the few platform behaviours Wine does not reproduce.
#pragma once

namespace lv::dns {

bool UnderWine();

}  // namespace lv::dns
