#pragma once
// The files the lab's download tables name, in the file server's tree: what the lab uploaded for
// its customers and the format files it publishes under "productFormat".

#include <cstdint>
#include <string>

namespace lab {

class Engine;

// The folder, below the file server's root, where a customer finds a file the lab uploaded for
// them: "/" + upload day + "/" + customer name + "(" + area + "-" + customer code + "-" + order
// number + ")/" + F1 + "/" + F0 when the lab's folder has two levels F1\F0, else
// "/" + upload day + "/" + customer name + "(" + area + customer code + ")/" + SEQ + "/" + F0.
// F0 is the last component of the lab's folder ("\" or "/" separated), F1 the one before it; a
// drive ("D:") counts as no component. The ordering client looks there.
std::string clientDownloadFolder(const std::string &uploadDay, const std::string &customerName,
                                 const std::string &adscode, const std::string &orderNumber,
                                 const std::string &sequence, const std::string &labFolder);

// Writes every file of the download tables (ClientUploadSub, uploadTBLSub) that is missing under
// `fileRoot`, with the size the table gives: pictures (".jpg") are real JPEG files, the rest
// stand-in bytes. Existing files are left alone. False with `error` when the tables cannot be read
// or a file cannot be written; names that would leave the root are skipped.
bool writeDemoFiles(Engine &engine, const std::string &fileRoot, std::string *error = nullptr);

// A JPEG picture of exactly `size` bytes (at least a few kilobytes; smaller sizes give the
// smallest picture): a landscape in colours chosen by `seed`, padded with application segments.
std::string demoJpeg(uint64_t seed, size_t size);

}  // namespace lab
