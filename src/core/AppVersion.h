#pragma once

// The program's version: major.minor.revision, shown at the end of the main window's caption.
namespace AppVersion {
inline constexpr int Major = 1;
inline constexpr int Minor = 0;
inline constexpr int Revision = 0;
inline constexpr auto Text = u"1.0.0";
}
