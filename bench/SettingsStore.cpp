#include "Platform/Storage/ApplicationDataContainer.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using Dravin::Platform::Storage::ApplicationDataContainer;

namespace {

// A settings file of `keys` keys in a temporary folder that is removed at the end.
class SettingsFile {
public:
    explicit SettingsFile(std::int64_t keys) {
        std::string text = "{";
        for (std::int64_t key = 0; key < keys; ++key)
            text += (key == 0 ? "\"key" : ",\"key") + std::to_string(key) + "\":\"value\"";
        Dravin::Testing::TempFolder::Write(Path(), text + "}\n");
    }

    std::filesystem::path Path() const { return folder_.Path() / "LocalSettings.json"; }

private:
    Dravin::Testing::TempFolder folder_;
};

// One setting stored in a file of many keys, as the page stores one at every start: the
// whole file is written again, so the cost grows with the keys, in step with them.
void StoreOneSettingAmongManyKeys(benchmark::State& state) {
    const SettingsFile file(state.range(0));
    ApplicationDataContainer settings(file.Path());
    std::int64_t round = 0;
    for (auto _ : state) settings.Insert("Lang", std::to_string(++round));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(StoreOneSettingAmongManyKeys)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Arg(500'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
