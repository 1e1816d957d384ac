#pragma once

// The tools are built into a folder of their own; the program's files (skin, pointers, samples)
// lie beside the program in the build tree, so a tool's program folder is the program's.

#include "fakes/forwardingfilesystem.h"

#include <string>

namespace delimora {

class BuildTreeFileSystem final : public fake::ForwardingFileSystem {
public:
    using fake::ForwardingFileSystem::ForwardingFileSystem;
    std::string programFolder() const override { return DELIMORA_PROGRAM_DIR; }
};

}  // namespace delimora
