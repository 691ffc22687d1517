#pragma once
// The page sets of the lab's web server, one file each. A page set registers its paths
// and prepares what it needs (tables, pictures) when the server starts.

#include "web/WebRouter.h"

namespace lab {

namespace web {
// Folder of the product pictures below the file server's root.
inline constexpr const char *kPictureFolder = "productImage";
}

void addBoardPages(WebRouter &router, WebSite &site);   // notice board and pop-up notices
void addImagePages(WebRouter &router, WebSite &site);   // picture preview and item picker
void addFilePages(WebRouter &router, WebSite &site);    // thumbnails, upload tree, pictures
void addPaymentPages(WebRouter &router, WebSite &site); // payment start pages, the simulated gateway, results
void addPostcodePages(WebRouter &router, WebSite &site); // post code search

}  // namespace lab
