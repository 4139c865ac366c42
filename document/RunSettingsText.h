#pragma once

#include <string>

class CBenchDoc;

// The settings that change what a result means, as a copied or exported
// table carries them: a pasted table must tell a buffered run from a direct
// one, and a run that wrote zeros from one that wrote random data.

// The name of the pattern a run of the document writes: without Verify Data
// the buffers are never filled, so every write is zeros ("00000000"); with
// it, the chosen pattern. Empty for a chosen index the list does not have.
std::string WrittenPatternName(const CBenchDoc& doc);

// One line, no line end: "Settings: Direct I/O on, Bypass Write Cache off,
// Queue Depth 4, File Size 256 MiB, Test Pattern 00000000, Verify Data off",
// then ", 8 s phases" where a phase is not the default length.
std::string RunSettingsLine(const CBenchDoc& doc);
