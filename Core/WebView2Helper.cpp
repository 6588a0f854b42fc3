/*
 * Finds or installs a WebView2 runtime and creates the browser environment from it. Creation tries
 * the system's runtime, then a custom folder, then one downloaded into the local folder. The
 * download works on a thread of its own: it fetches a ZIP archive, compares its SHA-256 with the
 * configured one, unpacks into a staging folder and renames that into place, so the final name
 * appears only after a complete unpacking. Version queries, environment variables, settings and
 * the local folder are reached through replaceable hooks, which share one mutex with the custom
 * path.
 */
#include "Core/WebView2Helper.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Models/SystemConfiguration.h"
#include "Platform/Storage/ApplicationData.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace Dravin {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Basic::InvalidOperationException;
using Architecture::Logger::Log;
using Platform::Browser::CoreWebView2Environment;

namespace {

const std::string additionalArgumentsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
const std::string backgroundColorVariable = "WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
const std::string runtimePathVariable = "WEBVIEW2_RUNTIME_PATH";
const std::string executableFolderVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
const std::string noRuntimeMessage = "无法初始化 WebView2 环境。请手动安装 Microsoft Edge WebView2 Runtime。";

// Guards installedHooks and customRuntimePath. It is not recursive, so code that holds it must not
// call currentHooks, SetCustomRuntimePath or CustomRuntimePath.
std::mutex stateMutex;
// Null until SetHooks or the first currentHooks. The set is const and gets replaced as a whole, so
// an operation that holds the old pointer finishes with the hooks it began with.
std::shared_ptr<const WebView2Helper::Hooks> installedHooks;
// Empty means that no custom folder is set.
std::string customRuntimePath;

// Fills in the callables the caller left empty, so that the rest of the code can call each of them
// without a test. The download address and digest stay unset here; downloadSource falls back to
// the configuration for those.
std::shared_ptr<const WebView2Helper::Hooks> withDefaults(WebView2Helper::Hooks hooks) {
    if (!hooks.GetAvailableBrowserVersionString) {
        hooks.GetAvailableBrowserVersionString = [] { return CoreWebView2Environment::GetAvailableBrowserVersionString(); };
    }
    if (!hooks.CreateEnvironmentAsync) {
        hooks.CreateEnvironmentAsync = [](const std::filesystem::path& folder) {
            return CoreWebView2Environment::CreateAsync(folder);
        };
    }
    if (!hooks.GetEnvironmentVariable) {
        hooks.GetEnvironmentVariable = [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            // An unset variable gives none, while one set to nothing gives an empty string;
            // LoadCustomRuntimePath tests for both.
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        };
    }
    if (!hooks.SetEnvironmentVariable) {
        hooks.SetEnvironmentVariable = [](const std::string& name, const std::string& value) {
            // The last argument lets the new value replace one that is already set.
            if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
                throw std::system_error(errno, std::generic_category(), "cannot set " + name);
            }
        };
    }
    if (!hooks.LocalFolder) {
        hooks.LocalFolder = [] { return Platform::Storage::ApplicationData::Current().LocalFolder(); };
    }
    if (!hooks.LocalSettings) {
        hooks.LocalSettings = [] { return Platform::Storage::ApplicationData::Current().LocalSettings(); };
    }
    return std::make_shared<const WebView2Helper::Hooks>(std::move(hooks));
}

std::shared_ptr<const WebView2Helper::Hooks> currentHooks() {
    std::lock_guard lock(stateMutex);
    // Built under the lock, so two first callers cannot install two sets. This works only because
    // withDefaults does not take stateMutex itself.
    if (!installedHooks) installedHooks = withDefaults({});
    return installedHooks;
}

// A missing path or one that cannot be examined counts as no directory; the error is dropped, so
// callers need no handler.
bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Runs blocking work (a transfer, an unpacking) on a thread of its own, so that it
// holds no pool thread for minutes.
template <typename F>
auto onOwnThread(F work) -> Task<std::invoke_result_t<F&>> {
    using Result = std::invoke_result_t<F&>;
    // The copy captured by the thread and this one share one result: the thread completes it, and
    // the task returned below delivers it.
    TaskCompletionSource<Result> done;
    // The thread is detached and nobody waits for it, so the work must own what it uses. Callers
    // capture by value or through shared pointers; a reference to one of their locals would dangle
    // once they return.
    std::thread([done, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                done.TrySetResult();
            } else {
                done.TrySetResult(work());
            }
        } catch (...) {
            // An exception that left the thread function would end the process; here it travels to
            // whoever awaits the task.
            done.TrySetException(std::current_exception());
        }
    }).detach();
    return done.GetTask();
}

// The receiver is optional and runs on the thread that reports, which for a download is the worker
// thread and not the caller's. An exception from it counts as a failure of the step that reported.
void report(const DownloadProgressReceiver& progress, DownloadProgress value) {
    if (progress) progress(value);
}

void reportStatus(const DownloadProgressReceiver& progress, std::string status) {
    report(progress, DownloadProgress{.Status = std::move(status)});
}

// SHA-256 over bytes given in pieces, as lower-case hexadecimal.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 is not available");
        }
    }
    void Add(const char* data, std::size_t size) { EVP_DigestUpdate(context_.get(), data, size); }
    // Finishes the digest, so it is called once, after the last Add. Each byte gives two digits,
    // high half first: 0x3f becomes "3" and "f", and the 32 bytes of SHA-256 become the 64
    // characters that expectedDigest asks for.
    std::string Hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            hex += digits[digest[i] >> 4];
            hex += digits[digest[i] & 0xF];
        }
        return hex;
    }

    static std::string OfFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + file.string());
        Sha256 sha;
        std::vector<char> buffer(64 * 1024);
        // The last read usually comes up short and sets the stream's fail state though it did
        // deliver bytes, hence the test of gcount. A file of 102400 bytes is hashed as 65536 and
        // then 36864; the next read gives 0 and ends the loop.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
            sha.Add(buffer.data(), static_cast<std::size_t>(in.gcount()));
        }
        // The loop also ends on a real read error; without this test the digest of a truncated
        // read would be returned as the file's.
        if (in.bad()) throw std::runtime_error("cannot read " + file.string());
        return sha.Hex();
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// The configured digest in lower case; refuses a missing or malformed one.
std::string expectedDigest(const std::string& configured) {
    if (configured.empty()) {
        throw InvalidOperationException(
            "no SHA-256 is configured for the runtime archive (FixedRuntimeSha256); the download is refused");
    }
    // The character goes in as unsigned because isxdigit is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    const bool hex = std::all_of(configured.begin(), configured.end(),
                                 [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (configured.size() != 64 || !hex) {
        throw InvalidOperationException("the configured SHA-256 of the runtime archive is not 64 hexadecimal digits");
    }
    // Sha256::Hex writes lower case and obtainArchive compares the strings exactly, so a digest
    // configured in capitals would otherwise never match.
    std::string digest = configured;
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return digest;
}

// A file written through a descriptor, closed at the end of the scope.
class OutputFile {
public:
    OutputFile(const std::filesystem::path& path, mode_t mode)
        : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode)) {
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
        // An existing file keeps its old mode through open.
        if (::fchmod(fd_, mode) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot set the mode of " + path.string());
        }
    }
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A write may take only part of the data or be interrupted by a signal. The loop goes on from
    // where the last write stopped: if 60 of 100 bytes were taken, the next round offers the
    // remaining 40.
    void Write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    void Close() {
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the same number again, even
        // when this close fails and throws. By then the number may belong to another file.
        fd_ = -1;
        // Some write errors show up only at close. Code that needs the file complete calls Close;
        // the destructor ignores the result and serves the failure paths.
        if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
    }

private:
    std::filesystem::path path_;
    int fd_;
};

// One GET of the runtime archive, streamed into a file.
class ArchiveDownload {
public:
    // The target is created and emptied here, before any request is made. The receiver is kept by
    // reference and must outlive this object.
    ArchiveDownload(const std::filesystem::path& target, const DownloadProgressReceiver& progress)
        : file_(target, 0644), progress_(progress) {}

    // Gives the SHA-256 of the body. Fails on a transfer error, a time-out, a status
    // other than success and a body shorter than its announced length.
    std::string Run(const std::string& address) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl) throw std::runtime_error("the HTTP client cannot be started");
        curl_ = curl.get();
        std::array<char, CURL_ERROR_SIZE> error{};
        curl_easy_setopt(curl_, CURLOPT_URL, address.c_str());
        // Limits both the first request and the redirects that are followed to these two schemes;
        // a redirect to file, for example, fails.
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 5L);
        // The limit covers the whole transfer, not just the connection, so a slow but steady
        // download is cut off as well.
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(WebView2Helper::DownloadTimeout.count()));
        // Keeps libcurl from using signals for its time-outs, which does not go together with a
        // process of several threads.
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl_, CURLOPT_USERAGENT, "Dravin/" DRAVIN_VERSION);
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error.data());
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &ArchiveDownload::onData);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);

        const CURLcode result = curl_easy_perform(curl_);
        // Comes before the look at the result: an exception in take makes libcurl report a mere
        // write error, and the kept exception, a full disk for example, tells the real cause.
        if (failure_) std::rethrow_exception(failure_);
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        // CURLOPT_FAILONERROR covers answers from 400 up. The second half catches those libcurl
        // counts as a success, such as a 304.
        if (result == CURLE_HTTP_RETURNED_ERROR || (result == CURLE_OK && (status < 200 || status > 299))) {
            throw std::runtime_error("the runtime download answered HTTP " + std::to_string(status));
        }
        if (result != CURLE_OK) {
            throw std::runtime_error("the runtime download failed: " +
                                     std::string(error[0] != '\0' ? error.data() : curl_easy_strerror(result)));
        }
        // Applies only when a length was announced. Without one, a body that ended early shows up
        // in obtainArchive, where its digest differs.
        if (length_ > 0 && downloaded_ != length_) {
            throw std::runtime_error("the runtime download ended after " + std::to_string(downloaded_) + " of " +
                                     std::to_string(length_) + " bytes");
        }
        // Closed before the digest is returned, so a late write error fails the download and the
        // caller may rename the file.
        file_.Close();
        return sha_.Hex();
    }

private:
    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self) {
        // libcurl wants a plain function, so the object comes back through the pointer set as
        // CURLOPT_WRITEDATA.
        return static_cast<ArchiveDownload*>(self)->take(data, size * count);
    }

    std::size_t take(const char* data, std::size_t size) {
        try {
            // Asked once, at the first data, when the headers of the final answer are in. An
            // unannounced length is stored as 0, which differs from the initial -1, so the
            // question is not repeated.
            if (length_ < 0) {
                curl_off_t announced = -1;
                curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
                length_ = announced > 0 ? static_cast<std::int64_t>(announced) : 0;
            }
            // Large deliveries are cut into blocks so that progress is reported per block; the
            // last block holds whatever is left.
            for (std::size_t offset = 0; offset < size; offset += WebView2Helper::CopyBlockSize) {
                const std::size_t block = std::min(WebView2Helper::CopyBlockSize, size - offset);
                file_.Write(data + offset, block);
                sha_.Add(data + offset, block);
                downloaded_ += static_cast<std::int64_t>(block);
                if (length_ > 0) {
                    // The transfer takes the first half of the scale: 30 of 120 million bytes give
                    // 30 * 50 / 120 = 12, and the complete body gives 50. The division needs the
                    // test for a positive length above.
                    const auto percentage = static_cast<std::int32_t>(downloaded_ * 50 / length_);
                    report(progress_, DownloadProgress{length_, downloaded_, percentage,
                                                       "下载中... " + std::to_string(percentage) + "%"});
                }
            }
            return size;
        } catch (...) {
            // The exception must not pass through libcurl's C code, so it is kept for Run to throw
            // again.
            failure_ = std::current_exception();
            return 0;  // ends the transfer
        }
    }

    OutputFile file_;
    const DownloadProgressReceiver& progress_;
    Sha256 sha_;
    // Borrowed from Run, which owns the handle; take uses it only while the transfer runs.
    CURL* curl_ = nullptr;
    std::int64_t length_ = -1;  // unknown until the first data
    std::int64_t downloaded_ = 0;
    std::exception_ptr failure_;
};

// One ZIP archive opened for reading.
class ZipReader {
public:
    explicit ZipReader(const std::filesystem::path& archive) {
        int code = 0;
        // On failure zip_open gives only a code, since there is no archive to ask for a message;
        // the text is made from the code through a temporary zip_error_t.
        archive_ = zip_open(archive.c_str(), ZIP_RDONLY, &code);
        if (archive_ == nullptr) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw std::runtime_error("cannot open the archive " + archive.string() + ": " + text);
        }
    }
    // Closes without writing anything back. A constructor that threw runs no destructor, so the
    // pointer is not null here.
    ~ZipReader() { zip_discard(archive_); }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    zip_t* Get() const { return archive_; }
    std::string Error() const { return zip_strerror(archive_); }

private:
    zip_t* archive_ = nullptr;
};

enum class EntryKind { File, Folder };

struct EntryPlan {
    EntryKind Kind = EntryKind::File;
    // The path split at its separators, without empty parts; for a file the last one is the file
    // name. Extraction of a file relies on at least one piece, which planEntry guarantees.
    std::vector<std::string> Pieces;  // below the destination
    bool Executable = false;
};

bool isDriveLetter(std::string_view piece) {
    return piece.size() >= 2 && piece[1] == ':' && std::isalpha(static_cast<unsigned char>(piece[0]));
}

// Where an entry goes, or why it may not be unpacked.
EntryPlan planEntry(zip_t* archive, zip_uint64_t index, const std::string& name, bool dropTopFolder) {
    const auto refuse = [&name](const std::string& why) {
        return std::runtime_error("the archive entry \"" + name + "\" " + why);
    };
    // Reads the first character, so the name must not be empty; extractArchive skips such entries.
    // The backslash and drive letter forms are refused as well, though they are no absolute paths
    // on this system.
    if (name.front() == '/' || name.front() == '\\' || isDriveLetter(name)) throw refuse("has an absolute path");
    EntryPlan plan;
    std::string piece;
    // Runs one step past the end so that the last piece is finished like the others. With the top
    // folder dropped, "Top/bin//app" splits into "Top", "bin" and "app" and ends as "bin" and
    // "app"; the empty piece between the two slashes disappears.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            piece += name[i];
            continue;
        }
        // Checked for each piece before the top folder is dropped, so "../app" is refused and does
        // not turn into "app".
        if (piece == "." || piece == "..") throw refuse("leaves the folder it is unpacked into");
        if (!piece.empty()) plan.Pieces.push_back(std::move(piece));
        piece.clear();
    }
    if (name.back() == '/' || name.back() == '\\') plan.Kind = EntryKind::Folder;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        if (system == ZIP_OPSYS_UNIX) {
            // Archives made on Unix keep the file mode in the upper 16 bits. A mode of 0100755 is
            // a regular file with execute bits, so it is planned as an executable file.
            const auto mode = static_cast<mode_t>(attributes >> 16);
            const auto type = mode & S_IFMT;
            if (type == S_IFDIR) {
                plan.Kind = EntryKind::Folder;
            } else if (type != 0 && type != S_IFREG) {
                throw refuse(type == S_IFLNK ? "is a link" : "is not a file");
            }
            // Any one of the three execute bits is enough; copyEntry then gives the file mode
            // 0755, and the other recorded permissions are not carried over.
            plan.Executable = (mode & 0111) != 0;
        } else if (system == ZIP_OPSYS_DOS && (attributes & 0x10) != 0) {
            plan.Kind = EntryKind::Folder;
        }
    }
    if (dropTopFolder && !plan.Pieces.empty()) plan.Pieces.erase(plan.Pieces.begin());
    // With the top folder dropped, a file that lay directly at the archive's root, such as
    // "readme.txt", has no piece left to name it.
    if (plan.Kind == EntryKind::File && plan.Pieces.empty()) throw refuse("lies outside the archive's top folder");
    return plan;
}

// Opens or creates each folder of `pieces` below `root`, never through a link.
std::filesystem::path openFolders(const std::filesystem::path& root, const std::vector<std::string>& pieces,
                                  std::size_t count) {
    std::filesystem::path folder = root;
    for (std::size_t i = 0; i < count; ++i) {
        folder /= pieces[i];
        std::error_code error;
        // Tested before create_directory, which would accept a link to a folder as an existing
        // folder and let the following pieces land elsewhere.
        if (std::filesystem::is_symlink(folder, error)) {
            throw std::runtime_error(folder.string() + " is a link; nothing is unpacked through it");
        }
        std::filesystem::create_directory(folder, error);
        // An existing folder is no error for create_directory, so entries can share their parents;
        // the second test makes sure that what stands there now is a folder.
        if (error || !isDirectory(folder)) {
            throw std::runtime_error("cannot create the folder " + folder.string() +
                                     (error ? ": " + error.message() : std::string()));
        }
    }
    return folder;
}

void copyEntry(zip_t* archive, zip_uint64_t index, const std::string& name, const std::filesystem::path& target,
               bool executable) {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!entry) {
        throw std::runtime_error("cannot read the archive entry \"" + name + "\": " + zip_strerror(archive));
    }
    OutputFile file(target, executable ? 0755 : 0644);
    std::vector<char> buffer(64 * 1024);
    // Reads until zip_fread gives 0, the end of the entry; a negative count is an error in the
    // archive's data. A failure on the way leaves the partly written target for the caller to deal
    // with.
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) {
            throw std::runtime_error("cannot read the archive entry \"" + name +
                                     "\": " + zip_file_strerror(entry.get()));
        }
        if (read == 0) break;
        file.Write(buffer.data(), static_cast<std::size_t>(read));
    }
    file.Close();
}

// Entries are written one after the other, and the first refused or unreadable one throws, with
// the earlier files left in place. The caller decides what becomes of them: installFixedRuntime
// unpacks into a staging folder that it deletes on failure.
void extractArchive(const std::filesystem::path& archivePath, const std::filesystem::path& destination,
                    bool dropTopFolder) {
    ZipReader archive(archivePath);
    const zip_int64_t count = zip_get_num_entries(archive.Get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive.Get(), index, 0);
        if (rawName == nullptr) throw std::runtime_error("cannot read the archive: " + archive.Error());
        const std::string name = rawName;
        if (name.empty()) continue;
        const EntryPlan plan = planEntry(archive.Get(), index, name, dropTopFolder);
        // Folders are created only as parents of files, so a folder that is empty in the archive
        // does not appear at the destination.
        if (plan.Kind == EntryKind::Folder) continue;
        // All pieces but the last are folders. The subtraction cannot wrap, because planEntry
        // refuses a file without pieces.
        const auto folder = openFolders(destination, plan.Pieces, plan.Pieces.size() - 1);
        copyEntry(archive.Get(), index, name, folder / plan.Pieces.back(), plan.Executable);
    }
}

// Used on failure paths and for leftovers, where an error of the removal must not take the place
// of the original one. A path that does not exist is fine.
void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

struct DownloadSource {
    std::string Address;
    std::string Sha256;
};

DownloadSource downloadSource(const WebView2Helper::Hooks& hooks) {
    const auto& configuration = Models::SystemConfiguration::Current();
    // A value set in the hooks wins over the configuration even when it is an empty string, since
    // value_or looks only at whether there is a value.
    return {hooks.RuntimeDownloadAddress.value_or(configuration.FixedRuntimeDownloadAddress),
            hooks.RuntimeSha256.value_or(configuration.FixedRuntimeSha256)};
}

// The archive ready to unpack: the one already there when it matches the digest, else
// a fresh download, which gets the archive's name only once complete and checked.
void obtainArchive(const DownloadSource& source, const std::string& digest, const std::filesystem::path& archive,
                   const DownloadProgressReceiver& progress) {
    std::error_code error;
    // An archive left by an earlier attempt is hashed again before it is used, so one that was
    // damaged or belongs to another configured digest is not unpacked.
    if (std::filesystem::is_regular_file(archive, error)) {
        if (Sha256::OfFile(archive) == digest) {
            Log::Information("CAB 文件已存在: {0}，跳过下载", archive);
            reportStatus(progress, "CAB 文件已存在，开始解压...");
            return;
        }
        Log::Warning("The runtime archive {0} does not match its configured SHA-256; it is downloaded again", archive);
        // A failed removal is ignored, since the rename below replaces the old file anyway.
        std::filesystem::remove(archive, error);
    }
    auto partial = archive;
    // The partial file sits beside the archive, so the rename stays within one file system and
    // puts the whole file in place in one step.
    partial += ".download";
    Log::Information("开始下载固定版本 WebView2 Runtime 到: {0}", archive);
    reportStatus(progress, "开始下载 WebView2 Runtime...");
    try {
        // The temporary download object is gone at the end of this statement, and with it the
        // descriptor, before the file is renamed or removed.
        const std::string received = ArchiveDownload(partial, progress).Run(source.Address);
        if (received != digest) {
            throw std::runtime_error("the downloaded runtime archive does not match its configured SHA-256");
        }
        std::filesystem::rename(partial, archive);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    Log::Information("WebView2 Runtime CAB 文件下载完成");
    reportStatus(progress, "下载完成，开始解压...");
}

std::optional<std::string> installFixedRuntime(const WebView2Helper::Hooks& hooks, const DownloadSource& source,
                                               const DownloadProgressReceiver& progress) {
    // Declared outside the try so the handler can see it. It stays empty until unpacking is about
    // to start, which tells the handler whether there is a folder to remove.
    std::filesystem::path staging;
    try {
        const auto fixedFolder = hooks.LocalFolder() / WebView2Helper::FixedRuntimeFolderName;
        std::filesystem::create_directories(fixedFolder);
        const auto runtimeFolder = fixedFolder / WebView2Helper::FixedRuntimeVersionFolderName;
        // The folder's presence alone counts as installed, because this function gives it that
        // name only after a complete unpacking. No digest is needed then.
        if (isDirectory(runtimeFolder)) {
            Log::Information("固定版本 Runtime 已存在: {0}", runtimeFolder);
            reportStatus(progress, "Runtime 已存在，无需下载");
            return runtimeFolder.string();
        }
        // Checked before the archive is looked for, so a missing or malformed digest fails without
        // any network traffic.
        const std::string digest = expectedDigest(source.Sha256);
        const auto archive = fixedFolder / WebView2Helper::FixedRuntimeArchiveName;
        obtainArchive(source, digest, archive, progress);

        staging = runtimeFolder;
        staging += ".partial";
        // A process that ended in the middle of unpacking leaves its staging folder behind; its
        // files must not mix with the new ones.
        removeQuietly(staging);
        std::filesystem::create_directory(staging);
        reportStatus(progress, "正在解压文件...");
        extractArchive(archive, staging, true);
        // The staging folder has the same parent, so this only changes a name, and other code sees
        // either no runtime folder or the full one.
        std::filesystem::rename(staging, runtimeFolder);
        Log::Information("WebView2 Runtime 解压完成: {0}", runtimeFolder);
        reportStatus(progress, "安装完成！");
        return runtimeFolder.string();
    } catch (...) {
        // A failure of any step above becomes a log entry, a last progress report and an empty
        // result, so callers test the result and do not wait for an exception.
        const std::string message = Architecture::Logger::ExceptionText::Message(std::current_exception());
        Log::Error("下载解压固定版本 WebView2 Runtime 失败: {0}", message);
        // A checked archive is kept for the next attempt; a half-unpacked folder is not.
        if (!staging.empty()) removeQuietly(staging);
        report(progress, DownloadProgress{.ProgressPercentage = 0, .Status = "失败: " + message});
        return std::nullopt;
    }
}

// The name is appended to the local folder. A separator or ".." could lead out of it, and an empty
// name or "." would mean the local folder itself.
void requirePlainName(const std::string& folderName) {
    if (folderName.empty() || folderName == "." || folderName == ".." ||
        folderName.find_first_of("/\\") != std::string::npos) {
        throw Architecture::Basic::ArgumentException("\"" + folderName + "\" is not a plain folder name",
                                                     "folderName");
    }
}

}  // namespace

void WebView2Helper::SetHooks(Hooks hooks) {
    // The defaults are filled in before the lock is taken, so the mutex is held only for the swap.
    // Operations already running keep their old set.
    auto installed = withDefaults(std::move(hooks));
    std::lock_guard lock(stateMutex);
    installedHooks = std::move(installed);
}

// The WebView2 loader reads these variables when an environment is created, so this has to run
// before CreateWebView2EnvironmentAsync to have an effect.
void WebView2Helper::ConfigureWebView2Environment() {
    const auto hooks = currentHooks();
    hooks->SetEnvironmentVariable(additionalArgumentsVariable, "--disable-features=HardwareMediaKeyHandling");
    hooks->SetEnvironmentVariable(backgroundColorVariable, "FF151515");
    Log::Information("WebView2 环境变量配置完成");
}

void WebView2Helper::LoadCustomRuntimePath() {
    try {
        const auto hooks = currentHooks();
        // A setting can hold other types than text. One that is not a string, is empty or names no
        // existing directory is passed over without a message.
        const auto stored = hooks->LocalSettings()->Lookup(std::string(CustomPathSetting));
        if (stored) {
            const auto* path = std::get_if<std::string>(&*stored);
            if (path != nullptr && !path->empty() && isDirectory(*path)) {
                SetCustomRuntimePath(*path);
                Log::Information("从应用设置加载自定义 WebView2 路径: {0}", *path);
            }
        }
        // Read after the stored setting, so a usable folder from the environment wins over it; an
        // unusable one leaves the stored choice in force.
        const auto variable = hooks->GetEnvironmentVariable(runtimePathVariable);
        if (variable && !variable->empty() && isDirectory(*variable)) {
            SetCustomRuntimePath(*variable);
            Log::Information("从环境变量加载自定义 WebView2 路径: {0}", *variable);
        }
    } catch (...) {
        Log::Error("加载自定义 WebView2 路径失败: {0}", std::current_exception());
    }
}

// Takes the path as it is, even when it is empty or does not exist; CreateWebView2EnvironmentAsync
// checks it at the time of use.
void WebView2Helper::SetCustomRuntimePath(const std::string& path) {
    {
        std::lock_guard lock(stateMutex);
        customRuntimePath = path;
    }
    Log::Information("设置自定义 WebView2 Runtime 路径: {0}", path);
}

std::string WebView2Helper::CustomRuntimePath() {
    std::lock_guard lock(stateMutex);
    return customRuntimePath;
}

void WebView2Helper::SaveCustomRuntimePath(const std::string& path) {
    try {
        // Stored first: if the settings throw, the path in use stays as it was. The caller learns
        // of the failure only from the log.
        currentHooks()->LocalSettings()->Insert(std::string(CustomPathSetting), path);
        SetCustomRuntimePath(path);
        Log::Information("保存自定义 WebView2 路径: {0}", path);
    } catch (...) {
        Log::Error("保存自定义 WebView2 路径失败: {0}", std::current_exception());
    }
}

Task<std::optional<std::string>> WebView2Helper::GetWebView2RuntimeVersionAsync() {
    const auto hooks = currentHooks();
    std::optional<std::string> version;
    try {
        // Asking runs the browser once; not on the caller's (UI) thread.
        auto query = Task<>::Run([hooks] { return hooks->GetAvailableBrowserVersionString(); });
        std::string text = co_await query;
        // An empty version text and a failed query both end as none, so callers have a single case
        // for "no runtime found".
        if (!text.empty()) version = std::move(text);
    } catch (...) {
        Log::Error("获取 WebView2 版本失败: {0}", std::current_exception());
    }
    co_return version;
}

// No coroutine: the folders are checked on the caller's thread and the task comes back already
// completed. An error is logged and gives none, the same as a missing folder.
Task<std::optional<std::string>> WebView2Helper::GetFixedRuntimePathAsync() {
    try {
        const auto fixedFolder = currentHooks()->LocalFolder() / FixedRuntimeFolderName;
        const auto runtimeFolder = fixedFolder / FixedRuntimeVersionFolderName;
        if (isDirectory(fixedFolder) && isDirectory(runtimeFolder)) {
            return Task<std::optional<std::string>>::FromResult(runtimeFolder.string());
        }
    } catch (...) {
        Log::Error("检查固定版本 Runtime 路径失败: {0}", std::current_exception());
    }
    return Task<std::optional<std::string>>::FromResult(std::nullopt);
}

// Says only whether a version query succeeds. It does not look at the custom or the downloaded
// folder, so false does not mean that CreateWebView2EnvironmentAsync must fail.
Task<bool> WebView2Helper::CheckWebView2RuntimeAvailabilityAsync() {
    bool available = false;
    try {
        auto version = GetWebView2RuntimeVersionAsync();
        available = (co_await version).has_value();
    } catch (...) {
        available = false;
    }
    co_return available;
}

Task<WebView2Helper::Environment> WebView2Helper::CreateWebView2EnvironmentAsync() {
    const auto hooks = currentHooks();
    std::exception_ptr failure;
    try {
        Log::Information("开始检查 WebView2 运行时...");
        auto versionQuery = GetWebView2RuntimeVersionAsync();
        const auto version = co_await versionQuery;
        if (version) {
            Log::Information("检测到系统 WebView2 Runtime 版本: {0}", *version);
            // The empty folder stands for the runtime installed on the system.
            auto created = hooks->CreateEnvironmentAsync({});
            auto environment = co_await created;
            // A null environment is no error here; the search goes on with the next source.
            if (environment) {
                Log::Information("成功使用系统 WebView2 Runtime 创建环境");
                co_return environment;
            }
        }
        Log::Debug("系统未检测到 WebView2 Runtime 或创建失败，尝试使用本地运行时...");

        const std::string custom = CustomRuntimePath();
        if (!custom.empty() && isDirectory(custom)) {
            Log::Information("尝试使用自定义 WebView2 Runtime 路径: {0}", custom);
            auto created = hooks->CreateEnvironmentAsync(custom);
            auto environment = co_await created;
            if (environment) {
                // Set only once the folder has given an environment, so a folder that did not work
                // leaves the variable untouched.
                hooks->SetEnvironmentVariable(executableFolderVariable, custom);
                Log::Information("成功使用自定义 WebView2 Runtime 创建环境");
                co_return environment;
            }
        }

        auto fixedQuery = GetFixedRuntimePathAsync();
        const auto fixed = co_await fixedQuery;
        // The folder is checked again because it may have gone since the query looked.
        if (fixed && isDirectory(*fixed)) {
            Log::Information("尝试使用已下载的固定版本 WebView2 Runtime: {0}", *fixed);
            auto created = hooks->CreateEnvironmentAsync(*fixed);
            auto environment = co_await created;
            if (environment) {
                hooks->SetEnvironmentVariable(executableFolderVariable, *fixed);
                Log::Information("成功使用固定版本 WebView2 Runtime 创建环境");
                co_return environment;
            }
        }

        Log::Error("所有 WebView2 初始化方法都失败了");
        throw InvalidOperationException(noRuntimeMessage);
    } catch (...) {
        // Reached by the exception thrown above when no source is left and by one from any step
        // before it. It is logged once and then passed on unchanged to the awaiting caller.
        failure = std::current_exception();
    }
    Log::Error("WebView2 环境创建失败: {0}", Architecture::Logger::ExceptionText::Message(failure));
    std::rethrow_exception(failure);
}

Task<std::optional<std::string>> WebView2Helper::DownloadAndExtractFixedRuntimeAsync(
    DownloadProgressReceiver progress) {
    const auto hooks = currentHooks();
    // Address and digest are read on the caller's thread and moved into the work, so the worker
    // does not touch the shared configuration for them and a later SetHooks does not change a
    // running download.
    auto source = downloadSource(*hooks);
    return onOwnThread([hooks, source = std::move(source), progress = std::move(progress)] {
        return installFixedRuntime(*hooks, source, progress);
    });
}

Task<bool> WebView2Helper::DownloadAndInstallWebView2RuntimeAsync(DownloadProgressReceiver progress) {
    auto installing = DownloadAndExtractFixedRuntimeAsync(std::move(progress));
    const auto path = co_await installing;
    // A failed installation arrives as an empty result and becomes false; its reason is in the log
    // and in the last progress report.
    co_return path.has_value() && !path->empty();
}

// Opens the archive with the same ZIP reader as ExtractZipFile, but drops the top folder, so
// "Top/bin/app" lands in "bin/app" below the destination. It unpacks straight into that folder,
// and a failure leaves there what was already written.
Task<> WebView2Helper::ExtractCabFileAsync(std::filesystem::path archive, std::filesystem::path destination) {
    return onOwnThread([archive = std::move(archive), destination = std::move(destination)] {
        extractArchive(archive, destination, true);
    });
}

Task<> WebView2Helper::ExtractZipFile(std::filesystem::path archive, std::string folderName) {
    try {
        requirePlainName(folderName);
    } catch (...) {
        // A bad name comes back as a failed task, so the caller meets it where it awaits and not
        // at the call.
        return Task<>::FromException(std::current_exception());
    }
    const auto folder = currentHooks()->LocalFolder() / folderName;
    return onOwnThread([archive = std::move(archive), folder] {
        std::filesystem::create_directories(folder);
        // Keeps the archive's own top folder, unlike ExtractCabFileAsync, so files at the
        // archive's root are accepted here.
        extractArchive(archive, folder, false);
    });
}

}  // namespace Dravin
