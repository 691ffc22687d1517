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
// regard to letter case when there is no exact match.
std::optional<std::filesystem::path> findPicture(const std::filesystem::path &folder, const std::string &name);

// Streams the file; the content type comes from its first bytes, else its extension
// (thumbnails are JPEG whatever their name says).
void sendFile(httplib::Response &response, const std::filesystem::path &file);

std::string contentTypeOf(const std::filesystem::path &file);

// Width and height of a PNG, GIF, JPEG or SVG picture.
std::optional<std::pair<int, int>> pictureSize(const std::filesystem::path &file);

}  // namespace lab::web
