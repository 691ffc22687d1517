/*
 * Reads and writes the main window's size in twips under the settings' display section, raising
 * each restored side to its minimum, and converts between twips and pixels at a given
 * dots-per-inch.
 */
#include "app/MainWindowSize.h"

#include "core/UserSettings.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace MainWindowSize {

QSize restore(UserSettings &settings)
{
    using namespace UserSettingKey;
    const QString display = QString::fromUtf16(Display);
    const int width = settings.valueOrStoreDefault(display, QString::fromUtf16(Width)).toInt();
    const int height = settings.valueOrStoreDefault(display, QString::fromUtf16(Height)).toInt();
    // A stored 9000 x 12000 comes back as 13170 x 12000.
    return {std::max(width, MinimumWidth), std::max(height, MinimumHeight)};
}

void store(UserSettings &settings, QSize twips)
{
    using namespace UserSettingKey;
    const QString display = QString::fromUtf16(Display);
    settings.setValue(display, QString::fromUtf16(Width), QString::number(twips.width()));
    settings.setValue(display, QString::fromUtf16(Height), QString::number(twips.height()));
    settings.sync();
}

int twipsToPixels(int twips, double dpi)
{
    // The tiny subtraction keeps an exact quotient from rising a pixel by float error: 13170 twips
    // at 96 dpi is 878.0, giving 878, while at 120 dpi 1097.5 rounds up to 1098.
    return int(std::ceil(twips * dpi / 1440.0 - 1e-9));
}

int pixelsToTwips(int pixels, double dpi)
{
    return int(std::lround(pixels * 1440.0 / dpi));
}

} // namespace MainWindowSize
