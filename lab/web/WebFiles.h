#pragma once
// Files of the file server's tree as the web server hands them out.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace httplib {
struct Response;
}

namespace lab::web {

// The regular file `relative` names below `root`, or nothing when it is missing or would
// leave `root` ("..", links pointing outside). Both "/" and "\" separate folders.
std::optional<std::filesystem::path> resolveUnder(const std::filesystem::path &root, const std::string &relative);

// Like resolveUnder for one file name directly in `folder`, matching the name without
// regard to letter case when there is no exact match. A drawn demo picture of a name that
// says another type lies beside it as that name + ".svg" (shown as what it is).
std::optional<std::filesystem::path> findPicture(const std::filesystem::path &folder, const std::string &name);

// Streams a stored file. Only pictures are shown, and only as the type their name says
// (never what their bytes look like: a ".jpg" holding SVG or HTML must not run as a page);
// everything else is handed out as a download. SVG is shown only when `svgIsPicture` (the
// lab's own product pictures), and then without scripts.
void sendFile(httplib::Response &response, const std::filesystem::path &file, bool svgIsPicture = false);

// The picture type a file name says ("image/jpeg"…), or empty when it names no picture.
std::string pictureTypeOf(const std::filesystem::path &file, bool svgIsPicture);

// Width and height of a PNG, GIF, JPEG or SVG picture.
std::optional<std::pair<int, int>> pictureSize(const std::filesystem::path &file);

}  // namespace lab::web
