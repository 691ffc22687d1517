#pragma once

#include <QSize>

class UserSettings;

// The main window's size as the user's settings keep it: 1/1440 inch units ("twips"), never
// smaller than 13170 x 9460.
namespace MainWindowSize {

inline constexpr int MinimumWidth = 13170;
inline constexpr int MinimumHeight = 9460;

// The stored size with the minimum applied; a missing value is stored as the minimum first.
QSize restore(UserSettings &settings);
void store(UserSettings &settings, QSize twips);

// Conversions at the screen's logical resolution (dots per inch). Pixels round up, so that a
// window of the minimum size never ends up smaller; twips round to the nearest.
int twipsToPixels(int twips, double dpi);
int pixelsToTwips(int pixels, double dpi);

} // namespace MainWindowSize
