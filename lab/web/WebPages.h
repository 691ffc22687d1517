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
void addPartnerPages(WebRouter &router, WebSite &site); // Brisco's services, the carriers' tracking pages

// Points the lab's parcel tracking addresses (DeliverySearchURL) at the carrier pages of the
// server at `baseUrl` ("http://host:port").
void publishCarrierPages(WebSite &site, const std::string &baseUrl);

// Draws a thumbnail below the thumbnail tree for every file of the lab's orders, when the lab
// has no thumbnail tree yet (a freshly seeded demo lab).
void prepareDemoThumbnails(WebSite &site);

}  // namespace lab
