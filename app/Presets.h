#pragma once

#include <span>
#include <string>

class CBenchDoc;

// Ready tests shipped as ordinary result files (resources/presets): File >
// New from Preset starts an untitled document with one's settings.
struct Preset
{
    const char* pszGroup;   // the submenu it is in; null: directly in New from Preset
    const char* pszText;    // its menu item
    const char* pszFile;    // its file's name in the preset folder
};

// The presets in their menu order.
std::span<const Preset> Presets();

// The preset folder of the program at strProgramPath: presets/ beside it (as
// in the build tree), else <dir>/../share/tarnwick/presets (as a package
// installs it); "" when there is neither.
std::string PresetFolderBeside(const std::string& strProgramPath);
// That of this program.
std::string InstalledPresetFolder();

// The settings of a preset read into a document that OnNewDocument has just
// set up: everything that says how to measure, but not its target (the new
// document's stays) or any results.
void AdoptPresetSettings(const CBenchDoc& preset, CBenchDoc& doc);
