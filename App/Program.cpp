#include "App/Program.h"

#include "App/App.h"

#include <curl/curl.h>

#include <cstdlib>

namespace Dravin::App {

int Program::Main(const ProgramOptions& options) {
    // Before any thread exists: nothing else may read the environment while it changes.
    // Without a display the browser starts headless.
    if (options.Headless) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return Application::Start(
        [](std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher) { return App::Create(std::move(dispatcher)); },
        options.ProtocolUri);
}

}  // namespace Dravin::App
