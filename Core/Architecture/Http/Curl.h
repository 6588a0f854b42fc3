#pragma once

#include <curl/curl.h>

namespace Dravin::Architecture::Http {

// The functions of libcurl that the program uses, loaded at the first request: with what it
// needs, libcurl is some thirty libraries, whose loading would cost every start of the
// program about 15 ms, though most runs never send a request.
class Curl {
public:
    // Loaded and set up once (curl_global_init), on the first call from any thread. Throws
    // std::runtime_error, saying why, when libcurl cannot be loaded; the next call tries again.
    static const Curl& Library();

    CURL* (*EasyInit)();
    void (*EasyCleanup)(CURL*);
    CURLcode (*EasySetopt)(CURL*, CURLoption, ...);
    CURLcode (*EasyPerform)(CURL*);
    CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...);
    const char* (*EasyStrerror)(CURLcode);
    curl_slist* (*SlistAppend)(curl_slist*, const char*);
    void (*SlistFreeAll)(curl_slist*);
    CURLU* (*Url)();
    void (*UrlCleanup)(CURLU*);
    CURLUcode (*UrlGet)(const CURLU*, CURLUPart, char**, unsigned int);
    CURLUcode (*UrlSet)(CURLU*, CURLUPart, const char*, unsigned int);
    const char* (*UrlStrerror)(CURLUcode);
    void (*Free)(void*);

private:
    Curl();
};

}  // namespace Dravin::Architecture::Http
