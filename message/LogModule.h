// The module name under which the library writes its install-log lines.
#pragma once

namespace oxlog {

constexpr char kLogModule[] = "OxInstallClient";

}  // namespace oxlog
