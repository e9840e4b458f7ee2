/*
 * Stores the data folder from which the header's accessors derive their paths.
 */
#include "engine/engine_project.h"

namespace kivora::engine {

EngineProject::EngineProject(std::filesystem::path dataFolder) : dataFolder_(std::move(dataFolder)) {}

} // namespace kivora::engine
