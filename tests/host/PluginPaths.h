#pragma once

#include <cstdlib>

// The plug-in under test is the one this build made, unless the environment names another one:
// the package test points these variables at the bundles unpacked from the package.
inline const char* pluginPath (const char* variable, const char* built)
{
    const char* chosen = std::getenv (variable);
    return chosen != nullptr && *chosen != '\0' ? chosen : built;
}

#define SOLVANE_VST3_BUNDLE pluginPath ("SOLVANE_VST3_BUNDLE", SOLVANE_BUILT_VST3_BUNDLE)
#define SOLVANE_LV2_BUNDLE pluginPath ("SOLVANE_LV2_BUNDLE", SOLVANE_BUILT_LV2_BUNDLE)
#define SOLVANE_LV2_BINARY pluginPath ("SOLVANE_LV2_BINARY", SOLVANE_BUILT_LV2_BINARY)
