#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kivora::engine {

// Where the application lives: a data folder holding the assets folder and the application library.
class EngineProject {
public:
    explicit EngineProject(std::filesystem::path dataFolder);

    const std::filesystem::path &dataFolder() const { return dataFolder_; }
    std::filesystem::path assetsPath() const { return dataFolder_ / "ui_assets"; }
    std::filesystem::path applicationLibraryPath() const { return dataFolder_ / "app.so"; }

    const std::vector<std::string> &entryArguments() const { return entryArguments_; }
    void setEntryArguments(std::vector<std::string> arguments) { entryArguments_ = std::move(arguments); }

private:
    std::filesystem::path dataFolder_;
    std::vector<std::string> entryArguments_;
};

} // namespace kivora::engine
