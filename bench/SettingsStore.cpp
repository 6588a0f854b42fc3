#include "Platform/Storage/ApplicationDataContainer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using Dravin::Platform::Storage::ApplicationDataContainer;

namespace {

// A settings file of `keys` keys in a temporary folder that is removed at the end.
class SettingsFile {
public:
    explicit SettingsFile(std::int64_t keys) {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        std::ofstream out(Path());
        out << "{";
        for (std::int64_t key = 0; key < keys; ++key) out << (key == 0 ? "" : ",") << "\"key" << key << "\":\"value\"";
        out << "}\n";
    }
    ~SettingsFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    std::filesystem::path Path() const { return folder_ / "LocalSettings.json"; }

private:
    std::filesystem::path folder_;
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
