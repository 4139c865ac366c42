#pragma once

#include "document/PhaseDetail.h"

struct XmlNode;

// A phase's detail as an element of its rate (pszName: "writephase" or
// "readphase"), written after the rate's described values so that readers
// of them find everything in its place; nothing where nothing was measured.
// False only where the element could not be added.
bool AddPhaseDetail(XmlNode* pRate, const char* pszName, const PhaseDetail& detail);

// The detail kept in pRate under pszName. What the file does not hold, or
// holds out of range, is not measured; a course that does not read as one
// is dropped whole. The rate itself opens either way.
PhaseDetail ReadPhaseDetail(XmlNode* pRate, const char* pszName);
