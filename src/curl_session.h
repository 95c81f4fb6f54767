// The libcurl session of one download: the library's start, the connection
// pool that the requests of one redirect chain share, a fresh handle for each
// request, and every option set on them. The one place where libcurl options
// are set; it reads no response and makes no decision about one.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>

#include "ca_trust.h"

struct Transfer;

// The kept-alive connections of one download, shared by the requests of its
// redirect chain and closed when it ends. A connection left idle between two
// links may receive bytes that libcurl would read as the next link's answer,
// and libcurl cannot be made to tell; a new connection per link costs little.
// share is null when libcurl could not start.
struct ConnectionPool {
  CURLSH* share = nullptr;
  ConnectionPool();
  // Every handle that used the pool must be cleaned up before.
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;
};

// The request headers the client adds to libcurl's own.
struct HeaderList {
  curl_slist* list = nullptr;
  HeaderList() = default;
  ~HeaderList() { curl_slist_free_all(list); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  bool add(const std::string& line);
};

// One request's handle with what libcurl reads through it while it runs. A
// fresh handle for every request, over the download's pool: libcurl 7.88 keeps
// the last response's header state on a handle across curl_easy_reset, and a
// response that then opens with a folded header line makes it read freed
// memory; a new handle starts clean and costs nothing measurable.
struct EasyHandle {
  CURL* curl = nullptr;
  HeaderList headers;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  EasyHandle();
  ~EasyHandle();
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
};

// What one request asks of libcurl besides its callbacks.
struct RequestSetup {
  std::string URL;      // the standard form with the real user information; never quoted
  std::string Referer;  // "" sends none
  std::string Proxy;    // "" goes direct
  std::chrono::milliseconds Remaining{0};  // of the download's overall limit
  CATrust Trust;                           // both empty: libcurl's own default trust
  bool UseDir = false;                     // verify through Trust's folder, not its bundle
};

// Sets every option of one request on handle, over pool, with t's callbacks.
// A required option that fails is an error; the ones an older libcurl may not
// know fall back to their older form or are done without. handle, pool and t
// must outlive the transfer; curl_easy_reset lets go of them all.
CURLcode configure(EasyHandle& handle, Transfer& t, const RequestSetup& setup, CURLSH* pool);

// The message of a failed perform: libcurl's own words for it when it left
// any, else the text of its code.
std::string reasonOf(CURLcode rc, const EasyHandle& handle);
