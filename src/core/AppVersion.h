#pragma once

// The program's name and version: major.minor.revision, shown at the end of the main window's
// caption. DisplayName is what the user knows the program as: message boxes carry it as their
// title and the about box names it.
namespace AppVersion {
inline constexpr auto ProductName = u"Quillaro";
inline constexpr auto DisplayName = u"Quillaro 주문 프로그램";
inline constexpr int Major = 1;
inline constexpr int Minor = 0;
inline constexpr int Revision = 0;
inline constexpr auto Text = u"1.0.0";
}
