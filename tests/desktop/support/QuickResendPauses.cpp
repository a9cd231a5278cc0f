// Compiled into every desktop test program: its start-up puts the quick pauses in place.
#include "QuickResendPauses.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    useQuickResendPauses();
    return true;
}();

} // namespace
