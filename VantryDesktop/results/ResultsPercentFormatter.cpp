#include "results/ResultsPercentFormatter.h"

#include <cmath>

QString ResultsPercentFormatter::stringFromPercent(double percent)
{
    if (!std::isfinite(percent))
        return QStringLiteral("0");
    // nearbyint follows the current rounding mode, which is to nearest with ties to even.
    const double whole = std::nearbyint(percent);
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}
