#pragma once
// GUIDs in the registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include "portsetup/corvanta.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

using Guid = CorvantaGuid;

bool operator==(const Guid& a, const Guid& b);

// Upper-case hex digits in braces, as registry key names carry them.
std::string formatGuid(const Guid& guid);

// Accepts the braced form in either case; anything else gives no value.
std::optional<Guid> parseGuid(std::string_view text);

} // namespace corvanta
