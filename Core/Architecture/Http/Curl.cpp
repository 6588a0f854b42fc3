/*
 * Opens libcurl at run time and fills a table of function pointers from it, so that the HTTP code
 * calls the library through one shared object. Library() builds that object on first use: its
 * constructor opens the library, looks up each function by its C name and then runs libcurl's
 * global set-up. A failure at any of these steps leaves as a std::runtime_error.
 */
#include "Core/Architecture/Http/Curl.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace Dravin::Architecture::Http {

namespace {

constexpr const char* libraryName = "libcurl.so.4";

std::string loaderError() {
    // dlerror() clears the failure it reports, so it is read once and kept; a second call could
    // return null.
    const char* error = dlerror();
    return error != nullptr ? error : "no reason given";
}

// Kept for the rest of the process: transfers may run on their own threads until it ends.
void* openLibrary() {
    // RTLD_NOW resolves the library's symbols here, so a missing one shows as a load failure and
    // not in the middle of a request.
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        throw std::runtime_error(std::string("The HTTP library ") + libraryName +
                                 " cannot be loaded: " + loaderError());
    }
    return library;
}

template <typename Function>
void bind(void* library, Function& function, const char* name) {
    // dlsym() knows nothing of signatures: the type comes from the pointer passed in, so its
    // declaration must match libcurl's own.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string("The HTTP library ") + libraryName + " has no " + name + ": " +
                                 loaderError());
    }
}

}  // namespace

const Curl& Curl::Library() {
    static const Curl loaded;
    return loaded;
}

Curl::Curl() {
    void* library = openLibrary();
    bind(library, EasyInit, "curl_easy_init");
    bind(library, EasyCleanup, "curl_easy_cleanup");
    bind(library, EasySetopt, "curl_easy_setopt");
    bind(library, EasyPerform, "curl_easy_perform");
    bind(library, EasyGetinfo, "curl_easy_getinfo");
    bind(library, EasyStrerror, "curl_easy_strerror");
    bind(library, SlistAppend, "curl_slist_append");
    bind(library, SlistFreeAll, "curl_slist_free_all");
    bind(library, Url, "curl_url");
    bind(library, UrlCleanup, "curl_url_cleanup");
    bind(library, UrlGet, "curl_url_get");
    bind(library, UrlSet, "curl_url_set");
    bind(library, UrlStrerror, "curl_url_strerror");
    bind(library, Free, "curl_free");
    CURLcode (*globalInit)(long) = nullptr;
    bind(library, globalInit, "curl_global_init");
    // EasyStrerror is already bound at this point, so the message can use it.
    if (const CURLcode set = globalInit(CURL_GLOBAL_DEFAULT); set != CURLE_OK) {
        throw std::runtime_error(std::string("The HTTP library cannot be set up: ") + EasyStrerror(set));
    }
}

}  // namespace Dravin::Architecture::Http
