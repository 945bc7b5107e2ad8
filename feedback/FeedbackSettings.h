#pragma once

// The build-time settings of the feedback service and of the web addresses the About box names. CMake
// passes them as definitions to the sources in feedback/ only (see README, "Feedback service and build
// settings"), so that changing one recompiles a few files, not the JUCE modules. Include this header
// from feedback/*.cpp only.

#if ! defined(LUSTRA_FEEDBACK_HOST) || ! defined(LUSTRA_FEEDBACK_APP_ID) || ! defined(LUSTRA_EULA_URL) \
    || ! defined(LUSTRA_PRIVACY_URL) || ! defined(LUSTRA_SOURCE_URL)
#error "The feedback settings come from CMake: build feedback/*.cpp through the project's CMakeLists.txt"
#endif
